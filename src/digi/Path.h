// Where things are in a raw frame as the digipeater sees it (KISS command byte first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

}  // namespace ravelin::digipath
