// The engine link: one TCP connection to an AGW packet engine, the frames that cross it, and the
// AX.25 codec routines that work on what it carries.
//
// Engine frame: a 36-byte header, then exactly DataLen bytes of data (any byte values).
//
//   offset size field                     offset size field
//   0      1    port (radio port - 1)     8      10   From, NUL padded
//   1      3    reserved                  18     10   To, NUL padded
//   4      1    data kind (ASCII letter)  28     2    data length, little-endian
//   5      1    reserved                  30     2    upper half of the length (ignored)
//   6      1    PID                       32     4    reserved
//   7      1    reserved
//
// Kinds written: G R k m H g y Y X x C v c d D M V K.   Kinds acted on: G g H R y Y X x C d D U I
// S T K. Data longer than 255 bytes goes out as a run of 255-byte frames and a shorter last one,
// except K, which is never split.
//
// Port numbers are the link's own, from 1; the header carries them from 0. Port 0 means no port.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ravelin/DiagLog.h"
#include "ravelin/framework/ClientSocket.h"
#include "ravelin/framework/Events.h"
#include "ravelin/framework/Timer.h"

namespace ravelin {

inline constexpr std::size_t AGW_HEADER_SIZE = 36;
inline constexpr std::size_t AGW_CALL_SIZE = 10;  // From and To in a header, each NUL padded
inline constexpr std::size_t MAXFRAME = 256;    // one frame carries at most MAXFRAME - 1 data bytes
inline constexpr std::size_t MAX_PORTS = 16;    // records in the port table
inline constexpr std::size_t HEARD_SLOTS = 20;  // heard lines per port
inline constexpr std::size_t MAX_DATA_LEN = 65535;

// The frames the link writes for Bytes of data (connected or unproto): longer data goes as a run
// of frames of MAXFRAME - 1 bytes, and no data still makes one frame.
inline constexpr std::size_t DataFrames(std::size_t Bytes) {
  return Bytes == 0 ? 1 : (Bytes + MAXFRAME - 2) / (MAXFRAME - 1);
}
// The bytes those frames take in the write queue, headers included.
inline constexpr std::size_t DataRunBytes(std::size_t Bytes) {
  return Bytes + DataFrames(Bytes) * AGW_HEADER_SIZE;
}

// One engine frame header, decoded. Port is as on the wire (0-based).
struct AGWCB {
  std::uint8_t Port = 0;
  char DataKind = 0;
  std::uint8_t PID = 0;
  std::string From;  // up to the first NUL, at most 10 characters
  std::string To;
  std::uint32_t DataLen = 0;  // bytes 28 and 29 only
};

// Builds a 36-byte header. dwPort is the link's 1-based port, written less 1 as a byte (0 stays 0);
// From and To are cut to 10 characters and NUL padded; DataLen is written to bytes 28 and 29.
std::string EncodeAGWHeader(std::uint32_t dwPort, char cDataKind, std::uint8_t bPid,
                            const std::string& szFrom, const std::string& szTo,
                            std::uint32_t DataLen);
// Decodes the first 36 bytes of Header (which must hold at least that many).
AGWCB DecodeAGWHeader(std::string_view Header);

// The callsigns of a digipeater path written "A,B*", "A B" or " A*, B", as a list separated by
// single spaces: commas and spaces separate, "*" repeated marks are dropped.
std::string CleanViaList(const std::string& Via);

// Port control block: what the engine reported about one radio port.
struct PCB {
  std::string PortName;
  std::uint8_t PortOn = 0;
  std::uint8_t OnAirBaud = 0;
  std::uint8_t TrafficLevel = 0;
  std::uint8_t TxDelay = 0;
  std::uint8_t TxTail = 0;
  std::uint8_t Persist = 0;
  std::uint8_t SlotTime = 0;
  std::uint8_t MaxFrame = 0;
  std::uint8_t AX25Channel = 0;
  std::int32_t HowManyBytes = 0;
  std::int32_t Frames = 0;
  std::array<std::string, HEARD_SLOTS> HeardList;
};

// Raised by TL2::GetSSID for an SSID text that is not a number.
class ESSIDError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Events of the link; Sender is always the link.
using TOnCreate = std::function<void(TObject* Sender)>;
using TOnDestroy = std::function<void(TObject* Sender)>;
using TOnMyConnect = std::function<void(TObject* Sender, std::uint32_t dwPort,
                                        const std::string& szFrom, const std::string& szMessage)>;
using TOnHisConnect = TOnMyConnect;
using TOnConnect = TOnMyConnect;
using TOnRetryOut = TOnMyConnect;
using TOnMyDisconnect = TOnMyConnect;
using TOnHisDisconnect = TOnMyConnect;
using TOnDisconnect = TOnMyConnect;
using TOnConnectExt =
    std::function<void(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                       const std::string& szTo, const std::string& szMessage)>;
using TOnDisconnectExt = TOnConnectExt;
using TOnRead = std::function<void(TObject* Sender, std::uint32_t dwPort, std::uint8_t bPid,
                                   char cDataKind, const std::string& szFrom,
                                   const std::string& szTo, const std::string& szData)>;
using TOnAGWUp = std::function<void(TObject* Sender)>;
using TOnAGWDown = TOnAGWUp;
using TOnAGWError = TOnAGWUp;
using TOnRegister =
    std::function<void(TObject* Sender, const std::string& szCall, const std::string& szRegister)>;
using TOnUnRegister = TOnRegister;
using TOnIFrame = std::function<void(
    TObject* Sender, std::uint32_t dwPort, const std::string& szFrom, const std::string& szTo,
    const std::string& szVia, const std::string& szType, const std::string& szPid,
    std::uint32_t iNR, std::uint32_t iNS, std::uint32_t iLen, const std::string& szInfo)>;
using TOnUIFrame =
    std::function<void(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                       const std::string& szTo, const std::string& szVia, const std::string& szType,
                       const std::string& szPid, std::uint32_t iLen, const std::string& szInfo)>;
using TOnSFrame = std::function<void(
    TObject* Sender, std::uint32_t dwPort, const std::string& szFrom, const std::string& szTo,
    const std::string& szVia, const std::string& SzType, std::uint32_t iNS)>;
using TOnMonitor =
    std::function<void(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                       const std::string& szTo, std::uint8_t bPid, const std::string& szType)>;
using TOnKissAfter = std::function<void(
    TObject* Sender, std::uint32_t dwPort, const std::string& szFrom, const std::string& szTo,
    const std::string& szVia, std::uint8_t bPid, const std::string& szInfo)>;
using TOnKissBefore =
    std::function<void(TObject* Sender, std::uint32_t dwPort, const std::string& szData)>;
using TOnVersion = std::function<void(TObject* Sender, std::uint32_t dwHigh, std::uint32_t dwLow)>;
using TOnPort = std::function<void(TObject* Sender)>;
using TOnParameter = TOnPort;
using TOnPortFrames =
    std::function<void(TObject* Sender, std::uint32_t dwPort, std::uint32_t dwFrames)>;
using TOnData =
    std::function<void(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                       const std::string& szTo, std::uint8_t bPid, const std::string& szData)>;
using TOnDataUI = TOnData;
using TOnWriteReady = TOnAGWUp;
// Frames outstanding on one connection (the engine's Y reply). Engines differ in which station
// they name first.
using TOnConnectionFrames =
    std::function<void(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                       const std::string& szTo, std::uint32_t dwFrames)>;

// What the link writes towards an engine that stops reading:
//
// - Every request is one frame, or a run of frames for long data. The link queues it whole or not
//   at all (a part of a frame would desynchronise the engine's stream): the request then returns
//   false and the refusal is logged. At most WriteLimit bytes wait in the link (on top of what the
//   system's socket buffers hold); WriteQueued() says how many do. Data larger than WriteLimit is
//   always refused: split it.
// - After a refusal, OnWriteReady fires once the queue has drained to half of WriteLimit, which
//   takes any single frame again.
// - The engine's own counts say how far it is behind: AskConnectionFrames writes Y for one
//   connection (answered through OnConnectionFrames), AskPortFrames writes y for a port (answered
//   through OnPortFrames and the port record's Frames). A sender of a stream holds while the
//   count is above a small window, asks again, and goes on when it has fallen; engines that never
//   answer must not stop it for good. TAGWAPI does this per channel (AX25Window, AX25Ready,
//   OnAX25Ready).

class TL2 : public TDiagnostic {
 public:
  // Neither argument changes the link; they are kept for callers written against that shape.
  explicit TL2(TObject* AOwner = nullptr, const std::string& AText = "");
  ~TL2() override;

