// Inbound dispatch: every whole frame from the engine becomes the link's events.
#include "ravelin/AGWL2.h"
#include "ravelin/HexStr.h"
#include "ravelin/ReqLib32.h"

namespace ravelin {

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
  DecodeKind(dwPort, bPid, cDataKind, from, to, szData);
}

void TL2::DecodeKind(std::uint32_t /*dwPort*/, std::uint8_t /*bPid*/, char /*cDataKind*/,
                     const std::string& /*szFrom*/, const std::string& /*szTo*/,
                     const std::string& /*szData*/) {}

}  // namespace ravelin
