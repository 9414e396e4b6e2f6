// Report timings: the page for a whole 256-voice run, built in memory and
// written to a file, with its size as a counter; and one voice's WAV tones.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "conversion_run.h"
#include "report_html.h"
#include "synthetic_table.h"
#include "text_shell.h"
#include "wav_file.h"

namespace {

using namespace tembrix;

// A run of 256 voices (sums of harmonics with varied levels and phases),
// converted on the generated table, or on a synthetic one when it is missing.
const ConversionRecord& FullRun() {
    static const ConversionRecord record = [] {
        std::string text;
        testing::Random random(12);
        for (int v = 0; v < VoiceList::kCapacity; ++v) {
            std::array<double, 8> level{};
            std::array<double, 8> phase{};
            for (std::size_t k = 0; k < level.size(); ++k) {
                level[k] = (random.Below(1000) / 1000.0) / static_cast<double>(k + 1 + v % 3);
                phase[k] = (random.Below(1000) / 1000.0) * 2 * std::numbers::pi;
            }
            text += "@s" + std::to_string(v % 85) + " = {";
            for (int n = 0; n < 32; ++n) {
                double x = 0.0;
                for (std::size_t k = 0; k < level.size(); ++k) {
                    x += level[k] *
                         std::sin(2 * std::numbers::pi * static_cast<double>(k + 1) * n / 32 +
                                  phase[k]);
                }
                char hex[4];
                std::snprintf(
                    hex, sizeof hex, " %02X",
                    static_cast<std::uint8_t>(std::lround(std::clamp(60 * x, -128.0, 127.0))));
                text += hex;
            }
            text += " }\r\n";
        }
        AllocationRegistry registry;
        SpectrumTable loaded;
        std::unique_ptr<testing::PreparedTable> synthetic;
        const SpectrumTable* table = &loaded;
        if (!LoadSpectrumTable(TEMBRIX_GENERATED_TABLE, registry, loaded).empty()) {
            synthetic = std::make_unique<testing::PreparedTable>(testing::MakeSyntheticRecords());
            table = &synthetic->table();
        }
        testing::TextShell shell;
        shell.clipboard = text;
        shell.half = true;
        VoiceConverter converter(*table);
        converter.RunConversion(shell);
        return converter.lastRun();
    }();
    return record;
}

void BM_ReportPage(benchmark::State& state) {
    const ConversionRecord& run = FullRun();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string page = report::ReportHtml(run);
        size = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["voices"] = static_cast<double>(run.voices.size());
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_ReportPage)->Unit(benchmark::kMillisecond);

void BM_WriteReport(benchmark::State& state) {
    const ConversionRecord& run = FullRun();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("tembrix-report-bench-" + std::to_string(::getpid()) + ".html");
    for (auto _ : state) {
        if (!report::WriteReport(run, file).empty()) {
            state.SkipWithError("the report could not be written");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_WriteReport)->Unit(benchmark::kMillisecond);

// One voice's two WAV tones at A4 and at C1, the lowest note (the most
// harmonics below half the rate).
void BM_VoiceTones(benchmark::State& state) {
    const ConvertedVoice& voice = FullRun().voices.front();
    const double hz = state.range(0) == 0 ? 440.0 : 32.703;
    for (auto _ : state) {
        benchmark::DoNotOptimize(report::RenderWaveTone(voice.samples, hz).data());
        benchmark::DoNotOptimize(report::RenderFmTone(voice, hz).data());
    }
}
BENCHMARK(BM_VoiceTones)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
