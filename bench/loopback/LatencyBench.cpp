// Latency from the engine's write on loopback to the link's OnRead, through the kernel, the event
// loop and reassembly: one 64-byte data frame at a time, reported as median and 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchStreams.h"
#include "ScriptedEngine.h"

namespace ravelin::bench {
namespace {

void BM_LoopbackLatency(benchmark::State& state) {
  EventLoop loop(EventLoop::ClockMode::Real);
  test::ScriptedEngine engine(loop);
  TL2 link;
  link.SetAddress("127.0.0.1");
  link.SetPort(engine.Port());
  link.SetCallSign("N0CALL-1");
  std::size_t seen = 0;
  link.OnRead = [&](TObject*, std::uint32_t, std::uint8_t, char kind, const std::string&,
                    const std::string&, const std::string&) { seen += kind == 'D'; };
  link.SetActive(true);
  if (!loop.RunUntil([&] { return link.Active() && engine.Connected(); },
                     std::chrono::seconds(5))) {
    state.SkipWithError("no connection on loopback");
    return;
  }
  const std::string frame = DataFrames(1, 28);
  std::vector<double> micros;
  for (auto _ : state) {
    const std::size_t want = seen + 1;
    const auto start = std::chrono::steady_clock::now();
    engine.SendRaw(frame);
    if (!loop.RunUntil([&] { return seen >= want; }, std::chrono::seconds(5))) {
      state.SkipWithError("frame not delivered");
      break;
    }
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoopbackLatency)->UseRealTime();

}  // namespace
}  // namespace ravelin::bench