  std::string ClassName() const override { return "TL2"; }
  // Published properties (framework/TypeInfo.h), listed in LinkProperties.cpp.
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  // ---- properties ---------------------------------------------------------------------------
  const std::string& IPAddress() const { return FIPAddress; }
  void SetAddress(const std::string& Value);
  std::uint32_t TCPPort() const { return FTCPPort; }
  void SetPort(std::uint32_t Value);
  const std::string& CallSign() const { return FCallSignText; }
  void SetCallSign(const std::string& Value);
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  // Register follows the engine's X and x replies; SetRegister(false) also ends it once its x is
  // written, since engines need not answer x.
  bool Register() const { return FRegister; }
  void SetRegister(bool Value);
  const std::string& Monitor() const { return FMonitor; }
  void SetMonitor(const std::string& Value);
  bool KISS = false;
  bool Heard = false;
  std::string HiddenTo;
  std::int32_t VersionHigh() const { return FVersionHigh; }
  std::int32_t VersionLow() const { return FVersionLow; }
  std::int32_t PortMax = MAX_PORTS;
  bool LoopBack() const { return FLoopBack; }
  std::int32_t LoopBackPort() const { return FLoopBackPort; }
  // Most bytes waiting to be written to the engine (see above); never below one frame of the
  // largest size, to which smaller values are raised.
  static constexpr std::uint32_t kDefaultWriteLimit = 256 * 1024;
  std::uint32_t WriteLimit() const { return FWriteLimit; }
  void SetWriteLimit(std::uint32_t Value);
  // Milliseconds an attempt to connect may take before it ends as a socket error (OnAGWError);
  // 0 waits for the system, which gives up on an engine that drops attempts after minutes.
  static constexpr std::uint32_t kDefaultConnectTimeout = 5000;
  std::uint32_t ConnectTimeout = kDefaultConnectTimeout;
  // Milliseconds a frame's data part may take to arrive once its header has; an engine that stops
  // in the middle of a frame is then dropped as a socket error. 0 waits for ever.
  std::uint32_t FrameTimeout = 30000;
  // DEBUG, TRACE, LogFileName come from TDiagnostic.

