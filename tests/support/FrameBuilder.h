// Raw KISS frames as the engine hands them over (KISS command byte, address field, control, PID,
// information), built from plain values for tests. The address bytes are worked out here from the
// AX.25 rules, not with the link's codec, so a test compares the codec with an independent source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ravelin::test {

// One digipeater of the path; Repeated is the has-been-repeated bit (bit 7 of its SSID byte).
struct Hop {
  std::string Call;  // "CALL" or "CALL-N"
  bool Repeated = false;
};

struct KissFrameFields {
  std::string Dest;
  std::string Source;
  std::vector<Hop> Digis;
  std::uint8_t Control = 0x03;
  std::optional<std::uint8_t> Pid = 0xF0;  // nullopt: no PID byte (S and U frames)
  std::string Info;
  bool DestC = false;    // command/response bit of the destination
  bool SourceC = false;  // and of the source
  bool EndMark = true;   // extension bit on the last address
  std::uint8_t KissByte = 0x00;
};

// The 7-byte address of "CALL" or "CALL-N" (at most 6 characters, SSID 0-15): characters shifted
// left, shifted-space padding, SSID byte 0b H11SSSSE.
std::string Ax25Address(const std::string& call, bool bit7 = false, bool last = false);

std::string BuildKissFrame(const KissFrameFields& fields);
std::string BuildKissFrame(const std::string& dest, const std::string& source,
                           const std::vector<Hop>& digis, std::uint8_t control,
                           std::optional<std::uint8_t> pid = 0xF0, const std::string& info = "");

// Offset (from 0, KISS byte included) of address Index: 0 destination, 1 source, 2... digipeaters.
constexpr std::size_t AddressOffset(std::size_t index) {
  return 1 + 7 * index;
}
constexpr std::size_t SsidOffset(std::size_t index) {
  return AddressOffset(index) + 6;
}

// Bit changes on a built frame; Index as for AddressOffset. The frame must hold that address.
void SetSsidBit(std::string& frame, std::size_t index, std::uint8_t mask, bool on);
inline void SetRepeated(std::string& frame, std::size_t digi, bool on) {
  SetSsidBit(frame, 2 + digi, 0x80, on);
}
inline void SetEndMark(std::string& frame, std::size_t index, bool on) {
  SetSsidBit(frame, index, 0x01, on);
}
inline void SetCommandResponse(std::string& frame, bool dest, bool source) {
  SetSsidBit(frame, 0, 0x80, dest);
  SetSsidBit(frame, 1, 0x80, source);
}
bool IsRepeated(const std::string& frame, std::size_t digi);
bool HasEndMark(const std::string& frame, std::size_t index);

// The engine's digipeater block of a V or v frame: a count byte, then each call NUL padded to 10.
std::string ViaBlock(const std::vector<std::string>& calls);

}  // namespace ravelin::test
