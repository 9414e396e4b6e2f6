// Precise mode on the generated fm_table1.dat and fm_wide1.dat: its quality
// against the default conversion, the fields it writes, the run and the
// command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command_run.h"
#include "conversion_run.h"
#include "conversion_texts.h"
#include "fm_voice_writer.h"
#include "opll_channel.h"
#include "opll_operator.h"
#include "patch_render.h"
#include "precise_matcher.h"
#include "precise_patch_source.h"
#include "precise_quality.h"
#include "scratch_dir.h"
#include "synthetic_table.h"
#include "text_shell.h"
#include "voice_text.h"
#include "wave_set.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;

// Checks precise mode from the matcher up to the command line. The quality tests compare distances
// over whole wave sets, and the match test plays a chosen patch on the chip model and demands the
// same spectrum the matcher used. The run tests convert in this process through a TextShell, while
// the command-line tests start tembrix-convert in a folder of their own and compare its output,
// messages and status. This function loads the patch set on its first call and hands later calls
// the same one.
const PrecisePatchSet& GeneratedSet() {
    static const std::unique_ptr<PrecisePatchSet> set = [] {
        std::unique_ptr<PrecisePatchSet> loaded;
        const std::string why = BuildPrecisePatchSet(
            PreciseSetFiles(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET), loaded);
        // A failed load is reported with EXPECT, since ASSERT returns without a value and cannot
        // stand in a lambda that returns one.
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
    // A floating-point count keeps the shares below from being integer divisions, and the check
    // for an empty result above keeps it from being zero. With 200 waves, at least 150 must be
    // better and at most 2 worse.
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
        // Dividing by the number of waves put in relies on Compare giving one result for each. For
        // 200 waves the summed log-spectral distance may reach 900 dB.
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
        // The first kSettleSamples samples are stepped through and thrown away, so that the window
        // below is taken from the settled sound and not from its start.
        for (int n = 0; n < fmchip::kSettleSamples; ++n) {
            channel.Step();
        }
        fmchip::DacWindow window{};
        for (int& level : window) {
            level = fmchip::DacLevel(channel.Step().carrier);
        }
        const fmchip::RecordBins bins = fmchip::SpectrumBins(window);
        const HarmonicSpectrum rendered = RecordHarmonics(bins, false);
        const HarmonicSpectrum chosen = set.Harmonics(match.candidate);
        // Equality is asked for with no tolerance, so a field written otherwise than chosen shows
        // even where the sound barely changes.
        EXPECT_EQ(rendered.magnitude, chosen.magnitude) << wave.family;
        EXPECT_EQ(rendered.energyAbove, chosen.energyAbove) << wave.family;
        // The distance is taken again from the wave and this rendering, which ties the reported
        // figure to the fields as written.
        const SpectralDistance d = MeasureDistance(WaveHarmonics(wave.samples), rendered);
        EXPECT_EQ(d.logSpectralDb, match.distance.logSpectralDb);
        // Counts a match whose carrier has a multiple other than 1 or a half-sine wave: multiple 2
        // with a full sine adds 1, multiple 1 with a full sine adds 0.
        carrierFamilies += f.carrier.multiple != 1 || f.carrier.halfSine != 0 ? 1 : 0;
    }
    // The wider set is what precise mode adds: it must be chosen at times.
    EXPECT_GT(carrierFamilies, 0);
}

// Voice text of count waves spread over the wave set, numbered from 0.
std::string Voices(int count) {
    std::string text;
    const auto waves = testing::MakeWaveSet();
    for (int v = 0; v < count; ++v) {
        // Voices(12) takes waves 0, 7, 14 and so on to 77, and the remainder brings larger counts
        // back into the set.
        text += testing::SampleVoiceText(
            v, waves[static_cast<std::size_t>(v * 7) % waves.size()].samples);
    }
    return text;
}

