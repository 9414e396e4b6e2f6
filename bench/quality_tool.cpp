// tembrix_quality: both quality measures of the default and the precise
// conversion on our set of waves, family by family.
//
//   tembrix_quality [--waves SET] [TABLE WIDE]
//                                    the table (default: the generated files);
//                                    SET: ours (the default), musicians, or
//                                    musicians-0 / musicians-1 for its halves
//   tembrix_quality --voices N       prints N of the waves as voice text
//                                    (@s0 … ), for timing whole runs
//   tembrix_quality --builtin        the built-in mode's ranking: how far
//                                    the first-listed built-in lies, and how
//                                    often it is within 1 dB of the best
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "builtin_matcher.h"
#include "precise_quality.h"
#include "wave_set.h"

namespace {

using namespace tembrix;
using namespace tembrix::testing;

struct Sums {
    int waves = 0;
    double standardLog = 0.0;
    double standardCosine = 0.0;
    double preciseLog = 0.0;
    double preciseCosine = 0.0;
    int better = 0;
    int worse = 0;

    void Add(const WaveQuality& q) {
        ++waves;
        standardLog += q.standard.logSpectralDb;
        standardCosine += q.standard.cosine;
        preciseLog += q.precise.logSpectralDb;
        preciseCosine += q.precise.cosine;
        better += q.BetterOnBoth() ? 1 : 0;
        worse += q.WorseOnBoth() ? 1 : 0;
    }
    void Print(const std::string& name) const {
        const double n = waves;
        std::printf("| %-18s | %4d | %5.2f | %5.2f | %5.2f | %5.2f | %5.1f %% | %4.1f %% |\n",
                    name.c_str(), waves, standardLog / n, standardCosine / n, preciseLog / n,
                    preciseCosine / n, 100.0 * better / n, 100.0 * worse / n);
    }
};

int PrintVoices(int count) {
    const std::vector<NamedWave> waves = MakeWaveSet();
    for (int v = 0; v < count; ++v) {
        std::printf("@s%d = {", v % 85);
        for (const std::int8_t s : waves[static_cast<std::size_t>(v) % waves.size()].samples) {
            std::printf(" %02X", static_cast<unsigned>(static_cast<std::uint8_t>(s)));
        }
        std::printf(" }\r\n");
    }
    return 0;
}

// The named wave set, or none for an unknown name.
std::vector<NamedWave> WavesNamed(const std::string& name) {
    if (name == "ours") {
        return MakeWaveSet();
    }
    if (name == "musicians") {
        return MakeMusicianWaveSet();
    }
    if (name == "musicians-0" || name == "musicians-1") {
        return HalfOf(MakeMusicianWaveSet(), name.back() - '0');
    }
    return {};
}

// Built-ins at A4, judged by log-spectral distance: the first-listed one
// (ranked by loudness profile) against the best of all 15.
struct BuiltinSums {
    int waves = 0;
    double first = 0.0;
    double best = 0.0;
    int withinOneDb = 0;

    void Print(const std::string& name) const {
        const double n = waves;
        std::printf("| %-14s | %4d | %5.2f | %5.2f | %5.1f %% |\n", name.c_str(), waves, first / n,
                    best / n, 100.0 * withinOneDb / n);
    }
};

int PrintBuiltinRanking() {
    const BuiltinTimbres timbres{BuiltinPitch{}};
    std::map<std::string, BuiltinSums> families;
    BuiltinSums all;
    for (const NamedWave& wave : MakeWaveSet()) {
        const HarmonicSpectrum target = WaveHarmonics(wave.samples);
        double best = MeasureDistance(target, timbres.Spectrum(1)).logSpectralDb;
        for (int n = 2; n <= fmchip::kBuiltinCount; ++n) {
            best = std::min(best, MeasureDistance(target, timbres.Spectrum(n)).logSpectralDb);
        }
        const double first = timbres.Closest(wave.samples)[0].logSpectralDb;
        for (BuiltinSums* sums : {&families[wave.family], &all}) {
            ++sums->waves;
            sums->first += first;
            sums->best += best;
            sums->withinOneDb += first <= best + 1.0 ? 1 : 0;
        }
    }
    std::printf(
        "Built-ins at A4 (0.5 s held, power average): log-spectral distance (dB) of the\n"
        "first-listed built-in and of the best of all 15, and the share of waves whose\n"
        "first-listed one is within 1 dB of the best.\n\n");
    std::printf("| waves          |    n | first | best | within 1 dB |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const auto& [name, sums] : families) {
        sums.Print(name);
    }
    all.Print("all");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--voices") {
        return PrintVoices(std::stoi(args[1]));
    }
    if (args.size() == 1 && args[0] == "--builtin") {
        return PrintBuiltinRanking();
    }
    std::string setName = "ours";
    if (args.size() >= 2 && args[0] == "--waves") {
        setName = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    const std::vector<NamedWave> waves = WavesNamed(setName);
    if (waves.empty() || (!args.empty() && args.size() != 2)) {
        std::fprintf(
            stderr,
            "usage: tembrix_quality --builtin | [--waves ours|musicians|musicians-0|musicians-1] "
            "[TABLE WIDE]\n");
        return 2;
    }
    const std::string tableFile = args.size() == 2 ? args[0] : TEMBRIX_GENERATED_TABLE;
    const std::string wideFile = args.size() == 2 ? args[1] : TEMBRIX_GENERATED_WIDE_SET;
    const QualityFixture fixture(tableFile, wideFile);
    if (!fixture.why().empty()) {
        std::fprintf(stderr, "tembrix_quality: %s\n", fixture.why().c_str());
        return 1;
    }
    const std::vector<WaveQuality> qualities = fixture.Compare(waves);
    std::map<std::string, Sums> families;
    Sums all;
    for (const WaveQuality& q : qualities) {
        families[q.family].Add(q);
        all.Add(q);
    }
    std::printf(
        "Log-spectral distance (dB) and cosine measure, lower is better; the share of\n"
        "waves on which precise is better (worse) than default on both measures.\n\n");
    std::printf(
        "| waves              |    n | default: log | cos | precise: log | cos | better | worse "
        "|\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const auto& [name, sums] : families) {
        sums.Print(name);
    }
    all.Print("all");
    return 0;
}
