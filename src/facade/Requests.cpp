// The facade's pass-through requests: each logs, refuses while the engine has not answered (or the
// link is missing), and otherwise hands the call to the link.
#include "ravelin/AGWAPI.h"
#include "ravelin/AGWL2.h"

namespace ravelin {

namespace {
// Only the type changes, nothing is checked: port 2 stays 2, but -1 becomes 4294967295. Callers
// that index the port table go through PortReady first.
std::uint32_t Wire(std::int32_t port) {
  return static_cast<std::uint32_t>(port);
}
// Keeps the lowest eight bits: 240 stays 240, 256 becomes 0 and -1 becomes 255.
std::uint8_t LowByte(std::int32_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}
}  // namespace

// The two checks every request makes, in this order; Tag is "{AGW} <Name>".
bool TAGWAPI::LinkReady(const char* Tag) {
  // A true result is what allows the callers to use FL2 without a test of their own.
  if (!FActive) {
    LogLine(1, Tag, " L2 Object not Active");
    return false;
  }
  if (!FL2) {
    LogLine(1, Tag, " L2 Object not Allocated");
    return false;
  }
  return true;
}

// Port reports have arrived and Port is one of them.
bool TAGWAPI::PortReady(const char* Tag, std::int32_t Port) {
  // Ports count from 1. With FPortMax 2, ports 1 and 2 pass while 0 and 3 are refused.
  if (!FPortInfo) {
    LogLine(1, Tag, " Port Information not Available");
    return false;
  }
  // The table has MAX_PORTS records whatever the engine claims.
  if (Port < 1 || Port > FPortMax || Port > static_cast<std::int32_t>(MAX_PORTS)) {
    LogLine(1, Tag, " Invalid Port Number");
    return false;
  }
  return true;
}

bool TAGWAPI::Connect(std::int32_t Port, const std::string& From, const std::string& To,
                      const std::string& Via, std::int32_t Pid) {
  LogLine(2, "{AGW} <Connect>");
  LogLine(3, "{AGW} <Connect> Port(", Port, ") From(", From, ") To(", To, ") VIA(", Via, ")");
  LogLine(3, "{AGW} <Connect> Pid(", Pid, ")");
  if (!LinkReady("{AGW} <Connect>")) return false;
  // The result tells only what the link made of the request. Whether the remote station accepts
  // shows later, in the report that AX25Conn handles.
  return FL2->ConnectExt(Wire(Port), LowByte(Pid), From, To, Via);
}

bool TAGWAPI::Disconnect(std::int32_t Port, const std::string& From, const std::string& To) {
  LogLine(2, "{AGW} <Disconnect>");
  LogLine(3, "{AGW} <Disconnect> Port(", Port, ") From(", From, ") To(", To, ")");
  // The channel table is not touched here; AX25Disc removes the block. AX25Close counts on a plain
  // refusal while the link is inactive, as it calls this for every block whose status is not 0.
  if (!LinkReady("{AGW} <Disconnect>")) return false;
  return FL2->DisconnectExt(Wire(Port), From, To);
}

bool TAGWAPI::SendData(std::int32_t Port, std::int32_t Pid, const std::string& From,
                       const std::string& To, const std::string& Data) {
  LogLine(2, "{AGW} <SendData>");
  LogLine(3, "{AGW} <SendData> Port(", Port, ") From(", From, ") To(", To, ") Pid(", Pid, ")");
  // Dumped before the check, so data that is then refused still shows in the log.
  DumpHex(5, Data);
  if (!LinkReady("{AGW} <SendData>")) return false;
  // AX25Send takes true as the sign to count the frames, and after false looks at the write queue
  // to decide whether to hold the channel.
  return FL2->SendDataExt(Wire(Port), LowByte(Pid), From, To, Data);
}

bool TAGWAPI::SendUnproto(std::int32_t Port, std::int32_t Pid, const std::string& From,
                          const std::string& To, const std::string& Via, const std::string& Data) {
  LogLine(2, "{AGW} <SendUnProto>");
  LogLine(3, "{AGW} <SendUnProto> Port(", Port, ") From(", From, ") To(", To, ") Pid(", Pid,
          ") VIA(", Via, ")");
  DumpHex(5, Data);
  if (!LinkReady("{AGW} <SendUnProto>")) return false;
  // The link is both the object called and the first argument, because the call takes the link to
  // send on as a parameter.
  return FL2->SendUNPROTO(FL2.get(), Wire(Port), LowByte(Pid), From, To, Via, Data);
}

bool TAGWAPI::SendRaw(std::int32_t Port, const std::string& Data) {
  LogLine(2, "{AGW} <SendRaw>");
  LogLine(3, "{AGW} <SendRaw> Port(", Port, ")");
  DumpHex(5, Data);
  if (!LinkReady("{AGW} <SendRaw>")) return false;
  return FL2->SendKiss(Wire(Port), Data);
}

bool TAGWAPI::AGWRegister(const std::string& Call) {
  LogLine(2, "{AGW} <AGWRegister>");
  LogLine(3, "{AGW} <AGWRegister> Call(", Call, ")");
  if (!LinkReady("{AGW} <AGWRegister>")) return false;
  return FL2->AGWRegister(Call);
}

bool TAGWAPI::AGWUnRegister(const std::string& Call) {
  LogLine(2, "{AGW} <AGWUnRegister>");
  LogLine(3, "{AGW} <AGWUnRegister> Call(", Call, ")");
  if (!LinkReady("{AGW} <AGWUnRegister>")) return false;
  return FL2->AGWUnRegister(Call);
}

bool TAGWAPI::AGWWrite(std::int32_t Port, std::int32_t Pid, const std::string& DataKind,
                       const std::string& From, const std::string& To, const std::string& Data) {
  LogLine(2, "{AGW} <AGWWrite>");
  LogLine(3, "{AGW} <AGWWrite> Port(", Port, ") From(", From, ") To(", To, ") Pid(", Pid, ")");
  if (!LinkReady("{AGW} <AGWWrite>")) return false;
  // Only the first character is used, as the frame's kind, so an empty string has to be refused
  // before it is indexed.
  if (DataKind.empty()) {
    LogLine(1, "{AGW} <AGWWrite> Empty DataKind");
    return false;
  }
  // Here the port is cut to one byte, unlike in the other requests: 257 would go out as 1.
  return FL2->Write(LowByte(Port), LowByte(Pid), DataKind[0], From, To,
                    static_cast<std::uint32_t>(Data.size()), Data);
}

bool TAGWAPI::GetPortInfo(std::int32_t Port, std::string& Name, std::int32_t& OnAirBaud,
                          std::int32_t& TrafficLevel, std::int32_t& TxDelay, std::int32_t& TxTail,
                          std::int32_t& Persist, std::int32_t& SlotTime, std::int32_t& MaxFrame,
                          std::int32_t& AX25Channel, std::int32_t& HowManyBytes,
                          std::int32_t& Frames) {
  LogLine(2, "{AGW} <GetPortInfo>");
  LogLine(3, "{AGW} <GetPortInfo> Port(", Port, ")");
  if (!LinkReady("{AGW} <GetPortInfo>")) return false;
  if (!PortReady("{AGW} <GetPortInfo>", Port)) return false;
  // Reached only with a port that PortReady has accepted, since it picks a record from a table of
  // fixed size. On a refusal above, the outputs keep their old values.
  const PCB& record = FL2->PortRecord(Wire(Port));
  Name = record.PortName;
  OnAirBaud = record.OnAirBaud;
  TrafficLevel = record.TrafficLevel;
  TxDelay = record.TxDelay;
  TxTail = record.TxTail;
  Persist = record.Persist;
  SlotTime = record.SlotTime;
  MaxFrame = record.MaxFrame;
  AX25Channel = record.AX25Channel;
  HowManyBytes = record.HowManyBytes;
  Frames = record.Frames;
  return true;
}

std::string TAGWAPI::GetHeardInfo(std::int32_t Port, std::int32_t Pos) {
  LogLine(2, "{AGW} <GetHeardInfo> Port(", Port, ") Pos(", Pos, ")");
  if (!LinkReady("{AGW} <GetHeardInfo>")) return std::string();
  if (!PortReady("{AGW} <GetHeardInfo>", Port)) return {};
  // Positions count from 1 and the array from 0, so position 1 reads element 0 and position
  // HEARD_SLOTS the last one. Each refusal returns an empty string.
  if (Pos < 1 || Pos > static_cast<std::int32_t>(HEARD_SLOTS)) {
    LogLine(1, "{AGW} <GetHeardInfo> Invalid Position Number");
    return {};
  }
  return FL2->PortRecord(Wire(Port)).HeardList[static_cast<std::size_t>(Pos - 1)];
}

std::string TAGWAPI::XCallSign(const std::string& Call) {
  LogLine(2, "{AGW} <XCallSign>");
  LogLine(3, "{AGW} <XCallSign> Call(", Call, ")");
  // Converting a callsign sends nothing, so the link object is enough and FActive is not asked;
  // FCallSign does the same.
  if (!FL2) {
    LogLine(1, "{AGW} <XCallSign> L2 Object not Allocated");
    return {};
  }
  return FL2->XCallSign(Call);
}

std::string TAGWAPI::FCallSign(const std::string& Field) {
  LogLine(2, "{AGW} <FCallSign>");
  // The field is logged as a hex dump rather than as text, unlike the callsign in XCallSign.
  DumpHex(3, Field);
  if (!FL2) {
    LogLine(1, "{AGW} <FCallSign> L2 Object not Allocated");
    return {};
  }
  return FL2->FCallSign(Field);
}

}  // namespace ravelin
