// Inbound dispatch: every whole frame from the engine becomes the link's events.
#include <algorithm>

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
inline void TL2::DecodeData(TLifetime::TScope& Alive, std::uint32_t dwPort, std::uint8_t bPid,
                            const std::string& szFrom, const std::string& szTo,
                            const std::string& szData) {
  if (!OnData) return;
  if (LogEnabled(4)) TraceData(bPid);
  FireEvent(Alive, OnData, this, dwPort, szFrom, szTo, bPid, szData);
}

void TL2::Decode(std::uint32_t dwPort, std::uint8_t bPid, char cDataKind, const std::string& szFrom,
                 const std::string& szTo, std::uint32_t dwLen, const std::string& szData) {
  const auto lower = [](const std::string& call) {
    return std::any_of(call.begin(), call.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  };
  // Engines send capitals: the copies are only for those that do not.
  TLifetime::TScope alive(FLifetime);
  if (!lower(szFrom) && !lower(szTo)) {
    DecodeFrame(alive, dwPort, bPid, cDataKind, szFrom, szTo, dwLen, szData, szFrom, szTo);
    return;
  }
  std::string from, to;
  try {
    from = UpCaseStr(szFrom);
    to = UpCaseStr(szTo);
  } catch (...) {
    Log(1, "{L2} Exception on Module TL2.Decode (Initial)");
    return;
  }
  DecodeFrame(alive, dwPort, bPid, cDataKind, szFrom, szTo, dwLen, szData, from, to);
}

void TL2::DecodeFrame(TLifetime::TScope& alive, std::uint32_t dwPort, std::uint8_t bPid,
                      char cDataKind, const std::string& szFrom, const std::string& szTo,
                      std::uint32_t dwLen, const std::string& szData, const std::string& From,
                      const std::string& To) {
  try {
    // Every line of this stage is at level 4 or 5: one test while the trace is off.
    if (LogEnabled(4)) TraceFrame(dwPort, bPid, cDataKind, szFrom, szTo, dwLen, szData);
    if (!FireEvent(alive, OnRead, this, dwPort, bPid, cDataKind, From, To, szData)) return;
  } catch (...) {
    if (alive.Alive()) Log(1, "{L2} Exception on Module TL2.Decode (Initial)");
    return;
  }
  try {
    if (cDataKind == 'D')
      DecodeData(alive, dwPort, bPid, From, To, szData);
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
