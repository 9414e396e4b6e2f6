// The YM2413 model's ROM tables, operator arithmetic and key-on timing,
// checked against the chip's documented values.
#include <gtest/gtest.h>

#include <algorithm>

#include "opll_channel.h"

namespace tembrix::fmchip {
namespace {

// The 10-bit phase after `steps` increments from a reset accumulator.
int PhaseAfter(int steps, int increment) {
    return PhaseOf((steps * increment) & ((1 << Opll::kAccumulatorBits) - 1));
}

struct TableCase {
    int index;
    int value;
};

TEST(OpllTables, LogSinMatchesCheckValues) {
    constexpr TableCase kCases[] = {{0, 2137},  {1, 1731}, {2, 1543}, {64, 352},
                                    {128, 127}, {192, 29}, {247, 1},  {248, 0}};
    for (const auto& c : kCases) {
        EXPECT_EQ(kLogSin[c.index], c.value) << "S(" << c.index << ")";
    }
    // Attenuation falls toward the peak of the quarter wave and is 0 from 248 on.
    EXPECT_TRUE(std::is_sorted(kLogSin.rbegin(), kLogSin.rend()));
    EXPECT_TRUE(std::all_of(kLogSin.begin() + 248, kLogSin.end(), [](int s) { return s == 0; }));
}

TEST(OpllTables, ExponentMatchesCheckValues) {
    constexpr TableCase kCases[] = {{0, 2042}, {1, 2037}, {128, 1444}, {254, 1027}, {255, 1024}};
    for (const auto& c : kCases) {
        EXPECT_EQ(kExponent[c.index], c.value) << "X(" << c.index << ")";
    }
}

TEST(OpllPhase, IncrementFromFNumberBlockAndMultiple) {
    struct Case {
        int fnumber, block, multipleCode, increment;
    };
    constexpr Case kCases[] = {
        {256, 3, 1, 2048},    // one period every 256 samples
        {256, 3, 0, 1024},    // ×½
        {256, 3, 11, 20480},  // code 11 repeats ×10
        {256, 3, 15, 30720},  // code 15 repeats ×15
        {257, 0, 0, 128},     // ×½ of an odd F·2^B drops the half
        {511, 7, 1, 65408},   // highest note
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(PhaseIncrement(c.fnumber, c.block, c.multipleCode), c.increment)
            << "F " << c.fnumber << " B " << c.block << " MT " << c.multipleCode;
    }
}

// The wave's peak (quarter-wave step 255) at the attenuation of a modulator
// TL: eight TL steps halve the amplitude, and TL 63 is not yet silence.
TEST(OpllOperator, PeakHalvesEveryEightTotalLevelSteps) {
    constexpr TableCase kCases[] = {{0, 2042}, {8, 1021}, {16, 510}, {24, 255}, {32, 127}, {63, 8}};
    constexpr int kPeakPhase = 255;
    constexpr int kTroughPhase = 512 + 255;
    for (const auto& c : kCases) {
        const int attenuation = c.index * Opll::kTotalLevelStep;
        EXPECT_EQ(OperatorOutput(kPeakPhase, attenuation, false), c.value) << "TL " << c.index;
        EXPECT_EQ(OperatorOutput(kTroughPhase, attenuation, false), -c.value - 1)
            << "TL " << c.index;
    }
}

// Over every phase: the second half of the half-wave mirrors the first, the
// negative half is the ones' complement of the positive one, and the half-sine
// waveform leaves −1 in the negative half.
TEST(OpllOperator, WaveSymmetries) {
    for (int attenuation : {0, 37, Opll::kMaxAttenuation}) {
        for (int phase = 0; phase < 256; ++phase) {
            const int out = OperatorOutput(phase, attenuation, false);
            ASSERT_EQ(OperatorOutput(511 - phase, attenuation, false), out) << phase;
            ASSERT_EQ(OperatorOutput(512 + phase, attenuation, false), -out - 1) << phase;
            ASSERT_EQ(OperatorOutput(phase, attenuation, true), out) << phase;
            ASSERT_EQ(OperatorOutput(512 + phase, attenuation, true), -1) << phase;
        }
    }
}

TEST(OpllFeedback, SumOfTwoOutputsShiftedWithFloor) {
    struct Case {
        int previous, beforePrevious, feedback, offset;
    };
    constexpr Case kCases[] = {
        {2042, 2042, 0, 0},     // FB 0 is off
        {2042, 2042, 1, 31},    // ≈ π/16 at full level
        {2042, 2042, 7, 2042},  // ≈ 4π at full level
        {-1, 0, 1, -1},         // rounds toward −∞, not toward 0
        {-1, -1, 7, -1},       {-2043, -2043, 4, -256}, {100, -36, 5, 8},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(FeedbackOffset(c.previous, c.beforePrevious, c.feedback), c.offset)
            << c.previous << " + " << c.beforePrevious << " at FB " << c.feedback;
    }
}

TEST(OpllDac, NineBitLevelsAreSymmetricWithoutZero) {
    constexpr TableCase kCases[] = {{0, 1},   {7, 1},   {8, 2},   {2042, 256},
                                    {-1, -1}, {-8, -1}, {-9, -2}, {-2043, -256}};
    for (const auto& c : kCases) {
        EXPECT_EQ(DacLevel(c.index), c.value) << "output " << c.index;
    }
}

// A carrier alone at full volume, over one note period at the table's note.
TEST(OpllDac, FullLevelSinePeaksAtPlusMinus256) {
    const int increment = PhaseIncrement(256, 3, 1);
    int lowest = 0;
    int highest = 0;
    int sum = 0;
    for (int n = 0; n < 256; ++n) {
        const int level = DacLevel(OperatorOutput(PhaseAfter(n, increment), 0, false));
        ASSERT_NE(level, 0) << n;
        lowest = std::min(lowest, level);
        highest = std::max(highest, level);
        sum += level;
    }
    EXPECT_EQ(highest, 256);
    EXPECT_EQ(lowest, -256);
    EXPECT_EQ(sum, 0);  // the ones' complement bias is gone at the DAC
}

// From key-on the carrier plays at n·inc from n = 1, the modulator at
// (n − 1)·inc from n = 2; before that each is exactly 0. No feedback here, so
// the modulator depends on its phase alone.
TEST(OpllChannel, KeyOnStartsCarrierThenLaggingModulator) {
    ChannelPatch patch;
    patch.modulator.multipleCode = 3;
    patch.totalLevel = 10;
    patch.fnumber = 256;
    patch.block = 3;
    const int carrierIncrement = PhaseIncrement(256, 3, 1);
    const int modulatorIncrement = PhaseIncrement(256, 3, 3);
    const int modulatorAttenuation = 10 * Opll::kTotalLevelStep;

    Channel channel(patch);
    for (int n = 0; n < 600; ++n) {
        const ChannelSample sample = channel.Step();
        const int modulator = n < 2 ? 0
                                    : OperatorOutput(PhaseAfter(n - 1, modulatorIncrement),
                                                     modulatorAttenuation, false);
        const int carrier =
            n < 1 ? 0
                  : OperatorOutput((PhaseAfter(n, carrierIncrement) + 2 * modulator) & 1023, 0,
                                   false);
        ASSERT_EQ(sample.modulator, modulator) << "sample " << n;
        ASSERT_EQ(sample.carrier, carrier) << "sample " << n;
    }
}

// The carrier's phase moves by twice the modulator's output, and the
// half-sine modulator's −1 counts: its negative half shifts the carrier by −2.
TEST(OpllChannel, HalfSineModulatorShiftsCarrierByMinusTwo) {
    ChannelPatch patch;
    patch.modulator.multipleCode = 1;
    patch.modulator.halfSine = true;
    patch.fnumber = 256;
    patch.block = 3;
    Channel channel(patch);
    const int increment = PhaseIncrement(256, 3, 1);
    int negativeSamples = 0;
    for (int n = 0; n < 300; ++n) {
        const ChannelSample sample = channel.Step();
        if (n >= 2 && (PhaseAfter(n - 1, increment) & 0x200) != 0) {
            ++negativeSamples;
            ASSERT_EQ(sample.modulator, -1) << "sample " << n;
            ASSERT_EQ(sample.carrier,
                      OperatorOutput((PhaseAfter(n, increment) - 2) & 1023, 0, false))
                << "sample " << n;
        }
    }
    EXPECT_GT(negativeSamples, 100);
}

}  // namespace
}  // namespace tembrix::fmchip
