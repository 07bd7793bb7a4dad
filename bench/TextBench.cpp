// Word-wrapped text on the canvas: a caption of N words broken into lines for a wide label, as an
// AutoSize label with WordWrap does on every caption change. Linear in N: a line is not measured
// again for each word that joins it.
#include <benchmark/benchmark.h>

#include "ravelin/framework/Graphics.h"

namespace ravelin::bench {
namespace {

void BM_LayoutWordBreak(benchmark::State& state) {
  std::string text;
  for (std::int64_t i = 0; i < state.range(0); ++i) text += "word ";
  const TFont font;
  for (auto _ : state)
    benchmark::DoNotOptimize(LayoutText(font, text, 300000, TTextFormat{tfWordBreak}));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayoutWordBreak)->Arg(1000)->Arg(20000);

}  // namespace
}  // namespace ravelin::bench