  // ---- events, in declaration order -----------------------------------------------------------
  TOnCreate OnCreate;
  TOnDestroy OnDestroy;
  TOnMyConnect OnMyConnect;
  TOnHisConnect OnHisConnect;
  TOnConnect OnConnect;
  TOnRetryOut OnRetryOut;
  TOnMyDisconnect OnMyDisconnect;
  TOnHisDisconnect OnHisDisconnect;
  TOnDisconnect OnDisconnect;
  TOnConnectExt OnConnectExt;
  TOnDisconnectExt OnDisconnectExt;
  TOnRead OnRead;
  TOnAGWUp OnAGWUp;
  TOnAGWDown OnAGWDown;
  TOnAGWError OnAGWError;
  TOnRegister OnRegister;
  TOnUnRegister OnUnRegister;
  TOnIFrame OnIFrame;
  TOnUIFrame OnUIFrame;
  TOnSFrame OnSFrame;
  TOnMonitor OnMonitor;
  TOnKissAfter OnKissAfter;  // declared for callers; the link never fires it
  TOnKissBefore OnKissBefore;
  TOnVersion OnVersion;
  TOnPort OnPort;
  TOnParameter OnParameter;
  TOnPortFrames OnPortFrames;
  TOnData OnData;
  TOnDataUI OnDataUI;
  TOnWriteReady OnWriteReady;
  TOnConnectionFrames OnConnectionFrames;

