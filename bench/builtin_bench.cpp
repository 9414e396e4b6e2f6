// The built-in mode's two costs: the 15 built-in notes rendered and measured
// once a run, and each wave ranked against them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "builtin_matcher.h"
#include "wave_set.h"

namespace {

using tembrix::BuiltinPitch;
using tembrix::BuiltinTimbres;

// Argument: the chip, in the order of fmchip::kOpllChips (0: the YM2413).
// Every chip's notes at the default pitch are stored: each costs the same.
void BM_BuiltinTimbresAtOnePitch(benchmark::State& state) {
    BuiltinPitch pitch;
    pitch.chip = tembrix::fmchip::kOpllChips.at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(std::string(tembrix::fmchip::ChipName(pitch.chip)));
    double level = 0.0;
    for (auto _ : state) {
        const BuiltinTimbres timbres{pitch};
        level += timbres.Spectrum(7).magnitude[0];
        benchmark::DoNotOptimize(level);
    }
    // A silent trumpet would be timing nothing.
    if (level <= 0.0) {
        state.SkipWithError("the built-in measured silent");
    }
}
BENCHMARK(BM_BuiltinTimbresAtOnePitch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// An unstored pitch, measured: what every chip would cost without its store.
void BM_BuiltinTimbresMeasured(benchmark::State& state) {
    BuiltinPitch a5{290, 5, "A5"};
    double level = 0.0;
    for (auto _ : state) {
        const BuiltinTimbres timbres{a5};
        level += timbres.Spectrum(7).magnitude[0];
        benchmark::DoNotOptimize(level);
    }
    if (level <= 0.0) {
        state.SkipWithError("the built-in measured silent");
    }
}
BENCHMARK(BM_BuiltinTimbresMeasured)->Unit(benchmark::kMillisecond);

void BM_ClosestBuiltinsOfTheWaveSet(benchmark::State& state) {
    const BuiltinTimbres timbres{BuiltinPitch{}};
    const std::vector<tembrix::testing::NamedWave> waves = tembrix::testing::MakeWaveSet();
    int first = 0;
    for (auto _ : state) {
        for (const auto& wave : waves) {
            first += timbres.Closest(wave.samples)[0].number;
        }
        benchmark::DoNotOptimize(first);
    }
    if (first == 0) {
        state.SkipWithError("no built-in was listed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(waves.size()));
}
BENCHMARK(BM_ClosestBuiltinsOfTheWaveSet)->Unit(benchmark::kMillisecond);

}  // namespace
