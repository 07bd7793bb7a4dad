// The receivers every receive figure is taken of, written as an application writes its handlers
// (a lambda capturing by reference): connected data counted on TL2's OnData, on TAGWAPI's OnData,
// and a copy-only reader that only copies the bytes and steps over the frames, the least any
// receive path can do.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "ravelin/AGWAPI.h"
#include "ravelin/AGWL2.h"

namespace ravelin::bench {

// Keeps what a loop computes from being optimised away.
inline const volatile void* volatile gSink = nullptr;

// What a receiver has seen: data frames and their data bytes, and whether the closing version
// reply has come.
struct Tally {
  std::size_t frames = 0;
  std::size_t bytes = 0;
  bool done = false;
};

inline void CountData(TL2& link, Tally& tally) {
  link.OnData = [&tally](TObject*, std::uint32_t, const std::string&, const std::string&,
                         std::uint8_t, const std::string& data) {
    ++tally.frames;
    tally.bytes += data.size();
  };
  link.OnVersion = [&tally](TObject*, std::uint32_t, std::uint32_t) { tally.done = true; };
}

inline void CountData(TAGWAPI& api, Tally& tally) {
  api.OnData = [&tally](std::int32_t, const std::string&, const std::string&, std::int32_t,
                        const std::string& data) {
    ++tally.frames;
    tally.bytes += data.size();
  };
  // The facade turns Active at the version reply.
  api.OnReady = [&tally](bool ready) { tally.done = ready; };
}

// The least a receive path does with a read: copy it to a buffer and hand the bytes on (the buffer
// is emptied now and then, as frames would be taken from it).
inline void AppendOnly(std::string& buffer, std::string_view bytes) {
  buffer.append(bytes);
  gSink = buffer.data();
  if (buffer.size() >= 4096) buffer.clear();
}

// Copies every read to the end of a buffer and steps over the whole frames in it: the least a
// reader of a socket does that must also know where the stream ends.
class CopyOnlyReader {
 public:
  explicit CopyOnlyReader(Tally& tally) : FTally(tally) {}

  void Read(std::string_view bytes) {
    FBuffer.append(bytes);
    std::size_t pos = 0;
    while (FBuffer.size() - pos >= AGW_HEADER_SIZE) {
      const auto* header = reinterpret_cast<const unsigned char*>(FBuffer.data() + pos);
      const std::size_t len = header[28] + 256u * header[29];
      if (FBuffer.size() - pos < AGW_HEADER_SIZE + len) break;
      if (header[4] == 'D') {
        ++FTally.frames;
        FTally.bytes += len;
      } else if (header[4] == 'R') {
        FTally.done = true;
      }
      pos += AGW_HEADER_SIZE + len;
    }
    FBuffer.erase(0, pos);
  }

 private:
  Tally& FTally;
  std::string FBuffer;
};

}  // namespace ravelin::bench