  // ---- lifecycle and transport ----------------------------------------------------------------
  void CleanUp();
  void Open();
  void Close();
  // The one entry of every request; true when the frame went to Send. dwLen is not used: the
  // length of szData is.
  bool Write(std::uint32_t dwPort, std::uint8_t bPid, char cDataKind, const std::string& szFrom,
             const std::string& szTo, std::uint32_t dwLen, const std::string& szData);
  bool Send(TClientSocket* Socket, std::uint32_t dwPort, std::uint8_t bPid, char cDataKind,
            const std::string& szFrom, const std::string& szTo, std::uint32_t dwLen,
            const std::string& szData);
  // Hands bytes to the socket; false when there is no connection or they do not fit its queue.
  bool SendAGW(const std::string& Bytes);
  // Bytes written and not yet taken by the engine's connection.
  std::size_t WriteQueued() const { return FSocket ? FSocket->SendQueued() : 0; }
  // Appends received bytes and dispatches every whole frame; false only after a caught exception or
  // while a data part is incomplete.
  bool Store(const std::string& Bytes);
  bool FragFrame();
  // Socket notifications.
  void AGWConnect(TObject* Sender);
  void AGWRead(TObject* Sender);
  void AGWDisc(TObject* Sender);
  void AGWError(TObject* Sender, TErrorEvent ErrorEvent, int& ErrorCode);
  void AGWWriteReady(TObject* Sender);

  // ---- inbound dispatch -----------------------------------------------------------------------
  void Decode(std::uint32_t dwPort, std::uint8_t bPid, char cDataKind, const std::string& szFrom,
              const std::string& szTo, std::uint32_t dwLen, const std::string& szData);

  // ---- port, parameter and heard tables (ports from 1) ----------------------------------------
  void ParsePort(const std::string& szData);
  void OnPortsTick(TObject* Sender);
  void ParseParam(std::uint32_t dwPort, const std::string& szData);
  void ParseHeard(std::uint32_t dwPort, const std::string& szData);
  bool HaveHeard(std::uint32_t dwPort, const std::string& szCall);
  std::string GetPort(std::uint32_t dwPort);
  std::string ListPort();
  std::string ListHeard(std::uint32_t dwPort);
  std::string ListParm(std::uint32_t dwPort);
  // The record of port 1 to 16; std::out_of_range otherwise.
  const PCB& PortRecord(std::uint32_t dwPort) const { return FPorts.at(dwPort - 1); }
  bool PortsTimerRunning() const { return FPortsTimer != nullptr && FPortsTimer->Enabled(); }

  // ---- outbound requests; true when the frame was written ---------------------------------------
  bool SendData(std::uint32_t dwPort, std::uint8_t bPid, const std::string& szTo,
                const std::string& szData);
  bool SendDataExt(std::uint32_t dwPort, std::uint8_t bPid, const std::string& szFrom,
                   const std::string& szTo, const std::string& szData);
  // Sender is the link to write through; callers pass the link itself.
  bool SendUNPROTO(TObject* Sender, std::uint32_t dwPort, std::uint8_t bPid,
                   const std::string& szFrom, const std::string& szTo, const std::string& szVia,
                   const std::string& szData);
  bool SendKiss(std::uint32_t dwPort, const std::string& szData);
  bool BroadCast(std::uint32_t dwPort, std::uint8_t bPid, const std::string& szTo,
                 const std::string& szUnused, const std::string& szData);
  bool Connect(std::uint32_t dwPort, std::uint8_t bPid, const std::string& szTo,
               const std::string& szVia);
  bool ConnectExt(std::uint32_t dwPort, std::uint8_t bPid, const std::string& szFrom,
                  const std::string& szTo, const std::string& szVia);
  bool Disconnect(std::uint32_t dwPort, const std::string& szTo);
  bool DisconnectExt(std::uint32_t dwPort, const std::string& szFrom, const std::string& szTo);
  bool AGWRegister(const std::string& szCall);
  bool AGWUnRegister(const std::string& szCall);
  // Frames outstanding: Y for the connection between szFrom and szTo, y for a port.
  bool AskConnectionFrames(std::uint32_t dwPort, const std::string& szFrom,
                           const std::string& szTo);
  bool AskPortFrames(std::uint32_t dwPort);

