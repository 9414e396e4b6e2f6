// The built-in mode's two costs: the 15 built-in notes rendered and measured
// once a run, and each wave ranked against them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "builtin_matcher.h"
#include "wave_set.h"

namespace {

using tembrix::BuiltinPitch;
using tembrix::BuiltinTimbres;

void BM_BuiltinTimbresAtOnePitch(benchmark::State& state) {
    double level = 0.0;
    for (auto _ : state) {
        const BuiltinTimbres timbres{BuiltinPitch{}};
        level += timbres.Spectrum(7).magnitude[0];
        benchmark::DoNotOptimize(level);
    }
    // A silent trumpet would be timing nothing.
    if (level <= 0.0) {
        state.SkipWithError("the built-in measured silent");
    }
}
BENCHMARK(BM_BuiltinTimbresAtOnePitch)->Unit(benchmark::kMillisecond);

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
