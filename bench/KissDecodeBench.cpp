// Decoder throughput with logging off, as a busy channel sees it.
#include <benchmark/benchmark.h>

#include <string>

#include "ravelin/AGWL2.h"

namespace ravelin {
namespace {

// Built by hand so the benchmark needs no test support: dest APRS, source N0CALL-9, then Digis
// hops WIDE1-1, the last one ending the address field.
std::string UIFrame(int digis) {
  auto address = [](const std::string& call, int ssid, bool last) {
    std::string a(7, '\x40');
    for (std::size_t i = 0; i < call.size(); ++i) a[i] = static_cast<char>(call[i] << 1);
    a[6] = static_cast<char>(0x60 | (ssid << 1) | (last ? 1 : 0));
    return a;
  };
  std::string frame(1, '\0');
  frame += address("APRS", 0, false) + address("N0CALL", 9, digis == 0);
  for (int i = 0; i < digis; ++i) frame += address("WIDE1", 1, i + 1 == digis);
  return frame + "\x03\xF0" + "!4903.50N/07201.75W-Test 001234";
}

void BM_KissDecode(benchmark::State& state) {
  TL2 link;
  const std::string frame = UIFrame(static_cast<int>(state.range(0)));
  std::string from, to, via, type, info;
  char kind;
  std::uint8_t nr, ns, pid;
  bool pf;
  std::uint32_t len;
  for (auto _ : state) {
    link.KissDecode(frame, from, to, via, kind, nr, ns, type, pf, pid, len, info);
    benchmark::DoNotOptimize(info);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KissDecode)->Arg(0)->Arg(8);

void BM_GetHeader(benchmark::State& state, const char* text) {
  TL2 link;
  std::string port, from, to, via, type, pid, info;
  std::int32_t nr, ns;
  std::uint32_t len;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        link.GetHeader(text, port, from, to, via, type, pid, nr, ns, len, info));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(
    BM_GetHeader, UI,
    " 1:Fm N0CALL To CQ Via WIDE1-1,WIDE2-2 <UI pid=F0 Len=11 >[12:00:00]\rhello world\r");
BENCHMARK_CAPTURE(
    BM_GetHeader, DireWolfI,
    " 1:Fm N0CALL-2 To N0CALL-1 <I S0 R0 pid=0xF0 Len=13 P=0 >[03:25:17]\rHello, World!\r");

}  // namespace
}  // namespace ravelin
