/*
 * Checks how waves and recorded spectra become harmonic magnitudes, and how far apart two such
 * spectra are judged to be. A signed 8-bit wave goes through WaveHarmonics and a 128-bin record
 * through RecordHarmonics; both yield a HarmonicSpectrum, and MeasureDistance compares two of
 * them. Expected values come from plain transforms summed here with the C++ library's cosine and
 * sine, or from closed forms worked out by hand. Tolerances cover rounding, while exact
 * comparisons mark results that must not carry any, such as the harmonics of a flat wave.
 */
#include "harmonic_distance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "synthetic_table.h"
#include "turn_fraction.h"

namespace tembrix {
namespace {

using Samples = std::array<std::int8_t, SccVoice::kSampleCount>;

// The sine makes `harmonic` whole cycles in 32 samples, so its transform has a magnitude of about
// 16 times the amplitude at that harmonic. The amplitude must stay within 127 for the rounded
// samples to fit in eight bits.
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
    // Bins that are not named stay zero. The index is not checked, so a bin must lie in 0 to 127.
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
        // 37 is odd, so the 32 values are all different modulo 256, and they stay within -128 to
        // 127: n = 0 gives -117, n = 7 gives 270 % 256 - 128 = -114.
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
    // 32 samples carry no harmonic above 16, so the upper slots must be exactly zero, not merely
    // small.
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
        // The comparison has no tolerance because levels are relative to a spectrum's own energy,
        // where even a tiny residue would count. The level is widened to int so that it prints as
        // a number and not as a character.
        EXPECT_EQ(h.magnitude, HarmonicSpectrum{}.magnitude) << "level " << int{level};
    }
}

TEST(WaveHarmonics, SineHasOneHarmonicWhateverItsPhase) {
    for (double phase : {0.0, 0.3, 1.9}) {
        const HarmonicSpectrum h = WaveHarmonics(SineWave(3, 127, phase));
        // Index 2 is harmonic 3, expected at 127 · 32 / 2 = 2032. Rounding moves each sample by at
        // most 0.5, hence any one bin by at most 16.
        EXPECT_NEAR(h.magnitude[2], 127 * 16, 40) << "phase " << phase;
        EXPECT_LT(h.magnitude[0] + h.magnitude[1] + h.magnitude[3], 40) << "phase " << phase;
    }
}

// |X_k| of the N-point transform of a wave, with libm in long double.
double TransformMagnitude(std::span<const std::int8_t> wave, int k) {
    const long double n = static_cast<long double>(wave.size());
    long double re = 0.0L;
    long double im = 0.0L;
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const long double angle = 2 * std::numbers::pi_v<long double> * k * i / n;
        re += wave[i] * std::cos(angle);
        im -= wave[i] * std::sin(angle);
    }
    return static_cast<double>(std::hypot(re, im));
}

// Each call advances the caller's generator, so adding or reordering widths in a test changes the
// waves that follow.
std::vector<std::int8_t> RandomWave(testing::Random& random, int width) {
    std::vector<std::int8_t> wave(static_cast<std::size_t>(width));
    for (auto& v : wave) {
        v = static_cast<std::int8_t>(random.Below(256) - 128);
    }
    return wave;
}

