// The frame codec and the write path: header encode and decode, and the 255-byte split of Send
// (header building and data copying; the link has no connection here, so nothing reaches a socket).
#include <benchmark/benchmark.h>

#include "ravelin/AGWL2.h"

namespace ravelin::bench {
namespace {

void BM_EncodeHeader(benchmark::State& state) {
  const std::string from = "N0CALL-2", to = "N0CALL-1";
  for (auto _ : state) {
    std::string h = EncodeAGWHeader(1, 'D', 0xF0, from, to, 255);
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeHeader);

void BM_DecodeHeader(benchmark::State& state) {
  const std::string h = EncodeAGWHeader(1, 'D', 0xF0, "N0CALL-2", "N0CALL-1", 255);
  for (auto _ : state) {
    AGWCB cb = DecodeAGWHeader(h);
    benchmark::DoNotOptimize(cb);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeHeader);

// Arg: data length; 255 is one frame, longer data is a run of 255-byte frames and a shorter last.
void BM_SendSplit(benchmark::State& state) {
  TL2 link;
  TClientSocket idle;
  const std::string data(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    bool ok = link.Send(&idle, 1, 0xF0, 'D', "N0CALL-1", "N0CALL-2", 0, data);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SendSplit)->Arg(255)->Arg(256)->Arg(4096)->Arg(65535);

}  // namespace
}  // namespace ravelin::bench
