/*
 * Feeds music text to the converter through a test shell that holds the clipboard, the options and
 * the messages, then reads back the clipboard, the message shown and the record of the last run.
 * Expected voices are mostly computed by calling the matcher and the block writer directly on the
 * synthetic table, so the tests check how a run joins these parts, not how good a match is.
 * Converter and shell keep their state between runs within a test, so a test sets what it depends
 * on before it runs again.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "fm_voice_writer.h"
#include "matcher.h"
#include "record_voice.h"
#include "synthetic_table.h"
#include "synthetic_table_suite.h"
#include "text_shell.h"
#include "voice_text.h"

namespace tembrix {
namespace {

std::string Voice(const std::string& header) {
    return testing::VoiceText(header);
}

// The shell's clipboard carries the input in and the blocks out, so after a good run the source
// text is gone from it.
class Run : public testing::SyntheticRunSuite {
  protected:
    // Runs once and returns the one message shown.
    std::string Convert(const std::string& text, const std::string& offset = "15") {
        // Set on each call, so an offset from an earlier call in the same test never carries over.
        // With the default of 15, @s3 comes out as @v18.
        shell_.offsetText = offset;
        return RunOnce(text);
    }
    // Reads the first block's header, up to its CR. The clipboard must hold text, since the
    // optional is dereferenced unchecked.
    std::string NameLine() const {
        return shell_.clipboard->substr(0, shell_.clipboard->find('\r'));
    }
};

// Blanks and one sign may come before the digits, reading stops at the first other character, and
// no digits give 0. Larger numbers wrap: 99999999999 less 23 times 2^32 is 1215752191. The lowest
// value is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
TEST(ParseOffsetText, ReadsTheLeadingDecimalNumber) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"15", 15},
        {"-3", -3},
        {"7x", 7},
        {"abc", 0},
        {"", 0},
        {" \t+12", 12},
        {"- 3", 0},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"99999999999", 1215752191},  // wraps at 32 bits
        {"-2147483648", -2147483647 - 1},
        {"１５", 0},  // full-width digits are no digits
    };
    for (auto [text, value] : cases) {
        EXPECT_EQ(ParseOffsetText(text), value) << text;
    }
}

TEST_F(Run, RecordsWhatItConverted) {
    Convert(Voice("@s3 = {") + Voice("@s007 = {"));
    const ConversionRecord& run = converter_.lastRun();
    EXPECT_TRUE(run.converted);
    EXPECT_EQ(run.status, "2 波形変換しました");
    ASSERT_EQ(run.voices.size(), 2u);
    EXPECT_EQ(run.voices[0].source, "@s3");
    EXPECT_EQ(run.voices[1].source, "@s007");
    // 7 + 15 = 22: the number is read without its leading zeros, while source keeps the name as it
    // was written.
    EXPECT_EQ(run.voices[1].outputNumber, 22);
    EXPECT_EQ(run.voices[0].samples[8], 0x7F);
    EXPECT_EQ(run.voices[0].samples[24], -128);
    // The recorded fields must be those of the table record the matcher picks for the recorded
    // samples, with half frequency off as in the run.
    const MatchResult match = MatchWaveform(run.voices[0].samples, false, prepared_->table());
    EXPECT_EQ(run.voices[0].fields, VoiceForRecord(match.index));

    // A failed run leaves nothing to show.
    Convert(Voice("@s99 = {"));
    EXPECT_FALSE(converter_.lastRun().converted);
    EXPECT_TRUE(converter_.lastRun().voices.empty());
    EXPECT_EQ(converter_.lastRun().status, "@s99 の出力番号 114 は範囲外です (0〜99)");
}

TEST_F(Run, ConvertsOneVoice) {
    EXPECT_EQ(Convert(Voice("@s3 = {")), "1 波形変換しました");
    EXPECT_TRUE(shell_.outputEndedInNul);
    // Exactly one block long: the closing NUL is reported by the shell's flag and is not counted
    // in the clipboard text.
    ASSERT_EQ(shell_.clipboard->size(), static_cast<std::size_t>(kPlainBlockBytes));
    EXPECT_EQ(NameLine(), "@v18 = { ;");
    EXPECT_EQ(converter_.offset(), 15);

    // The block carries the matcher's choice for these samples.
    std::array<std::int8_t, 32> samples{};
    for (int i = 0; i < 32; ++i) {
        // stoi gives 0 to 255 and the cast makes it signed, so the pair 80 becomes 128 and then
        // -128.
        samples[i] = static_cast<std::int8_t>(std::stoi(testing::TrianglePairs()[i], nullptr, 16));
    }
    const MatchResult match = MatchWaveform(samples, false, prepared_->table());
    auto expected = std::make_unique<TextBuffer>();
    const auto end = WriteFmVoiceBlock(*expected, 0, 18, match.index, match.halfFrequency);
    EXPECT_EQ(*shell_.clipboard, std::string(reinterpret_cast<const char*>(expected->data()),
                                             static_cast<std::size_t>(end)));
}

TEST_F(Run, AddsTheOffsetToTheVoiceNumber) {
    struct Case {
        std::string header;
        std::string offset;
        std::string nameLine;
    };
    // The sum is padded to two digits: 3 - 3 gives @v00, and 3 + 96 gives 99, the highest number
    // allowed. A header without digits counts as voice 0, so offset 7 gives @v07, and letters
    // after the digits are ignored.
    const Case cases[] = {
        {"@s3 = {", "-3", "@v00 = { ;"}, {"@s3 = {", "abc", "@v03 = { ;"},
        {"@s12={", "0", "@v12 = { ;"},   {"@s12{", "0", "@v12 = { ;"},
        {"@s = {", "7", "@v07 = { ;"},   {"@s3 = {", "96", "@v99 = { ;"},
        {"@s7x = {", "0", "@v07 = { ;"}, {"@s0000000000000000000042 = {", "0", "@v42 = { ;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(Voice(c.header), c.offset), "1 波形変換しました") << c.header;
        EXPECT_EQ(NameLine(), c.nameLine) << c.header << " + " << c.offset;
    }
}

TEST_F(Run, EveryFailureHasItsMessageAndLeavesTheClipboardAlone) {
    const std::string good = Voice("@s1 = {") + Voice("@s2 = {");
    struct Case {
        const char* what;
        std::optional<std::string> text;
        std::string offset;
        std::string message;
    };
    // One bad voice fails the whole run, even after two good ones. The limits are met just
    // outside: 98 + 2 = 100 and 1 - 2 = -1. The 12-digit number wraps at 32 bits: 123456789012
    // less 29 times 2^32 is -1097262572.
    const Case cases[] = {
        {"no text on the clipboard", std::nullopt, "15", "クリップボードの取得に失敗しました"},
        {"empty text", "", "15", "データを取得できませんでした"},
        {"no voice", "hello, world\r\n", "15", "データを取得できませんでした"},
        {"capital S after two good voices", good + Voice("@S4 = {"), "15",
         "音色番号を取得できませんでした"},
        {"FM voice in the input", Voice("@v4 = {"), "15", "音色番号を取得できませんでした"},
        {"output number above 99", good + Voice("@s98 = {"), "2",
         "@s98 の出力番号 100 は範囲外です (0〜99)"},
        {"output number below 0", good, "-2", "@s1 の出力番号 -1 は範囲外です (0〜99)"},
        {"voice number of 12 digits", Voice("@s123456789012 = {"), "0",
         "@s123456789012 の出力番号 -1097262572 は範囲外です (0〜99)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell_.writes = 0;
        // Set directly and not through Convert, which takes a string and so cannot stand for a
        // clipboard without text.
        shell_.clipboard = c.text;
        shell_.offsetText = c.offset;
        shell_.messages.clear();
        converter_.RunConversion(shell_);
        EXPECT_EQ(shell_.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(shell_.writes, 0);
        EXPECT_EQ(shell_.clipboard, c.text);
    }
}

TEST_F(Run, AFailedHandOverIsReported) {
    shell_.acceptWrite = false;
    EXPECT_EQ(Convert(Voice("@s1 = {")), "貼り付けに失敗しました");
    // The refused write is tried once and not repeated.
    EXPECT_EQ(shell_.writes, 1);
}

TEST_F(Run, ConvertsTheVoicesBeforeWhatTheParserStoppedAt) {
    std::string text;
    for (int i = 0; i < 3; ++i) {
        text += Voice("@s" + std::to_string(i) + " = {");
    }
    // A comment between voices ends the reading without an error, so the two good voices after it
    // are left out and the count stays at 3.
    text += "; a comment\r\n" + Voice("@s3 = {") + Voice("@s4 = {");
    EXPECT_EQ(Convert(text), "3 波形変換しました");
    EXPECT_EQ(shell_.clipboard->size(), 3 * static_cast<std::size_t>(kPlainBlockBytes));

    text.clear();
    for (int i = 0; i < 300; ++i) {
        // The numbers repeat below 80 so that none leaves the range up to 99; what ends this run
        // is the limit of 256 voices. Voice 255 is the last one kept, and 255 % 80 = 15.
        text += Voice("@s" + std::to_string(i % 80) + " = {");
    }
    EXPECT_EQ(Convert(text, "0"), "256 波形変換しました");
    EXPECT_EQ(shell_.clipboard->size(), 256 * static_cast<std::size_t>(kPlainBlockBytes));
    EXPECT_EQ(shell_.clipboard->substr(255 * kPlainBlockBytes, 4), "@v15");  // voice 255: @s15
}

TEST_F(Run, TheHalfFrequencyOptionMarksTheBlocksItChose) {
    std::string text;
    std::vector<MatchResult> expected;
    // The fixed seed gives the same waves on each run, so the check at the end that some wave
    // prefers half frequency does not depend on chance.
    testing::Random random(3);
    for (int v = 0; v < 40; ++v) {
        std::array<std::int8_t, 32> samples{};
        for (auto& s : samples) {
            s = static_cast<std::int8_t>(random.Below(256) - 128);
        }
        text += testing::SampleVoiceText(v, samples);
        expected.push_back(MatchWaveform(samples, true, prepared_->table()));
    }
    for (bool half : {false, true}) {
        shell_.half = half;
        EXPECT_EQ(Convert(text, "0"), "40 波形変換しました");
        std::size_t pos = 0;
        int halves = 0;
        for (int v = 0; v < 40; ++v) {
            // Skips the four characters of "@vNN" and compares the 22 that follow in a marked
            // header, line end included.
            const bool marked =
                shell_.clipboard->compare(pos + 4, 22, " = { ; 1/2 frequency\r\n") == 0;
            EXPECT_EQ(marked, half && expected[v].halfFrequency == 1) << v;
            halves += marked;
            // Marked blocks differ in length from plain ones, so the position of each block
            // depends on those before it; ending exactly at the clipboard's size shows that no
            // step was wrong.
            pos += static_cast<std::size_t>(marked ? kHalfFrequencyBlockBytes : kPlainBlockBytes);
        }
        EXPECT_EQ(pos, shell_.clipboard->size());
        // With the option on, at least one of the 40 waves must be marked, or the loop would have
        // proved nothing about marking.
        EXPECT_EQ(halves > 0, half);
    }
}

}  // namespace
}  // namespace tembrix
