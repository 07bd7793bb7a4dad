// The receive path: a stream of 1000 data frames through Store, with logging off and OnRead and
// OnData assigned, beside a copy-only baseline that moves the same bytes in the same reads.
// Args: data bytes per frame (0: header-only 36-byte frames, 28: 64-byte frames, 255: the largest
// frame the split writes) and read size (0: a whole frame per read, 1: one byte per read, other:
// reads of that many bytes, like a socket's).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "BenchStreams.h"

namespace ravelin::bench {
namespace {

constexpr std::size_t kFrames = 1000;

std::size_t ReadSize(const benchmark::State& state) {
  const auto read = static_cast<std::size_t>(state.range(1));
  return read == 0 ? AGW_HEADER_SIZE + static_cast<std::size_t>(state.range(0)) : read;
}

template <class Take>
void InReads(const std::string& stream, std::size_t read, Take&& take) {
  std::string piece;
  for (std::size_t pos = 0; pos < stream.size(); pos += read) {
    piece.assign(stream, pos, std::min(read, stream.size() - pos));
    take(piece);
  }
}

void BM_Store(benchmark::State& state) {
  const std::string stream = DataFrames(kFrames, static_cast<std::size_t>(state.range(0)));
  const std::size_t read = ReadSize(state);
  TL2 link;
  std::size_t frames = 0;
  link.OnRead = [&](TObject*, std::uint32_t, std::uint8_t, char, const std::string&,
                    const std::string&, const std::string&) { ++frames; };
  link.OnData = [&](TObject*, std::uint32_t, const std::string&, const std::string&, std::uint8_t,
                    const std::string& data) { benchmark::DoNotOptimize(data.data()); };
  for (auto _ : state) InReads(stream, read, [&](const std::string& b) { link.Store(b); });
  if (frames != kFrames * state.iterations()) state.SkipWithError("frames lost");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames));
}

// The least any receive path must do: append each read to a buffer and hand the bytes on.
void BM_CopyOnly(benchmark::State& state) {
  const std::string stream = DataFrames(kFrames, static_cast<std::size_t>(state.range(0)));
  const std::size_t read = ReadSize(state);
  std::string buffer;
  for (auto _ : state) {
    InReads(stream, read, [&](const std::string& b) {
      buffer.append(b);
      benchmark::DoNotOptimize(buffer.data());
      if (buffer.size() >= 4096) buffer.clear();
    });
    buffer.clear();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames));
}

void ReceiveArgs(benchmark::internal::Benchmark* b) {
  for (long data : {0, 28, 255})
    for (long read : {0, 1, 4096}) b->Args({data, read});
  b->ArgNames({"data", "read"});
}
BENCHMARK(BM_Store)->Apply(ReceiveArgs);
BENCHMARK(BM_CopyOnly)->Apply(ReceiveArgs);

}  // namespace
}  // namespace ravelin::bench
