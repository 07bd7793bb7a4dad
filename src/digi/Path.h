// Where things are in a raw frame as the digipeater sees it (KISS command byte first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ravelin/AX25Frame.h"

namespace ravelin::digipath {

inline constexpr std::size_t kAddressSize = 7;
inline constexpr std::size_t kDestOffset = 1;
inline constexpr std::size_t kSourceOffset = 8;
inline constexpr std::size_t kSourceSsid = 14;
inline constexpr std::size_t kFirstDigi = 15;

inline constexpr std::uint8_t kRepeated = 0x80;  // has-been-repeated mark of a digipeater address
inline constexpr std::uint8_t kEndMark = 0x01;   // last address of the field
inline constexpr std::uint8_t kPollFinal = 0x10;
inline constexpr std::uint8_t kUIControl = 0x03;

constexpr std::size_t DigiOffset(std::size_t k) {
  return kFirstDigi + kAddressSize * k;
}
constexpr std::size_t SsidOffset(std::size_t k) {
  return DigiOffset(k) + kAddressSize - 1;
}
// Address k is looked at only while at least one byte follows it.
inline bool HasDigi(const std::string& frame, std::size_t k) {
  return frame.size() > DigiOffset(k) + kAddressSize;
}
inline std::uint8_t SsidByte(const std::string& frame, std::size_t k) {
  return static_cast<std::uint8_t>(frame[SsidOffset(k)]);
}
// The frame must hold the source address.
inline bool HasPath(const std::string& frame) {
  return (static_cast<std::uint8_t>(frame[kSourceSsid]) & kEndMark) == 0;
}

// What a digipeater repeats. AX.25 allows eight digipeaters, and N1, the most information one
// frame carries, is 256 bytes; the longest frame is then the KISS command byte, ten addresses,
// two control bytes (a modulo-128 I frame), the PID and 256 bytes: 330. Engines pass nothing longer
// on the air, and a longer "frame" is no AX.25 frame.
inline constexpr std::size_t kLongestFrame = 1 + (2 + AX25_MAX_DIGIS) * kAddressSize + 2 + 1 + 256;
static_assert(kLongestFrame == 330, "the refusal below names the length");

// An address carries its callsign shifted left by one: the low bit of each of its six characters
// is clear. Bytes where that fails are not an address, whatever they stand in for.
inline bool IsAddress(const std::string& frame, std::size_t offset) {
  for (std::size_t i = 0; i < kAddressSize - 1; ++i)
    if (static_cast<std::uint8_t>(frame[offset + i]) & 0x01) return false;
  return true;
}

// Why a frame holding at least the source address is not one to repeat; null when it is one.
// Its address field is the decoder's (WalkAX25Addresses), each address of it a real one.
inline const char* NotRepeatable(const std::string& frame) {
  if (frame.size() > kLongestFrame) return "longer than 330 bytes";
  const AX25AddressField field = WalkAX25Addresses(frame);
  for (std::size_t k = 0; k < field.Count; ++k)
    if (!IsAddress(frame, kDestOffset + k * kAddressSize)) return "address field without an end";
  if (field.TooMany()) return "more than 8 digipeaters";
  if (!field.Ended) return "address field without an end";
  if (field.Count < 2) return "address field without a source";
  return field.End < frame.size() ? nullptr : "no control byte";
}

}  // namespace ravelin::digipath
