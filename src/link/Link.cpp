// The engine link's transport: connection lifecycle, the write path with its 255-byte split, and
// reassembly of the received byte stream into whole frames.
#include <algorithm>
#include <exception>
#include <system_error>

#include "ravelin/AGWL2.h"
#include "ravelin/ReqLib32.h"

namespace ravelin {

namespace {
constexpr std::size_t kMaxChunk = MAXFRAME - 1;
constexpr std::size_t kCallField = 10;
constexpr std::uint32_t kLargestFrame = AGW_HEADER_SIZE + MAX_DATA_LEN;
const int kTimedOut = static_cast<int>(std::errc::timed_out);

void PutCall(std::string& header, std::size_t offset, const std::string& call) {
  const std::size_t n = std::min(call.size(), kCallField);
  std::copy_n(call.data(), n, header.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::string GetCall(std::string_view header, std::size_t offset) {
  const std::string_view field = header.substr(offset, kCallField);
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
  FireEvent(OnCreate, this);
}

TL2::~TL2() {
  FPortsTimer.reset();
  FFrameTimer.reset();
  Log(1, "{L2} AGW Object Destroyed");
  try {
    FireEvent(OnDestroy, this);
  } catch (...) {
    // A destructor must not throw; the handler's failure has nowhere to go.
  }
  FSocket.reset();
}

void TL2::CleanUp() {
  FActive = false;
  FRegister = false;
  FMonitor = "N";
  Log(1, "{L2} AGW Object Reset");
}

void TL2::ResetReceive() {
  // Bytes of a half-received frame belong to the connection that carried them.
  FBuffer.clear();
  FBufferPos = 0;
  FPending = false;
  // A frame already taken is not: a handler that closes the link is still handed its data, and the
  // next header clears it.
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
    const std::size_t frames =
        raw || szData.empty() ? 1 : (szData.size() + kMaxChunk - 1) / kMaxChunk;
    const std::size_t total = szData.size() + frames * AGW_HEADER_SIZE;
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
  try {
    // Drop the consumed prefix once it dominates the buffer: linear work whatever the cut.
    if (FDecoding) {
      // A read nested in a handler only queues its bytes (see Drain).
    } else if (FBufferPos == FBuffer.size()) {
      FBuffer.clear();
      FBufferPos = 0;
    } else if (FBufferPos > 4096 && FBufferPos * 2 > FBuffer.size()) {
      FBuffer.erase(0, FBufferPos);
      FBufferPos = 0;
    }
    FBuffer.append(Bytes);
    return Drain();
  } catch (...) {
    Log(1, "{L2} Exception on module Store");
    return false;
  }
}

bool TL2::FragFrame() {
  try {
    return Drain();
  } catch (...) {
    Log(1, "{L2} Exception on module FragFrame");
    return false;
  }
}

bool TL2::DecodeTaken(const std::shared_ptr<const bool>& alive) {
  struct Dispatching {
    TL2& link;
    const std::shared_ptr<const bool>& alive;
    ~Dispatching() {
      if (*alive) link.FDecoding = false;
    }
  } dispatching{*this, alive};
  FDecoding = true;
  Decode(FRxPort, FRxPid, FRxKind, FRxFrom, FRxTo, static_cast<std::uint32_t>(FRxLen), FFrameData);
  return *alive;
}

bool TL2::Drain() {
  // A handler that pumps the loop brings the next read here while its own frame is dispatched:
  // those bytes wait in the buffer for the loop below, so frames keep their order and the frame
  // being dispatched keeps its fields.
  if (FDecoding) return !FPending;
  // A loop rather than the recursion of "store the rest": a read may hold thousands of frames. A
  // handler may close or reopen the link; the receive state is then reset and the loop goes on
  // with what the new connection has brought, if anything.
  std::shared_ptr<const bool> alive;  // taken once a frame is complete: most reads complete none
  const auto decode = [&] {
    if (!alive) alive = FLifetime.Watch();
    return DecodeTaken(alive);
  };
  for (;;) {
    if (!FPending) {
      if (FBuffer.size() - FBufferPos < AGW_HEADER_SIZE) return true;
      const AGWCB cb =
          DecodeAGWHeader(std::string_view(FBuffer).substr(FBufferPos, AGW_HEADER_SIZE));
      FBufferPos += AGW_HEADER_SIZE;
      FFrameData.clear();
      FRxPort = static_cast<std::uint8_t>(cb.Port + 1);
      FRxKind = cb.DataKind;
      FRxPid = cb.PID;
      FRxFrom = cb.From;
      FRxTo = cb.To;
      FRxLen = static_cast<std::int32_t>(cb.DataLen);
      if (FRxLen == 0) {
        if (!decode()) return true;
        continue;
      }
      FPending = true;
    }
    const auto need = static_cast<std::size_t>(FRxLen);
    if (FBuffer.size() - FBufferPos < need) return false;
    FFrameData.assign(FBuffer, FBufferPos, need);
    FBufferPos += need;
    FPending = false;
    if (!decode()) return true;
  }
}

void TL2::AGWConnect(TObject* /*Sender*/) {
  try {
    Log(1, "{L2} Connected with AGWPE");
    FActive = true;
    ResetReceive();
    const auto alive = FLifetime.Watch();
    if (OnAGWUp) {
      Log(4, "{L2} Fired Event <FOnAGWUp>");
      FireEvent(OnAGWUp, this);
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
    const std::string bytes = FSocket->ReceiveText();
    Log(4, "{L2} Read from AGWPE Socket ");
    DumpHex(5, bytes);
    if (bytes.empty()) return;
    FReceived += bytes.size();
    const auto alive = FLifetime.Watch();  // a handler may destroy the link
    Store(bytes);
    if (*alive && FPending && FrameTimeout > 0 && !(FFrameTimer && FFrameTimer->Enabled()))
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
      FireEvent(OnAGWDown, this);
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
      FireEvent(OnAGWError, this);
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
    FireEvent(OnWriteReady, this);
  } catch (...) {
    Log(1, "{L2} Exception on module AGWWriteReady");
  }
}

}  // namespace ravelin
