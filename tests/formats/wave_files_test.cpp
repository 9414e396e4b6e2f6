// Wave files of trackers: the readers on fixtures of each kind (tests/data/waves,
// made by make_fixtures.py there), and a run of their waves against the same
// waves given as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "conversion_texts.h"
#include "matcher.h"
#include "precise_matcher.h"
#include "record_voice.h"
#include "synthetic_table.h"
#include "synthetic_table_suite.h"
#include "text_shell.h"
#include "voice_text.h"
#include "wave_files.h"

namespace tembrix {
namespace {

using Samples = std::array<std::int8_t, SccVoice::kSampleCount>;

// A missing fixture records a failure and gives an empty vector. The check has to be the non-fatal
// kind, because the fatal ones cannot be used in a function that returns a value.
std::vector<std::uint8_t> FixtureBytes(const std::string& name) {
    std::ifstream in(std::string(TEMBRIX_WAVE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder in front of the name must not show up in the results: sources and refusals are
// expected to begin with the bare file name.
WaveFileContents ReadFixture(const std::string& name) {
    return ReadWaveFile("some/folder/" + name, FixtureBytes(name));
}

// The function's int is narrowed to a signed byte, so a formula has to stay within -128 to 127 or
// it wraps.
Samples MakeSamples(const std::function<int(int)>& sample) {
    Samples s{};
    for (int i = 0; i < SccVoice::kSampleCount; ++i) {
        s[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(sample(i));
    }
    return s;
}

TEST(WaveFileKindOf, KnowsTheExtensionsInAnyLetterCase) {
    struct Case {
        const char* name;
        std::optional<WaveFileKind> kind;
    };
    // What follows the last dot of the last path part decides. "fuw" has no dot,
    // "waves.fuw/readme" has its dot in the folder and "saw.fuw.txt" ends in another extension, so
    // none of them has a kind.
    const Case cases[] = {
        {"saw.fuw", WaveFileKind::kFurnace},
        {"dir/SAW.Fuw", WaveFileKind::kFurnace},
        {"pulse.dmw", WaveFileKind::kDefleMask},
        {"C:\\waves\\pulse.DMW", WaveFileKind::kDefleMask},
        {"lead.WA", WaveFileKind::kTriloWave},
        {"lead.wa", WaveFileKind::kTriloWave},
        {"bank.WS", WaveFileKind::kTriloWaveSet},
        {"bank.wS", WaveFileKind::kTriloWaveSet},
        {"song.mml", std::nullopt},
        {"fuw", std::nullopt},
        {"waves.fuw/readme", std::nullopt},
        {"saw.fuw.txt", std::nullopt},
        {"-", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WaveFileKindOf(c.name), c.kind) << c.name;
    }
}

TEST(ScaleWaveValue, FullHeightIsValueLess128) {
    for (int v = 0; v <= 255; ++v) {
        EXPECT_EQ(ScaleWaveValue(v, 255), v - 128) << v;
    }
}

TEST(ScaleWaveValue, OtherHeightsSpanTheWholeRangeInOrder) {
    // The scale is value * 255 / max, rounded, less 128. For the height 2147483647 that product
    // needs more than 32 bits. Walking all values of the largest heights would take far too long,
    // so the inner loop stops after the first 5000 and the top value is checked by itself.
    for (const std::int64_t max :
         {1LL, 2LL, 3LL, 7LL, 15LL, 31LL, 63LL, 127LL, 256LL, 4095LL, 65535LL, 2147483647LL}) {
        EXPECT_EQ(ScaleWaveValue(0, max), -128) << max;
        EXPECT_EQ(ScaleWaveValue(max, max), 127) << max;
        for (std::int64_t v = 1; v <= std::min<std::int64_t>(max, 5000); ++v) {
            EXPECT_LE(ScaleWaveValue(v - 1, max), ScaleWaveValue(v, max)) << v << " of " << max;
        }
    }
    // 4 bits: 17 levels apart exactly; halves round up.
    for (int v = 0; v <= 15; ++v) {
        EXPECT_EQ(ScaleWaveValue(v, 15), v * 17 - 128) << v;
    }
    EXPECT_EQ(ScaleWaveValue(1, 2), 0);  // 127.5 rounds to 128
    // One level is 255 / 3 = 85, so the results are 85 - 128 = -43 and 170 - 128 = 42.
    EXPECT_EQ(ScaleWaveValue(1, 3), -43);
    EXPECT_EQ(ScaleWaveValue(2, 3), 42);
}

TEST(ReadWaveFile, ReadsAFixtureOfEachKind) {
    const Samples saw = MakeSamples([](int i) { return i * 8 - 128; });
    // Two ramps of 16 levels, 255 / 15 = 17 apart, each from -128 to 127.
    const Samples steps = MakeSamples([](int i) { return (i % 16) * 17 - 128; });
    const Samples pulse = MakeSamples([](int i) { return i < 16 ? 127 : -128; });
    // The absolute value is 31 at both ends and 1 at the two middle steps, so the samples fall
    // from 120 to -120 and rise back to 120.
    const Samples triangle = MakeSamples([](int i) { return std::abs(31 - 2 * i) * 8 - 128; });
    const Samples sine = MakeSamples([](int i) {
        return static_cast<int>(std::lround(127 * std::sin(2 * std::numbers::pi * i / 32)));
    });
    struct Case {
        const char* file;
        std::vector<NamedWave> waves;
    };
    const Case cases[] = {
        {"saw.fuw", {{"saw.fuw", saw}}},       {"steps15.fuw", {{"steps15.fuw", steps}}},  // max 15
        {"pulse.dmw", {{"pulse.dmw", pulse}}},  // bytes, max 15
        {"tri.DMW", {{"tri.DMW", triangle}}},   // 0xFF form, max 255
        {"lead.WA", {{"lead.WA", sine}}},
    };
    for (const Case& c : cases) {
        const WaveFileContents contents = ReadFixture(c.file);
        EXPECT_EQ(contents.refusal, "") << c.file;
        EXPECT_EQ(contents.waves, c.waves) << c.file;
    }

    const WaveFileContents bank = ReadFixture("bank.ws");
    EXPECT_EQ(bank.refusal, "");
    ASSERT_EQ(bank.waves.size(), 32u);
    for (int w = 0; w < 32; ++w) {
        const NamedWave& wave = bank.waves[static_cast<std::size_t>(w)];
        EXPECT_EQ(wave.source, "bank.ws #" + std::to_string(w));
        // Each wave of the bank starts 4 higher than the one before and wraps at 256, which tells
        // a misplaced wave from its neighbours. In wave 31, step 16 gives 128 + 124 = 252, which
        // becomes 124, and step 17 gives 260, which wraps to 4 and becomes -124.
        EXPECT_EQ(wave.samples, MakeSamples([w](int i) {
                      return static_cast<std::int8_t>(((i * 8 + w * 4) & 0xFF) - 128);
                  }))
            << w;
    }
}

TEST(ReadWaveFile, RefusesDamagedFilesNamingFileAndFault) {
    struct Case {
        const char* file;
        const char* refusal;
    };
    // No language is passed, so the refusals come in Japanese. Each starts with the file's name,
    // since a run can list several of them together. A refused file must give no wave at all, not
    // even those that lie before the fault.
    const Case cases[] = {
        {"cut.fuw", "cut.fuw: ファイルが途中で終わっています (169 バイト)"},
        {"one.fuw", "one.fuw: 波形の幅が 1 です (2〜256 を変換できます)"},
        {"magic.fuw", "magic.fuw: Furnace の波形ファイルではありません (先頭が違います)"},
        {"over.dmw", "over.dmw: 波形の幅が 257 です (2〜256 を変換できます)"},
        {"cut.WA", "cut.WA: ファイルが途中で終わっています (20 バイト)"},
        {"cut.WS", "cut.WS: ファイルが途中で終わっています (1000 バイト)"},
        {"header.WA",
         "header.WA: TriloTracker の波形ファイルではありません (先頭が WA ではありません)"},
    };
    for (const Case& c : cases) {
        const WaveFileContents contents = ReadFixture(c.file);
        EXPECT_EQ(contents.refusal, c.refusal) << c.file;
        EXPECT_TRUE(contents.waves.empty()) << c.file;
    }
}

// A .fuw or .dmw wave of 2 to 256 steps is read at its own width, its source
// naming the width; a 32-step one fills the fixed samples as before.
TEST(ReadWaveFile, ReadsWavesOfAnyWidthAtTheirOwnWidth) {
    // Works out the expected samples in whole numbers, apart from the code under test: adding max
    // before dividing by 2 * max rounds halves up. For 32 of 63, (32 * 510 + 63) / 126 = 130, as
    // 129.52 rounds up, and less 128 that is 2.
    const auto scaled = [](std::vector<int> values, int max) {
        std::vector<std::int8_t> samples;
        for (int v : values) {
            samples.push_back(static_cast<std::int8_t>((v * 255 * 2 + max) / (2 * max) - 128));
        }
        return samples;
    };
    std::vector<int> saw64(64);
    std::vector<int> long128(128);
    std::vector<int> saws(64);
    std::vector<int> ramp16(16);
    for (int i = 0; i < 128; ++i) {
        // The amplitudes add up to 90 + 30 + 7 = 127, so around 127.5 the rounded values stay
        // within 0 to 255. The 40th harmonic needs more than 80 steps to a cycle, so it would be
        // lost if the wave were cut down to 32. The integers must equal those in the fixture, so
        // the formula cannot change on one side only.
        long128[static_cast<std::size_t>(i)] =
            static_cast<int>(std::lround(127.5 + 90 * std::sin(2 * std::numbers::pi * i / 128) +
                                         30 * std::sin(2 * std::numbers::pi * 3 * i / 128 + 1) +
                                         7 * std::sin(2 * std::numbers::pi * 40 * i / 128)));
        if (i < 64) {
            saw64[static_cast<std::size_t>(i)] = i;
            // Two equal saws of 32 steps: a wave that repeats inside its file still keeps its full
            // 64 steps.
            saws[static_cast<std::size_t>(i)] = (i % 32) * 8;
        }
        if (i < 16) {
            ramp16[static_cast<std::size_t>(i)] = i;
        }
    }
    struct Case {
        const char* file;
        const char* source;
        std::vector<std::int8_t> samples;
    };
    const Case cases[] = {
        {"fds.fuw", "fds.fuw (64 steps)", scaled(saw64, 63)},
        {"long.dmw", "long.dmw (128 steps)", scaled(long128, 255)},  // 0xFF form
        {"short.dmw", "short.dmw (8 steps)", scaled({0, 4, 8, 12, 15, 12, 8, 4}, 15)},
        {"wide.fuw", "wide.fuw (64 steps)", scaled(saws, 255)},
        {"narrow.dmw", "narrow.dmw (16 steps)", scaled(ramp16, 15)},  // byte form
    };
    for (const Case& c : cases) {
        const WaveFileContents contents = ReadFixture(c.file);
        EXPECT_EQ(contents.refusal, "") << c.file;
        ASSERT_EQ(contents.waves.size(), 1u) << c.file;
        const NamedWave& wave = contents.waves[0];
        EXPECT_EQ(wave.source, c.source);
        EXPECT_EQ(wave.anyWidth, c.samples) << c.file;
        EXPECT_TRUE(std::ranges::equal(wave.Steps(), c.samples)) << c.file;
        // The fixed samples stay zero for these waves, so code that needs the shape has to go
        // through Steps(), which gives whichever of the two members holds it.
        EXPECT_EQ(wave.samples, Samples{}) << c.file;
    }
    // A 32-step wave is named and held as it always was.
    const WaveFileContents saw = ReadFixture("saw.fuw");
    ASSERT_EQ(saw.waves.size(), 1u);
    EXPECT_EQ(saw.waves[0].source, "saw.fuw");
    EXPECT_TRUE(saw.waves[0].anyWidth.empty());
    EXPECT_TRUE(std::ranges::equal(saw.waves[0].Steps(), saw.waves[0].samples));
}

// The widths at either end, in DefleMask's byte form: width u32, max u8, values.
TEST(ReadWaveFile, ReadsWidthsTwoTo256AndRefusesTheRestInEitherLanguage) {
    const auto dmw = [](std::uint32_t width) {
        // The width is written low byte first; its two lower bytes are enough, as no width used
        // here goes past 257. The fifth byte is the height, 255, which lets any value byte pass.
        std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(width & 0xFF),
                                           static_cast<std::uint8_t>(width >> 8), 0, 0, 255};
        for (std::uint32_t i = 0; i < width; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(i * 7));
        }
        return bytes;
    };
    for (const std::uint32_t width : {2u, 3u, 31u, 33u, 255u, 256u}) {
        const WaveFileContents contents = ReadWaveFile("w.dmw", dmw(width));
        EXPECT_EQ(contents.refusal, "") << width;
        ASSERT_EQ(contents.waves.size(), 1u) << width;
        EXPECT_EQ(contents.waves[0].Steps().size(), width);
        // Step 1 was written as 1 * 7, and at height 255 a value is only shifted down by 128.
        EXPECT_EQ(contents.waves[0].Steps()[1], 7 - 128) << width;
    }
    struct Case {
        std::uint32_t width;
        Language language;
        const char* refusal;
    };
    // Width 0 comes with no value bytes at all and is still refused for its width, not as a file
    // cut short.
    const Case cases[] = {
        {0, Language::kJapanese, "w.dmw: 波形の幅が 0 です (2〜256 を変換できます)"},
        {1, Language::kJapanese, "w.dmw: 波形の幅が 1 です (2〜256 を変換できます)"},
        {257, Language::kJapanese, "w.dmw: 波形の幅が 257 です (2〜256 を変換できます)"},
        {1, Language::kEnglish, "w.dmw: the wave's width is 1 (widths 2 to 256 can be converted)"},
        {257, Language::kEnglish,
         "w.dmw: the wave's width is 257 (widths 2 to 256 can be converted)"},
    };
    for (const Case& c : cases) {
        const WaveFileContents contents = ReadWaveFile("w.dmw", dmw(c.width), c.language);
        EXPECT_EQ(contents.refusal, c.refusal);
        EXPECT_TRUE(contents.waves.empty());
    }
    EXPECT_EQ(ReadFixture("one.fuw").refusal, "one.fuw: 波形の幅が 1 です (2〜256 を変換できます)");
}

// Faults that need a byte changed in a good file.
TEST(ReadWaveFile, RefusesBadValuesAndHeights) {
    const std::vector<std::uint8_t> saw = FixtureBytes("saw.fuw");
    const std::vector<std::uint8_t> pulse = FixtureBytes("pulse.dmw");
    const std::vector<std::uint8_t> triangle = FixtureBytes("tri.DMW");
    // saw.fuw: the name "saw" and its NUL end at 32, then width, min, max, values.
    constexpr std::size_t kFuwMax = 32 + 8;
    constexpr std::size_t kFuwValues = kFuwMax + 4;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t at;
        std::uint8_t value;
        const char* refusal;
    };
    // One changed byte makes each fault. Setting the top byte of the maximum 255 to 0x80 gives
    // 0x800000FF, which reads as -2147483648 + 255 = -2147483393, so the field is signed. Setting
    // the second byte of the value at index 3 turns 24 into 24 + 256 = 280. Messages count values
    // and bytes from 1, so index 3 is the fourth. The last case is refused for its extension.
    const Case cases[] = {
        {"saw.fuw", saw, kFuwMax, 0, "saw.fuw: 値の最大 0 は読めません (1 以上)"},
        {"saw.fuw", saw, kFuwMax + 3, 0x80, "saw.fuw: 値の最大 -2147483393 は読めません (1 以上)"},
        {"saw.fuw", saw, kFuwValues + 4 * 3 + 1, 1, "saw.fuw: 4 番目の値 280 が 0〜255 の外です"},
        {"saw.fuw", saw, 16 + 4, 'w',
         "saw.fuw: Furnace の波形ファイルではありません (WAVE がありません)"},
        {"pulse.dmw", pulse, 4, 0, "pulse.dmw: 値の最大 0 は読めません (1 以上)"},
        {"pulse.dmw", pulse, 5, 16, "pulse.dmw: 1 番目の値 16 が 0〜15 の外です"},
        {"tri.DMW", triangle, 4, 0xFE,
         "tri.DMW: DefleMask の波形ファイルとして読めません (5 バイト目が FF ではありません)"},
        {"x.txt", saw, 0, '-', "x.txt: 波形ファイルではありません (.fuw .dmw .WA .WS を読めます)"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = c.bytes;
        bytes[c.at] = c.value;
        const WaveFileContents contents = ReadWaveFile(c.name, bytes);
        EXPECT_EQ(contents.refusal, c.refusal) << c.name << " byte " << c.at;
        EXPECT_TRUE(contents.waves.empty());
    }
    // Every cut of a good file is refused, never read past its end; but a
    // .dmw of width + 5 bytes is the byte form by the format's own rule.
    struct Whole {
        const char* file;
        std::size_t width;
    };
    for (const Whole whole : {Whole{"saw.fuw", 32}, Whole{"tri.DMW", 32}, Whole{"lead.WA", 32},
                              Whole{"bank.ws", 32}, Whole{"fds.fuw", 64}, Whole{"long.dmw", 128}}) {
        const char* file = whole.file;
        const std::vector<std::uint8_t> bytes = FixtureBytes(file);
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            // Cut to 32 + 5 = 37 bytes, tri.DMW has the exact length of a byte-form file and may
            // be read as one, so no refusal can be demanded at that size. For long.dmw the size is
            // 133.
            if (WaveFileKindOf(file) == WaveFileKind::kDefleMask && size == whole.width + 5) {
                continue;
            }
            // A separate vector ends at the cut, so a read beyond it would not land on the good
            // file's remaining bytes.
            const std::vector<std::uint8_t> cut(bytes.begin(),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(size));
            const WaveFileContents contents = ReadWaveFile(file, cut);
            EXPECT_NE(contents.refusal, "") << file << " cut to " << size;
            EXPECT_TRUE(contents.waves.empty()) << file << " cut to " << size;
        }
    }
}

// The output without its name lines, which name the sources.
std::string WithoutNameLines(const std::string& output) {
    std::string text;
    std::size_t pos = 0;
    // Kept lines are copied with their newline, so the rest of the output stays comparable byte
    // for byte. A last line without a newline runs to the end of the text, and pos grows on each
    // turn, so the loop ends.
    while (pos < output.size()) {
        const std::size_t end = output.find('\n', pos);
        const std::size_t next = end == std::string::npos ? output.size() : end + 1;
        if (output.compare(pos, 2, "@v") != 0) {
            text += output.substr(pos, next - pos);
        }
        pos = next;
    }
    return text;
}

// Runs whole conversions against the prepared synthetic table of the base class. The shell given
// to a run stands in for clipboard, settings and messages, and afterwards shows what the run
// wrote.
class WaveRun : public testing::SyntheticTableSuite {
  protected:
    // Adds the files in the order given, on which the output numbers depend. Refused files go in
    // as well and end up in refusals.
    static WaveFileSet Fixtures(const std::vector<std::string>& names) {
        WaveFileSet files;
        for (const std::string& name : names) {
            files.Add(ReadFixture(name));
        }
        return files;
    }
};

// Every wave of every good fixture converts to the same voice from its file
// as from its text, in each way of converting.
TEST_F(WaveRun, AWaveFromAFileConvertsLikeTheSameWaveAsText) {
    const WaveFileSet files =
        Fixtures({"saw.fuw", "steps15.fuw", "pulse.dmw", "tri.DMW", "lead.WA", "bank.ws"});
    ASSERT_EQ(files.waves.size(), 37u);
    ASSERT_TRUE(files.refusals.empty());
    // Declared ahead of the converters that point to it, so that it outlives them.
    PrecisePatchSource precise(testing::MakeSyntheticPreciseSet());
    struct Way {
        bool half;
        bool precise;
    };
    for (const Way way : {Way{false, false}, Way{true, false}, Way{false, true}}) {
        std::string text;
        for (std::size_t w = 0; w < files.waves.size(); ++w) {
            // The text carries the fixed samples, which are the whole wave here because all 37
            // waves have 32 steps.
            text += testing::SampleVoiceText(static_cast<int>(w), files.waves[w].samples);
        }
        testing::TextShell textShell;
        textShell.clipboard = text;
        textShell.half = way.half;
        textShell.modes.precise = way.precise;
        textShell.offsetText = "7";
        VoiceConverter fromText(prepared_->table(), &precise);
        fromText.RunConversion(textShell);

        // Copied after the text run, so both runs have the same modes and offset. The clipboard is
        // then replaced with words that hold no voice, so a file run that took its input from
        // there could not give the 37 waves expected below.
        testing::TextShell fileShell = textShell;
        fileShell.clipboard = "not read";
        fileShell.messages.clear();
        VoiceConverter fromFiles(prepared_->table(), &precise);
        fromFiles.RunConversion(fileShell, files);

        ASSERT_EQ(fileShell.messages, std::vector<std::string>{"37 波形変換しました"});
        ASSERT_EQ(textShell.messages, fileShell.messages);
        EXPECT_EQ(WithoutNameLines(*fileShell.clipboard), WithoutNameLines(*textShell.clipboard));
        const auto& fromTextVoices = fromText.lastRun().voices;
        const auto& fromFileVoices = fromFiles.lastRun().voices;
        ASSERT_EQ(fromFileVoices.size(), fromTextVoices.size());
        for (std::size_t v = 0; v < fromFileVoices.size(); ++v) {
            EXPECT_EQ(fromFileVoices[v].fields, fromTextVoices[v].fields) << v;
            EXPECT_EQ(fromFileVoices[v].halfFrequency, fromTextVoices[v].halfFrequency) << v;
            // Waves from files count up from the offset 7, so the 37 voices take the numbers 7 to
            // 43.
            EXPECT_EQ(fromFileVoices[v].outputNumber, static_cast<int>(v) + 7);
            EXPECT_EQ(fromFileVoices[v].source, files.waves[v].source);
        }
    }
}

// The blocks of an output, each from its "@v" to the next.
std::vector<std::string> Blocks(const std::string& output) {
    std::vector<std::string> blocks;
    for (std::size_t at = output.find("@v"); at != std::string::npos;) {
        // The search wants a line end before the "@v", so an "@v" inside a line does not split a
        // block. Adding 2 keeps the CR and LF with the block they end and puts the next start
        // right on its "@".
        const std::size_t next = output.find("\r\n@v", at);
        blocks.push_back(
            output.substr(at, next == std::string::npos ? std::string::npos : next + 2 - at));
        at = next == std::string::npos ? next : next + 2;
    }
    return blocks;
}

// Waves of other widths are matched on their own spectra in every way of
// converting, and named with their width; a 32-step wave among them gives
// the block it gives alone.
TEST_F(WaveRun, WavesOfAnyWidthAreMatchedOnTheirOwnSpectra) {
    const WaveFileSet files = Fixtures({"fds.fuw", "saw.fuw", "long.dmw", "short.dmw"});
    ASSERT_TRUE(files.refusals.empty());
    ASSERT_EQ(files.waves.size(), 4u);
    auto precise = testing::MakeSyntheticPreciseSet();
    // Taken before the pointer is moved away: the set itself stays where it is, so the reference
    // holds as long as source keeps the set.
    const PrecisePatchSet& set = *precise;
    PrecisePatchSource source(std::move(precise));
    const BuiltinTimbres builtins{BuiltinPitch{}};
    struct Way {
        bool half;
        bool precise;
        bool builtin;
    };
    for (const Way way : {Way{false, false, false}, Way{true, false, false},
                          Way{false, true, false}, Way{false, false, true}}) {
        SCOPED_TRACE(::testing::Message() << way.half << way.precise << way.builtin);
        testing::TextShell shell;
        shell.half = way.half;
        shell.modes.precise = way.precise;
        shell.modes.builtin = way.builtin;
        shell.offsetText = "15";
        VoiceConverter converter(prepared_->table(), &source);
        converter.RunConversion(shell, files);
        ASSERT_EQ(shell.messages, std::vector<std::string>{"4 波形変換しました"});
        const std::vector<std::string> blocks = Blocks(*shell.clipboard);
        ASSERT_EQ(blocks.size(), 4u);
        const auto& voices = converter.lastRun().voices;
        ASSERT_EQ(voices.size(), 4u);
        for (std::size_t v = 0; v < voices.size(); ++v) {
            const NamedWave& wave = files.waves[v];
            EXPECT_EQ(voices[v].source, wave.source);
            EXPECT_EQ(voices[v].anyWidth, wave.anyWidth);
            EXPECT_EQ(blocks[v].rfind("@v" + std::to_string(15 + v) + " = { ; " + wave.source, 0),
                      0u)
                << blocks[v];
            // The expected fields come from calling the matcher directly on Steps(). A run that
            // used the fixed samples instead would match silence for three of the four waves,
            // since theirs are all zero.
            if (way.precise) {
                EXPECT_EQ(voices[v].fields, MatchPrecisely(wave.Steps(), set).fields) << v;
            } else {
                const MatchResult match = MatchWaveform(wave.Steps(), way.half, prepared_->table());
                EXPECT_EQ(voices[v].fields, VoiceForRecord(match.index)) << v;
                EXPECT_EQ(voices[v].halfFrequency, match.halfFrequency != 0) << v;
            }
            // The builtin choices come on top of the table match checked above; they do not
            // replace it.
            if (way.builtin) {
                const auto closest = builtins.Closest(wave.Steps());
                EXPECT_EQ(voices[v].builtins,
                          std::vector<BuiltinChoice>(closest.begin(), closest.end()))
                    << v;
            }
        }
        EXPECT_EQ(blocks[0].rfind("@v15 = { ; fds.fuw (64 steps)", 0), 0u);
        // saw.fuw alone, at the same number.
        testing::TextShell alone = shell;
        // saw.fuw is the second of the four waves, so in the run above it got 15 + 1 = 16.
        alone.offsetText = "16";
        alone.messages.clear();
        VoiceConverter single(prepared_->table(), &source);
        single.RunConversion(alone, Fixtures({"saw.fuw"}));
        // The single block runs to the end of its output, while blocks[1] ends where the next
        // block begins. Being equal therefore also means that nothing more trails the last block.
        EXPECT_EQ(Blocks(*alone.clipboard), std::vector<std::string>{blocks[1]});
    }
}

TEST_F(WaveRun, NamesEachVoiceAfterItsFileInTheOrderGiven) {
    testing::TextShell shell;
    shell.offsetText = "15";
    VoiceConverter converter(prepared_->table());
    converter.RunConversion(shell, Fixtures({"saw.fuw", "pulse.dmw", "bank.ws"}));
    ASSERT_EQ(shell.writes, 1);
    const std::string& out = *shell.clipboard;
    // The bank's waves go on from 17, one number each: #3 gets 17 + 3 = 20 and #31 gets 48. The
    // line ends in the searched texts tie each match to a whole line.
    EXPECT_EQ(out.rfind("@v15 = { ; saw.fuw\r\n", 0), 0u);
    EXPECT_NE(out.find("\r\n@v16 = { ; pulse.dmw\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\n@v17 = { ; bank.ws #0\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\n@v20 = { ; bank.ws #3\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\n@v48 = { ; bank.ws #31\r\n"), std::string::npos);
    EXPECT_EQ(shell.messages, std::vector<std::string>{"34 波形変換しました"});
}

TEST_F(WaveRun, ConvertsTheGoodFilesAndNamesTheRefusedOnes) {
    struct Case {
        std::vector<std::string> files;
        std::string offset;
        int writes;
        std::string status;
    };
    // A refused file takes no number and does not stop the others. Of seven refusals five are
    // spelled out, and the last line counts the other two. In the third case three banks take 0 to
    // 95 and saw.fuw 96, so the fourth bank begins at 97 and its #3 would get 100. In the fourth
    // case 1 + 96 + 1 = 98 waves end at number 97 and fit.
    const Case cases[] = {
        {{"cut.fuw", "saw.fuw", "magic.fuw"},
         "15",
         1,
         "1 波形変換しました\n読めなかったファイル 2 件:\n"
         "cut.fuw: ファイルが途中で終わっています (169 バイト)\n"
         "magic.fuw: Furnace の波形ファイルではありません (先頭が違います)"},
        {{"cut.fuw", "one.fuw", "magic.fuw", "over.dmw", "cut.WA", "cut.WS", "header.WA"},
         "15",
         0,
         "データを取得できませんでした\n読めなかったファイル 7 件:\n"
         "cut.fuw: ファイルが途中で終わっています (169 バイト)\n"
         "one.fuw: 波形の幅が 1 です (2〜256 を変換できます)\n"
         "magic.fuw: Furnace の波形ファイルではありません (先頭が違います)\n"
         "over.dmw: 波形の幅が 257 です (2〜256 を変換できます)\n"
         "cut.WA: ファイルが途中で終わっています (20 バイト)\n…ほか 2 件"},
        // 0–99 as for text: the whole run is refused and nothing written.
        {{"bank.ws", "bank.ws", "bank.ws", "saw.fuw", "bank.ws"},
         "0",
         0,
         "bank.ws #3 の出力番号 100 は範囲外です (0〜99)"},
        {{"saw.fuw", "bank.ws", "bank.ws", "bank.ws", "lead.WA", "cut.WA"},
         "0",
         1,
         "98 波形変換しました\n読めなかったファイル 1 件:\n"
         "cut.WA: ファイルが途中で終わっています (20 バイト)"},
        {{"saw.fuw"}, "-1", 0, "saw.fuw の出力番号 -1 は範囲外です (0〜99)"},
    };
    for (const Case& c : cases) {
        testing::TextShell shell;
        shell.offsetText = c.offset;
        shell.clipboard = "kept";
        VoiceConverter converter(prepared_->table());
        converter.RunConversion(shell, Fixtures(c.files));
        EXPECT_EQ(shell.writes, c.writes) << c.status;
        EXPECT_EQ(shell.messages, std::vector<std::string>{c.status});
        EXPECT_EQ(converter.lastRun().converted, c.writes == 1) << c.status;
        // A run that converts nothing must leave the clipboard as it found it and keep no voices,
        // even when some of the waves had valid numbers.
        if (c.writes == 0) {
            EXPECT_EQ(*shell.clipboard, "kept");
            EXPECT_TRUE(converter.lastRun().voices.empty());
        }
    }
}

// Dropped files: waves, or one text in place of the clipboard's, or a refusal.
TEST_F(WaveRun, ConvertsDroppedFilesOrSaysWhyNot) {
    const std::string voice =
        testing::SampleVoiceText(3, ReadFixture("saw.fuw").waves.at(0).samples);
    // The reader reports through its return value: an empty string means that bytes is filled, and
    // other text is the reason why the file could not be read.
    const FileReader reader = [&](const std::string& name, std::vector<std::uint8_t>& bytes) {
        if (name == "song.mml") {
            bytes.assign(voice.begin(), voice.end());
            return std::string();
        }
        if (name == "gone.mml") {
            return std::string("gone.mml: No such file or directory");
        }
        bytes = FixtureBytes(name);
        return std::string();
    };
    struct Case {
        std::vector<std::string> names;
        std::string why;
        std::string status;  // of the run, when there was one
    };
    // A text has to be dropped alone. With waves beside it, with a second text or with nothing
    // dropped, the same refusal comes back.
    const Case cases[] = {
        {{"saw.fuw", "lead.WA"}, "", "2 波形変換しました"},
        {{"song.mml"}, "", "1 波形変換しました"},
        {{"gone.mml"}, "gone.mml: No such file or directory", ""},
        {{"song.mml", "saw.fuw"}, std::string(kJapaneseConversionTexts.textAndWavesDropped), ""},
        {{"song.mml", "song.mml"}, std::string(kJapaneseConversionTexts.textAndWavesDropped), ""},
        {{}, std::string(kJapaneseConversionTexts.textAndWavesDropped), ""},
    };
    for (const Case& c : cases) {
        testing::TextShell shell;
        shell.clipboard = "not read";
        VoiceConverter converter(prepared_->table());
        // A refusal to start, or the reader's own reason, is returned to the caller, with no
        // message shown and nothing written. Once a run takes place its result goes to the shell's
        // messages, and the returned text is empty.
        EXPECT_EQ(converter.ConvertFiles(shell, c.names, reader), c.why);
        EXPECT_EQ(shell.messages,
                  c.status.empty() ? std::vector<std::string>{} : std::vector{c.status});
        EXPECT_EQ(shell.writes, c.status.empty() ? 0 : 1);
    }
    // The text's voice is the file's wave: the same fields either way.
    testing::TextShell shell;
    VoiceConverter fromText(prepared_->table());
    fromText.ConvertFiles(shell, {"song.mml"}, reader);
    VoiceConverter fromFile(prepared_->table());
    fromFile.ConvertFiles(shell, {"saw.fuw"}, reader);
    EXPECT_EQ(fromText.lastRun().voices.at(0).fields, fromFile.lastRun().voices.at(0).fields);
    // A voice from text adds its own number to the offset, 15 + 3 = 18, while a wave from a file
    // adds its place in the list, here 0.
    EXPECT_EQ(fromText.lastRun().voices.at(0).outputNumber, 18);
    EXPECT_EQ(fromFile.lastRun().voices.at(0).outputNumber, 15);
}

}  // namespace
}  // namespace tembrix
