// The engine link's transport: connection lifecycle, the write path with its 255-byte split, and
// reassembly of the received byte stream into whole frames.
#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>
#include <utility>

#include "ravelin/AGWL2.h"
#include "ravelin/ReqLib32.h"

namespace ravelin {

namespace {
constexpr std::size_t kMaxChunk = MAXFRAME - 1;
constexpr std::uint32_t kLargestFrame = AGW_HEADER_SIZE + MAX_DATA_LEN;
const int kTimedOut = static_cast<int>(std::errc::timed_out);

void PutCall(std::string& header, std::size_t offset, const std::string& call) {
  const std::size_t n = std::min(call.size(), AGW_CALL_SIZE);
  std::copy_n(call.data(), n, header.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::string GetCall(std::string_view header, std::size_t offset) {
  const std::string_view field = header.substr(offset, AGW_CALL_SIZE);
  return std::string(field.substr(0, field.find('\0')));
}

const char* BoolText(bool v) {
  return v ? "TRUE" : "FALSE";
}
}  // namespace

std::string EncodeAGWHeader(std::uint32_t dwPort, char cDataKind, std::uint8_t bPid,
                            const std::string& szFrom, const std::string& szTo,
                            std::uint32_t DataLen) {
  std::string header(AGW_HEADER_SIZE, '\0');
  // The port less one, as a byte; port 0 ("no port") gives 255, which is written as 0.
  const auto wirePort = static_cast<std::uint8_t>(dwPort - 1);
  header[0] = static_cast<char>(wirePort == 0xFF ? 0 : wirePort);
  header[4] = cDataKind;
  header[6] = static_cast<char>(bPid);
  PutCall(header, 8, szFrom);
  PutCall(header, 18, szTo);
  header[28] = static_cast<char>(DataLen & 0xFF);
  header[29] = static_cast<char>((DataLen >> 8) & 0xFF);
  return header;
}

AGWCB DecodeAGWHeader(std::string_view Header) {
  AGWCB cb;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(Header[i]); };
  cb.Port = byte(0);
  cb.DataKind = Header[4];
  cb.PID = byte(6);
  cb.From = GetCall(Header, 8);
  cb.To = GetCall(Header, 18);
  cb.DataLen = byte(28) + 256u * byte(29);
  return cb;
}

TL2::TL2(TObject* /*AOwner*/, const std::string& /*AText*/)
    : FSocket(std::make_unique<TClientSocket>()) {
  FSocket->OnConnect = [this](TObject* sender) { AGWConnect(sender); };
  FSocket->OnRead = [this](TObject* sender) { AGWRead(sender); };
  FSocket->OnDisconnect = [this](TObject* sender) { AGWDisc(sender); };
  FSocket->OnError = [this](TObject* sender, TErrorEvent event, int& code) {
    AGWError(sender, event, code);
  };
  FSocket->OnWriteReady = [this](TObject* sender) { AGWWriteReady(sender); };
  FSocket->SendLimit = FWriteLimit;
  FireEvent(FLifetime, OnCreate, this);
}

TL2::~TL2() {
  FPortsTimer.reset();
  FFrameTimer.reset();
  Log(1, "{L2} AGW Object Destroyed");
  try {
    FireEvent(FLifetime, OnDestroy, this);
  } catch (...) {
    // A destructor must not throw; the handler's failure has nowhere to go.
  }
  FSocket.reset();
}

void TL2::CleanUp() {
  FActive = false;
  FRegister = false;
  // Not = "N": GCC 12 at -O2 warns falsely (-Wrestrict) on that assignment here.
  FMonitor.assign(1, 'N');
  Log(1, "{L2} AGW Object Reset");
}

void TL2::ResetReceive() {
  // Bytes of a half-received frame belong to the connection that carried them.
  FHeaderLen = 0;
  FPending = false;
  FPartLen = 0;
  FBuffer.clear();
  // A frame already taken is not: a handler that closes the link is still handed its data. The
  // rest of the read being dispatched is dropped.
  if (FDecoding) FReceiveReset = true;
}

void TL2::ClearPorts() {
  PortMax = MAX_PORTS;
  FPorts.fill(PCB{});
}

void TL2::Open() {
  if (FIPAddress.empty()) {
    Log(1, "{L2} ERROR No IP Address indicated, object creation aborted");
    return;
  }
  if (FCallSignText.empty()) {
    Log(1, "{L2} ERROR No CallSign indicated, object creation aborted");
    return;
  }
  ClearPorts();
  // The receive state is not reset here: a socket that is still connected ignores Open and its
  // stream goes on, half a frame included. A new connection starts clean in AGWConnect.
  FSocket->Address = FIPAddress;
  FSocket->Port = FTCPPort;
  FSocket->ConnectTimeout = ConnectTimeout;
  FSocket->Open();
  Log(1, "{L2} AGW Object Opened ", FSocket->Address, ":", FSocket->Port);
}

void TL2::Close() {
  FPortsTimer.reset();
  Log(1, "{L2} AGW Object Closed ", FSocket->Address, ":", FSocket->Port);
  if (const std::size_t queued = FSocket->SendQueued(); queued > 0)
    Log(1, "{L2} Close discards ", queued, " bytes the engine has not read");
  const auto alive = FLifetime.Watch();
  FSocket->Close();
  if (!*alive) return;
  // A connection still being set up ends without a disconnect notification.
  FActive = false;
  ResetReceive();
}

void TL2::SetActive(bool Value) {
  Log(1, "{L2} L2 Listener Activation is (", FCallSignText, ":", BoolText(Value), ")");
  if (Value == FActive) return;
  if (Value)
    Open();
  else
    Close();
}

void TL2::SetAddress(const std::string& Value) {
  if (FActive) {
    Log(1, "{L2} Error can not change the IP Address while active");
    return;
  }
  Log(3, "{L2} Set Address ", Value);
  FIPAddress = Value;
}

void TL2::SetPort(std::uint32_t Value) {
  if (FActive) {
    Log(1, "{L2} Error can not change the TCP Port while active");
    return;
  }
  Log(3, "{L2} Set TCP Port ", Value);
  if (Value != 0) FTCPPort = Value;
}

void TL2::SetWriteLimit(std::uint32_t Value) {
  // A request is queued whole: a limit below the largest frame would refuse that frame for ever.
  FWriteLimit = std::max(Value, kLargestFrame);
  Log(3, "{L2} Set Write Limit ", FWriteLimit);
  FSocket->SendLimit = FWriteLimit;
}

void TL2::SetCallSign(const std::string& Value) {
  if (FActive) {
    Log(1, "{L2} Error can not change the callsign while active");
    return;
  }
  Log(3, "{L2} Set CallSign ", Value);
  FCallSignText = Value;
}

bool TL2::Write(std::uint32_t dwPort, std::uint8_t bPid, char cDataKind, const std::string& szFrom,
                const std::string& szTo, std::uint32_t dwLen, const std::string& szData) {
  try {
    if (!FSocket || !FSocket->Active()) {
      Log(2, "{L2} L2 Frame not sent because there is no TCP/IP connection with AGWPE");
      return false;
    }
    Log(4, "{L2} <L2 Send> Port(", dwPort, ") DK[", cDataKind, "] Pid(", bPid, ") From(", szFrom,
        ") To(", szTo, ") DK[", cDataKind, "] Len(", szData.size(), ") using object(",
        FCallSignText, ")");
    DumpHex(5, szData);
    return Send(FSocket.get(), dwPort, bPid, cDataKind, szFrom, szTo, dwLen, szData);
  } catch (...) {
    Log(1, "{L2} Exception on module Write");
    return false;
  }
}

bool TL2::Send(TClientSocket* Socket, std::uint32_t dwPort, std::uint8_t bPid, char cDataKind,
               const std::string& szFrom, const std::string& szTo, std::uint32_t /*dwLen*/,
               const std::string& szData) {
  try {
    if (Socket == nullptr) return false;
    const bool raw = cDataKind == 'K';
    // The length field has 16 bits; a longer raw frame would desynchronise the engine's stream.
    if (raw && szData.size() > MAX_DATA_LEN) {
      Log(1, "{L2} ERROR Raw frame too long (", szData.size(), " bytes), not sent");
      return false;
    }
    const std::size_t total = raw ? szData.size() + AGW_HEADER_SIZE : DataRunBytes(szData.size());
    if (total > FWriteLimit) {
      Log(1, "{L2} ERROR Data of ", szData.size(), " bytes exceeds the write limit (", FWriteLimit,
          "), not sent");
      return false;
    }
    // The whole run goes to the socket in one piece, so that it is queued whole or not at all.
    std::string run;
    run.reserve(total);
    // Each pass makes one frame; data longer than one frame continues with the rest, as a run of
    // frames of the same kind, port, PID and callsigns.
    std::string_view rest(szData);
    do {
      const std::size_t chunk = raw ? rest.size() : std::min(rest.size(), kMaxChunk);
      const std::size_t start = run.size();
      run +=
          EncodeAGWHeader(dwPort, cDataKind, bPid, szFrom, szTo, static_cast<std::uint32_t>(chunk));
      Log(4, "{L2} Send Frame Header iLen(", rest.size(), ")");
      if (LogEnabled(5)) DumpHex(5, run.substr(start) + std::string(rest));
      if (rest.empty()) {
        Log(4, "{L2} Sent NUL length frame");
      } else if (raw || rest.size() <= kMaxChunk) {
        Log(4, "{L2} Entered condition iLen<=DWORD(MAXFRAME-1) <SENT> or Frame <K>");
      } else {
        Log(4, "{L2} Frame Split <SENT>");
      }
      run.append(rest.substr(0, chunk));
      rest.remove_prefix(chunk);
    } while (!rest.empty());
    return SendAGW(run);
  } catch (...) {
    Log(1, "{L2} Exception on module Send");
    return false;
  }
}

bool TL2::SendAGW(const std::string& Bytes) {
  try {
    if (FSocket && FSocket->Active()) {
      if (FSocket->SendText(Bytes)) return true;
      Log(2, "{L2} Frame not sent: the engine is not reading (", FSocket->SendQueued(),
          " bytes wait, ", Bytes.size(), " more would pass the write limit)");
      return false;
    }
    Log(1, "{L2} ERROR attempt to send to AGWPE with no active connection");
  } catch (...) {
    Log(1, "{L2} Exception on module SendAGW");
  }
  return false;
}

bool TL2::Store(const std::string& Bytes) {
  return Receive(Bytes);
}

bool TL2::FragFrame() {
  try {
    return Receive({});
  } catch (...) {
    Log(1, "{L2} Exception on module FragFrame");
    return false;
  }
}

namespace {
// Appends Bytes at To + Len and returns Result: a single byte in place, longer reads out of line,
// so that the path of one-byte reads saves no registers.
[[gnu::noinline]] bool KeepLong(char* To, std::size_t& Len, std::string_view Bytes, bool Result) {
  if (!Bytes.empty()) std::memcpy(To + Len, Bytes.data(), Bytes.size());
  Len += Bytes.size();
  return Result;
}

inline bool Keep(char* To, std::size_t& Len, std::string_view Bytes, bool Result) {
  if (Bytes.size() != 1) return KeepLong(To, Len, Bytes, Result);
  To[Len++] = Bytes[0];
  return Result;
}
}  // namespace

bool TL2::Receive(std::string_view Bytes) {
  // Bytes that complete nothing only join the frame being received: the path of small reads, kept
  // free of anything else. The data part's room was made with its header.
  if (!FDecoding) {
    if (FPending) {
      if (Bytes.size() < FRxLen - FPartLen) return Keep(FPart.data(), FPartLen, Bytes, false);
    } else if (FHeaderLen + Bytes.size() < AGW_HEADER_SIZE) {
      return Keep(FHeader.data(), FHeaderLen, Bytes, true);
    }
  }
  return ReceiveFrames(Bytes);
}

bool TL2::ReceiveFrames(std::string_view Bytes) {
  try {
    // A handler that pumps the loop brings the next read here while its own frame is dispatched:
    // those bytes wait for the dispatching loop, so frames keep their order.
    if (FDecoding) {
      FBuffer.append(Bytes);
      return !FPending;
    }
    return DispatchFrames(Bytes);
  } catch (...) {
    Log(1, "{L2} Exception on module Store");
    return false;
  }
}

void TL2::TakeHeader(const char* Header) {
  FRxPort = static_cast<std::uint8_t>(static_cast<std::uint8_t>(Header[0]) + 1);
  FRxKind = Header[4];
  FRxPid = static_cast<std::uint8_t>(Header[6]);
  std::memcpy(FRxCalls.data(), Header + 8, FRxCalls.size());
  FRxLen = static_cast<std::uint8_t>(Header[28]) + 256u * static_cast<std::uint8_t>(Header[29]);
  FPending = true;
}

void TL2::AGWConnect(TObject* /*Sender*/) {
  try {
    Log(1, "{L2} Connected with AGWPE");
    FActive = true;
    ResetReceive();
    const auto alive = FLifetime.Watch();
    if (OnAGWUp) {
      Log(4, "{L2} Fired Event <FOnAGWUp>");
      FireEvent(FLifetime, OnAGWUp, this);
      if (!*alive) return;
    }
    Write(0, 0, 'G', "", "", 0, "");
    Write(0, 0, 'R', "", "", 0, "");
    if (KISS) Write(0, 0, 'k', "", "", 0, "");
    if (FMonitor.find_first_of("UISC") != std::string::npos) Write(0, 0, 'm', "", "", 0, "");
  } catch (...) {
    Log(1, "{L2} Exception on module AGWConnect");
  }
}

void TL2::AGWRead(TObject* /*Sender*/) {
  try {
    // Taken in place: every byte is copied once, into the frame that it belongs to.
    const std::string_view bytes = FSocket->TakeReceived();
    Log(4, "{L2} Read from AGWPE Socket ");
    DumpHex(5, bytes);
    if (bytes.empty()) return;
    FReceived += bytes.size();
    TLifetime::TScope alive(FLifetime);  // a handler may destroy the link
    Receive(bytes);
    if (alive.Alive() && FPending && FrameTimeout > 0 && !(FFrameTimer && FFrameTimer->Enabled()))
      WatchPendingFrame();
  } catch (...) {
    Log(1, "{L2} Exception on module AGWRead");
  }
}

// Reads end in the middle of frames all the time; a data part that is still incomplete a whole
// FrameTimeout later, with no frame completed since, is an engine that stopped sending it. Armed
// once per stall rather than per read, so a busy link pays nothing for it.
void TL2::WatchPendingFrame() {
  FConsumedMark = FReceived - BufferedBytes();
  if (!FFrameTimer) {
    FFrameTimer = std::make_unique<TTimer>();
    FFrameTimer->SetEnabled(false);
    FFrameTimer->OnTimer = [this](TObject*) { FrameTimerTick(); };
  }
  FFrameTimer->SetInterval(FrameTimeout);
  FFrameTimer->SetEnabled(true);
}

void TL2::FrameTimerTick() {
  try {
    FFrameTimer->SetEnabled(false);
    if (!FPending || !FSocket->Active()) return;
    if (FReceived - BufferedBytes() != FConsumedMark) {
      WatchPendingFrame();  // frames went through; the one pending now gets its own time
      return;
    }
    Log(1, "{L2} ERROR Data part incomplete for ", FrameTimeout, " ms, connection dropped");
    FSocket->Abort(TErrorEvent::eeReceive, kTimedOut);
  } catch (...) {
    Log(1, "{L2} Exception on module FrameTimerTick");
  }
}

void TL2::AGWDisc(TObject* /*Sender*/) {
  try {
    Log(1, "{L2} Disconnected from AGWPE");
    FActive = false;
    ResetReceive();
    if (OnAGWDown) {
      Log(4, "{L2} Fired Event <FOnAGWDown>");
      FireEvent(FLifetime, OnAGWDown, this);
    }
  } catch (...) {
    Log(1, "{L2} Exception on module AGWDisc");
  }
}

void TL2::AGWError(TObject* /*Sender*/, TErrorEvent ErrorEvent, int& ErrorCode) {
  try {
    Log(1, "{L2} <AGWError> Socket Error from AGWPE");
    if (ErrorEvent == TErrorEvent::eeConnect && ErrorCode == kTimedOut)
      Log(1, "{L2} <AGWError> No answer to the connection attempt within ", ConnectTimeout, " ms");
    FActive = false;
    ResetReceive();
    if (OnAGWError) {
      Log(4, "{L2} Fired Event <FOnAGWError>");
      FireEvent(FLifetime, OnAGWError, this);
    }
  } catch (...) {
    Log(1, "{L2} Exception on module AGWError");
  }
  ErrorCode = 0;
}

void TL2::AGWWriteReady(TObject* /*Sender*/) {
  try {
    if (!OnWriteReady) return;
    Log(4, "{L2} Fired Event <FOnWriteReady>");
    FireEvent(FLifetime, OnWriteReady, this);
  } catch (...) {
    Log(1, "{L2} Exception on module AGWWriteReady");
  }
}

}  // namespace ravelin