// A wave of `width` steps: a sine at each (harmonic, amplitude), rounded.
std::vector<std::int8_t> Sines(int width, std::initializer_list<std::pair<int, double>> sines) {
    // The amplitudes should add up to no more than 127, or a peak could wrap round in the cast.
    // The 0.25 · k phase starts each harmonic at a different point.
    std::vector<std::int8_t> wave(static_cast<std::size_t>(width));
    for (int n = 0; n < width; ++n) {
        double v = 0.0;
        for (const auto& [k, amplitude] : sines) {
            v += amplitude * std::sin(2 * std::numbers::pi * k * n / width + 0.25 * k);
        }
        wave[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(std::lround(v));
    }
    return wave;
}

TEST(WaveHarmonics, AWaveOfAnyWidthHasItsOwnTransformsHarmonics) {
    testing::Random random(31);
    for (const int width : {2, 3, 5, 8, 16, 31, 33, 48, 64, 100, 128, 200, 256}) {
        for (int round = 0; round < 3; ++round) {
            const std::vector<std::int8_t> wave = RandomWave(random, width);
            const HarmonicSpectrum h = WaveHarmonics(wave);
            SCOPED_TRACE(::testing::Message() << width << " steps, round " << round);
            // Harmonics 1–16 where the wave has them (N/2 rounded down), none beyond.
            for (int k = 1; k <= HarmonicSpectrum::kHarmonics; ++k) {
                const double expected =
                    k <= std::min(16, width / 2) ? TransformMagnitude(wave, k) : 0.0;
                EXPECT_NEAR(h.magnitude[static_cast<std::size_t>(k - 1)], expected, 1e-9)
                    << "harmonic " << k;
            }
            // This stays zero even at 256 steps, where the wave does have harmonics above 16;
            // their share is what EnergyAboveMatchedHarmonics reports.
            EXPECT_EQ(h.energyAbove, 0.0);
        }
    }
}

// The span and the fixed array must agree exactly, so that a 32-step wave gets the same spectrum
// whichever way it is passed.
TEST(WaveHarmonics, ThirtyTwoStepsGiveTheFixedWavesHarmonicsBitForBit) {
    testing::Random random(32);
    for (int round = 0; round < 20; ++round) {
        Samples fixed{};
        for (auto& v : fixed) {
            v = static_cast<std::int8_t>(random.Below(256) - 128);
        }
        const std::vector<std::int8_t> any(fixed.begin(), fixed.end());
        EXPECT_EQ(WaveHarmonics(std::span<const std::int8_t>(any)).magnitude,
                  WaveHarmonics(fixed).magnitude)
            << round;
    }
}

TEST(WaveHarmonics, FlatWavesOfAnyWidthHaveNone) {
    for (const int width : {2, 7, 64, 256}) {
        const std::vector<std::int8_t> flat(static_cast<std::size_t>(width), std::int8_t{-100});
        EXPECT_EQ(WaveHarmonics(flat).magnitude, HarmonicSpectrum{}.magnitude) << width;
        // Without its constant part a flat wave has no energy, so the share would be zero over
        // zero; the answer must be 0.
        EXPECT_EQ(EnergyAboveMatchedHarmonics(flat), 0.0) << width;
    }
}

// The share of energy above harmonic 16, against the transform's own bins
// (Parseval: bins k and N − k for each harmonic below N/2).
TEST(EnergyAboveMatchedHarmonics, IsTheTransformsShareAbove16) {
    testing::Random random(16);
    // Bin 0, the constant part, is left out of the total. Bin k belongs to harmonic min(k, N − k):
    // at 35 steps, bins 17 and 18 are both harmonic 17 and count as above.
    const auto share = [](std::span<const std::int8_t> wave) {
        const int width = static_cast<int>(wave.size());
        double all = 0.0;
        double above = 0.0;
        for (int k = 1; k < width; ++k) {
            const double e = TransformMagnitude(wave, k) * TransformMagnitude(wave, k);
            all += e;
            if (std::min(k, width - k) > 16) {
                above += e;
            }
        }
        return all > 0.0 ? above / all : 0.0;
    };
    // 34 is the smallest width with a harmonic 17, so the share is above zero from there on.
    for (const int width : {34, 35, 64, 99, 128, 256}) {
        const std::vector<std::int8_t> wave = RandomWave(random, width);
        const double expected = share(wave);
        EXPECT_GT(expected, 0.0) << width;
        EXPECT_NEAR(EnergyAboveMatchedHarmonics(wave), expected, 1e-9) << width;
    }
    // A wave of 33 steps or fewer has nothing above harmonic 16.
    for (const int width : {2, 16, 32, 33}) {
        EXPECT_EQ(EnergyAboveMatchedHarmonics(RandomWave(random, width)), 0.0) << width;
    }
    // Known shares: a sine at harmonic 40 beside one at harmonic 1 of three
    // times its amplitude holds a tenth of the energy, less the rounding.
    EXPECT_NEAR(EnergyAboveMatchedHarmonics(Sines(128, {{1, 90.0}, {40, 30.0}})), 0.1, 0.002);
    EXPECT_NEAR(EnergyAboveMatchedHarmonics(Sines(64, {{20, 120.0}})), 1.0, 1e-3);
    // Harmonic 16 itself is not above the limit, whereas the harmonic 20 before it is wholly
    // above.
    EXPECT_NEAR(EnergyAboveMatchedHarmonics(Sines(64, {{16, 120.0}})), 0.0, 1e-3);
}

TEST(TurnFraction, IsCosineAndSineOfTheFractionOfATurn) {
    for (const std::int64_t period : {1, 2, 3, 7, 32, 64, 100, 255, 256, 512}) {
        // The range takes in negative numerators and more than one full turn, so the fraction must
        // be reduced correctly in both directions.
        for (std::int64_t m = -period - 3; m <= 3 * period; ++m) {
            const TurnCosSin turn = TurnFraction(m, period);
            const long double angle = 2 * std::numbers::pi_v<long double> *
                                      static_cast<long double>(m) /
                                      static_cast<long double>(period);
            EXPECT_NEAR(turn.cos, static_cast<double>(std::cos(angle)), 1e-15)
                << m << "/" << period;
            EXPECT_NEAR(turn.sin, static_cast<double>(std::sin(angle)), 1e-15)
                << m << "/" << period;
        }
    }
    // The quarter turns are exact.
    EXPECT_EQ(TurnFraction(1, 4).cos, 0.0);
    EXPECT_EQ(TurnFraction(1, 4).sin, 1.0);
    // 6/8 is three quarters of a turn in unreduced form, and must be as exact as 3/4.
    EXPECT_EQ(TurnFraction(6, 8).sin, -1.0);
}

// Harmonic h is read from bin 2h ordinarily and from bin h at half frequency, so the 100 in bin 2
// is harmonic 1 in one reading and harmonic 2 in the other. The energy above harmonic 32 therefore
// starts past bin 64 or past bin 32.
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
    // Levels are relative to the total energy, so each of two equal harmonics holds half of it.
    const double split = 20 * std::log10(std::sqrt(0.5));  // -3.01 dB
    // The log distance is the root mean square over 32 harmonics of the level differences, with
    // levels floored at -40 dB. For the split case the differences are 3.01 and 36.99 dB, giving
    // about 6.56. Energy above harmonic 32 lowers the first level but has no term of its own,
    // giving about 0.53. Disjoint spectra differ by 40 dB twice, giving 10; a silent voice differs
    // once, giving about 7.07.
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

// An all-zero wave must give finite figures: cosine distance 100, and every level at the floor, so
// that harmonic 1 alone differs, by 40 dB.
TEST(MeasureDistance, SilentWaveIsFarFromEverything) {
    const SpectralDistance d =
        MeasureDistance(WaveHarmonics(Samples{}), RecordHarmonics(Record({{2, 10}}), false));
    EXPECT_EQ(d.cosine, 100.0);
    EXPECT_NEAR(d.logSpectralDb, std::sqrt(40.0 * 40.0 / 32), 1e-12);
}

}  // namespace
}  // namespace tembrix
