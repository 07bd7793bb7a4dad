// The receive path: a stream of data frames through Store, with logging off and OnRead and OnData
// assigned, beside a copy-only baseline that moves the same bytes in the same reads.
// Args: data bytes per frame (0: header-only 36-byte frames, 28: 64-byte frames, 219: 255-byte
// frames, 255: the largest frame the split writes, 65535: the longest frame there is) and read size
// (-1: the whole stream in one read, 0: a whole frame per read, 1: one byte per read, other: reads
// of that many bytes, like a socket's). A stream is 1000 frames, or 1 MiB of the long ones; the
// per-byte cost of one-byte reads must not grow with the frame's length.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "BenchStreams.h"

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

template <class Take>
void InReads(const std::string& stream, std::size_t read, Take&& take) {
  std::string piece;
  for (std::size_t pos = 0; pos < stream.size(); pos += read) {
    piece.assign(stream, pos, std::min(read, stream.size() - pos));
    take(piece);
  }
}

void BM_Store(benchmark::State& state) {
  const std::size_t count = FrameCount(state);
  const std::string stream = DataFrames(count, static_cast<std::size_t>(state.range(0)));
  const std::size_t read = ReadSize(state, stream);
  TL2 link;
  std::size_t frames = 0;
  link.OnRead = [&](TObject*, std::uint32_t, std::uint8_t, char, const std::string&,
                    const std::string&, const std::string&) { ++frames; };
  link.OnData = [&](TObject*, std::uint32_t, const std::string&, const std::string&, std::uint8_t,
                    const std::string& data) { benchmark::DoNotOptimize(data.data()); };
  for (auto _ : state) InReads(stream, read, [&](const std::string& b) { link.Store(b); });
  if (frames != count * state.iterations()) state.SkipWithError("frames lost");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

// The least any receive path must do: append each read to a buffer and hand the bytes on.
void BM_CopyOnly(benchmark::State& state) {
  const std::size_t count = FrameCount(state);
  const std::string stream = DataFrames(count, static_cast<std::size_t>(state.range(0)));
  const std::size_t read = ReadSize(state, stream);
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
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

void ReceiveArgs(benchmark::internal::Benchmark* b) {
  for (long data : {0, 28, 219, 255})
    for (long read : {-1, 0, 1, 4096}) b->Args({data, read});
  for (long read : {-1, 1, 4096}) b->Args({65535, read});
  b->ArgNames({"data", "read"});
}
BENCHMARK(BM_Store)->Apply(ReceiveArgs);
BENCHMARK(BM_CopyOnly)->Apply(ReceiveArgs);

}  // namespace
}  // namespace ravelin::bench
