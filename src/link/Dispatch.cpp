// Inbound dispatch: every whole frame from the engine becomes the link's events.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "ravelin/AGWL2.h"
#include "ravelin/HexStr.h"
#include "ravelin/ReqLib32.h"

namespace ravelin {

namespace {

std::uint32_t Word16(const std::string& data, std::size_t at) {
  return static_cast<std::uint8_t>(data[at]) + 256u * static_cast<std::uint8_t>(data[at + 1]);
}

bool Has(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

bool IsOneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

// The station a notice names: what follows its first four words ("*** CONNECTED To Station"),
// up to the line's end. Engines end the text with CR and a NUL, which is no part of it.
std::string NoticeStation(const std::string& notice) {
  std::string rest = GetStrZ(notice);
  if (!rest.empty() && rest.back() == '\r') rest.pop_back();
  for (int word = 0; word < 4; ++word) Parse(rest);
  return PopBang(rest, '\r');
}

}  // namespace

// Out of line, so that it costs the dispatch nothing while the trace is off.
void TL2::TraceFrame(std::uint32_t dwPort, std::uint8_t bPid, char cDataKind,
                     const std::string& szFrom, const std::string& szTo, std::uint32_t dwLen,
                     const std::string& szData) {
  if (cDataKind == 'K') {
    Log(4, "{L2} Decode KISS Port(", dwPort, ") Kind[", cDataKind, "] Len(", dwLen,
        ") + RAW AX.25 Frame");
  } else {
    const std::uint8_t level = (cDataKind == 'G' || cDataKind == 'H' || cDataKind == 'g') ? 5 : 4;
    if (LogEnabled(level))
      PutLog(level, Concat("{L2} Decode Args Port(", dwPort, ") Kind[", cDataKind, "] {",
                           HexByte(bPid), "} <", szFrom, "> <", szTo, "> Len(", dwLen, ") + DATA"));
  }
  if (cDataKind == 'I' || cDataKind == 'S' || cDataKind == 'T') {
    Log(4, "AGWMessage <", cDataKind, ">");
    DumpHex(5, szData);
  }
}

void TL2::TraceData(std::uint8_t bPid) {
  Log(4, "{L2} About to convert cPid <FOnData>");
  DumpHex(4, std::string(1, static_cast<char>(bPid)));
  Log(4, "{L2} Fired Event <FOnData>");
}

// The path of connected data, the bulk of what an engine sends: kept in DecodeFrame's stage 2.
[[gnu::always_inline]] inline void TL2::DecodeData(TLifetime::TScope& Alive, bool Trace,
                                                   std::uint32_t dwPort, std::uint8_t bPid,
                                                   const std::string& szFrom,
                                                   const std::string& szTo,
                                                   const std::string& szData) {
  if (!OnData) return;
  if (Trace) TraceData(bPid);
  // An owner's handler, as the facade's, is called at once.
  FireMethodEvent(Alive, FDataMethod, OnData, this, dwPort, szFrom, szTo, bPid, szData);
}

// Inline in both its callers: for a run of data frames the call would cost more than the work.
[[gnu::always_inline]] inline void TL2::DecodeFrame(
    TLifetime::TScope& alive, std::uint32_t dwPort, std::uint8_t bPid, char cDataKind,
    const std::string& szFrom, const std::string& szTo, std::uint32_t dwLen,
    const std::string& szData, const std::string& From, const std::string& To) {
  // Every trace line of a data frame is at level 4 or 5: while the trace is off, one test serves
  // the frame, made again after OnRead, whose handler may turn the trace on (each line tests it
  // for itself as well).
  bool trace = LogEnabled(4);
  try {
    if (trace) TraceFrame(dwPort, bPid, cDataKind, szFrom, szTo, dwLen, szData);
    if (OnRead) {
      if (!FireEvent(alive, OnRead, this, dwPort, bPid, cDataKind, From, To, szData)) return;
      trace = LogEnabled(4);
    }
  } catch (...) {
    if (alive.Alive()) Log(1, "{L2} Exception on Module TL2.Decode (Initial)");
    return;
  }
  try {
    if (cDataKind == 'D')
      DecodeData(alive, trace, dwPort, bPid, From, To, szData);
    else
      DecodeKind(dwPort, bPid, cDataKind, From, To, szData);
  } catch (...) {
    if (!alive.Alive()) return;
    if (cDataKind == 'I' || cDataKind == 'S' || cDataKind == 'T')
      Log(1, "{L2} Exception on Module TL2.Decode (FrameTSI) Kind{", cDataKind, "}");
    else
      Log(1, "{L2} Exception on Module TL2.Decode (Frame", cDataKind, ")");
    if (cDataKind == 'D') Log(1, "{L2} szFrom=", From, " szTo=", To, " Data=", szData);
  }
}

void TL2::Decode(std::uint32_t dwPort, std::uint8_t bPid, char cDataKind, const std::string& szFrom,
                 const std::string& szTo, std::uint32_t dwLen, const std::string& szData) {
  const auto lower = [](const std::string& call) {
    return std::any_of(call.begin(), call.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  };
  // Engines send capitals: the copies are only for those that do not.
  TLifetime::TScope alive(FLifetime);
  const bool upper = !lower(szFrom) && !lower(szTo);
  std::string from, to;
  if (!upper) {
    try {
      from = UpCaseStr(szFrom);
      to = UpCaseStr(szTo);
    } catch (...) {
      Log(1, "{L2} Exception on Module TL2.Decode (Initial)");
      return;
    }
  }
  DecodeFrame(alive, dwPort, bPid, cDataKind, szFrom, szTo, dwLen, szData, upper ? szFrom : from,
              upper ? szTo : to);
}

namespace {
// The frame being dispatched, with the texts its handlers are given. It lives in the dispatching
// stack frame, not in the link, so that those texts stay valid for the whole of a handler's call
// even when the handler frees the link. From and To are kept from one frame to the next while the
// header's fields stay the same, as they do for a run of data frames.
struct TRxFrame {
  std::string From, To, Data;
  std::array<char, 20> Calls{};
  bool CallsSet = false;
  bool Lower = false;  // From or To has a lower-case letter

  // The From and To fields of a header, 20 bytes. Inline: it runs for every frame.
  [[gnu::always_inline]] void SetCalls(const char* calls) {
    if (!CallsSet || !Same(calls, Calls.data())) Decode(calls);
  }
  void Decode(const char* calls) {
    std::memcpy(Calls.data(), calls, Calls.size());
    CallsSet = true;
    From.assign(CallField(0));
    To.assign(CallField(AGW_CALL_SIZE));
    Lower = HasLower(From) || HasLower(To);
  }
  std::string_view CallField(std::size_t offset) const {
    const std::string_view field(Calls.data() + offset, AGW_CALL_SIZE);
    return field.substr(0, field.find('\0'));
  }
  // A comparison the compiler keeps to three loads a side.
  static bool Same(const char* a, const char* b) {
    std::uint64_t a0, a1, b0, b1;
    std::uint32_t a2, b2;
    std::memcpy(&a0, a, 8);
    std::memcpy(&a1, a + 8, 8);
    std::memcpy(&a2, a + 16, 4);
    std::memcpy(&b0, b, 8);
    std::memcpy(&b1, b + 8, 8);
    std::memcpy(&b2, b + 16, 4);
    return ((a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2)) == 0;
  }
  static bool HasLower(const std::string& call) {
    return std::any_of(call.begin(), call.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  }
};
}  // namespace

bool TL2::DispatchFrames(std::string_view Bytes) {
  TLifetime::TScope alive(FLifetime);
  struct Dispatching {
    TL2& link;
    TLifetime::TScope& alive;
    TRxFrame& frame;
    ~Dispatching() {
      if (!alive.Alive()) return;
      link.FDecoding = false;
      link.FFrameData.swap(frame.Data);
      link.FFrameData.clear();
    }
  };
  TRxFrame frame;
  frame.Data.swap(FFrameData);
  Dispatching dispatching{*this, alive, frame};
  FDecoding = true;
  FReceiveReset = false;
  std::string queued;  // what nested reads brought, taken from FBuffer in turn
  std::string_view in = Bytes;
  for (;;) {
    std::uint8_t port, pid;
    char kind;
    // Mostly a read holds whole frames: each is taken where it lies.
    const auto* header = reinterpret_cast<const unsigned char*>(in.data());
    if (!FPending && FHeaderLen == 0 && in.size() >= AGW_HEADER_SIZE &&
        in.size() - AGW_HEADER_SIZE >= header[28] + 256u * header[29]) {
      const std::size_t len = header[28] + 256u * header[29];
      frame.SetCalls(in.data() + 8);
      // Sized, then filled: a run of frames of one length leaves the size as it is.
      frame.Data.resize(len);
      if (len != 0) std::memcpy(frame.Data.data(), in.data() + AGW_HEADER_SIZE, len);
      in.remove_prefix(AGW_HEADER_SIZE + len);
      port = static_cast<std::uint8_t>(header[0] + 1);
      pid = header[6];
      kind = static_cast<char>(header[4]);
    } else {
      if (!FPending) {
        if (FHeaderLen == 0 && in.size() >= AGW_HEADER_SIZE) {
          TakeHeader(in.data());
          in.remove_prefix(AGW_HEADER_SIZE);
        } else {
          const std::size_t take = std::min(AGW_HEADER_SIZE - FHeaderLen, in.size());
          std::copy_n(in.begin(), take, FHeader.begin() + static_cast<std::ptrdiff_t>(FHeaderLen));
          FHeaderLen += take;
          in.remove_prefix(take);
          if (FHeaderLen == AGW_HEADER_SIZE) {
            FHeaderLen = 0;
            TakeHeader(FHeader.data());
          }
        }
        if (FPending) {
          FPartLen = 0;
          if (FPart.size() < FRxLen) FPart.resize(FRxLen);
        }
      }
      if (!FPending || in.size() < FRxLen - FPartLen) {
        if (FPending) {
          std::copy(in.begin(), in.end(), FPart.begin() + static_cast<std::ptrdiff_t>(FPartLen));
          FPartLen += in.size();
          in = {};
        }
        if (!in.empty()) continue;
        // This read is used up; go on with what nested reads brought meanwhile, if anything.
        if (FBuffer.empty()) return !FPending;
        queued.clear();
        queued.swap(FBuffer);
        in = queued;
        continue;
      }
      const std::size_t missing = FRxLen - FPartLen;
      frame.Data.assign(FPart.data(), FPartLen);
      frame.Data.append(in.data(), missing);
      in.remove_prefix(missing);
      FPending = false;
      FPartLen = 0;
      frame.SetCalls(FRxCalls.data());
      port = FRxPort;
      pid = FRxPid;
      kind = FRxKind;
    }
    // The one place a frame is handed on, so that its decoding is inlined here once.
    const auto len = static_cast<std::uint32_t>(frame.Data.size());
    if (frame.Lower)
      Decode(port, pid, kind, frame.From, frame.To, len, frame.Data);
    else
      DecodeFrame(alive, port, pid, kind, frame.From, frame.To, len, frame.Data, frame.From,
                  frame.To);
    if (!alive.Alive()) return true;
    if (std::exchange(FReceiveReset, false)) in = {};
  }
}

void TL2::DecodeKind(std::uint32_t dwPort, std::uint8_t bPid, char cDataKind,
                     const std::string& szFrom, const std::string& szTo,
                     const std::string& szData) {
  switch (cDataKind) {
    case 'K':
      Log(5, "AGW Message <K>");
      DumpHex(5, szData);
      FireEvent(FLifetime, OnKissBefore, this, dwPort, szData);
      break;
    case 'H': {
      std::string rest = szFrom;
      if (!Parse(rest).empty()) ParseHeard(dwPort, szData);
      break;
    }
    case 'g':
      ParseParam(dwPort, szData);
      if (OnParameter) {
        Log(4, "{L2} Fired Event <FOnParameter>");
        FireEvent(FLifetime, OnParameter, this);
      }
      break;
    case 'G':
      ParsePort(szData);
      if (OnPort) {
        Log(4, "{L2} Fired Event <FOnPort>");
        FireEvent(FLifetime, OnPort, this);
      }
      break;
    case 'R':
      if (szData.size() < 8) break;
      FVersionHigh = static_cast<std::int32_t>(Word16(szData, 0));
      FVersionLow = static_cast<std::int32_t>(Word16(szData, 4));
      if (OnVersion) {
        Log(4, "{L2} Fired Event <FOnVersion>");
        FireEvent(FLifetime, OnVersion, this, static_cast<std::uint32_t>(FVersionHigh),
                  static_cast<std::uint32_t>(FVersionLow));
      }
      break;
    case 'y': {
      if (szData.size() < 4) break;
      const std::uint32_t count = Word16(szData, 0);
      // The whole count: its low byte alone would read 300 frames as 44.
      if (PCB* record = Record(dwPort)) record->Frames = static_cast<std::int32_t>(count);
      if (OnPortFrames) {
        Log(4, "{L2} Fired Event <FOnPortFrames>");
        FireEvent(FLifetime, OnPortFrames, this, dwPort, count);
      }
      break;
    }
    case 'X':
    case 'x': {
      // QtSoundModem answers a registration with x: while an X awaits its answer, an x for
      // that callsign is the answer.
      const bool registration =
          cDataKind == 'X' || (!FRegisterAsked.empty() && szFrom == FRegisterAsked);
      if (registration) FRegisterAsked.clear();
      // An empty reply says nothing about the registration.
      if (FireEvent(FLifetime, registration ? OnRegister : OnUnRegister, this, szFrom, szData) &&
          !szData.empty())
        FRegister = (szData[0] == '\x01') == registration;
      break;
    }
    case 'Y': {
      if (szData.size() < 4) break;
      const std::uint32_t count = Word16(szData, 0) + (Word16(szData, 2) << 16);
      if (OnConnectionFrames) {
        Log(4, "{L2} Fired Event <FOnConnectionFrames>");
        FireEvent(FLifetime, OnConnectionFrames, this, dwPort, szFrom, szTo, count);
      }
      break;
    }
    case 'C':
      DecodeConnect(dwPort, szFrom, szTo, szData);
      break;
    case 'd':
      DecodeDisconnect(dwPort, szFrom, szTo, szData);
      break;
    case 'U':
      DecodeUnproto(dwPort, szData);
      break;
    case 'I':
    case 'S':
    case 'T':
      DecodeMonitored(dwPort, bPid, cDataKind, szFrom, szTo, szData);
      break;
    default:
      break;
  }
}

// Fires the events of a notice in order, each only if assigned. Every event fired takes the next
// line of the notice as its message, so the first gets the first line and a further one the next
// (empty for a one-line notice). False when a handler destroyed the link.
bool TL2::FireNotice(std::uint32_t dwPort, const std::string& szData, const NoticeEvents& events) {
  std::string lines = GetStrZ(szData);
  if (*events.First) {
    Log(4, "{L2} Fired Event <", events.FirstName, ">");
    if (!FireEvent(FLifetime, *events.First, this, dwPort, events.Station, PopBang(lines, '\r')))
      return false;
  }
  if (*events.Any &&
      !FireEvent(FLifetime, *events.Any, this, dwPort, events.Station, PopBang(lines, '\r')))
    return false;
  if (*events.Ext && !FireEvent(FLifetime, *events.Ext, this, dwPort, events.HdrFrom, events.HdrTo,
                                PopBang(lines, '\r')))
    return false;
  return true;
}

void TL2::DecodeConnect(std::uint32_t dwPort, const std::string& szFrom, const std::string& szTo,
                        const std::string& szData) {
  const bool his = Has(szData, "CONNECTED To");
  if (!his && !Has(szData, "CONNECTED With")) return;
  Log(4, his ? "{L2} Connect (his) String->" : "{L2} Connect (my) String->", szData);
  FireNotice(dwPort, szData,
             {his ? &OnHisConnect : &OnMyConnect, his ? "FOnHisConnect" : "FOnMyConnect",
              &OnConnect, &OnConnectExt, NoticeStation(szData), szFrom, szTo});
}

void TL2::DecodeDisconnect(std::uint32_t dwPort, const std::string& szFrom, const std::string& szTo,
                           const std::string& szData) {
  if (!Has(szData, "DISCONNECTED")) return;
  if (Has(szData, "RETRYOUT")) {
    Log(4, "{L2} Disconnect (retryout) String->", szData);
    FireNotice(dwPort, szData,
               {&OnRetryOut, "FOnRetryOut", &OnDisconnect, &OnDisconnectExt, NoticeStation(szData),
                szFrom, szTo});
  } else if (Has(szData, "From")) {
    Log(4, "{L2} Disconnect (his) String->", szData);
    const std::string station = NoticeStation(szData);
    DumpHex(4, station);
    FireNotice(dwPort, szData,
               {&OnHisDisconnect, "FOnHisDisconnect", &OnDisconnect, &OnDisconnectExt, station,
                szFrom, szTo});
  } else if (Has(szData, "With")) {
    Log(4, "{L2} Disconnect (my) String->", szData);
    // The frame names the station itself: it is the header's To.
    FireNotice(
        dwPort, szData,
        {&OnMyDisconnect, "FOnMyDisconnect", &OnDisconnect, &OnDisconnectExt, szTo, szFrom, szTo});
  }
}

void TL2::DecodeUnproto(std::uint32_t dwPort, const std::string& szData) {
  TLifetime::TScope alive(FLifetime);
  MonitorFields h;
  try {
    h.Parse(*this, szData);
  } catch (...) {
    Log(1, "{L2} Exception on Module TL2.Decode.FrameU(GetHeader)");
    return;
  }
  std::uint8_t pid = 0;
  try {
    pid = static_cast<std::uint8_t>(CalcHex(h.Pid));
  } catch (...) {
    Log(1, "{L2} Exception on Module TL2.Decode.FrameU(bPid<-)");
    return;
  }
  if (!OnDataUI) return;
  try {
    Log(4, "{L2} Fired Event <FOnDataUI>");
    FireEvent(FLifetime, OnDataUI, this, dwPort, h.From, h.To, pid, h.Info);
  } catch (...) {
    if (alive.Alive()) Log(1, "{L2} Exception on Module TL2.Decode.FrameU(OnDataUI Event)");
  }
}

void TL2::DecodeMonitored(std::uint32_t dwPort, std::uint8_t bPid, char cDataKind,
                          const std::string& szFrom, const std::string& szTo,
                          const std::string& szData) {
  MonitorFields h;
  h.Parse(*this, szData);
  const auto masked = [&](char letter) { return FMonitor.find(letter) != std::string::npos; };
  // Engines that leave the header's PID at 0 (Dire Wolf) still name it in the monitor text.
  const auto pid = bPid != 0 ? bPid : static_cast<std::uint8_t>(CalcHex(h.Pid));
  // Each returns false when a handler destroyed the link.
  const auto monitor = [&] {
    return FireEvent(FLifetime, OnMonitor, this, dwPort, szFrom, szTo, pid, szData);
  };
  const auto iframe = [&] {
    if (!monitor()) return;
    if (!OnIFrame) return;
    Log(4, "{L2} Fired Event <FOnIFrame>");
    FireEvent(FLifetime, OnIFrame, this, dwPort, h.From, h.To, h.Via, h.FrameType, h.Pid,
              static_cast<std::uint32_t>(h.NR), static_cast<std::uint32_t>(h.NS), h.Len, h.Info);
  };
  const auto sframe = [&](std::uint32_t nr) {
    if (!monitor()) return;
    if (!OnSFrame) return;
    Log(4, "{L2} Fired Event <FOnSFrame>");
    FireEvent(FLifetime, OnSFrame, this, dwPort, szFrom, szTo, h.Via, h.FrameType, nr);
  };
  // SABME is the connect request of AX.25 2.2, which Dire Wolf tries first; it is filed with
  // SABM.
  const std::string& type = h.FrameType;
  const auto nr = static_cast<std::uint32_t>(h.NR);

  if (cDataKind == 'I') {
    if (type == "I" && masked('I')) iframe();
  } else if (cDataKind == 'S') {
    if (IsOneOf(type, {"RR", "UA", "REJ", "DM", "DISC", "SABM", "SABME"}) && masked('S'))
      sframe(nr);
  } else {
    // Our own transmissions. A UI frame goes on to the supervisory test, which it never meets.
    if (type == "I" && masked('I')) return iframe();
    if (type == "UI" && masked('U')) {
      if (!monitor()) return;
      if (OnUIFrame) {
        Log(4, "{L2} Fired Event <FOnUIFrame>");
        if (!FireEvent(FLifetime, OnUIFrame, this, dwPort, h.From, h.To, h.Via, h.FrameType, h.Pid,
                       h.Len, h.Info))
          return;
      }
    }
    if (IsOneOf(type, {"RR", "RNR", "REJ"}) && masked('S'))
      sframe(nr);
    else if (IsOneOf(type, {"SABM", "SABME", "UA", "DISC", "DM"}) && masked('C'))
      sframe(0);
  }
}

}  // namespace ravelin
