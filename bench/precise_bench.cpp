// Precise matching on the generated files: one voice at a time over our wave
// set, a whole 256-voice run, and loading the patch set.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "precise_patch_source.h"
#include "text_shell.h"
#include "wave_set.h"

namespace {

using namespace tembrix;

const PrecisePatchSet* PreciseSet() {
    static const std::unique_ptr<PrecisePatchSet> set = [] {
        std::unique_ptr<PrecisePatchSet> loaded;
        BuildPrecisePatchSet(PreciseSetFiles(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET),
                             loaded);
        return loaded;
    }();
    return set.get();
}

const std::vector<testing::NamedWave>& Waves() {
    static const std::vector<testing::NamedWave> waves = testing::MakeWaveSet();
    return waves;
}

void BM_PreciseMatchPerVoice(benchmark::State& state) {
    const PrecisePatchSet* set = PreciseSet();
    if (set == nullptr) {
        state.SkipWithError("no generated table or wide set");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MatchPrecisely(Waves()[i++ % Waves().size()].samples, *set));
    }
    state.SetLabel(std::to_string(set->size()) + " patches");
}
BENCHMARK(BM_PreciseMatchPerVoice)->Unit(benchmark::kMillisecond);

void BM_PreciseRun256Voices(benchmark::State& state) {
    std::string input;
    for (int v = 0; v < 256; ++v) {
        input += "@s" + std::to_string(v % 80) + " = {";
        for (const std::int8_t s : Waves()[static_cast<std::size_t>(v) % Waves().size()].samples) {
            char pair[4];
            std::snprintf(pair, sizeof pair, " %02X", static_cast<std::uint8_t>(s));
            input += pair;
        }
        input += " }\r\n";
    }
    PrecisePatchSource source(
        ReadPreciseSetLater(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET));
    if (source.Get() == nullptr) {
        state.SkipWithError("no generated table or wide set");
        return;
    }
    // The default table is not needed by a precise run.
    SpectrumTable unused;
    VoiceConverter converter(unused, &source);
    testing::TextShell shell;
    shell.offsetText = "0";
    shell.modes.precise = true;
    for (auto _ : state) {
        state.PauseTiming();
        shell.clipboard = input;
        state.ResumeTiming();
        converter.RunConversion(shell);
    }
    if (shell.messages.empty() || shell.messages.back() != "256 波形変換しました") {
        state.SkipWithError("the run did not convert all 256 voices");
    }
    state.SetLabel("all cores");
}
BENCHMARK(BM_PreciseRun256Voices)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadPrecisePatchSet(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<PrecisePatchSet> set;
        if (!BuildPrecisePatchSet(
                 PreciseSetFiles(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET), set)
                 .empty()) {
            state.SkipWithError("no generated table or wide set");
            break;
        }
        benchmark::DoNotOptimize(set.get());
    }
}
BENCHMARK(BM_LoadPrecisePatchSet)->Unit(benchmark::kMillisecond);

}  // namespace
