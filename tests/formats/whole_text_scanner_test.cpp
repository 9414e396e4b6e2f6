// Whole-text mode: the scanner that finds every voice of a music source and
// what it passes over, and runs of the mode on music files.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_run.h"
#include "conversion_texts.h"
#include "fm_voice_writer.h"
#include "synthetic_table_suite.h"
#include "text_shell.h"
#include "whole_text_scanner.h"

namespace tembrix {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The output with the source names taken out of the name lines: what the
// default mode writes for the same voices.
std::string WithoutSources(const std::string& output) {
    std::string text;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("@v", 0) == 0) {
            const std::size_t source = line.find(" @s");
            const std::size_t end = line.find_first_of(" \r", source + 1);
            if (source != std::string::npos) {
                line.erase(source, end - source);
            }
        }
        text += line + "\n";
    }
    return text;
}

// The heading of the output numbers MGSDRV cannot play, after its line break.
constexpr std::string_view kUnplayable =
    "\nMGSDRV がユーザー音色として鳴らせない出力番号 (鳴らせるのは @15〜@31)";

const std::string kPairs =
    " 00 10 20 30 40 50 60 70 7F 70 60 50 40 30 20 10 00 F0 E0 D0 C0 B0 A0 90 80 90 A0 B0 C0 D0 "
    "E0 F0";

class WholeText : public testing::SyntheticRunSuite {
  protected:
    std::string Convert(const std::string& text, bool wholeText, bool half = false,
                        const std::string& offset = "15") {
        shell_.modes.wholeText = wholeText;
        shell_.half = half;
        shell_.offsetText = offset;
        return RunOnce(text);
    }

    // Each voice of the list converted on its own in the default mode.
    std::string EachAlone(const std::vector<std::string>& voices, bool half) {
        std::string all;
        for (const std::string& voice : voices) {
            EXPECT_EQ(Convert(voice + "\r\n", false, half), "1 波形変換しました") << voice;
            all += Output();
        }
        return all;
    }
};

struct Fixture {
    const char* name;
    std::vector<SkippedDefinition> skipped;
    const char* skippedText;  // what the status message adds
};

const Fixture kFixtures[] = {
    // The text's own @v15 is what the first voice becomes with offset 15.
    {"morning_forest",
     {},
     "\nテキストに既にある @v と重なる出力番号 1 件:"
     "\n10 行目 @s00: @v15 は 16 行目で定義済みです"},
    {"packed_voices", {}, ""},
    {"broken_definitions",
     {
         {3, "@s2", SkipReason::kTooFewSamples, "31"},
         {5, "@s4", SkipReason::kTooManySamples, "33"},
         {6, "@s5", SkipReason::kNotHexPair, "G0"},
         {7, "@s", SkipReason::kNoNumber, ""},
         {8, "@s7", SkipReason::kNoClosingBrace, "32"},
     },
     "\n変換しなかった定義 5 件:"
     "\n3 行目 @s2: 波形データが 31 個しかありません (32 個必要)"
     "\n5 行目 @s4: 波形データが 33 個あります (32 個まで)"
     "\n6 行目 @s5: 16 進 2 桁でないデータ「G0」があります"
     "\n7 行目 @s: 音色番号がありません"
     "\n8 行目 @s7: } がありません"},
};

