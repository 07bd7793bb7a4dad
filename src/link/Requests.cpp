// The link's request operations: each checks and logs its arguments and ends in one Write.
#include "ravelin/AGWL2.h"
#include "ravelin/ReqLib32.h"

namespace ravelin {

void TL2::SetMonitor(const std::string& Value) {
  Log(1, "{L2} Set Monitor <", Value, "> CallSign(", FCallSignText, ")");
  if (Value.empty()) return;
  const std::string mask = UpCaseStr(Value);
  if (mask.find_first_not_of("MIUSCN") != std::string::npos) return;
  // Only a switch between off ("N") and on is taken: the engine's request merely toggles.
  const bool wasOff = FMonitor == "N";
  const bool nowOff = mask == "N";
  if (wasOff == nowOff) return;
  FMonitor = mask;
  if (FActive) Write(0, 0, 'm', "", "", 0, "");
}

}  // namespace ravelin
