// The fast matcher against the plain reference, over many tables and
// waveforms: every result must be the same index and flag. Every compiled
// path of the matcher runs, each as its own named case ("portable", "avx2");
// one the processor cannot run is skipped and says so.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fm_table.h"
#include "reference_matcher.h"
#include "synthetic_table.h"

namespace tembrix {

// Failures name the path, not its bytes.
void PrintTo(MatcherPath path, std::ostream* os) {
    *os << MatcherPathName(path);
}

namespace {

using Samples = std::array<std::int8_t, SccVoice::kSampleCount>;
using testing::FixtureTable;
using testing::Random;

// Takes one period of f at the 32 points t = n/32. The value is rounded and clamped before the
// cast, so an amplitude above 127 would flatten at the limits instead of leaving the range of
// int8_t.
Samples FromFunction(const std::function<double(double)>& f, double amplitude) {
    Samples s;
    for (int n = 0; n < 32; ++n) {
        const double v = std::round(amplitude * f(n / 32.0));
        s[n] = static_cast<std::int8_t>(std::clamp(v, -128.0, 127.0));
    }
    return s;
}

// Sines, squares, saws, triangles, sums of harmonics, impulses, constants,
// silence, and random bytes at several loudness levels.
std::vector<Samples> Waveforms(int randomCount, std::uint64_t seed) {
    std::vector<Samples> waves;
    const double amplitudes[] = {127, 64, 9, 2};
    for (double amp : amplitudes) {
        // The harmonics are 1, 4, 7, 10, 13 and 16. The last is sampled at its own zero crossings,
        // sin(πn), so it rounds to silence at each amplitude.
        for (int h = 1; h <= 16; h += 3) {
            waves.push_back(
                FromFunction([h](double t) { return std::sin(2 * M_PI * h * t); }, amp));
        }
        waves.push_back(FromFunction([](double t) { return t < 0.5 ? 1.0 : -1.0; }, amp));
        waves.push_back(FromFunction([](double t) { return t < 0.25 ? 1.0 : -1.0; }, amp));
        waves.push_back(FromFunction([](double t) { return 2 * t - 1; }, amp));
        waves.push_back(FromFunction([](double t) { return 1 - 4 * std::abs(t - 0.5); }, amp));
        waves.push_back(FromFunction(
            [](double t) { return 0.6 * std::sin(2 * M_PI * t) + 0.4 * std::sin(6 * M_PI * t); },
            amp));
    }
    Samples impulse{};
    impulse[0] = 127;
    waves.push_back(impulse);
    for (std::int8_t c : {0, 1, -1, 127, -128}) {
        Samples s;
        s.fill(c);
        waves.push_back(s);
    }
    Random random(seed);
    for (int i = 0; i < randomCount; ++i) {
        // The shift runs from 1 to 8 and the range from 2 to 256: at 2 the samples are -1 or 0, at
        // 256 they span -128 to 127.
        const int range = 1 << (1 + random.Below(8));  // from ±1 to full scale
        Samples s;
        for (auto& v : s) {
            v = static_cast<std::int8_t>(random.Below(range) - range / 2);
        }
        waves.push_back(s);
    }
    return waves;
}

// The reference's results, worked out once for all paths: the plain search
// takes most of the time here.
const std::vector<MatchResult>& ReferenceResults(const std::string& key, const SpectrumTable& table,
                                                 const std::vector<Samples>& waves) {
    // The map outlives the single test, so the first path to run fills an entry and later paths
    // read it. A key must stand for one table and one wave list; reused for others, it would hand
    // back the wrong results. References into a std::map stay valid while more keys are added.
    static std::map<std::string, std::vector<MatchResult>> known;
    auto [it, isNew] = known.try_emplace(key);
    if (isNew) {
        for (const Samples& wave : waves) {
            // Half off comes first, then half on, so the results of wave w sit at 2w and 2w + 1.
            // ExpectSameResults walks them in the same order.
            for (bool half : {false, true}) {
                it->second.push_back(testing::MatchWaveformReference(wave, half, table));
            }
        }
    }
    return it->second;
}

class MatcherEquivalence : public ::testing::TestWithParam<MatcherPath> {
  protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so the path's code is
    // not entered, and the property is recorded only for paths that do run.
    void SetUp() override {
        if (!ProcessorRuns(GetParam())) {
            GTEST_SKIP() << "this processor cannot run the " << MatcherPathName(GetParam())
                         << " path";
        }
        RecordProperty("matcher_path", MatcherPathName(GetParam()));
    }

