// Timing of the matcher on a deterministic synthetic table: one voice, and a
// whole run of 256 voices through the conversion.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "matcher.h"
#include "synthetic_table.h"

namespace {

using namespace tembrix;
using Samples = std::array<std::int8_t, SccVoice::kSampleCount>;

const testing::PreparedTable& Table() {
    static const testing::PreparedTable table(testing::MakeSyntheticRecords());
    return table;
}

std::vector<Samples> Voices(int count) {
    testing::Random random(5);
    std::vector<Samples> voices(static_cast<std::size_t>(count));
    for (auto& v : voices) {
        for (auto& s : v) {
            s = static_cast<std::int8_t>(random.Below(256) - 128);
        }
    }
    return voices;
}

std::string VoiceText(const std::vector<Samples>& voices) {
    std::string text;
    for (std::size_t i = 0; i < voices.size(); ++i) {
        text += "@s" + std::to_string(i % 80) + " = {";
        for (std::int8_t s : voices[i]) {
            char pair[4];
            std::snprintf(pair, sizeof pair, " %02X", static_cast<std::uint8_t>(s));
            text += pair;
        }
        text += " }\r\n";
    }
    return text;
}

void BM_MatchWaveform(benchmark::State& state) {
    const bool half = state.range(0) != 0;
    const auto voices = Voices(16);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MatchWaveform(voices[i++ % voices.size()], half, Table().table()));
    }
    state.SetLabel(half ? "half on" : "half off");
}
BENCHMARK(BM_MatchWaveform)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A run's shell that hands the text in and keeps nothing.
class BenchShell : public ConversionShell {
  public:
    BenchShell(std::string text, bool half) : text_(std::move(text)), half_(half) {}
    bool ReadHalfFrequencyOption() override { return half_; }
    std::string ReadOffsetText() override { return "0"; }
    std::optional<std::int64_t> ReadClipboardText(TextBuffer& buffer) override {
        return buffer.Load({reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size()});
    }
    bool WriteClipboardText(const TextBuffer&, std::int64_t size) override {
        written_ = size;
        return true;
    }
    void ShowStatusMessage(const std::string& text) override { status_ = text; }
    const std::string& status() const { return status_; }

  private:
    std::string text_;
    bool half_;
    std::int64_t written_ = 0;
    std::string status_;
};

void BM_Run256Voices(benchmark::State& state) {
    BenchShell shell(VoiceText(Voices(256)), state.range(0) != 0);
    VoiceConverter converter(Table().table());
    for (auto _ : state) {
        converter.RunConversion(shell);
    }
    if (shell.status() != "256 波形変換しました") {
        state.SkipWithError(("unexpected status: " + shell.status()).c_str());
    }
    state.SetLabel(state.range(0) ? "half on" : "half off");
}
BENCHMARK(BM_Run256Voices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
