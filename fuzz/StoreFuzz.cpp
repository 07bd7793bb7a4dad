// The receive path: an arbitrary byte stream from the engine, cut into reads of varying size, goes
// through Store with every event of the link assigned. Besides sanitizer findings it checks the
// reassembly against a plain reading of the same stream: every whole frame reaches OnRead once,
// in order, with its header fields and data, and what is left over is kept for the next read.
//
// Input: one byte choosing the cuts (0: the whole stream in one read, 1: one byte at a time,
// otherwise reads of 1 to that many bytes), then the stream.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzStreams.h"
#include "LinkEvents.h"
#include "ravelin/AGWL2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravelin;
  using namespace ravelin::fuzz;
  if (size == 0) return 0;
  const std::string_view stream = Bytes(data + 1, size - 1);

  std::vector<Frame> expected;
  const std::size_t used = ExpectedFrames(stream, expected);

  std::vector<Frame> reads;
  std::vector<std::string> events;
  {
    TL2 link;
    link.Heard = true;        // lets a port list start the refresh timer as well
    link.SetMonitor("IUSC");  // and monitored frames pass the mask
    // Every event the dispatch fires, formatted from all its arguments; OnRead is checked.
    test::RecordLinkEvents(link, events);
    link.OnRead = [&reads](TObject*, std::uint32_t port, std::uint8_t pid, char kind,
                           const std::string& from, const std::string& to, const std::string& d) {
      reads.push_back({port, pid, kind, from, to, d});
    };
    Cuts cuts(data[0]);
    for (std::size_t pos = 0; pos < stream.size();) {
      const std::size_t n = cuts.Next(stream.size() - pos);
      link.Store(std::string(stream.substr(pos, n)));
      pos += n;
    }
    link.FragFrame();  // nothing new arrived: must neither lose nor repeat a frame

    RAVELIN_FUZZ_CHECK(reads == expected);
    const std::size_t left = stream.size() - used;
    const bool headerTaken = left >= AGW_HEADER_SIZE;
    RAVELIN_FUZZ_CHECK(link.Pending() == headerTaken);
    RAVELIN_FUZZ_CHECK(link.BufferedBytes() == (headerTaken ? left - AGW_HEADER_SIZE : left));
  }
  return 0;
}