  // ---- callsign and address-field codec ---------------------------------------------------------
  // The 7-byte address of "CALL" or "CALL-N". Empty for empty input and for a callsign of more
  // than six characters, which the address cannot hold (refused and logged); "NOBODY0" after an
  // internal error. An SSID that is not 0 to 15 gives SSID 0.
  std::string XCallSign(const std::string& szCall);
  // "CALL" or "CALL-N" of the first 7 bytes; empty for fewer.
  std::string FCallSign(const std::string& szField);
  std::string XlatSSID(const std::string& szCall);
  // The callsign with the SSID 15 - N. Throws ESSIDError when the SSID text is not a number or is
  // above 15 (no station can have the result).
  std::string GetSSID(const std::string& szCall);

  // ---- KISS and AX.25 frame decoder. Position counts from 1, as in the frame tables.
  // -------------
  void KissDecode(const std::string& Frame, std::string& From, std::string& To, std::string& Via,
                  char& Kind, std::uint8_t& NR, std::uint8_t& NS, std::string& FrameType, bool& PF,
                  std::uint8_t& Pid, std::uint32_t& InfoLen, std::string& Info);
  void KissHeader(const std::string& Frame, std::uint32_t& Position, std::string& From,
                  std::string& To, std::string& Via);
  void KISSCtl(char Control, std::string& FrameType, std::uint8_t& NR, std::uint8_t& NS, bool& PF);
  std::uint8_t KissCmdRsp(const std::string& Frame);
  void RawDecode(const std::string& Frame, std::string& From, std::string& To, std::string& Via,
                 char& Kind, char& Pid, std::uint32_t& InfoLen, std::string& Info);
  void L2BroadCast(std::uint8_t Pid, const std::string& To, const std::string& Second,
                   const std::string& Data);

  // ---- monitor header parser
  // ----------------------------------------------------------------------
  bool GetHeader(const std::string& Text, std::string& Port, std::string& From, std::string& To,
                 std::string& Via, std::string& FrameType, std::string& Pid, std::int32_t& NR,
                 std::int32_t& NS, std::uint32_t& Len, std::string& Info);
  // The via block of the engine's V and v requests. The callsigns may be separated by spaces or
  // commas; "*" repeated marks are dropped (see CleanViaList).
  std::string FormatVIA(const std::string& Digipeaters);

  // Turns false when the link is destroyed; for holders that send through a link they do not own.
  std::shared_ptr<const bool> Watch() const { return FLifetime.Watch(); }

  // Bytes received and not yet consumed, and whether a data part is awaited (for tests).
  std::size_t BufferedBytes() const { return (FPending ? FPartLen : FHeaderLen) + FBuffer.size(); }
  bool Pending() const { return FPending; }

