/*
 * Checks the matcher from its parts up to its choice: the gain ladder, the spectra measured from a
 * wave, the cost of one bin, then the entry chosen. The spectra are held against known numbers, a
 * direct long double transform, and the fixed-size call. The choice tests fill tables by hand so
 * that the winner follows from the rules: the lower index wins a tie, flagged entries are passed
 * over, and entries with multiple 0 belong to the half-frequency search. The last two tests share
 * one synthetic table, so the one that edits it must restore it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "matcher.h"
#include "synthetic_table.h"
#include "synthetic_table_suite.h"

namespace tembrix {
namespace {

using Samples = std::array<std::int8_t, SccVoice::kSampleCount>;
using Bins = std::array<std::int32_t, kSpectrumBins>;

Samples Filled(std::int8_t value) {
    Samples s;
    s.fill(value);
    return s;
}

// harmonic is the number of cycles in the 32 samples. Nothing clamps the result, so the amplitude
// must not exceed 127.
Samples Sine(double harmonic, double amplitude = 127) {
    Samples s;
    for (int n = 0; n < 32; ++n) {
        s[n] = static_cast<std::int8_t>(
            std::lround(amplitude * std::sin(2 * M_PI * harmonic * n / 32)));
    }
    return s;
}

// Only the leading bins are listed and the rest stay 0. The list must not be longer than Bins, as
// the copy has no bound of its own.
Bins FirstBins(std::initializer_list<std::int32_t> values) {
    Bins bins{};
    std::copy(values.begin(), values.end(), bins.begin());
    return bins;
}

TEST(GainLadder, HasTheTellingValues) {
    const GainLadder ladder = BuildGainLadder();
    const std::pair<int, int> rows[] = {{0, 0},      {1, 1},      {11, 11},    {12, 13},
                                        {72, 83},    {90, 112},   {100, 132},  {128, 216},
                                        {168, 529},  {200, 1313}, {235, 4036}, {236, 4172},
                                        {253, 7400}, {254, 7656}, {255, 7922}};
    for (auto [step, value] : rows) {
        EXPECT_EQ(ladder.G[step], value) << step;
    }
    for (int r = 1; r < kGainSteps; ++r) {
        EXPECT_GT(ladder.G[r], ladder.G[r - 1]) << r;
    }
    // The matcher's window bounds assume that no step more than doubles the gain.
    for (int r = 2; r < kGainSteps; ++r) {
        // Starts at step 2 because step 0 has gain 0, and the gain of 1 at step 1 is more than
        // twice that.
        EXPECT_LE(ladder.G[r], 2 * ladder.G[r - 1]) << r;
    }
}

TEST(MeasureWaveform, GivesTheKnownSpectra) {
    Samples impulse = Filled(0);
    impulse[0] = 0x7F;
    Samples square = Filled(0x7F);
    std::fill(square.begin() + 16, square.end(), static_cast<std::int8_t>(-128));
    struct Case {
        const char* what;
        Samples samples;
        Bins fine;
        Bins harmonic;
        std::int32_t fineTotal;
        std::int32_t harmonicTotal;
    };
    // Each total is the sum of its bins plus a constant part, |sum of samples| · 128 / 32. For the
    // impulse a bin is 127 · 256 / 32 = 1016 and the constant part 508, so 15 · 1016 + 508 =
    // 15748. The square's samples add up to 16 · 127 - 16 · 128 = -16, which puts 64 on top of the
    // 44513 in its harmonic bins and gives 44577.
    const Case cases[] = {
        {"silence", Filled(0), {}, {}, 0, 0},
        {"impulse", impulse,
         FirstBins({0, 1016, 1016, 1016, 1016, 1016, 1016, 1016, 1016, 1016, 1016, 1016, 1016, 1016,
                    1016, 1016}),
         FirstBins({0, 1016, 1016, 1016, 1016, 1016, 1016, 1016, 1016, 1016, 1016, 1016, 1016, 1016,
                    1016, 1016}),
         15748, 15748},
        {"constant 0x7F",
         Filled(0x7F),
         FirstBins({0, 20706, 0, 6924, 0, 4181, 0, 3015, 0, 2376, 0, 1976, 0, 1705, 0, 1512}),
         {},
         58651,
         16256},
        {"constant 0x80", Filled(-128), {}, {}, 59112, 16384},
        {"square", square,
         FirstBins({0, 20787, 20812, 6951, 0, 4197, 7027, 3027, 0, 2385, 4327, 1984, 0, 1712, 3215,
                    1518}),
         FirstBins({0, 20812, 0, 7027, 0, 4327, 0, 3215, 0, 2639, 0, 2313, 0, 2131, 0, 2049}),
         78006, 44577},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WaveformSpectra s = MeasureWaveform(c.samples);
        // An empty fine list with a nonzero total means that the case does not state its bins, as
        // with constant 0x80; there only the totals and harmonic bins are compared. Silence has a
        // total of 0, so its empty list is a real expectation.
        if (c.fine != Bins{} || c.fineTotal == 0) {
            EXPECT_EQ(s.fine, c.fine);
        }
        EXPECT_EQ(s.harmonic, c.harmonic);
        EXPECT_EQ(s.fineTotal, c.fineTotal);
        EXPECT_EQ(s.harmonicTotal, c.harmonicTotal);
    }
}

TEST(MeasureWaveform, EvenFineBinsAreTheHarmonics) {
    testing::Random random(7);
    for (int round = 0; round < 200; ++round) {
        Samples s;
        for (auto& v : s) {
            v = static_cast<std::int8_t>(random.Below(256) - 128);
        }
        const WaveformSpectra spectra = MeasureWaveform(s);
        for (int i = 0; i < 8; ++i) {
            // Fine bins lie half a harmonic apart, so fine bin 2i and harmonic bin i measure the
            // same frequency and must agree to the last unit.
            ASSERT_EQ(spectra.fine[2 * i], spectra.harmonic[i]) << round << " " << i;
        }
        for (int k = 0; k < kSpectrumBins; ++k) {
            for (std::int32_t bin : {spectra.fine[k], spectra.harmonic[k]}) {
                ASSERT_GE(bin, 0);
                // 32 samples of magnitude 128 add up to at most 4096, and the scale of 256 / 32 =
                // 8 makes that 32768.
                ASSERT_LE(bin, k < kMeasuredBins ? 32768 : 0);
            }
        }
    }
}

// A wave of any width is measured from its own samples: fine bin k is the
// one-period sum at k/2 times the fundamental, harmonic bin k the N-point
// transform's, both scaled by the width as a 32-step wave's by 32; bins
// beyond the wave's highest harmonic (N/2) stay 0.
TEST(MeasureWaveform, AWaveOfAnyWidthIsMeasuredOnItsOwnSamples) {
    testing::Random random(64);
    // magnitude × 256 / width, cut to a whole number: a value this close to a
    // whole number may round either way.
    const auto expectBin = [](std::int32_t bin, long double re, long double im, int width) {
        const long double m = std::hypot(re, im) * 256 / width;
        if (std::abs(m - std::round(m)) > 1e-6L) {
            EXPECT_EQ(bin, static_cast<std::int32_t>(m));
        } else {
            // A true 1016 may be computed as 1015.9999999 and cut to 1015, so one unit either way
            // is accepted here. Elsewhere the cut value must match exactly.
            EXPECT_NEAR(bin, m, 1.0);
        }
    };
    // Odd and even widths on both sides of 32, down to a wave of 2 steps whose highest harmonic is
    // 1.
    for (const int width : {2, 5, 8, 16, 31, 33, 64, 128, 256}) {
        SCOPED_TRACE(::testing::Message() << width << " steps");
        std::vector<std::int8_t> wave(static_cast<std::size_t>(width));
        int sum = 0;
        for (auto& v : wave) {
            v = static_cast<std::int8_t>(random.Below(256) - 128);
            sum += v;
        }
        const WaveformSpectra s = MeasureWaveform(std::span<const std::int8_t>(wave));
        // The constant part (halved) counts toward the totals only.
        const std::int32_t constant = std::abs(sum) * 128 / width;
        // The constant part is a whole-number division as well: 5 steps that add up to -7 give 7 ·
        // 128 / 5 = 179, cut from 179.2.
        std::int64_t fineTotal = constant;
        std::int64_t harmonicTotal = constant;
        EXPECT_EQ(s.fine[0], 0);
        EXPECT_EQ(s.harmonic[0], 0);
        for (int k = 1; k < kSpectrumBins; ++k) {
            SCOPED_TRACE(::testing::Message() << "bin " << k);
            long double fineRe = 0.0L;
            long double fineIm = 0.0L;
            long double re = 0.0L;
            long double im = 0.0L;
            for (int n = 0; n < width; ++n) {
                const long double x = wave[static_cast<std::size_t>(n)];
                // The full angle belongs to harmonic bin k. Half of it gives fine bin k, which
                // lies at k/2 times the fundamental.
                const long double turn = 2 * std::numbers::pi_v<long double> * k * n / width;
                fineRe += x * std::cos(turn / 2);
                fineIm += x * std::sin(turn / 2);
                re += x * std::cos(turn);
                im += x * std::sin(turn);
            }
            // The limit is 2 * (width / 2) and not width, which matters for odd widths. With 5
            // steps the highest harmonic is 2, so fine bins 1 to 4 are measured, and bin 5, at 2.5
            // times the fundamental, must be 0.
            if (k < kMeasuredBins && k <= 2 * (width / 2)) {
                expectBin(s.fine[k], fineRe, fineIm, width);
            } else {
                EXPECT_EQ(s.fine[k], 0);
            }
            if (k < kMeasuredBins && k <= width / 2) {
                expectBin(s.harmonic[k], re, im, width);
            } else {
                EXPECT_EQ(s.harmonic[k], 0);
            }
            // Adds the bins as measured, not the ones computed here. A bin that was allowed to
            // round either way then cannot upset the exact check of the totals.
            fineTotal += s.fine[k];
            harmonicTotal += s.harmonic[k];
        }
        EXPECT_EQ(s.fineTotal, fineTotal);
        EXPECT_EQ(s.harmonicTotal, harmonicTotal);
    }
}

TEST(MeasureWaveform, ThirtyTwoStepsGiveTheFixedWavesSpectra) {
    testing::Random random(33);
    for (int round = 0; round < 50; ++round) {
        Samples fixed{};
        for (auto& v : fixed) {
            v = static_cast<std::int8_t>(random.Below(256) - 128);
        }
        const std::vector<std::int8_t> any(fixed.begin(), fixed.end());
        // The same samples go in once with a width known only at run time and once as the fixed
        // array. No tolerance is given, so both calls must cut every bin alike.
        const WaveformSpectra a = MeasureWaveform(std::span<const std::int8_t>(any));
        const WaveformSpectra b = MeasureWaveform(fixed);
        EXPECT_EQ(a.fine, b.fine) << round;
        EXPECT_EQ(a.harmonic, b.harmonic) << round;
        EXPECT_EQ(a.fineTotal, b.fineTotal) << round;
        EXPECT_EQ(a.harmonicTotal, b.harmonicTotal) << round;
    }
}

TEST(BinCost, FavoursValuesJustAboveTheTarget) {
    struct Case {
        std::uint16_t value;
        std::int32_t gain;
        std::int32_t target;
        std::int64_t cost;
    };
    // With d = ((value · gain) >> 12) - target, each row fits the cube of |d >> 3|. The shift
    // rounds toward minus infinity, which makes the cost lopsided: 107 is 7 above and costs 0,
    // while 99 is 1 below and already costs 1. At 91, d = -9 shifts to -2 and costs 8.
    const Case cases[] = {
        {100, 4096, 100, 0},
        {99, 4096, 100, 1},
        {107, 4096, 100, 0},
        {108, 4096, 100, 1},
        {91, 4096, 100, 8},
        {92, 4096, 100, 1},
        {84, 4096, 100, 8},
        {83, 4096, 100, 27},
        {0, 0, 0, 0},
        {0, 0, 32768, 4096LL * 4096 * 4096},
        {65535, 7922, 0, 15843LL * 15843 * 15843},  // the largest scaled value
        {8191, 2, 0, 0},                            // (8191·2) >> 12 = 3
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BinCost(c.value, c.gain, c.target), c.cost)
            << c.value << "·" << c.gain << " vs " << c.target;
    }
}

using testing::FixtureTable;

TEST(MatchWaveform, WithAllEntriesAlikeTheFirstOfEachSearchWins) {
    FixtureTable fixture;  // every entry all zeros: the same error within each search
    fixture.SetAllSums(100000);
    const Samples sine = Sine(1);
    EXPECT_EQ(MatchWaveform(sine, false, fixture.table()), (MatchResult{1, 0}));
    // A pure fundamental has no even harmonics: the half-frequency search,
    // which compares with harmonics 2, 4, …, fits it exactly.
    EXPECT_EQ(MatchWaveform(sine, true, fixture.table()), (MatchResult{0, 1}));
    fixture.Flag(0);
    fixture.Flag(1);
    // With 0 and 1 flagged, each search moves on to its next entry: 2 in the ordinary one, and 16
    // in the half-frequency one, whose entries lie sixteen apart.
    EXPECT_EQ(MatchWaveform(sine, false, fixture.table()), (MatchResult{2, 0}));
    EXPECT_EQ(MatchWaveform(sine, true, fixture.table()), (MatchResult{16, 1}));
}

TEST(MatchWaveform, AnEntryWithSumZeroIsTriedAtTheTopSteps) {
    const Samples sine = Sine(1);
    const WaveformSpectra target = MeasureWaveform(sine);
    const GainLadder ladder = BuildGainLadder();
    // Values that meet the target exactly at step 253, the lowest step that
    // an entry with sum 0 is tried at.
    std::vector<std::uint16_t> exact(kPreparedValuesPerEntry, 0);
    for (int i = 0; i < 8; ++i) {
        // Divides rounding up, so the scaled value reaches the target and passes it by 1 at most,
        // where BinCost is still 0. For a target of 20000: 81920000 / 7400 rounds up to 11071, and
        // (11071 · 7400) >> 12 = 20001.
        exact[i] = static_cast<std::uint16_t>(
            (static_cast<std::int64_t>(target.fine[2 * i]) * 4096 + ladder.G[253] - 1) /
            ladder.G[253]);
        ASSERT_EQ(BinCost(exact[i], ladder.G[253], target.fine[2 * i]), 0);
    }
    FixtureTable fixture;
    fixture.SetAllSums(100000);
    // 37 is no multiple of 16, so it takes part in the ordinary search. The other entries are all
    // zeros and miss the target, so 37 wins as long as the top steps are tried.
    fixture.Set(37, exact, 0);
    // Tried at step 0 alone it would tie with the all-zero entry 1, and lose.
    EXPECT_EQ(MatchWaveform(sine, false, fixture.table()), (MatchResult{37, 0}));
}

TEST(MatchWaveform, SilenceTakesTheFirstEntryThatScoresZero) {
    FixtureTable fixture;
    const std::vector<std::uint16_t> loud(kPreparedValuesPerEntry, 65535);
    for (int e = 0; e < kPatchCount; ++e) {
        fixture.Set(e, loud, 1000);  // window crosses: tried at step 0 alone, error 0
    }
    fixture.Flag(1);
    EXPECT_EQ(MatchWaveform(Filled(0), false, fixture.table()), (MatchResult{2, 0}));
    // Every entry scores 0 in both searches, so the tie is settled by index across the two: 0
    // comes before 2.
    EXPECT_EQ(MatchWaveform(Filled(0), true, fixture.table()), (MatchResult{0, 1}));
    // A window of steps 0..2 scores 0 at step 0 as well.
    fixture.Set(0, loud, 2048, 1);
    // Entry 0 is now flagged. Of the unflagged entries 2 is the lowest, ahead of 16, the first
    // left in the half-frequency search, so the flag in the result drops to 0.
    fixture.Set(2, loud, 2048);
    EXPECT_EQ(MatchWaveform(Filled(0), true, fixture.table()), (MatchResult{2, 0}));
}

class SyntheticTable : public testing::SyntheticTableSuite {
  protected:
    // Hands out the suite's shared table for writing. A test that changes it has to call Refresh
    // before the next match and restore the contents before it ends.
    static SpectrumTable& table() { return prepared_->table(); }
    static std::vector<Samples> Waveforms() {
        std::vector<Samples> waves = {Sine(1), Sine(2), Sine(1, 60), Filled(0x7F), Filled(-128)};
        testing::Random random(11);
        for (int i = 0; i < 12; ++i) {
            Samples s;
            for (auto& v : s) {
                v = static_cast<std::int8_t>(random.Below(256) - 128);
            }
            waves.push_back(s);
        }
        return waves;
    }
};

TEST_F(SyntheticTable, TheFlagTellsWhichSearchChose) {
    bool sawHalf = false;
    for (const Samples& wave : Waveforms()) {
        const MatchResult off = MatchWaveform(wave, false, table());
        EXPECT_NE(PatchMultiple(off.index), 0);
        EXPECT_EQ(off.halfFrequency, 0);
        EXPECT_EQ(table().OddBinFlag[off.index], 0);
        const MatchResult on = MatchWaveform(wave, true, table());
        // An entry with multiple 0 can be chosen only by the half-frequency search, so the index
        // alone tells what the flag must be.
        EXPECT_EQ(on.halfFrequency, PatchMultiple(on.index) == 0 ? 1 : 0);
        EXPECT_EQ(table().OddBinFlag[on.index], 0);
        if (on.halfFrequency == 0) {
            EXPECT_EQ(on, off);  // more candidates, and the old best did not lose
        }
        sawHalf = sawHalf || on.halfFrequency == 1;
    }
    // Without this the test could pass with the half-frequency search never winning, and one side
    // of the check above would go untried.
    EXPECT_TRUE(sawHalf);
}

TEST_F(SyntheticTable, TiesGoToTheLowerIndexAndFlaggedEntriesNeverWin) {
    const Samples wave = Sine(1, 90);
    const MatchResult best = MatchWaveform(wave, false, table());
    // The neighbour below must exist and have a nonzero multiple. A winner at 1 would leave only
    // entry 0, which the ordinary search does not try.
    ASSERT_GT(best.index, 1);
    const int b = best.index;
    std::vector<std::uint16_t> saved(table().Entry(b), table().Entry(b) + 64);

    // A copy of the winner: before it, the copy wins; after it, the original stays.
    auto copyTo = [&](int e) {
        auto* values = const_cast<std::uint16_t*>(table().Entry(e));
        std::copy(saved.begin(), saved.end(), values);
        table().EntrySum[e] = table().EntrySum[b];
        table().OddBinFlag[e] = 0;
    };
    // The condition holds when b - 1 is a multiple of 16. For b = 17 entry 16 is passed over and
    // before is 15; for b = 20 it is simply 19.
    const int before = b - 1 - (b - 1) % 16 + 1 == b ? b - 2 : b - 1;  // keep MT != 0
    // The same step over a multiple of 16, going up: b = 15 gives 17, b = 20 gives 21.
    const int after = b + 1 + ((b + 1) % 16 == 0 ? 1 : 0);
    // The neighbours' values, sums and flags are copied out before the first copyTo overwrites
    // them.
    const std::vector<std::uint16_t> keepBefore(table().Entry(before), table().Entry(before) + 64);
    const std::vector<std::uint16_t> keepAfter(table().Entry(after), table().Entry(after) + 64);
    const auto sums = std::make_pair(table().EntrySum[before], table().EntrySum[after]);
    const auto flags = std::make_pair(table().OddBinFlag[before], table().OddBinFlag[after]);

    copyTo(after);
    prepared_->Refresh();
    EXPECT_EQ(MatchWaveform(wave, false, table()).index, b);
    // The copy at after is still in place, so three equal entries compete and the lowest index has
    // to win.
    copyTo(before);
    prepared_->Refresh();
    EXPECT_EQ(MatchWaveform(wave, false, table()).index, before);

    // Flag both copies and the winner: none of them may be chosen.
    table().OddBinFlag[before] = table().OddBinFlag[after] = table().OddBinFlag[b] = 1;
    prepared_->Refresh();
    const MatchResult without = MatchWaveform(wave, false, table());
    EXPECT_NE(without.index, b);
    EXPECT_NE(without.index, before);
    EXPECT_NE(without.index, after);
    // Clearing the flag restores b completely: as a winner it was unflagged, and its values and
    // sum were never changed.
    table().OddBinFlag[b] = 0;
    prepared_->Refresh();

    // Put the neighbours back for the other tests.
    std::copy(keepBefore.begin(), keepBefore.end(),
              const_cast<std::uint16_t*>(table().Entry(before)));
    std::copy(keepAfter.begin(), keepAfter.end(), const_cast<std::uint16_t*>(table().Entry(after)));
    std::tie(table().EntrySum[before], table().EntrySum[after]) = sums;
    std::tie(table().OddBinFlag[before], table().OddBinFlag[after]) = flags;
    prepared_->Refresh();
    // Getting the first result again, index and flag, shows that the shared table decides this
    // wave as it did before the edits.
    EXPECT_EQ(MatchWaveform(wave, false, table()), best);
}

}  // namespace
}  // namespace tembrix
