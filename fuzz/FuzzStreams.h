// Shared by the fuzz targets that feed engine streams: the plain reading of a stream frame by frame
// by its length fields, and repeatable read sizes chosen by one input byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ravelin/AGWL2.h"
#include "ravelin/ReqLib32.h"

namespace ravelin::fuzz {

// One whole frame as the link's OnRead should report it.
struct Frame {
  std::uint32_t port;
  std::uint8_t pid;
  char kind;
  std::string from, to, data;
  bool operator==(const Frame&) const = default;
};

// The whole frames of the stream, appended to out; returns the bytes they take.
inline std::size_t ExpectedFrames(std::string_view stream, std::vector<Frame>& out) {
  std::size_t pos = 0;
  while (stream.size() - pos >= AGW_HEADER_SIZE) {
    const AGWCB cb = DecodeAGWHeader(stream.substr(pos, AGW_HEADER_SIZE));
    if (stream.size() - pos - AGW_HEADER_SIZE < cb.DataLen) break;
    // The port is kept in a byte, as the link keeps it: wire port 255 reads as port 0.
    out.push_back({static_cast<std::uint8_t>(cb.Port + 1), cb.PID, cb.DataKind, UpCaseStr(cb.From),
                   UpCaseStr(cb.To),
                   std::string(stream.substr(pos + AGW_HEADER_SIZE, cb.DataLen))});
    pos += AGW_HEADER_SIZE + cb.DataLen;
  }
  return pos;
}

// Read sizes: mode 0 gives the whole stream at once, 1 a byte at a time, any other value reads
// of 1 to that many bytes from a small generator seeded with it.
class Cuts {
 public:
  explicit Cuts(std::uint8_t mode) : FMode(mode), FState(0x9E3779B9u ^ mode) {}
  std::size_t Next(std::size_t left) {
    if (FMode == 0) return left;
    if (FMode == 1) return 1;
    FState ^= FState << 13;
    FState ^= FState >> 17;
    FState ^= FState << 5;
    return std::min<std::size_t>(left, 1 + FState % FMode);
  }

 private:
  std::uint8_t FMode;
  std::uint32_t FState;
};

}  // namespace ravelin::fuzz