TEST(PreciseRun, WritesEveryVoiceWithItsFieldsAndDistance) {
    PrecisePatchSource source(
        ReadPreciseSetLater(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET));
    AllocationRegistry registry;
    SpectrumTable table;
    ASSERT_EQ(LoadSpectrumTable(TEMBRIX_GENERATED_TABLE, registry, table), "");
    VoiceConverter converter(table, &source);

    // The second pass asks for half frequency, which precise mode is expected to pass over: no
    // voice may be recorded as halved, and the output is checked the same way.
    for (const bool half : {false, true}) {
        testing::TextShell shell;
        shell.clipboard = Voices(12);
        shell.modes.precise = true;
        shell.half = half;
        converter.RunConversion(shell);
        ASSERT_EQ(shell.messages, std::vector<std::string>{"12 波形変換しました"});
        const ConversionRecord& run = converter.lastRun();
        ASSERT_EQ(run.voices.size(), 12u);

        // The output is the writer's blocks for the recorded fields, in order.
        TextBuffer expected;
        std::int64_t pos = 0;
        for (const ConvertedVoice& v : run.voices) {
            ASSERT_TRUE(v.preciseDistance.has_value());
            EXPECT_FALSE(v.halfFrequency);
            // The returned offset is fed back in, so the blocks join without gaps and the final
            // pos is the text's length, which the comparison below uses in place of a terminator.
            pos = WriteFmVoiceBlock(expected, pos, v.outputNumber, v.fields,
                                    PreciseComment(v.preciseDistance->logSpectralDb));
        }
        EXPECT_EQ(*shell.clipboard, std::string(reinterpret_cast<const char*>(expected.data()),
                                                static_cast<std::size_t>(pos)));
        EXPECT_NE(shell.clipboard->find("@v15 = { ; precise "), std::string::npos);
    }

    // Together with whole-text mode, the name line names the source before
    // the distance.
    testing::TextShell both;
    both.clipboard = "; voices of the intro\r\n" + Voices(3);
    both.modes.wholeText = true;
    both.modes.precise = true;
    converter.RunConversion(both);
    ASSERT_EQ(both.messages, std::vector<std::string>{"3 波形変換しました"});
    const ConvertedVoice& first = converter.lastRun().voices.at(0);
    ASSERT_TRUE(first.preciseDistance.has_value());
    EXPECT_EQ(both.clipboard->substr(0, both.clipboard->find('\r')),
              "@v15 = { ; @s0" + PreciseComment(first.preciseDistance->logSpectralDb));

    // The default mode is untouched by the precise source beside it.
    testing::TextShell precise;
    precise.clipboard = Voices(12);
    testing::TextShell plain = precise;
    converter.RunConversion(precise);
    VoiceConverter withoutSource(table);
    withoutSource.RunConversion(plain);
    EXPECT_EQ(precise.clipboard, plain.clipboard);
    EXPECT_EQ(precise.clipboard->find("precise"), std::string::npos);
    EXPECT_FALSE(converter.lastRun().voices.at(0).preciseDistance.has_value());
}

TEST(PreciseRun, RefusesWithoutItsPatchSetAndLeavesTheClipboard) {
    AllocationRegistry registry;
    SpectrumTable table;
    ASSERT_EQ(LoadSpectrumTable(TEMBRIX_GENERATED_TABLE, registry, table), "");
    PrecisePatchSource missing(
        ReadPreciseSetLater(TEMBRIX_GENERATED_TABLE, "/nonexistent/fm_wide1.dat"));
    VoiceConverter withMissing(table, &missing);
    VoiceConverter withNone(table);
    // Two ways to lack the set: a source whose file is not there, and no source at all. Only the
    // first has a file to name as the reason, so the longer message is asked of it alone.
    for (VoiceConverter* converter : {&withMissing, &withNone}) {
        testing::TextShell shell;
        shell.clipboard = Voices(2);
        shell.modes.precise = true;
        converter->RunConversion(shell);
        // The count of writes also catches putting the same text back, which comparing the
        // clipboard alone would miss.
        EXPECT_EQ(shell.writes, 0);
        EXPECT_EQ(*shell.clipboard, Voices(2));
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(
            shell.messages[0].rfind(std::string(kJapaneseConversionTexts.preciseSetUnavailable), 0),
            0u);
        EXPECT_FALSE(converter->lastRun().converted);
        if (converter == &withMissing) {
            EXPECT_NE(shell.messages[0].find("fm_wide1.datファイルが見つかりません"),
                      std::string::npos);
        }

        // The default mode still converts.
        shell.modes.precise = false;
        converter->RunConversion(shell);
        EXPECT_EQ(shell.writes, 1);
        EXPECT_EQ(shell.messages.back(), "2 波形変換しました");
    }
}

// tembrix-convert --precise in a folder holding the generated table and a
// wide set that is whole, damaged or missing.
class PreciseCommandLine : public ::testing::Test {
  protected:
    // Runs before each test on a fresh fixture. The table is a copy, so a test may rename or
    // lengthen it without touching the generated file that other tests read.
    void SetUp() override {
        dir_ = scratch_.path();
        fs::copy_file(TEMBRIX_GENERATED_TABLE, dir_ / "fm_table1.dat");
    }

