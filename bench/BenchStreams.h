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

}  // namespace ravelin::bench
