// Latency from the engine's write on loopback to an event, through the kernel, the event loop and
// reassembly: one 64-byte data frame at a time, reported as median and 99th percentile. Measured to
// the link's OnRead, and through the facade to the application's OnData.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "BenchStreams.h"
#include "ScriptedEngine.h"
#include "ravelin/AGWAPI.h"

namespace ravelin::bench {
namespace {

// Waits for ready, then writes one frame per iteration and times it until seen has counted it.
void MeasureLatency(benchmark::State& state, EventLoop& loop, test::ScriptedEngine& engine,
                    const std::function<bool()>& ready, const std::size_t& seen) {
  if (!loop.RunUntil(ready, std::chrono::seconds(5))) {
    state.SkipWithError("no connection on loopback");
    return;
  }
  loop.RunFor(std::chrono::milliseconds(20));  // what the engine answered on connect, read first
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
  MeasureLatency(
      state, loop, engine, [&] { return link.Active() && engine.Connected(); }, seen);
}
BENCHMARK(BM_LoopbackLatency)->UseRealTime();

// The facade against an engine that answers like Dire Wolf, its trace off, only OnData assigned.
void BM_LoopbackLatencyFacade(benchmark::State& state) {
  EventLoop loop(EventLoop::ClockMode::Real);
  test::ScriptedEngine engine(loop);
  engine.AnswerLikeEngine();
  TAGWAPI api;
  api.Address = "127.0.0.1";
  api.Port = engine.Port();
  api.SetCallSign("N0CALL-1");
  std::size_t seen = 0;
  api.OnData = [&](std::int32_t, const std::string&, const std::string&, std::int32_t,
                   const std::string&) { ++seen; };
  api.SetActive(true);
  MeasureLatency(
      state, loop, engine, [&] { return api.Active() && api.PortMax() > 0; }, seen);
}
BENCHMARK(BM_LoopbackLatencyFacade)->UseRealTime();

}  // namespace
}  // namespace ravelin::bench
