// Matcher timings on the generated fm_table1.dat (a synthetic table when it is
// missing): the plain reference against the fast matcher, one voice at a time
// over a fixed varied set, a whole 256-voice run, and the table's start-up.
// The plain/fast ratios are printed after the table.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_run.h"
#include "matcher.h"
#include "reference_matcher.h"
#include "synthetic_table.h"
#include "text_shell.h"

namespace {

using namespace tembrix;
using Samples = std::array<std::int8_t, SccVoice::kSampleCount>;

struct LoadedTable {
    AllocationRegistry registry;
    SpectrumTable table;
    std::unique_ptr<testing::PreparedTable> synthetic;
    std::string source = TEMBRIX_GENERATED_TABLE;

    LoadedTable() {
        if (!LoadSpectrumTable(source, registry, table).empty()) {
            synthetic = std::make_unique<testing::PreparedTable>(testing::MakeSyntheticRecords());
            source = "synthetic table";
        }
    }
    const SpectrumTable& get() const { return synthetic ? synthetic->table() : table; }
};

const LoadedTable& Table() {
    static const LoadedTable table;
    return table;
}

Samples Shape(const std::function<double(double)>& f, double amplitude) {
    Samples s;
    for (int n = 0; n < 32; ++n) {
        s[n] = static_cast<std::int8_t>(
            std::lround(std::clamp(amplitude * f(n / 32.0), -128.0, 127.0)));
    }
    return s;
}

// 256 voices: sines, squares, saws, triangles, sums of harmonics and random
// waveforms at several levels, the same on every run.
const std::vector<Samples>& Voices() {
    static const std::vector<Samples> voices = [] {
        std::vector<Samples> v;
        testing::Random random(5);
        for (int i = 0; v.size() < 256; ++i) {
            const double amp = 127.0 / (1 + i % 4);
            const int h = 1 + i % 7;
            switch (i % 6) {
                case 0:
                    v.push_back(Shape([h](double t) { return std::sin(2 * M_PI * h * t); }, amp));
                    break;
                case 1:
                    v.push_back(Shape(
                        [h](double t) { return std::fmod(t * h, 1.0) < 0.5 ? 1.0 : -1.0; }, amp));
                    break;
                case 2:
                    v.push_back(
                        Shape([h](double t) { return 2 * std::fmod(t * h, 1.0) - 1; }, amp));
                    break;
                case 3:
                    v.push_back(Shape(
                        [h](double t) { return 1 - 4 * std::abs(std::fmod(t * h, 1.0) - 0.5); },
                        amp));
                    break;
                case 4: {
                    const double a = random.Below(100) / 100.0;
                    v.push_back(Shape(
                        [a, h](double t) {
                            return (1 - a) * std::sin(2 * M_PI * t) +
                                   a * std::sin(2 * M_PI * (h + 1) * t);
                        },
                        amp));
                    break;
                }
                default: {
                    Samples s;
                    for (auto& x : s) {
                        x = static_cast<std::int8_t>(random.Below(256) - 128);
                    }
                    v.push_back(s);
                }
            }
        }
        return v;
    }();
    return voices;
}

// The fast matcher, which takes a wave of any width, called as the plain one is.
MatchResult FastMatch(const Samples& samples, bool half, const SpectrumTable& table) {
    return MatchWaveform(samples, half, table);
}

template <MatchResult (*Match)(const Samples&, bool, const SpectrumTable&)>
void BM_Match(benchmark::State& state) {
    const bool half = state.range(0) != 0;
    const auto& voices = Voices();
    const SpectrumTable& table = Table().get();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Match(voices[i++ % voices.size()], half, table));
    }
    state.SetLabel(std::string(half ? "half on, " : "half off, ") + Table().source);
}
BENCHMARK_TEMPLATE(BM_Match, testing::MatchWaveformReference)
    ->Name("PlainMatchPerVoice")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Match, FastMatch)
    ->Name("FastMatchPerVoice")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

std::string VoiceText() {
    std::string text;
    for (std::size_t i = 0; i < Voices().size(); ++i) {
        text += "@s" + std::to_string(i % 80) + " = {";
        for (std::int8_t s : Voices()[i]) {
            char pair[4];
            std::snprintf(pair, sizeof pair, " %02X", static_cast<std::uint8_t>(s));
            text += pair;
        }
        text += " }\r\n";
    }
    return text;
}

void BM_Run256Voices(benchmark::State& state) {
    const std::string input = VoiceText();
    testing::TextShell shell;
    shell.offsetText = "0";
    shell.half = state.range(0) != 0;
    VoiceConverter converter(Table().get());
    for (auto _ : state) {
        state.PauseTiming();
        shell.clipboard = input;  // the last run put its output there
        state.ResumeTiming();
        converter.RunConversion(shell);
    }
    if (shell.messages.empty() || shell.messages.back() != "256 波形変換しました") {
        state.SkipWithError("the run did not convert all 256 voices");
    }
    state.SetLabel(state.range(0) ? "half on, all cores" : "half off, all cores");
}
BENCHMARK(BM_Run256Voices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// As at a program's start: the block comes fresh from the system each time
// (see main), so its first touch is timed too.
void BM_LoadAndPrepareTable(benchmark::State& state) {
    AllocationRegistry registry;
    auto table = std::make_unique<SpectrumTable>();
    for (auto _ : state) {
        if (!LoadSpectrumTable(TEMBRIX_GENERATED_TABLE, registry, *table).empty()) {
            state.SkipWithError("no generated table");
            break;
        }
        benchmark::DoNotOptimize(table->values);
        // Giving the block back belongs to the program's end, not its start.
        state.PauseTiming();
        registry.TrackedAlloc(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAndPrepareTable)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* arg : {"0", "1"}) {
            const auto plain = times_.find(std::string("PlainMatchPerVoice/") + arg);
            const auto fast = times_.find(std::string("FastMatchPerVoice/") + arg);
            if (plain != times_.end() && fast != times_.end() && fast->second > 0) {
                std::printf("plain/fast per voice, half %s: %.1f (%.3f ms / %.4f ms)\n",
                            *arg == '1' ? "on" : "off", plain->second / fast->second, plain->second,
                            fast->second);
            }
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // --write_voices=FILE writes the 256 voices of the run benchmarks as
    // text, for timing whole processes on them, and ends.
    constexpr std::string_view kWriteVoices = "--write_voices=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, kWriteVoices.size()) == kWriteVoices) {
            const std::string path(arg.substr(kWriteVoices.size()));
            std::FILE* out = std::fopen(path.c_str(), "wb");
            const std::string text = VoiceText();
            bool ok =
                out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
            if (out != nullptr) {
                ok = std::fclose(out) == 0 && ok;
            }
            return ok ? 0 : 1;
        }
    }
#if defined(__GLIBC__)
    // A fixed threshold: large blocks always come fresh from the system, as
    // the table's block does at a program's start, instead of being recycled.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
