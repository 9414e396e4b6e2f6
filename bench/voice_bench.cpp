// One second of one voice through the whole-voice chip model: a built-in
// instrument held and released, with tremolo and vibrato running.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "opll_voice.h"

namespace {

using tembrix::fmchip::NotePlay;

constexpr int kOneSecond = 49716;  // samples at 3,579,545 / 72 Hz
constexpr int kReleased = 9943;    // the last 0.2 s after key-off

void BM_RenderOneSecondOfOneVoice(benchmark::State& state) {
    NotePlay play;
    play.instrument = static_cast<int>(state.range(0));  // 12: vibraphone, with AM and VIB
    play.heldSamples = kOneSecond - kReleased;
    play.releasedSamples = kReleased;
    std::int64_t loud = 0;
    for (auto _ : state) {
        const std::vector<std::int16_t> out = tembrix::fmchip::RenderNote(play);
        loud += out[static_cast<std::size_t>(kOneSecond / 2)];
        benchmark::DoNotOptimize(out.data());
    }
    // A silent render would be timing nothing.
    if (loud == static_cast<std::int64_t>(state.iterations())) {
        state.SkipWithError("the note rendered silent");
    }
    state.SetItemsProcessed(state.iterations() * kOneSecond);
}
BENCHMARK(BM_RenderOneSecondOfOneVoice)->Arg(12)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