TEST_F(WholeText, ConvertsEveryActiveVoiceOfAMusicFile) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const std::string dir = TEMBRIX_MUSIC_DIR "/";
        const std::string music = ReadText(dir + f.name + ".mml");
        // Each active voice, written out by hand in the default grammar.
        const std::vector<std::string> voices = Lines(ReadText(dir + f.name + ".voices"));
        for (const bool half : {false, true}) {
            const std::string expectedBlocks = EachAlone(voices, half);
            const std::string status = Convert(music, true, half);
            EXPECT_EQ(status, std::to_string(voices.size()) + " 波形変換しました" + f.skippedText);
            EXPECT_EQ(WithoutSources(Output()), WithoutSources(expectedBlocks));

            const ConversionRecord& run = converter_.lastRun();
            EXPECT_EQ(run.skipped, f.skipped);
            ASSERT_EQ(run.voices.size(), voices.size());
            for (std::size_t v = 0; v < voices.size(); ++v) {
                const std::string source = voices[v].substr(0, voices[v].find(' '));
                EXPECT_EQ(run.voices[v].source, source);
                // The block names its source in the name line's comment.
                EXPECT_NE(
                    Output().find(" = { ; " + source +
                                  (run.voices[v].halfFrequency ? " 1/2 frequency\r\n" : "\r\n")),
                    std::string::npos)
                    << source;
            }
        }
    }
}

TEST_F(WholeText, LeavesTheDefaultModeAsItWas) {
    // The default grammar stops at the first comment line: a music file gives
    // nothing, and the blocks carry no source names.
    const std::string music = ReadText(TEMBRIX_MUSIC_DIR "/morning_forest.mml");
    EXPECT_EQ(Convert(music, false), "データを取得できませんでした");
    EXPECT_TRUE(converter_.lastRun().skipped.empty());
    EXPECT_EQ(Convert("@s3 = {" + kPairs + " }\r\n", false), "1 波形変換しました");
    EXPECT_EQ(Output().size(), static_cast<std::size_t>(kPlainBlockBytes));
    EXPECT_EQ(Output().substr(0, 12), "@v18 = { ;\r\n");
}

TEST_F(WholeText, ReportsWhatItCouldNotConvert) {
    // Nothing converted: the default message, then the reasons.
    EXPECT_EQ(Convert("@s3 = { 00 }\n", true),
              "データを取得できませんでした\n変換しなかった定義 1 件:"
              "\n1 行目 @s3: 波形データが 1 個しかありません (32 個必要)");
    // Output numbers are checked as in the default mode, and fail the run.
    EXPECT_EQ(Convert("x\n@s85 = {" + kPairs + " }\n", true),
              "@s85 の出力番号 100 は範囲外です (0〜99)");
    EXPECT_EQ(shell_.writes, 0);
    // More voices than a run takes: the first 256 are converted, the rest
    // are listed, a few of them by line.
    std::string many;
    for (int v = 0; v < 300; ++v) {
        many += "@s" + std::to_string(v % 80) + " = {" + kPairs + " }\n";
    }
    const std::string status = Convert(many, true, false, "0");
    EXPECT_EQ(status.substr(0, status.find('\n')), "256 波形変換しました");
    EXPECT_NE(status.find("\n変換しなかった定義 44 件:\n257 行目 @s16: 一度に変換できる 256 "
                          "波形を超えています\n"),
              std::string::npos);
    EXPECT_EQ(status.substr(status.rfind('\n') + 1), "…ほか 39 件");
    EXPECT_EQ(converter_.lastRun().voices.size(), 256u);
}