 private:
  void ResetReceive();
  // The receive path behind Store and AGWRead: Receive keeps the bytes of a frame still incomplete,
  // ReceiveFrames guards the rest, DispatchFrames cuts and dispatches whole frames.
  bool Receive(std::string_view Bytes);
  bool ReceiveFrames(std::string_view Bytes);
  bool DispatchFrames(std::string_view Bytes);
  void TakeHeader(const char* Header);
  // Decode with From and To already upper case (kinds but D go on to DecodeKind), in a scope of
  // the link's lifetime; szFrom and szTo as received, for the trace.
  void DecodeFrame(TLifetime::TScope& Alive, std::uint32_t dwPort, std::uint8_t bPid,
                   char cDataKind, const std::string& szFrom, const std::string& szTo,
                   std::uint32_t dwLen, const std::string& szData, const std::string& From,
                   const std::string& To);
  // The trace lines of DecodeFrame and of connected data, written only while the trace is on.
  [[gnu::noinline, gnu::cold]] void TraceFrame(std::uint32_t dwPort, std::uint8_t bPid,
                                               char cDataKind, const std::string& szFrom,
                                               const std::string& szTo, std::uint32_t dwLen,
                                               const std::string& szData);
  [[gnu::noinline, gnu::cold]] void TraceData(std::uint8_t bPid);
  void DecodeKind(std::uint32_t dwPort, std::uint8_t bPid, char cDataKind,
                  const std::string& szFrom, const std::string& szTo, const std::string& szData);
  // What GetHeader gives for one monitor text.
  struct MonitorFields {
    std::string Port, From, To, Via, FrameType, Pid, Info;
    std::int32_t NR = 0, NS = 0;
    std::uint32_t Len = 0;
    bool Parse(TL2& link, const std::string& text) {
      return link.GetHeader(text, Port, From, To, Via, FrameType, Pid, NR, NS, Len, Info);
    }
  };
  struct NoticeEvents {
    TOnConnect* First;  // the event of this notice's variant
    const char* FirstName;
    TOnConnect* Any;     // OnConnect or OnDisconnect
    TOnConnectExt* Ext;  // OnConnectExt or OnDisconnectExt
    std::string Station;
    std::string HdrFrom, HdrTo;
  };
  bool FireNotice(std::uint32_t dwPort, const std::string& szData, const NoticeEvents& events);
  void DecodeConnect(std::uint32_t dwPort, const std::string& szFrom, const std::string& szTo,
                     const std::string& szData);
  void DecodeDisconnect(std::uint32_t dwPort, const std::string& szFrom, const std::string& szTo,
                        const std::string& szData);
  // Trace: the trace of level 4 is on.
  void DecodeData(TLifetime::TScope& Alive, bool Trace, std::uint32_t dwPort, std::uint8_t bPid,
                  const std::string& szFrom, const std::string& szTo, const std::string& szData);
  void DecodeUnproto(std::uint32_t dwPort, const std::string& szData);
  void DecodeMonitored(std::uint32_t dwPort, std::uint8_t bPid, char cDataKind,
                       const std::string& szFrom, const std::string& szTo,
                       const std::string& szData);
  void ClearPorts();
  // Watches a data part left incomplete by a read (FrameTimeout).
  void WatchPendingFrame();
  void FrameTimerTick();
  // Port dwPort is in the table and within the engine's port count.
  bool Listed(std::uint32_t dwPort) const;
  // The record of port 1 to 16, or nullptr.
  PCB* Record(std::uint32_t dwPort);

  std::unique_ptr<TClientSocket> FSocket;
  std::string FIPAddress;
  std::uint32_t FTCPPort = 8000;
  std::string FCallSignText;  // FCallSign names the address decoder
  // Receive state between reads: the part of a header that has come, or, once a header is taken
  // (FPending), its fields and the data part so far. Whole frames never wait here.
  std::array<char, AGW_HEADER_SIZE> FHeader{};
  std::size_t FHeaderLen = 0;
  bool FPending = false;
  std::vector<char> FPart;  // the data part so far: FPartLen bytes, room for FRxLen
  std::size_t FPartLen = 0;
  std::string FFrameData;  // no frame: only its capacity, lent to each dispatch
  std::uint8_t FRxPort = 0;
  std::uint8_t FRxPid = 0;
  char FRxKind = 0;
  std::array<char, 20> FRxCalls{};  // the From and To fields, as received
  std::size_t FRxLen = 0;
  // Bytes that came while a frame was being dispatched, for the dispatching loop to go on with.
  std::string FBuffer;
  bool FReceiveReset = false;  // the receive state was reset while a frame was dispatched
  bool FActive = false;
  bool FRegister = false;
  std::string FMonitor = "N";
  std::int32_t FVersionHigh = 0;
  std::int32_t FVersionLow = 0;
  std::unique_ptr<TTimer> FPortsTimer;
  bool FLoopBack = false;
  std::int32_t FLoopBackPort = 0;
  std::array<PCB, MAX_PORTS> FPorts;
  bool FDecoding = false;   // a received frame is being dispatched
  bool FDataMethod = true;  // OnData may hold a TMethod (FireMethodEvent)
  std::uint32_t FWriteLimit = kDefaultWriteLimit;
  std::string FRegisterAsked;  // the callsign of an X that awaits its answer
  // An incomplete data part: bytes received in all, and the part of them consumed when the watch
  // began; no frame completed while it stays the same.
  std::unique_ptr<TTimer> FFrameTimer;
  std::uint64_t FReceived = 0;
  std::uint64_t FConsumedMark = 0;
  TLifetime FLifetime;  // declared last, so destroyed first
};

}  // namespace ravelin
