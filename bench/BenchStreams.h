// Engine byte streams shared by the benchmarks and the replay tools: runs of connected-mode data
// frames built with the library's own encoder, so every figure is measured on the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "ravelin/AGWL2.h"

namespace ravelin::bench {

// `count` kind-D frames on wire port 0 from N0CALL-2 to N0CALL-1, each with `dataLen` bytes.
inline std::string DataFrames(std::size_t count, std::size_t dataLen) {
  std::string payload(dataLen, '\0');
  for (std::size_t i = 0; i < dataLen; ++i) payload[i] = static_cast<char>('A' + i % 26);
  const std::string frame =
      EncodeAGWHeader(1, 'D', 0xF0, "N0CALL-2", "N0CALL-1", static_cast<std::uint32_t>(dataLen)) +
      payload;
  std::string stream;
  stream.reserve(count * frame.size());
  for (std::size_t i = 0; i < count; ++i) stream += frame;
  return stream;
}

// The frame a replay ends with: a version reply (2005.127), which every client reports, so a
// client knows it has read the whole stream when it sees the version.
inline std::string ReplayEnd() {
  const std::string version("\xD5\x07\x00\x00\x7F\x00\x00\x00", 8);
  return EncodeAGWHeader(0, 'R', 0, "", "", static_cast<std::uint32_t>(version.size())) + version;
}

}  // namespace ravelin::bench
