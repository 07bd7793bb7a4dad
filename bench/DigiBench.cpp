// The digipeater's hot path with logging off: a heard frame examined by Post, its hop checked by
// MarkDigi and the frame handed to the link (not connected here, so the write stops at the link).
#include <benchmark/benchmark.h>

#include <string>

#include "FrameBuilder.h"
#include "ravelin/L2Digi.h"

namespace ravelin {
namespace {

using test::BuildKissFrame;
using test::Hop;

std::string Heard(int repeated) {
  std::vector<Hop> hops;
  for (int i = 0; i < repeated; ++i) hops.push_back({"RELAY" + std::to_string(i), true});
  hops.push_back({"DIGI"});
  hops.push_back({"WIDE2-1"});
  return BuildKissFrame("APRS", "N0CALL-9", hops, 0x03, 0xF0, "!4903.50N/07201.75W-Test 001234");
}

void BM_DigiPostMarkSend(benchmark::State& state) {
  TL2 link;
  TL2Digi digi;
  digi.DEBUG = "NOT";
  digi.CallSign = "DIGI";
  digi.SetActive(true);
  std::size_t sent = 0;
  digi.OnDigi = [&](TObject*, TL2* l, std::uint32_t port, const std::string& from,
                    const std::string& to, const std::string& hop, const std::string& data,
                    std::uint32_t& code) {
    if (hop != digi.CallSign) return;
    std::string frame = data;
    digi.MarkDigi(l, frame, hop);  // already marked by Post: the walk passes over it
    digi.Send(&digi, l, port, from, to, hop, frame);
    ++sent;
    code = 1;
  };
  const std::string frame = Heard(static_cast<int>(state.range(0)));
  for (auto _ : state) digi.Post(&link, 1, frame);
  benchmark::DoNotOptimize(sent);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DigiPostMarkSend)->Arg(0)->Arg(6);

// A frame whose hop the handler passes over: the common case on a busy channel.
void BM_DigiPostOnly(benchmark::State& state) {
  TL2 link;
  TL2Digi digi;
  digi.DEBUG = "NOT";
  digi.SetActive(true);
  digi.OnDigi = [](TObject*, TL2*, std::uint32_t, const std::string&, const std::string&,
                   const std::string&, const std::string&, std::uint32_t&) {};
  const std::string frame = Heard(static_cast<int>(state.range(0)));
  for (auto _ : state) digi.Post(&link, 1, frame);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DigiPostOnly)->Arg(0)->Arg(6);

}  // namespace
}  // namespace ravelin
