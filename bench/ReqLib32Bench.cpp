// The tokenisers on the engine's own texts: a monitor header cut into words, a port list cut at
// its semicolons, and URL-style unescaping.
#include <benchmark/benchmark.h>

#include "ravelin/ReqLib32.h"

namespace ravelin::bench {
namespace {

const std::string kMonitor =
    " 1:Fm N0CALL-1 To APRS Via WIDE1-1,WIDE2-1 <UI pid=F0 Len=28 PF=0 >[03:22:58]\r";
const std::string kPorts =
    "4;Port1 first soundcard mono;Port2 INVALID CHANNEL;Port3 INVALID CHANNEL;Port4 LOOPBACK;";

void BM_ParseMonitorHeader(benchmark::State& state) {
  for (auto _ : state) {
    std::string s = kMonitor;
    while (!s.empty()) benchmark::DoNotOptimize(Parse(s));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMonitor.size()));
}
BENCHMARK(BM_ParseMonitorHeader);

void BM_PopBangPortList(benchmark::State& state) {
  for (auto _ : state) {
    std::string s = kPorts;
    while (!s.empty()) benchmark::DoNotOptimize(PopBang(s, ';'));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPorts.size()));
}
BENCHMARK(BM_PopBangPortList);

void BM_FilterToken(benchmark::State& state) {
  const std::string text = "name=N0CALL%2D1&text=hello+world%2C+73%21&path=WIDE1%2D1%2CWIDE2%2D1";
  for (auto _ : state) benchmark::DoNotOptimize(FilterToken(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FilterToken);

}  // namespace
}  // namespace ravelin::bench
