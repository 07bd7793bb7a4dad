// One receiver fed a stream of data frames in reads of a given size, in process, for counting
// instructions under callgrind: only the feeding is instrumented (run with --instr-atstart=no).
//   ravelin_receive_probe copy|tl2|facade DATA READ FRAMES
// DATA bytes per frame, READ bytes per read (0: a whole frame per read). Prints the frames seen.
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchStreams.h"
#include "Receivers.h"

int main(int argc, char** argv) {
  using namespace ravelin;
  using namespace ravelin::bench;
  if (argc != 5) {
    std::fprintf(stderr, "usage: ravelin_receive_probe copy|tl2|facade DATA READ FRAMES\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::size_t data = std::strtoul(argv[2], nullptr, 10);
  const std::size_t frames = std::strtoul(argv[4], nullptr, 10);
  std::size_t read = std::strtoul(argv[3], nullptr, 10);
  if (read == 0) read = AGW_HEADER_SIZE + data;
  const std::string stream = DataFrames(frames, data);

  Tally tally;
  TL2 link;
  TAGWAPI api;
  std::string buffer;
  CountData(link, tally);
  CountData(api, tally);
  const auto feed = [&](auto&& take) {
    std::string piece;
    CALLGRIND_START_INSTRUMENTATION;
    for (std::size_t pos = 0; pos < stream.size(); pos += read) {
      piece.assign(stream, pos, std::min(read, stream.size() - pos));
      take(piece);
    }
    CALLGRIND_STOP_INSTRUMENTATION;
  };
  if (mode == "copy") {
    feed([&](const std::string& b) { AppendOnly(buffer, b); });
    tally.frames = frames;
  } else if (mode == "tl2") {
    feed([&](const std::string& b) { link.Store(b); });
  } else if (mode == "facade") {
    feed([&](const std::string& b) { api.L2()->Store(b); });
  } else {
    std::fprintf(stderr, "unknown receiver %s\n", argv[1]);
    return 2;
  }
  std::printf("%zu\n", tally.frames);
  return tally.frames == frames ? 0 : 1;
}