TEST(ScanWholeText, FindsVoicesWhereverTheyStand) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> headers;  // of the voices found, in order
        std::vector<std::pair<int, SkipReason>> skipped;
    };
    std::string packed = kPairs;
    std::erase(packed, ' ');
    const Case cases[] = {
        {"between other lines",
         "#title { \"x\" }\n@s1 = {" + kPairs + "}\n1 cde\n@s2={" + kPairs + "}",
         {"@s1 = {", "@s2={"},
         {}},
        {"packed, after a BOM", "\xEF\xBB\xBF@s00={" + packed + "}", {"@s00={"}, {}},
        {"commented out", ";@s1 = {" + kPairs + "}\n  ; @s2 = {" + kPairs + "}\n", {}, {}},
        {"a comment inside, and the line's tail",
         "@s3 = { 00 10 20 30 40 50 60 70 ; @s9 = { 00 }\r 7F 70 60 50 40 30 20 10 00 F0 E0 D0 "
         "C0 B0 A0 90 80 90 A0 B0 C0 D0 E0 F0 } @s4 = { }\r@s5 {" +
             kPairs + "}",
         {"@s3 = {", "@s5 {"},
         {}},
        {"tabs and line breaks", "@s6\t=\t{\t" + kPairs + "\r\n\t}\r\n", {"@s6\t=\t{"}, {}},
        {"other words after @, and a capital S",
         "@sample @S1 = {" + kPairs + "} @v1 = { 1 }",
         {"@S1 = {"},
         {}},
        // Note data chooses voices; only "=" or "{" makes a definition.
        {"voices chosen in notes",
         "1 @s15 o4 cde @s2\tc\n@s3 = \n{ }\n@s4 = {" + kPairs + "}",
         {"@s4 = {"},
         {{2, SkipReason::kNoOpeningBrace}}},
        {"line numbers over CR, LF and CR LF",
         "\r\n\n\r@s1 = { 0 }\n@s2 = { 00 0x }\n@s3 = \n{" + kPairs + "}\n@s4 = {" + kPairs,
         {},
         {{4, SkipReason::kNotHexPair},
          {5, SkipReason::kNotHexPair},
          {6, SkipReason::kNoOpeningBrace},
          {8, SkipReason::kNoClosingBrace}}},
        {"a voice glued to a bad sample",
         "@s1 = { 0@s2 = {" + kPairs + "}",
         {"@s2 = {"},
         {{1, SkipReason::kNotHexPair}}},
        {"a header too long for the record",
         "@s" + std::string(300, '1') + " = {" + kPairs + "}\n@s1 = {" + kPairs + "}",
         {"@s1 = {"},
         {{1, SkipReason::kLongHeader}}},
    };
    auto text = std::make_unique<TextBuffer>();
    auto voices = std::make_unique<VoiceList>();
    std::vector<SkippedDefinition> skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto length =
            text->Load({reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()});
        ScanWholeText(*text, length, *voices, skipped);
        std::vector<std::string> headers;
        for (int v = 0; v < voices->count; ++v) {
            headers.emplace_back(reinterpret_cast<const char*>(
                voices->voices[static_cast<std::size_t>(v)].header.data()));
            // The samples are read as the default grammar reads them.
            EXPECT_EQ(voices->voices[static_cast<std::size_t>(v)].samples[8], 0x7F);
            EXPECT_EQ(voices->voices[static_cast<std::size_t>(v)].samples[24], -128);
        }
        EXPECT_EQ(headers, c.headers);
        std::vector<std::pair<int, SkipReason>> got;
        for (const SkippedDefinition& s : skipped) {
            got.emplace_back(s.line, s.reason);
        }
        EXPECT_EQ(got, c.skipped);
    }
}

