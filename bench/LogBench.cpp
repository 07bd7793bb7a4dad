// Logging when it is off must cost nothing: a Log call with the switch off, or above the trace
// level, beside a baseline that only keeps the same arguments alive. A line that is written is
// timed too, to show what the switch saves.
#include <benchmark/benchmark.h>

#include "ravelin/DiagLog.h"

namespace ravelin::bench {
namespace {

const std::string kFrom = "N0CALL-2", kTo = "N0CALL-1";

// What a build without the call would still do with the arguments.
void BM_LogBaseline(benchmark::State& state) {
  std::uint32_t port = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(port);
    benchmark::DoNotOptimize(kFrom.data());
    benchmark::DoNotOptimize(kTo.data());
  }
}
BENCHMARK(BM_LogBaseline);

[[gnu::always_inline]] inline void LogOnce(TDiagnostic& log, std::uint32_t port) {
  log.Log(4, "{L2} <L2 Send> Port(", port, ") DK[", 'D', "] From(", kFrom, ") To(", kTo, ")");
}

void BM_LogSwitchOff(benchmark::State& state) {
  TDiagnostic log;  // DEBUG empty: off
  std::uint32_t port = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(port);
    LogOnce(log, port);
  }
}
BENCHMARK(BM_LogSwitchOff);

void BM_LogAboveTraceLevel(benchmark::State& state) {
  TDiagnostic log;
  log.DEBUG = "YES";
  log.TRACE = 1;
  log.LogFileName = "/dev/null";
  std::uint32_t port = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(port);
    LogOnce(log, port);
  }
}
BENCHMARK(BM_LogAboveTraceLevel);

void BM_DumpHexOff(benchmark::State& state) {
  TDiagnostic log;
  const std::string data(255, 'x');
  for (auto _ : state) log.DumpHex(5, data);
}
BENCHMARK(BM_DumpHexOff);

void BM_LogWrittenToDevNull(benchmark::State& state) {
  TDiagnostic log;
  log.DEBUG = "YES";
  log.TRACE = 5;
  log.LogFileName = "/dev/null";
  std::uint32_t port = 1;
  for (auto _ : state) LogOnce(log, port);
}
BENCHMARK(BM_LogWrittenToDevNull);

}  // namespace
}  // namespace ravelin::bench
