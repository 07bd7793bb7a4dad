// The callsign codec on arbitrary text and address bytes: XCallSign, FCallSign, XlatSSID and
// GetSSID. An address always has 7 bytes, and a callsign that fits one comes back as written.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "ravelin/AGWL2.h"
#include "ravelin/ReqLib32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravelin;
  static TL2 link;
  const std::string text(fuzz::Bytes(data, size));

  const std::string address = link.XCallSign(text);
  RAVELIN_FUZZ_CHECK(address.empty() || address.size() == 7);
  // Plain upper-case callsigns of one to six letters and digits with an SSID of 1 to 15 survive
  // the round trip.
  std::string rest = text;
  const std::string call = PopBang(rest, '-');
  const bool plain =
      !call.empty() && call.size() <= 6 &&
      call.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string::npos;
  const bool ssid = IsNumeric(rest) && rest.size() <= 2 && rest[0] != '0' && std::stoi(rest) <= 15;
  if (plain && ssid) RAVELIN_FUZZ_CHECK(link.FCallSign(address) == text);

  const std::string decoded = link.FCallSign(text);
  RAVELIN_FUZZ_CHECK(text.size() < 7 ? decoded.empty() : decoded.size() <= 9);
  RAVELIN_FUZZ_CHECK(link.XlatSSID(text).size() <= std::max<std::size_t>(text.size() + 2, 8));
  try {
    link.GetSSID(text);
  } catch (const ESSIDError&) {
    // The documented answer to an SSID that is not a number from 0 to 15.
  }
  return 0;
}
