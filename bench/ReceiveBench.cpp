// The receive path: a stream of data frames through Store, with logging off, to TL2's OnData (and
// OnRead) and through a TAGWAPI to the application's OnData, beside a copy-only baseline that moves
// the same bytes in the same reads. The handlers capture more than a std::function holds in place,
// the case where calling through a copy would allocate; allocs_per_frame counts the heap
// allocations per frame once the receiver has seen the stream once.
// Args: data bytes per frame (0: header-only 36-byte frames, 28: 64-byte frames, 219: 255-byte
// frames, 255: the largest frame the split writes, 65535: the longest frame there is) and read size
// (-1: the whole stream in one read, 0: a whole frame per read, 1: one byte per read, other: reads
// of that many bytes, like a socket's). A stream is 1000 frames, or 1 MiB of the long ones; the
// per-byte cost of one-byte reads must not grow with the frame's length.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "AllocCount.h"
#include "BenchStreams.h"
#include "Receivers.h"

namespace ravelin::bench {
namespace {

std::size_t FrameCount(const benchmark::State& state) {
  const std::size_t frame = AGW_HEADER_SIZE + static_cast<std::size_t>(state.range(0));
  return std::clamp<std::size_t>((std::size_t{1} << 20) / frame, 16, 1000);
}

std::size_t ReadSize(const benchmark::State& state, const std::string& stream) {
  if (state.range(1) < 0) return stream.size();
  const auto read = static_cast<std::size_t>(state.range(1));
  return read == 0 ? AGW_HEADER_SIZE + static_cast<std::size_t>(state.range(0)) : read;
}

// Hands the stream to take in reads of `read` bytes, each in piece (kept, so that it allocates
// only on the first pass).
template <class Take>
void InReads(const std::string& stream, std::size_t read, std::string& piece, Take&& take) {
  for (std::size_t pos = 0; pos < stream.size(); pos += read) {
    piece.assign(stream, pos, std::min(read, stream.size() - pos));
    take(piece);
  }
}

// Runs the stream through store once unmeasured, then once per iteration; frames, when given, is
// what the receiver counted, to be checked against the stream.
template <class Store>
void RunStream(benchmark::State& state, const std::size_t* frames, Store&& store) {
  const std::size_t count = FrameCount(state);
  const std::string stream = DataFrames(count, static_cast<std::size_t>(state.range(0)));
  const std::size_t read = ReadSize(state, stream);
  std::string piece;
  InReads(stream, read, piece, store);
  const std::size_t before = frames ? *frames : 0;
  const std::size_t allocations = Allocations();
  for (auto _ : state) InReads(stream, read, piece, store);
  const auto processed = static_cast<double>(count * state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(Allocations() - allocations) / processed;
  if (frames && *frames - before != count * state.iterations()) state.SkipWithError("frames lost");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

void BM_Store(benchmark::State& state) {
  TL2 link;
  std::size_t frames = 0, bytes = 0, kinds = 0;
  link.OnRead = [&frames, &bytes, &kinds](TObject*, std::uint32_t, std::uint8_t, char kind,
                                          const std::string&, const std::string&,
                                          const std::string& data) {
    ++frames;
    bytes += data.size();
    kinds += kind == 'D';
  };
  link.OnData = [&frames, &bytes, &kinds](TObject*, std::uint32_t, const std::string&,
                                          const std::string&, std::uint8_t,
                                          const std::string& data) {
    benchmark::DoNotOptimize(data.data());
    kinds += frames > bytes;
  };
  RunStream(state, &frames, [&](const std::string& b) { link.Store(b); });
}

void BM_StoreToFacade(benchmark::State& state) {
  TAGWAPI api;
  std::size_t frames = 0, bytes = 0, pids = 0;
  api.OnData = [&frames, &bytes, &pids](std::int32_t, const std::string&, const std::string&,
                                        std::int32_t pid, const std::string& data) {
    ++frames;
    bytes += data.size();
    pids += static_cast<std::size_t>(pid);
  };
  RunStream(state, &frames, [&](const std::string& b) { api.L2()->Store(b); });
}

void BM_CopyOnly(benchmark::State& state) {
  std::string buffer;
  RunStream(state, nullptr, [&](const std::string& b) { AppendOnly(buffer, b); });
}

void ReceiveArgs(benchmark::internal::Benchmark* b) {
  for (long data : {0, 28, 219, 255})
    for (long read : {-1, 0, 1, 4096}) b->Args({data, read});
  for (long read : {-1, 1, 4096}) b->Args({65535, read});
  b->ArgNames({"data", "read"});
}
BENCHMARK(BM_Store)->Apply(ReceiveArgs);
BENCHMARK(BM_StoreToFacade)->Apply(ReceiveArgs);
BENCHMARK(BM_CopyOnly)->Apply(ReceiveArgs);

}  // namespace
}  // namespace ravelin::bench
