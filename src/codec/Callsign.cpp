// Callsign text <-> AX.25 address.
//
//   byte 1-6  callsign characters shifted left one bit, padded with shifted spaces (0x40)
//   byte 7    C/R or has-been-repeated (bit 7) | 1 1 (bits 6-5) | SSID (bits 4-1) | last address
//   (bit 0)
//
// XCallSign always writes bits 7 and 0 clear: frame builders own them.
#include <charconv>
#include <cstdint>
#include <string>

#include "ravelin/AGWL2.h"
#include "ravelin/AX25Frame.h"
#include "ravelin/ReqLib32.h"

namespace ravelin {

namespace {

constexpr std::size_t kCallChars = 6;
constexpr std::uint8_t kReservedBits = 0x60;

// Decimal text to a number; false when it does not fit.
bool ToInt32(const std::string& digits, std::int32_t& value) {
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

std::string TL2::XCallSign(const std::string& szCall) {
  if (szCall.empty()) return {};
  try {
    std::string rest = szCall;
    std::string call = PopBang(rest, '-');
    // A callsign cut to six characters would address some other station, and a longer one
    // cannot fit the field: refuse it rather than send a frame to the wrong place.
    if (call.size() > kCallChars) {
      Log(1, "{L2} <XCallSign> Callsign longer than 6 characters refused(", szCall, ")");
      return {};
    }
    std::int32_t ssid = 0;
    if (IsNumeric(rest)) {
      if (!ToInt32(rest, ssid)) throw std::out_of_range("SSID");
      if (ssid > 15) ssid = 0;
    }
    std::string address = PadStr(call, kCallChars, '@');
    for (char& c : address) {
      if (c == ' ' || c == '@') break;
      c = static_cast<char>(static_cast<std::uint8_t>(c) << 1);
    }
    address.push_back(static_cast<char>((ssid << 1) | kReservedBits));
    return address;
  } catch (...) {
    Log(1, "{L2} Exception on module XCallSign");
    return "NOBODY0";
  }
}

std::string TL2::FCallSign(const std::string& szField) {
  try {
    if (szField.size() < 7) {
      Log(1, "{L2} ERROR Corrupted Call received at FCallSign");
      return {};
    }
    return AX25CallText(szField);
  } catch (...) {
    Log(1, "{L2} Exception on module FCallSign");
    return {};
  }
}

std::string TL2::XlatSSID(const std::string& szCall) {
  if (szCall.empty()) return "NOBODY-0";
  try {
    const int ssid = static_cast<std::uint8_t>(szCall.back()) & 0x0F;
    return WipeString(szCall.substr(0, szCall.size() - 1) + "-" + std::to_string(ssid), ' ');
  } catch (...) {
    Log(1, "{L2} Exception on module XlatSSID");
    return {};
  }
}

std::string TL2::GetSSID(const std::string& szCall) {
  std::string rest = szCall;
  const std::string call = PopBang(rest, '-');
  std::int32_t ssid = 0;
  if (!rest.empty() && !(IsNumeric(rest) && ToInt32(rest, ssid))) {
    throw ESSIDError("SSID is not a number: " + szCall);
  }
  // 15 - N is only a callsign for N within the address field's four bits.
  if (ssid > 15) throw ESSIDError("SSID above 15: " + szCall);
  return call + "-" + std::to_string(15 - ssid);
}

}  // namespace ravelin
