// tembrix_family_search: which families of patches fm_wide1.dat should hold,
// and with which loudness power precise matching should compare them.
//
//   tembrix_family_search [--families N] [--power P]… [--ours-weight W] [TABLE]
//   tembrix_family_search --current [--power P]… [TABLE]
//
// --current measures the families fm_wide1.dat holds at each power instead.
//
// Renders every candidate family (modulator MT × carrier MT × carrier
// waveform, the distinct multiples only) once, then for each power chooses N
// families on the first half of the musicians' wave set: greedily, the family
// that lowers log-spectral/4.5 + cosine/4.3 most (plus W times the same on
// our own wave set, so that it is not made worse), then swapping a chosen
// family for another while that lowers it further. Each step is measured on
// the half it was chosen on, on the other half and on our own wave set.
// The numbers are this search's estimates (double precision, ties not
// resolved in file order); tembrix_quality measures what the files give.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "harmonic_distance.h"
#include "precise_matcher.h"
#include "wave_set.h"
#include "wide_set.h"

namespace {

using namespace tembrix;
using namespace tembrix::testing;

constexpr int kCompared = PrecisePatchSet::kComparedHarmonics;
constexpr int kWaveHarmonics = PrecisePatchSet::kWaveHarmonics;
// Distinct multiples: codes 11, 13 and 15 repeat 10, 12 and 14.
constexpr std::array<int, 12> kMultiples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14};
constexpr double kLogGoal = 4.5;
constexpr double kCosineGoal = 4.3;

struct Group {
    std::string name;
    WideFamily family;  // unused for the table
    std::vector<HarmonicSpectrum> spectra;
};

// What the best candidate of one group gives one wave.
struct Best {
    double score = std::numeric_limits<double>::infinity();
    double log = 0.0;
    double cosine = 0.0;
};

struct WaveGroupBests {
    std::vector<HarmonicSpectrum> waves;
    std::vector<std::vector<Best>> best;  // [group][wave]
};

std::array<double, kCompared> Profile(const HarmonicSpectrum& s, double power) {
    double energy = s.energyAbove;
    for (const double m : s.magnitude) {
        energy += m * m;
    }
    std::array<double, kCompared> levels{};
    if (energy > 0.0) {
        for (int h = 0; h < kCompared; ++h) {
            levels[h] = std::pow(s.magnitude[h] / std::sqrt(energy), power);
        }
    }
    return levels;
}

WaveGroupBests BestPerGroup(const std::vector<Group>& groups, const std::vector<NamedWave>& waves,
                            double power) {
    WaveGroupBests result;
    std::vector<std::array<double, kCompared>> targets;
    for (const NamedWave& w : waves) {
        result.waves.push_back(WaveHarmonics(w.samples));
        targets.push_back(Profile(result.waves.back(), power));
    }
    for (const Group& g : groups) {
        std::vector<Best> best(waves.size());
        for (const HarmonicSpectrum& s : g.spectra) {
            const auto levels = Profile(s, power);
            double tail = 0.0;
            for (int h = kWaveHarmonics; h < kCompared; ++h) {
                tail += levels[h] * levels[h];
            }
            for (std::size_t w = 0; w < waves.size(); ++w) {
                double score = tail;
                for (int h = 0; h < kWaveHarmonics; ++h) {
                    const double d = levels[h] - targets[w][h];
                    score += d * d;
                }
                if (score < best[w].score) {
                    const SpectralDistance d = MeasureDistance(result.waves[w], s);
                    best[w] = {score, d.logSpectralDb, d.cosine};
                }
            }
        }
        result.best.push_back(std::move(best));
    }
    return result;
}

struct Means {
    double log = 0.0;
    double cosine = 0.0;
    double Objective() const { return log / kLogGoal + cosine / kCosineGoal; }
};

// Group 0 (the table) and the chosen ones.
Means Measure(const WaveGroupBests& bests, const std::vector<int>& chosen) {
    Means m;
    const std::size_t n = bests.waves.size();
    for (std::size_t w = 0; w < n; ++w) {
        const Best* pick = &bests.best[0][w];
        for (const int g : chosen) {
            if (bests.best[static_cast<std::size_t>(g)][w].score < pick->score) {
                pick = &bests.best[static_cast<std::size_t>(g)][w];
            }
        }
        m.log += pick->log;
        m.cosine += pick->cosine;
    }
    m.log /= static_cast<double>(n);
    m.cosine /= static_cast<double>(n);
    return m;
}