    // key names the table and waves, the same for every path.
    void ExpectSameResults(const std::string& key, const SpectrumTable& table,
                           const std::vector<Samples>& waves) const {
        const std::vector<MatchResult>& expected = ReferenceResults(key, table, waves);
        std::size_t i = 0;
        for (std::size_t w = 0; w < waves.size(); ++w) {
            for (bool half : {false, true}) {
                const MatchResult actual = MatchWaveform(waves[w], half, table, GetParam());
                // A failed ASSERT leaves only this helper, at the first mismatch; the calling test
                // goes on with its next table.
                ASSERT_EQ(actual.index, expected[i].index) << "waveform " << w << ", half " << half;
                ASSERT_EQ(actual.halfFrequency, expected[i].halfFrequency) << "waveform " << w;
                ++i;
            }
        }
    }
};

// gtest builds the case's name from this text, so it must be unique and hold only letters, digits
// and underscores.
std::string PathName(const ::testing::TestParamInfo<MatcherPath>& info) {
    return MatcherPathName(info.param);
}

// The window does not depend on the path, so this is a plain test that runs once.
TEST(GainWindow, MatchesTheScans) {
    const GainLadder ladder = BuildGainLadder();
    std::vector<std::int32_t> totals = {0, 1, 2, 3, 7, 100, 4095, 15748, 58651, 78006, 524288};
    Random random(17);
    for (int i = 0; i < 40; ++i) {
        totals.push_back(random.Below(524289));
    }
    for (std::int32_t total : totals) {
        std::vector<std::int64_t> sums = {-5, 0, 1, 2, 3, 682, 683, 2047, 2048, 8388480};
        // Sums on the edges: where a step's product meets either threshold exactly.
        for (int g = 1; g < kGainSteps; g += 7) {
            // Step 0 is left out because its gain of 0 would be the divisor below. The cast comes
            // before the shift: the largest total, 524288, shifted by 13 is 2^32, which 32 bits
            // cannot hold.
            for (std::int64_t threshold : {(static_cast<std::int64_t>(total) + 1) << 11,
                                           static_cast<std::int64_t>(total) << 13}) {
                // The division cuts down, so the neighbours put products on both sides of the
                // threshold. With total 100 and step 253 (gain 7400) the first threshold is 101 ·
                // 2048 = 206848 and sum is 27: 27 · 7400 = 199800 lies below it, 28 · 7400 =
                // 207200 above.
                const std::int64_t sum = threshold / ladder.G[g];
                sums.insert(sums.end(), {sum - 1, sum, sum + 1});
            }
        }
        for (int i = 0; i < 50; ++i) {
            sums.push_back(random.Below(8388481));
        }
        for (std::int64_t sum : sums) {
            ASSERT_EQ(GainWindow(sum, total), testing::GainWindowReference(sum, total))
                << "sum " << sum << ", total " << total;
        }
    }
}

TEST_P(MatcherEquivalence, GeneratedTable) {
    AllocationRegistry registry;
    SpectrumTable table;
    ASSERT_EQ(LoadSpectrumTable(TEMBRIX_GENERATED_TABLE, registry, table), "");
    // The list holds 44 shaped waves (11 at each of 4 amplitudes), the impulse, 5 constants and
    // 300 random waves: 350 in all, so 700 comparisons for a path.
    ExpectSameResults("generated", table, Waveforms(300, 1));
}

TEST_P(MatcherEquivalence, SyntheticTables) {
    for (std::uint64_t seed : {2, 3}) {
        testing::PreparedTable prepared(testing::MakeSyntheticRecords(seed));
        // The seed is part of the key; without it, seed 3 would be checked against the results
        // stored for seed 2.
        ExpectSameResults("synthetic " + std::to_string(seed), prepared.table(),
                          Waveforms(60, seed));
    }
}

// Tables built to hit the edges: equal entries, flagged winners, sums of 0,
// sums that do not fit the values, values at the extremes.
TEST_P(MatcherEquivalence, AdversarialTables) {
    struct Case {
        // This text is also the key of the stored reference results, so each case needs one of its
        // own.
        const char* what;
        std::function<void(FixtureTable&, Random&)> fill;
    };
    const Case cases[] = {
        {"random values and unrelated sums",
         [](FixtureTable& t, Random& r) {
             for (int e = 0; e < kPatchCount; ++e) {
                 for (int i = 0; i < 64; ++i) {
                     t.Values(e)[i] = static_cast<std::uint16_t>(r.Below(i < 8 ? 65536 : 4000));
                 }
                 t.Raw().EntrySum[e] = r.Below(8388481);
             }
         }},
        {"few patterns repeated: ties everywhere",
         [](FixtureTable& t, Random& r) {
             // Entries that draw the same pattern share both values and sum, so their errors tie
             // exactly and the index has to decide. The 56 values after the first eight stay 0.
             std::vector<std::vector<std::uint16_t>> patterns(5, std::vector<std::uint16_t>(64));
             std::vector<std::int32_t> sums;
             for (auto& p : patterns) {
                 for (int i = 0; i < 8; ++i) {
                     p[i] = static_cast<std::uint16_t>(r.Below(30000));
                 }
                 sums.push_back(20000 + r.Below(60000));
             }
             for (int e = 0; e < kPatchCount; ++e) {
                 const int k = r.Below(5);
                 t.Set(e, patterns[k], sums[k], r.Below(4) == 0);
             }
         }},
        {"sums of 0 and tiny sums",
         [](FixtureTable& t, Random& r) {
             for (int e = 0; e < kPatchCount; ++e) {
                 for (int i = 0; i < 8; ++i) {
                     t.Values(e)[i] = static_cast<std::uint16_t>(r.Below(8000));
                 }
                 t.Raw().EntrySum[e] = r.Below(3) == 0 ? 0 : r.Below(3000);
             }
         }},
        {"extreme values, most entries flagged",
         [](FixtureTable& t, Random& r) {
             for (int e = 0; e < kPatchCount; ++e) {
                 for (int i = 0; i < 64; ++i) {
                     t.Values(e)[i] = r.Below(3) == 0 ? 65535 : 0;
                 }
                 t.Raw().EntrySum[e] = r.Below(2) == 0 ? 8388480 : r.Below(100000);
                 // About one entry in ten stays unflagged, so a path that overlooked the flag
                 // would soon choose differently from the reference.
                 t.Raw().OddBinFlag[e] = r.Below(10) != 0;
             }
         }},
        {"no candidate in the ordinary search",
         [](FixtureTable& t, Random& r) {
             for (int e = 0; e < kPatchCount; ++e) {
                 for (int i = 0; i < 8; ++i) {
                     t.Values(e)[i] = static_cast<std::uint16_t>(r.Below(20000));
                 }
                 t.Raw().EntrySum[e] = 30000 + r.Below(30000);
                 // Flags each entry with a nonzero multiple. That empties the ordinary search,
                 // while the half-frequency search keeps its candidates.
                 t.Raw().OddBinFlag[e] = PatchMultiple(static_cast<FmPatchIndex>(e)) != 0;
             }
         }},
        {"nothing at all to choose", [](FixtureTable& t, Random&) { t.Raw().OddBinFlag.fill(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureTable fixture;
        // A fresh generator with a fixed seed builds the same table for every path. This is
        // required, since the stored reference results come from the table of whichever path ran
        // first.
        Random random(99);
        c.fill(fixture, random);
        ExpectSameResults(c.what, fixture.table(), Waveforms(25, 4));
    }
}

// The list holds what was compiled in, not what the processor can run. SetUp decides that at run
// time, so such a path is reported as skipped and does not silently vanish.
INSTANTIATE_TEST_SUITE_P(EveryCompiledPath, MatcherEquivalence,
                         ::testing::ValuesIn(CompiledMatcherPaths()), PathName);

}  // namespace
}  // namespace tembrix