    // The program's path is quoted for the shell and stays one word even with spaces; args goes in
    // unquoted and is split into words.
    testing::CommandOutcome Convert(const std::string& args, const std::string& input) {
        return testing::RunInDirectory(dir_, "'" TEMBRIX_CONVERT "' " + args, input);
    }
    testing::ScratchDir scratch_{"tembrix-precise"};
    fs::path dir_;
};

TEST_F(PreciseCommandLine, ConvertsLikeThePreciseRun) {
    fs::copy_file(TEMBRIX_GENERATED_WIDE_SET, dir_ / "fm_wide1.dat");
    const std::string input = Voices(3);
    const auto outcome = Convert("--precise --offset 20", input);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "3 波形変換しました\n");

    PrecisePatchSource source(
        ReadPreciseSetLater(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET));
    // Never loaded: precise mode takes its patches from the source, so the default mode's table
    // has no part in this result.
    SpectrumTable unused;
    VoiceConverter converter(unused, &source);
    testing::TextShell shell;
    shell.clipboard = input;
    shell.offsetText = "20";
    shell.modes.precise = true;
    converter.RunConversion(shell);
    EXPECT_EQ(outcome.out, *shell.clipboard);

    // --table FILE: the wide set is looked for beside FILE.
    fs::create_directory(dir_ / "other");
    fs::rename(dir_ / "fm_table1.dat", dir_ / "other" / "t.dat");
    // The table has moved but the wide set is still in the current folder, where it no longer
    // counts; status 3 is the refusal for want of the set.
    EXPECT_EQ(Convert("--precise --offset 20 --table other/t.dat", input).status, 3);
    fs::rename(dir_ / "fm_wide1.dat", dir_ / "other" / "fm_wide1.dat");
    EXPECT_EQ(Convert("--precise --offset 20 --table other/t.dat", input).out, outcome.out);
}

// A table file longer than its records: only the records are read (a sparse
// 256 MB file here), and the voices come out as from the table itself.
TEST_F(PreciseCommandLine, ReadsOnlyTheTableRecords) {
    fs::copy_file(TEMBRIX_GENERATED_WIDE_SET, dir_ / "fm_wide1.dat");
    const std::string input = Voices(3);
    const auto outcome = Convert("--precise", input);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Lengthens the folder's copy to 256 × 1,048,576 = 268,435,456 bytes. The added part reads as
    // zeros, and equal output shows that it has no say in the result.
    fs::resize_file(dir_ / "fm_table1.dat", std::uintmax_t{256} << 20U);
    const auto longer = Convert("--precise", input);
    EXPECT_EQ(longer.status, 0) << longer.err;
    EXPECT_EQ(longer.out, outcome.out);
}

TEST_F(PreciseCommandLine, MissingOrDamagedWideSetRefusesOnlyPreciseMode) {
    const std::string input = Voices(2);
    const std::string whole = testing::ReadWholeFile(TEMBRIX_GENERATED_WIDE_SET);
    std::string flipped = whole;
    // Flips the lowest bit of the middle byte. The length stays right, so only a check of the
    // content can notice, and the reason expected differs from that of the wrong sizes.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 1);
    struct Case {
        const char* name;
        std::optional<std::string> content;  // nothing: no file
        const char* reason;
    };
    // The longest case adds as many zeros as the largest set has bytes, so it is over the limit
    // whatever the length of the generated set.
    const Case cases[] = {
        {"missing", std::nullopt, "fm_wide1.datファイルが見つかりません"},
        {"one byte flipped", flipped, "ファイルが壊れています"},
        {"cut short", whole.substr(0, whole.size() - 1), "ファイルのサイズが合いません"},
        {"empty", std::string(), "ファイルのサイズが合いません"},
        // Read no further than the largest set: refused for its size.
        {"longer than any set",
         whole + std::string(static_cast<std::size_t>(WideSetFileBytes(kMaxWideFamilies)), '\0'),
         "ファイルのサイズが合いません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file, whatever the one before left; removing a file that is not
        // there is no error.
        fs::remove(dir_ / "fm_wide1.dat");
        if (c.content) {
            testing::WriteFile((dir_ / "fm_wide1.dat").string(),
                               std::vector<std::uint8_t>(c.content->begin(), c.content->end()));
        }
        const auto refused = Convert("--precise", input);
        EXPECT_EQ(refused.status, 3);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err.rfind(
                      std::string(kJapaneseConversionTexts.preciseSetUnavailable) + "\n", 0),
                  0u);
        EXPECT_NE(refused.err.find(c.reason), std::string::npos) << refused.err;

        const auto plain = Convert("", input);
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(plain.err, "2 波形変換しました\n");
    }
}

}  // namespace
}  // namespace tembrix
