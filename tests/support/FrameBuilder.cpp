/*
 * Builds frames byte by byte: the KISS byte, 7 bytes per address, the control byte, an optional
 * PID, then the information. Ax25Address encodes one address, and the bit helpers change or read
 * the SSID byte of an address by its index in a finished frame.
 */
#include "FrameBuilder.h"

#include <stdexcept>

namespace ravelin::test {

std::string Ax25Address(const std::string& call, bool bit7, bool last) {
  const std::size_t dash = call.find('-');
  const std::string base = call.substr(0, dash);
  const int ssid = dash == std::string::npos ? 0 : std::stoi(call.substr(dash + 1));
  if (base.size() > 6 || ssid < 0 || ssid > 15)
    throw std::invalid_argument("not an AX.25 callsign: " + call);
  // Starting from seven shifted spaces (0x40) leaves short calls padded already; the SSID byte is
  // overwritten below.
  std::string address(7, static_cast<char>(' ' << 1));
  for (std::size_t i = 0; i < base.size(); ++i) {
    address[i] = static_cast<char>(static_cast<unsigned char>(base[i]) << 1);
  }
  // For SSID 7 this gives 0x60 | 0x0E = 0x6E, or 0x6F on the last address; bit7 adds 0x80.
  address[6] = static_cast<char>((bit7 ? 0x80 : 0) | 0x60 | (ssid << 1) | (last ? 1 : 0));
  return address;
}

std::string BuildKissFrame(const KissFrameFields& fields) {
  std::string frame(1, static_cast<char>(fields.KissByte));
  const std::size_t addresses = 2 + fields.Digis.size();
  // Without digipeaters there are 2 addresses, so the source (index 1) carries the end mark; with
  // EndMark false no address does.
  auto isLast = [&](std::size_t index) { return fields.EndMark && index + 1 == addresses; };
  frame += Ax25Address(fields.Dest, fields.DestC, isLast(0));
  frame += Ax25Address(fields.Source, fields.SourceC, isLast(1));
  for (std::size_t i = 0; i < fields.Digis.size(); ++i) {
    frame += Ax25Address(fields.Digis[i].Call, fields.Digis[i].Repeated, isLast(2 + i));
  }
  frame.push_back(static_cast<char>(fields.Control));
  if (fields.Pid) frame.push_back(static_cast<char>(*fields.Pid));
  return frame + fields.Info;
}

std::string BuildKissFrame(const std::string& dest, const std::string& source,
                           const std::vector<Hop>& digis, std::uint8_t control,
                           std::optional<std::uint8_t> pid, const std::string& info) {
  KissFrameFields fields;
  fields.Dest = dest;
  fields.Source = source;
  fields.Digis = digis;
  fields.Control = control;
  fields.Pid = pid;
  fields.Info = info;
  return BuildKissFrame(fields);
}

void SetSsidBit(std::string& frame, std::size_t index, std::uint8_t mask, bool on) {
  // at() throws std::out_of_range when the frame is too short. The first digipeater is index 2,
  // with its SSID byte at offset 1 + 14 + 6 = 21.
  char& ssid = frame.at(SsidOffset(index));
  ssid = static_cast<char>(on ? (ssid | mask) : (ssid & ~mask));
}

bool IsRepeated(const std::string& frame, std::size_t digi) {
  return (static_cast<unsigned char>(frame.at(SsidOffset(2 + digi))) & 0x80) != 0;
}

bool HasEndMark(const std::string& frame, std::size_t index) {
  return (static_cast<unsigned char>(frame.at(SsidOffset(index))) & 0x01) != 0;
}

std::string ViaBlock(const std::vector<std::string>& calls) {
  std::string block(1, static_cast<char>(calls.size()));
  for (const std::string& call : calls) {
    std::string entry = call;
    // Pads or cuts to exactly 10 bytes, so two calls make a block of 21.
    entry.resize(10, '\0');
    block += entry;
  }
  return block;
}

}  // namespace ravelin::test
