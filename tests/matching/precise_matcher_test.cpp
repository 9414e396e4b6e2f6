// The precise matcher: on small made-up sets, then on the generated
// fm_table1.dat and fm_wide1.dat, its quality against the default conversion
// and the fields it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "opll_channel.h"
#include "opll_operator.h"
#include "patch_render.h"
#include "precise_matcher.h"
#include "precise_quality.h"
#include "record_voice.h"
#include "synthetic_table.h"
#include "wave_set.h"

namespace tembrix {
namespace {

using Samples = std::array<std::int8_t, SccVoice::kSampleCount>;

Samples Square() {
    Samples s{};
    for (int n = 0; n < SccVoice::kSampleCount; ++n) {
        s[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(n < 16 ? 127 : -128);
    }
    return s;
}

// The wave's harmonics as record bins (harmonic k at bin 2k).
std::vector<std::uint16_t> RecordOf(const Samples& wave) {
    const HarmonicSpectrum h = WaveHarmonics(wave);
    std::vector<std::uint16_t> bins(kBinsPerRecord, 0);
    for (std::size_t k = 1; k <= 16; ++k) {
        bins[2 * k] = static_cast<std::uint16_t>(std::lround(h.magnitude[k - 1] * 8));
    }
    return bins;
}

// Among records that fit a square wave exactly, the choice skips the
// excluded one and the table record that sounds between the harmonics, and
// of two equal ones takes the first.
TEST(MatchPrecisely, SkipsUnusableRecordsAndBreaksTiesByIndex) {
    const std::vector<std::uint16_t> square = RecordOf(Square());
    std::vector<std::uint16_t> saw(kBinsPerRecord, 0);
    for (std::size_t k = 1; k < kBinsPerRecord / 2; ++k) {
        saw[2 * k] = static_cast<std::uint16_t>(20000 / k);
    }

    // The table: every record off the note, record 77 the square's too.
    std::vector<std::uint16_t> table;
    for (int r = 0; r < kPatchCount; ++r) {
        std::vector<std::uint16_t> record = r == 77 ? square : saw;
        record[1] = 1;
        table.insert(table.end(), record.begin(), record.end());
    }
    WidePatchSet wide;
    wide.families = {{1, 4, true}};
    wide.excluded.assign(kWideRecordsPerFamily, 0);
    wide.excluded[100] = 1;
    for (int r = 0; r < kWideRecordsPerFamily; ++r) {
        const auto& record = r == 100 || r == 200 || r == 300 ? square : saw;
        wide.bins.insert(wide.bins.end(), record.begin(), record.end());
    }
    const std::vector<std::uint8_t> image = EncodeWidePatchSet(wide);
    WidePatchView view;
    ASSERT_EQ(DecodeWidePatchSet(image, view), "");
    const PrecisePatchSet set(testing::ToFileBytes(table), view);
    ASSERT_EQ(set.size(), kWideRecordsPerFamily - 1);

    const PreciseMatch match = MatchPrecisely(Square(), set);
    // Wide record 200: TL 8, FB 3, full-sine modulator.
    fmchip::FmVoice expected = fmchip::HeldVoice();
    expected.totalLevel = 8;
    expected.feedback = 3;
    expected.modulator.multiple = 1;
    expected.carrier.multiple = 4;
    expected.carrier.halfSine = 1;
    EXPECT_EQ(match.fields, expected);
    // Wide records 0-99 are candidates 0-99, record 100 is excluded: record
    // 200, not the equal record 300, is candidate 199.
    EXPECT_EQ(match.candidate, 199);
    EXPECT_LT(match.distance.logSpectralDb, 0.5);
    EXPECT_LT(match.distance.cosine, 0.01);
}

// The loudness profile is each harmonic's share of the energy's square root
// raised to 21/32, taken with square roots alone yet as close as the maths
// library's power; nothing for silence.
TEST(LoudnessProfile, RaisesNormalisedMagnitudesToTwentyOneThirtySeconds) {
    struct Case {
        const char* name;
        std::vector<double> magnitudes;  // harmonics 1, 2, …
        double energyAbove;
    };
    const Case cases[] = {
        {"sine", {1000.0}, 0.0},
        {"saw", {600.0, 300.0, 200.0, 150.0, 120.0, 100.0}, 0.0},
        {"energy above harmonic 32 counts", {3.0, 0.0, 1.0}, 15.0},
        {"faint harmonics", {65535.0, 1.0, 0.0, 2.0}, 0.0},
        {"silence", {}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HarmonicSpectrum spectrum;
        double energy = c.energyAbove;
        for (std::size_t h = 0; h < c.magnitudes.size(); ++h) {
            spectrum.magnitude[h] = c.magnitudes[h];
            energy += c.magnitudes[h] * c.magnitudes[h];
        }
        spectrum.energyAbove = c.energyAbove;
        const auto levels = LoudnessProfile(spectrum);
        for (std::size_t h = 0; h < levels.size(); ++h) {
            const double expected =
                energy > 0.0 ? std::pow(spectrum.magnitude[h] / std::sqrt(energy), 21.0 / 32.0)
                             : 0.0;
            EXPECT_NEAR(levels[h], expected, 1e-15 + 1e-14 * expected) << "harmonic " << h + 1;
        }
    }
}

TEST(MatchPrecisely, SilentAndConstantWavesGetAPatchToo) {
    const auto set = testing::MakeSyntheticPreciseSet();
    std::vector<int> chosen;
    for (const std::int8_t level : {std::int8_t{0}, std::int8_t{-128}, std::int8_t{127}}) {
        Samples flat;
        flat.fill(level);
        const PreciseMatch match = MatchPrecisely(flat, *set);
        EXPECT_LT(match.candidate, set->size());
        EXPECT_TRUE(std::isfinite(match.distance.logSpectralDb));
        chosen.push_back(match.candidate);
    }
    // No flat wave has a harmonic, whatever its level: all choose alike.
    EXPECT_EQ(chosen, std::vector<int>(3, chosen.front()));
}

const PrecisePatchSet& GeneratedSet() {
    static const std::unique_ptr<PrecisePatchSet> set = [] {
        std::unique_ptr<PrecisePatchSet> loaded;
        const std::string why = BuildPrecisePatchSet(
            PreciseSetFiles(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET), loaded);
        EXPECT_EQ(why, "");
        return loaded;
    }();
    return *set;
}

TEST(PreciseQuality, BeatsTheDefaultOnBothMeasuresForMostWaves) {
    const testing::QualityFixture fixture(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET);
    ASSERT_EQ(fixture.why(), "");
    const std::vector<testing::WaveQuality> qualities = fixture.Compare(testing::MakeWaveSet());
    ASSERT_FALSE(qualities.empty());
    int better = 0;
    int worse = 0;
    double standardLog = 0;
    double preciseLog = 0;
    double standardCosine = 0;
    double preciseCosine = 0;
    for (const auto& q : qualities) {
        better += q.BetterOnBoth() ? 1 : 0;
        worse += q.WorseOnBoth() ? 1 : 0;
        standardLog += q.standard.logSpectralDb;
        preciseLog += q.precise.logSpectralDb;
        standardCosine += q.standard.cosine;
        preciseCosine += q.precise.cosine;
    }
    const auto n = static_cast<double>(qualities.size());
    EXPECT_GE(better / n, 0.75);
    EXPECT_LE(worse / n, 0.01);
    EXPECT_LT(preciseLog, standardLog);
    EXPECT_LT(preciseCosine, standardCosine);
}

// Both measures stay within the goals (log-spectral 4.5 dB, cosine 4.3) on
// waves made like musicians', on the half the families were chosen on and on
// the half they were not, and on our own wave set.
TEST(PreciseQuality, MeetsBothGoalsOnMusiciansWavesAndOurs) {
    const testing::QualityFixture fixture(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET);
    ASSERT_EQ(fixture.why(), "");
    const std::vector<testing::NamedWave> musicians = testing::MakeMusicianWaveSet();
    struct Case {
        const char* name;
        std::vector<testing::NamedWave> waves;
    };
    const Case cases[] = {
        {"musicians', chosen on", testing::HalfOf(musicians, 0)},
        {"musicians', held out", testing::HalfOf(musicians, 1)},
        {"ours", testing::MakeWaveSet()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.waves.size(), 100u);
        double log = 0.0;
        double cosine = 0.0;
        for (const auto& q : fixture.Compare(c.waves)) {
            log += q.precise.logSpectralDb;
            cosine += q.precise.cosine;
        }
        const auto n = static_cast<double>(c.waves.size());
        EXPECT_LE(log / n, 4.5);
        EXPECT_LE(cosine / n, 4.3);
    }
}

// The chip, playing the voice as written, sounds exactly as the spectrum the
// choice was made on: every written field is the chosen patch's.
TEST(PreciseMatch, WrittenFieldsRenderTheMatchedSpectrum) {
    const PrecisePatchSet& set = GeneratedSet();
    int carrierFamilies = 0;
    for (const testing::NamedWave& wave : testing::MakeWaveSet()) {
        const PreciseMatch match = MatchPrecisely(wave.samples, set);
        const fmchip::FmVoice& f = match.fields;
        fmchip::Channel channel(fmchip::PatchForVoice(f));
        for (int n = 0; n < fmchip::kSettleSamples; ++n) {
            channel.Step();
        }
        fmchip::DacWindow window{};
        for (int& level : window) {
            level = fmchip::DacLevel(channel.Step().carrier);
        }
        const RecordBins bins = fmchip::SpectrumBins(window);
        const HarmonicSpectrum rendered = RecordHarmonics(bins, false);
        const HarmonicSpectrum chosen = set.Harmonics(match.candidate);
        EXPECT_EQ(rendered.magnitude, chosen.magnitude) << wave.family;
        EXPECT_EQ(rendered.energyAbove, chosen.energyAbove) << wave.family;
        const SpectralDistance d = MeasureDistance(WaveHarmonics(wave.samples), rendered);
        EXPECT_EQ(d.logSpectralDb, match.distance.logSpectralDb);
        carrierFamilies += f.carrier.multiple != 1 || f.carrier.halfSine != 0 ? 1 : 0;
    }
    // The wider set is what precise mode adds: it must be chosen at times.
    EXPECT_GT(carrierFamilies, 0);
}

}  // namespace
}  // namespace tembrix