void PrintStep(const std::string& what, const std::vector<const WaveGroupBests*>& sets,
               const std::vector<int>& chosen) {
    std::printf("| %-26s |", what.c_str());
    for (const WaveGroupBests* s : sets) {
        const Means m = Measure(*s, chosen);
        std::printf(" %5.2f | %5.2f |", m.log, m.cosine);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int familyCount = 12;
    double oursWeight = 0.0;
    bool current = false;
    std::vector<double> powers;
    std::string tableFile = TEMBRIX_GENERATED_TABLE;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--families" && i + 1 < argc) {
            familyCount = std::stoi(argv[++i]);
        } else if (arg == "--power" && i + 1 < argc) {
            powers.push_back(std::stod(argv[++i]));
        } else if (arg == "--current") {
            current = true;
        } else if (arg == "--ours-weight" && i + 1 < argc) {
            oursWeight = std::stod(argv[++i]);
        } else {
            tableFile = arg;
        }
    }
    std::ifstream in(tableFile, std::ios::binary);
    const std::vector<std::uint8_t> table((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const PrecisePatchSet tableSet(table, WidePatchView{});
    if (tableSet.size() == 0) {
        std::fprintf(stderr, "tembrix_family_search: no table in %s\n", tableFile.c_str());
        return 1;
    }
    std::vector<Group> groups(1);
    groups[0].name = "table";
    for (int c = 0; c < tableSet.size(); ++c) {
        groups[0].spectra.push_back(tableSet.Harmonics(c));
    }
    for (const int m : kMultiples) {
        for (const int c : kMultiples) {
            for (const bool half : {false, true}) {
                const WideFamily family{m, c, half};
                const bool held =
                    std::find(tablegen::kWideFamilies.begin(), tablegen::kWideFamilies.end(),
                              family) != tablegen::kWideFamilies.end();
                if ((c == 1 && !half) || (current && !held)) {
                    continue;  // the table's own, or not measured
                }
                Group g;
                g.family = family;
                g.name = std::to_string(m) + ", " + std::to_string(c) + ", " +
                         (half ? "half-sine" : "sine");
                for (int r = 0; r < kWideRecordsPerFamily; ++r) {
                    const tablegen::WideRecord rec = tablegen::RenderWideRecord(g.family, r);
                    if (rec.usable) {
                        g.spectra.push_back(RecordHarmonics(rec.bins, false));
                    }
                }
                groups.push_back(std::move(g));
            }
        }
    }
    std::fprintf(stderr, "%zu candidate families rendered\n", groups.size() - 1);

    const std::vector<NamedWave> musicians = MakeMusicianWaveSet();
    const std::vector<NamedWave> choose = HalfOf(musicians, 0);
    const std::vector<NamedWave> held = HalfOf(musicians, 1);
    const std::vector<NamedWave> ours = MakeWaveSet();
    if (powers.empty()) {
        powers = {0.5, 0.5625, 0.625, 0.65625, 0.6875, 0.75, 0.8125};
    }
    for (const double power : powers) {
        const WaveGroupBests chooseBests = BestPerGroup(groups, choose, power);
        const WaveGroupBests heldBests = BestPerGroup(groups, held, power);
        const WaveGroupBests allBests = BestPerGroup(groups, musicians, power);
        const WaveGroupBests ourBests = BestPerGroup(groups, ours, power);
        const std::vector<const WaveGroupBests*> sets = {&chooseBests, &heldBests, &allBests,
                                                         &ourBests};
        if (current) {
            std::vector<int> every;
            for (int g = 1; g < static_cast<int>(groups.size()); ++g) {
                every.push_back(g);
            }
            char what[32];
            std::snprintf(what, sizeof what, "power %.5f", power);
            PrintStep(what, sets, every);
            continue;
        }
        std::printf("\npower %.4f\n\n", power);
        std::printf(
            "| added (modulator MT, carrier MT, carrier) | chosen on: log | cos | held out: log "
            "| cos | musicians: log | cos | ours: log | cos |\n");
        const auto objective = [&](const std::vector<int>& families) {
            return Measure(chooseBests, families).Objective() +
                   oursWeight * Measure(ourBests, families).Objective();
        };
        std::vector<int> chosen;
        PrintStep("table alone", sets, chosen);
        for (int k = 0; k < familyCount; ++k) {
            int bestGroup = -1;
            double bestObjective = std::numeric_limits<double>::infinity();
            for (int g = 1; g < static_cast<int>(groups.size()); ++g) {
                if (std::find(chosen.begin(), chosen.end(), g) != chosen.end()) {
                    continue;
                }
                chosen.push_back(g);
                const double value = objective(chosen);
                chosen.pop_back();
                if (value < bestObjective) {
                    bestObjective = value;
                    bestGroup = g;
                }
            }
            chosen.push_back(bestGroup);
            PrintStep(groups[static_cast<std::size_t>(bestGroup)].name, sets, chosen);
        }
        // Swaps: replace one chosen family by another while that helps.
        bool improved = true;
        while (improved) {
            improved = false;
            const double now = objective(chosen);
            for (std::size_t i = 0; i < chosen.size() && !improved; ++i) {
                for (int g = 1; g < static_cast<int>(groups.size()) && !improved; ++g) {
                    if (std::find(chosen.begin(), chosen.end(), g) != chosen.end()) {
                        continue;
                    }
                    std::vector<int> trial = chosen;
                    trial[i] = g;
                    if (objective(trial) < now - 1e-9) {
                        std::printf("swap %s for %s\n",
                                    groups[static_cast<std::size_t>(chosen[i])].name.c_str(),
                                    groups[static_cast<std::size_t>(g)].name.c_str());
                        chosen = trial;
                        improved = true;
                    }
                }
            }
        }
        PrintStep("after swaps", sets, chosen);
        std::printf("families:");
        for (const int g : chosen) {
            std::printf(" {%s}", groups[static_cast<std::size_t>(g)].name.c_str());
        }
        std::vector<int> every;
        for (int g = 1; g < static_cast<int>(groups.size()); ++g) {
            every.push_back(g);
        }
        std::printf("\n");
        PrintStep("every family", sets, every);
        std::fflush(stdout);
    }
    return 0;
}
