#include "harmonic_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace tembrix {
namespace {

using Samples = std::array<std::int8_t, SccVoice::kSampleCount>;

Samples SineWave(int harmonic, double amplitude, double phase = 0.0) {
    Samples s{};
    for (int n = 0; n < SccVoice::kSampleCount; ++n) {
        s[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * harmonic * n / 32.0 + phase)));
    }
    return s;
}

// A record with the given (bin, value) pairs set.
std::vector<std::uint16_t> Record(std::initializer_list<std::pair<int, std::uint16_t>> bins) {
    std::vector<std::uint16_t> r(128, 0);
    for (auto [bin, value] : bins) {
        r[static_cast<std::size_t>(bin)] = value;
    }
    return r;
}

TEST(WaveHarmonics, TransformMatchesDirectSum) {
    // The symmetric cosine table against a plain transform with libm.
    Samples s{};
    for (int n = 0; n < 32; ++n) {
        s[static_cast<std::size_t>(n)] = static_cast<std::int8_t>((n * 37 + 11) % 256 - 128);
    }
    const HarmonicSpectrum h = WaveHarmonics(s);
    for (int k = 1; k <= 16; ++k) {
        double re = 0.0;
        double im = 0.0;
        for (int n = 0; n < 32; ++n) {
            re += s[static_cast<std::size_t>(n)] * std::cos(2 * std::numbers::pi * k * n / 32);
            im -= s[static_cast<std::size_t>(n)] * std::sin(2 * std::numbers::pi * k * n / 32);
        }
        EXPECT_NEAR(h.magnitude[static_cast<std::size_t>(k - 1)], std::hypot(re, im), 1e-9)
            << "harmonic " << k;
    }
    for (int k = 17; k <= 32; ++k) {
        EXPECT_EQ(h.magnitude[static_cast<std::size_t>(k - 1)], 0.0) << "harmonic " << k;
    }
    EXPECT_EQ(h.energyAbove, 0.0);
}

// The sums' rounding alone must not give a flat wave a timbre.
TEST(WaveHarmonics, FlatWavesHaveNoneAtAnyLevel) {
    for (const std::int8_t level : {std::int8_t{-128}, std::int8_t{1}, std::int8_t{127}}) {
        Samples flat;
        flat.fill(level);
        const HarmonicSpectrum h = WaveHarmonics(flat);
        EXPECT_EQ(h.magnitude, HarmonicSpectrum{}.magnitude) << "level " << int{level};
    }
}

TEST(WaveHarmonics, SineHasOneHarmonicWhateverItsPhase) {
    for (double phase : {0.0, 0.3, 1.9}) {
        const HarmonicSpectrum h = WaveHarmonics(SineWave(3, 127, phase));
        EXPECT_NEAR(h.magnitude[2], 127 * 16, 40) << "phase " << phase;
        EXPECT_LT(h.magnitude[0] + h.magnitude[1] + h.magnitude[3], 40) << "phase " << phase;
    }
}

TEST(RecordHarmonics, OrdinaryAndHalfFrequencyGrids) {
    const auto record = Record({{1, 7}, {2, 100}, {4, 50}, {64, 9}, {66, 3}, {127, 2}});
    const HarmonicSpectrum ordinary = RecordHarmonics(record, false);
    EXPECT_EQ(ordinary.magnitude[0], 100);   // bin 2
    EXPECT_EQ(ordinary.magnitude[1], 50);    // bin 4
    EXPECT_EQ(ordinary.magnitude[31], 9);    // bin 64
    EXPECT_EQ(ordinary.energyAbove, 3 * 3);  // bin 66; odd bins are off the grid
    const HarmonicSpectrum half = RecordHarmonics(record, true);
    EXPECT_EQ(half.magnitude[0], 7);                     // bin 1
    EXPECT_EQ(half.magnitude[1], 100);                   // bin 2
    EXPECT_EQ(half.energyAbove, 9 * 9 + 3 * 3 + 2 * 2);  // bins 64, 66 and 127
}

TEST(MeasureDistance, KnownCases) {
    HarmonicSpectrum sine;
    sine.magnitude[0] = 1600;
    struct Case {
        const char* name;
        std::vector<std::uint16_t> record;
        double logSpectralDb;
        double cosine;
    };
    const double split = 20 * std::log10(std::sqrt(0.5));  // -3.01 dB
    const std::vector<Case> cases = {
        {"same shape, other scale", Record({{2, 5000}}), 0.0, 0.0},
        {"energy split over two harmonics", Record({{2, 1000}, {4, 1000}}),
         std::sqrt((split * split + (-40 - split) * (-40 - split)) / 32),
         100 * (1 - std::sqrt(0.5))},
        {"energy above harmonic 32 counts", Record({{2, 1000}, {70, 1000}}),
         std::sqrt(split * split / 32), 100 * (1 - std::sqrt(0.5))},
        {"disjoint", Record({{6, 1000}}), std::sqrt(2 * 40.0 * 40.0 / 32), 100.0},
        {"silent voice", Record({}), std::sqrt(40.0 * 40.0 / 32), 100.0},
    };
    for (const Case& c : cases) {
        const SpectralDistance d = MeasureDistance(sine, RecordHarmonics(c.record, false));
        EXPECT_NEAR(d.logSpectralDb, c.logSpectralDb, 1e-9) << c.name;
        EXPECT_NEAR(d.cosine, c.cosine, 1e-9) << c.name;
    }
}

TEST(MeasureDistance, SilentWaveIsFarFromEverything) {
    const SpectralDistance d =
        MeasureDistance(WaveHarmonics(Samples{}), RecordHarmonics(Record({{2, 10}}), false));
    EXPECT_EQ(d.cosine, 100.0);
    EXPECT_NEAR(d.logSpectralDb, std::sqrt(40.0 * 40.0 / 32), 1e-12);
}

}  // namespace
}  // namespace tembrix
