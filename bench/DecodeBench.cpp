// Dispatch throughput with logging off: one received frame to its events, handlers assigned; and
// through the facade's own link to the application's event.
#include <benchmark/benchmark.h>

#include <string>

#include "ravelin/AGWAPI.h"
#include "ravelin/AGWL2.h"

namespace ravelin {
namespace {

void BM_Decode(benchmark::State& state, char kind, const char* text) {
  TL2 link;
  link.SetMonitor("IUSC");
  std::size_t events = 0;
  link.OnRead = [&](auto&&...) { ++events; };
  link.OnMonitor = [&](auto&&...) { ++events; };
  link.OnIFrame = [&](auto&&...) { ++events; };
  link.OnUIFrame = [&](auto&&...) { ++events; };
  link.OnDataUI = [&](auto&&...) { ++events; };
  link.OnData = [&](auto&&...) { ++events; };
  const std::string data = text;
  const auto len = static_cast<std::uint32_t>(data.size());
  for (auto _ : state) {
    link.Decode(1, 0xF0, kind, "N0CALL-2", "N0CALL-1", len, data);
    benchmark::DoNotOptimize(events);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Decode, U, 'U',
                  " 1:Fm N0CALL-1 To CQ <UI pid=F0 Len=11 PF=0 >[03:22:58]\rhello world\r");
BENCHMARK_CAPTURE(BM_Decode, I, 'I',
                  " 1:Fm N0CALL-2 To N0CALL-1 <I S0 R0 pid=0xF0 Len=13 P=0 >[03:25:17]\r"
                  "Hello, World!\r");
BENCHMARK_CAPTURE(BM_Decode, T, 'T',
                  " 1:Fm N0CALL-1 To CQ Via WIDE1-1,WIDE2-2 <UI pid=F0 Len=11 >[12:00:00]\r"
                  "hello world\r");
BENCHMARK_CAPTURE(BM_Decode, D, 'D', "connected-mode data of a typical line length\r");

// A data frame through the facade's own link to the application's OnData, the facade's trace off.
void BM_DecodeToFacade(benchmark::State& state) {
  TAGWAPI api;
  std::size_t events = 0;
  api.OnData = [&](auto&&...) { ++events; };
  const std::string data = "connected-mode data of a typical line length\r";
  const auto len = static_cast<std::uint32_t>(data.size());
  for (auto _ : state) {
    api.L2()->Decode(1, 0xF0, 'D', "N0CALL-2", "N0CALL-1", len, data);
    benchmark::DoNotOptimize(events);
  }
  if (events != static_cast<std::size_t>(state.iterations())) state.SkipWithError("event lost");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeToFacade);

}  // namespace
}  // namespace ravelin