TEST(ScanWholeText, QuotesTheOffendingSampleAsText) {
    auto text = std::make_unique<TextBuffer>();
    auto voices = std::make_unique<VoiceList>();
    std::vector<SkippedDefinition> skipped;
    const std::pair<std::string, std::string> cases[] = {
        {"@s1 = { 7 }", "7"},
        {"@s1 = { 1\t}", "1"},
        {"@s1 = { 音色 }", "音色"},
        {"@s1 = { 12345678音色 }", "音色"},  // the pairs before it are samples
        {"@s1 = { x音色音 }", "x音色"},      // cut at a character
        {"@s1 = { x\x01y }", "x?y"},
        {"@s1 = { abcdefgh12 }", "gh12"},
        {"@s1 = { 0@v2 }", "0"},  // what may start a definition is not quoted
        // Bytes that are not UTF-8 show as escapes: Shift-JIS "あ", a lone
        // continuation byte, an overlong "/", a surrogate, a cut character.
        {"@s1 = { \x82\xA0 }", "\\x82\\xA0"},
        {"@s1 = { x\x80y }", "x\\x80y"},
        {"@s1 = { \xC0\xAF }", "\\xC0\\xAF"},
        {"@s1 = { \xED\xA0\x80 }", "\\xED\\xA0\\x80"},
        {"@s1 = { 音\xE3\x81 }", "音\\xE3\\x81"},
        {"@s1 = { \xF4\x8F\xBF\xBF }", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
    };
    for (const auto& [input, detail] : cases) {
        const auto length =
            text->Load({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
        ScanWholeText(*text, length, *voices, skipped);
        ASSERT_EQ(skipped.size(), 1u) << input;
        EXPECT_EQ(skipped[0].detail, detail) << input;
    }
}

// Messages and the report quote bytes that are not UTF-8 as escapes, so that
// they stay UTF-8 whatever the music file's encoding.
TEST_F(WholeText, StatusStaysUtf8WithBytesOfOtherEncodings) {
    EXPECT_EQ(Convert("@s1 = { \x82\xA0 }\n@s2 = {" + kPairs + "}\n", true),
              "1 波形変換しました\n変換しなかった定義 1 件:"
              "\n1 行目 @s1: 16 進 2 桁でないデータ「\\x82\\xA0」があります");
}

// The default mode reads at most 98 digits of a voice number; the whole-text
// mode reads all of them.
TEST_F(WholeText, ReadsTheWholeVoiceNumber) {
    const std::string zeros(98, '0');
    const std::string voice = "@s" + zeros + "1 = {" + kPairs + " }\r\n";
    EXPECT_EQ(Convert(voice, false), "1 波形変換しました");
    EXPECT_EQ(Output().substr(0, 4), "@v15");
    EXPECT_EQ(Convert(voice, true), "1 波形変換しました");
    EXPECT_EQ(Output().substr(0, 4), "@v16");
    EXPECT_EQ(converter_.lastRun().voices.at(0).source, "@s" + zeros + "1");
    EXPECT_EQ(Convert("@s" + zeros + "85 = {" + kPairs + " }\r\n", true),
              "@s" + zeros + "85 の出力番号 100 は範囲外です (0〜99)");
}

// Two voices that give one output number are both written, with a warning
// that names both lines.
TEST_F(WholeText, WarnsOfTwoSourcesForOneOutputNumber) {
    const std::string voices = "@s1 = {" + kPairs + "}\n; x\n@s01 = {" + kPairs + "}\n@s2 = {" +
                               kPairs + "}\n@s1 = {" + kPairs + "}\n";
    EXPECT_EQ(Convert(voices, true),
              "4 波形変換しました\n出力番号が重なる定義 2 件:"
              "\n3 行目 @s01: 1 行目 @s1 と同じ @v16 になります"
              "\n5 行目 @s1: 1 行目 @s1 と同じ @v16 になります");
    EXPECT_EQ(converter_.lastRun().sharedNumbers.size(), 2u);
    EXPECT_EQ(Lines(Output()).size(), 4u * 7u);
    EXPECT_EQ(Convert("@s1 = {" + kPairs + "}\n@s001 = {" + kPairs + "}\n", true, false, "0"),
              "2 波形変換しました\n出力番号が重なる定義 1 件:"
              "\n2 行目 @s001: 1 行目 @s1 と同じ @v01 になります" +
                  std::string(kUnplayable) + " 2 件:\n1 行目 @s1: @v01\n2 行目 @s001: @v01");
    // The default mode stays silent.
    EXPECT_EQ(Convert("@s1 = {" + kPairs + "}\r\n@s01 = {" + kPairs + "}\r\n", false),
              "2 波形変換しました");
    EXPECT_TRUE(converter_.lastRun().sharedNumbers.empty());
}

// A text that fills the 1 MiB buffer was cut there: the status says so, and
// a definition that runs into the cut is listed as cut, not as malformed.
TEST_F(WholeText, SaysWhereTheTextWasCut) {
    const std::string first = "@s1 = {" + kPairs + "}\n";
    struct Case {
        const char* name;
        std::string tail;  // the text's last bytes, at the cut or before it
        bool full;         // the text reaches the 1 MiB limit
        const char* skippedText;
    };
    const Case cases[] = {
        {"in the samples", "@s2 = { 00 11 22", true,
         "\nN 行目 @s2: テキストの 1 MiB の上限で途切れています (定義の誤りではありません)"},
        {"inside a pair", "@s2 = { 00 11 2", true,
         "\nN 行目 @s2: テキストの 1 MiB の上限で途切れています (定義の誤りではありません)"},
        {"in the header", "@s2 = ", true,
         "\nN 行目 @s2: テキストの 1 MiB の上限で途切れています (定義の誤りではありません)"},
        {"between definitions", "\n", true, ""},
        {"short of the limit", "@s2 = { 00 11 22", false, "\nN 行目 @s2: } がありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t size = static_cast<std::size_t>(TextBuffer::kSize) - (c.full ? 0 : 1);
        std::string text = first;
        text += std::string(size - first.size() - c.tail.size() - 1, ' ') + "\n" + c.tail;
        ASSERT_EQ(text.size(), size);
        std::string expected = "1 波形変換しました";
        if (c.full) {
            expected += std::string("\n") + std::string(kJapaneseConversionTexts.textCut);
            text += "} more text that was never read";
        }
        if (*c.skippedText != '\0') {
            std::string skipped = c.skippedText;
            skipped.replace(skipped.find('N'), 1, "3");
            expected += "\n変換しなかった定義 1 件:" + skipped;
        }
        EXPECT_EQ(Convert(text, true), expected);
        EXPECT_EQ(converter_.lastRun().textCut, c.full);
    }
}

TEST(FindFmVoiceDefinitions, FindsTheTextsOwnDefinitionsOutsideComments) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<DefinedFmVoice> found;
    };
    const Case cases[] = {
        {"one per line", "@v15 = { 1 }\n@v020={ 2 }\n", {{1, 15}, {2, 20}}},
        {"line breaks inside the header", "x\r\n@v7\r\n=\r\n{ }\r\n@v8 = { }", {{2, 7}, {5, 8}}},
        {"lone CR line ends", "\r\r@v9 = {", {{3, 9}}},
        {"commented out", ";@v15 = { }\n  ; @v16 = { }\n@v17 = { ; @v18 = {\n}", {{3, 17}}},
        {"uses of a voice, not definitions", "1 @v15 cde\n@v16 = 3\n@v = { }\n@v17 {", {}},
        {"large numbers", "@v99999999999 = {", {{1, kLargeNumber}}},
        // The music language takes "@V19" and a bare "@19" as "@v19"; "@15"
        // in note data chooses a voice.
        {"other spellings",
         "@V16 = { }\n@19 =\n{ }\n1 @15 cde @20 c\n;@21 = {",
         {{1, 16}, {2, 19}}},
    };
    auto buffer = std::make_unique<TextBuffer>();
    for (const Case& c : cases) {
        const std::int64_t length =
            buffer->Load({reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()});
        EXPECT_EQ(FindFmVoiceDefinitions(*buffer, length), c.found) << c.name;
    }
}

// The offset that "auto" chooses: the smallest from 15 on that keeps every
// output number within 0 to 99 and off the text's own @v numbers.
TEST_F(WholeText, ChoosesAnOffsetThatClashesWithNothing) {
    const std::string chose = "\nオフセット {} を選びました (どの @v とも重なりません)";
    auto chosen = [&](int offset) {
        std::string text = chose;
        return text.replace(text.find("{}"), 2, std::to_string(offset));
    };
    struct Case {
        const char* name;
        std::string text;
        std::string offset;
        bool wholeText;
        std::string status;
        const char* firstBlock;  // the output's first name line; empty: none
    };
    const std::string dir = TEMBRIX_MUSIC_DIR "/";
    const std::string forest = ReadText(dir + "morning_forest.mml");
    const std::string packed = ReadText(dir + "packed_voices.mml");
    const std::string full = ReadText(dir + "no_free_offset.mml");
    const Case cases[] = {
        {"a clash moves it on", forest, "auto", true, "3 波形変換しました" + chosen(16),
         "@v16 = { ; @s00\r\n"},
        {"no clash keeps 15", packed, " Auto\t", true, "4 波形変換しました" + chosen(15),
         "@v15 = { ; @s00\r\n"},
        {"a given offset is kept and its clash reported", forest, "14", true,
         "3 波形変換しました\nテキストに既にある @v と重なる出力番号 1 件:"
         "\n11 行目 @s01: @v15 は 16 行目で定義済みです" +
             std::string(kUnplayable) + " 1 件:\n10 行目 @s00: @v14",
         "@v14 = { ; @s00\r\n"},
        {"none left", full, "AUTO", true, std::string(kJapaneseConversionTexts.noFreeOffset), ""},
        {"none left for a number beyond 84", "@s85 = {" + kPairs + " }\n", "auto", true,
         std::string(kJapaneseConversionTexts.noFreeOffset), ""},
        // The default mode reads the word as atol does: offset 0.
        {"the default mode", "@s3 = {" + kPairs + " }\r\n", "auto", false, "1 波形変換しました",
         "@v03 = { ;\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.text, c.wholeText, false, c.offset), c.status) << c.name;
        EXPECT_EQ(Output().substr(0, std::string(c.firstBlock).size()), c.firstBlock) << c.name;
        EXPECT_EQ(shell_.writes, c.firstBlock[0] != '\0' ? 1 : 0) << c.name;
        EXPECT_TRUE(converter_.lastRun().definedNumbers.empty() == (c.offset != "14")) << c.name;
    }

    // Wave files clash with nothing: 15, with or without the whole text.
    WaveFileSet files;
    files.waves.push_back({"saw.fuw", {}});
    for (const bool wholeText : {true, false}) {
        shell_.modes.wholeText = wholeText;
        shell_.offsetText = "auto";
        shell_.messages.clear();
        shell_.writes = 0;
        converter_.RunConversion(shell_, files);
        EXPECT_EQ(shell_.messages.back(), "1 波形変換しました" + chosen(15)) << wholeText;
        EXPECT_EQ(Output().substr(0, 20), "@v15 = { ; saw.fuw\r\n") << wholeText;
    }
}

// The music language's other spellings: "@S" is a wave like "@s"; "@V19"
// and a bare "@19 = {" are FM voices the text defines, which the converted
// voices must not take; "@15" in note data defines nothing.
TEST_F(WholeText, ReadsTheMusicLanguagesOtherSpellings) {
    const std::string voice = " = {" + kPairs + " }\n";
    const std::string chose = "\nオフセット 17 を選びました (どの @v とも重なりません)";
    struct Case {
        const char* name;
        std::string text;
        const char* offset;
        std::string status;
        const char* firstBlock;
    };
    const Case cases[] = {
        {"a capital S", "@S11" + voice, "15", "1 波形変換しました", "@v26 = { ; @S11\r\n"},
        {"an @V of the text", "@V26 = { }\n@S11" + voice, "15",
         "1 波形変換しました\nテキストに既にある @v と重なる出力番号 1 件:"
         "\n2 行目 @S11: @v26 は 1 行目で定義済みです",
         "@v26 = { ; @S11\r\n"},
        {"a bare number of the text", "@26 =\n{\n}\n@s11" + voice, "15",
         "1 波形変換しました\nテキストに既にある @v と重なる出力番号 1 件:"
         "\n4 行目 @s11: @v26 は 1 行目で定義済みです",
         "@v26 = { ; @s11\r\n"},
        {"auto steps past both", "@V15 = { }\n@16 = { }\n@s0" + voice, "auto",
         "1 波形変換しました" + chose, "@v17 = { ; @s0\r\n"},
        {"voices chosen in notes", "9 @15 c @16 d\n4 @s15 e\n@s0" + voice + "@s2" + voice, "auto",
         "2 波形変換しました\nオフセット 15 を選びました (どの @v とも重なりません)",
         "@v15 = { ; @s0\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.text, true, false, c.offset), c.status) << c.name;
        EXPECT_EQ(Output().substr(0, std::string(c.firstBlock).size()), c.firstBlock) << c.name;
        EXPECT_TRUE(converter_.lastRun().skipped.empty()) << c.name;
    }
    // The default mode still knows "@s" alone.
    EXPECT_EQ(Convert("@S11" + voice, false), "音色番号を取得できませんでした");
}

// MGSDRV plays a user voice only as @15 to @31: the whole text warns of the
// others in its status, never in the voices; the default mode stays silent.
TEST_F(WholeText, WarnsOfNumbersMgsdrvCannotPlay) {
    const std::string voices =
        "@s0 = {" + kPairs + "}\n@s16 = {" + kPairs + "}\n@s17 = {" + kPairs + "}\n";
    struct Case {
        std::string text;
        const char* offset;
        std::string status;
    };
    const Case cases[] = {
        {voices, "15",
         "3 波形変換しました" + std::string(kUnplayable) + " 1 件:\n3 行目 @s17: @v32"},
        {voices, "14",
         "3 波形変換しました" + std::string(kUnplayable) + " 1 件:\n1 行目 @s0: @v14"},
        {voices.substr(0, voices.rfind("@s17")), "15", "2 波形変換しました"},
        {voices, "-20", "@s0 の出力番号 -20 は範囲外です (0〜99)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.text, true, false, c.offset), c.status) << c.offset;
        EXPECT_EQ(Output().find("MGSDRV"), std::string::npos) << c.offset;
    }
    EXPECT_EQ(Convert(voices + "@s90 = {" + kPairs + "}\n", true, false, "0"),
              "4 波形変換しました" + std::string(kUnplayable) +
                  " 2 件:\n1 行目 @s0: @v00\n4 行目 @s90: @v90");
    EXPECT_EQ(Lines(Output()).size(), 4u * 7u);
    converter_.SetLanguage(Language::kEnglish);
    EXPECT_EQ(Convert(voices, true),
              "3 waves converted\nOutput numbers MGSDRV cannot play as a "
              "user voice (it plays @15 to @31) (1):\nline 3 @s17: @v32");
    converter_.SetLanguage(Language::kJapanese);
    EXPECT_EQ(Convert("@s0 = {" + kPairs + "}\r\n@s17 = {" + kPairs + "}\r\n", false),
              "2 波形変換しました");
}

TEST_F(WholeText, ReadsFullWidthOffsets) {
    const std::string voice = "@s3 = {" + kPairs + " }\r\n";
    const std::pair<const char*, const char*> cases[] = {
        {"１５", "@v18"}, {"－３", "@v00"}, {"−３", "@v00"}, {"ー３", "@v00"}, {"＋８０", "@v83"},
        {"　１", "@v04"}, {"1５", "@v18"},  {"15", "@v18"},  {"7x", "@v10"},   {"１５番", "@v18"},
    };
    for (const auto& [offset, name] : cases) {
        EXPECT_EQ(Convert(voice, false, false, offset), "1 波形変換しました") << offset;
        EXPECT_EQ(Output().substr(0, 4), name) << offset;
    }
    // ASCII text comes back byte for byte, whatever it holds.
    for (const std::string ascii : {"", " -12abc", "99999999999", "\t+7\x7f"}) {
        EXPECT_EQ(FoldFullWidthNumber(ascii), ascii);
    }
}

}  // namespace
}  // namespace tembrix
