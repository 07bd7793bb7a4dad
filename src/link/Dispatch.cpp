// Inbound dispatch: every whole frame from the engine becomes the link's events.
#include "ravelin/AGWL2.h"
#include "ravelin/HexStr.h"
#include "ravelin/ReqLib32.h"

namespace ravelin {

namespace {
std::uint32_t Word16(const std::string& data, std::size_t at) {
  return static_cast<std::uint8_t>(data[at]) + 256u * static_cast<std::uint8_t>(data[at + 1]);
}
}  // namespace

void TL2::Decode(std::uint32_t dwPort, std::uint8_t bPid, char cDataKind, const std::string& szFrom,
                 const std::string& szTo, std::uint32_t dwLen, const std::string& szData) {
  std::string from, to;
  const auto alive = FLifetime.Watch();
  try {
    if (cDataKind == 'K') {
      Log(4, "{L2} Decode KISS Port(", dwPort, ") Kind[", cDataKind, "] Len(", dwLen,
          ") + RAW AX.25 Frame");
    } else {
      const std::uint8_t level = (cDataKind == 'G' || cDataKind == 'H' || cDataKind == 'g') ? 5 : 4;
      if (LogEnabled(level))
        PutLog(level,
               Concat("{L2} Decode Args Port(", dwPort, ") Kind[", cDataKind, "] {", HexByte(bPid),
                      "} <", szFrom, "> <", szTo, "> Len(", dwLen, ") + DATA"));
    }
    if (cDataKind == 'I' || cDataKind == 'S' || cDataKind == 'T') {
      Log(4, "AGWMessage <", cDataKind, ">");
      DumpHex(5, szData);
    }
    from = UpCaseStr(szFrom);
    to = UpCaseStr(szTo);
    FireEvent(OnRead, this, dwPort, bPid, cDataKind, from, to, szData);
  } catch (...) {
    if (*alive) Log(1, "{L2} Exception on Module TL2.Decode (Initial)");
    return;
  }
  if (!*alive) return;
  try {
    DecodeKind(dwPort, bPid, cDataKind, from, to, szData);
  } catch (...) {
    if (!*alive) return;
    if (cDataKind == 'I' || cDataKind == 'S' || cDataKind == 'T')
      Log(1, "{L2} Exception on Module TL2.Decode (FrameTSI) Kind{", cDataKind, "}");
    else
      Log(1, "{L2} Exception on Module TL2.Decode (Frame", cDataKind, ")");
  }
}

void TL2::DecodeKind(std::uint32_t dwPort, std::uint8_t bPid, char cDataKind,
                     const std::string& szFrom, const std::string& szTo,
                     const std::string& szData) {
  switch (cDataKind) {
    case 'K':
      Log(5, "AGW Message <K>");
      DumpHex(5, szData);
      FireEvent(OnKissBefore, this, dwPort, szData);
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
        FireEvent(OnParameter, this);
      }
      break;
    case 'G':
      ParsePort(szData);
      if (OnPort) {
        Log(4, "{L2} Fired Event <FOnPort>");
        FireEvent(OnPort, this);
      }
      break;
    case 'R':
      if (szData.size() < 8) break;
      FVersionHigh = static_cast<std::int32_t>(Word16(szData, 0));
      FVersionLow = static_cast<std::int32_t>(Word16(szData, 4));
      if (OnVersion) {
        Log(4, "{L2} Fired Event <FOnVersion>");
        FireEvent(OnVersion, this, static_cast<std::uint32_t>(FVersionHigh),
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
        FireEvent(OnPortFrames, this, dwPort, count);
      }
      break;
    }
    case 'X':
      FireEvent(OnRegister, this, szFrom, szData);
      // An empty reply says nothing about the registration.
      if (!szData.empty()) FRegister = szData[0] == '\x01';
      break;
    case 'x':
      FireEvent(OnUnRegister, this, szFrom, szData);
      if (!szData.empty()) FRegister = szData[0] != '\x01';
      break;
    case 'D':
      if (OnData) {
        Log(4, "{L2} About to convert cPid <FOnData>");
        if (LogEnabled(4)) DumpHex(4, std::string(1, static_cast<char>(bPid)));
        Log(4, "{L2} Fired Event <FOnData>");
        FireEvent(OnData, this, dwPort, szFrom, szTo, bPid, szData);
      }
      break;
    default:
      break;
  }
}

}  // namespace ravelin
