// A run in English: the same voices as in Japanese, with the status, the
// output's comment lines and the report in English words.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "conversion_run.h"
#include "conversion_texts.h"
#include "japanese_text.h"
#include "report_html.h"
#include "song_plan.h"
#include "synthetic_table_suite.h"
#include "text_shell.h"

namespace tembrix {
namespace {

using testing::ContainsJapanese;

std::string ReadMusic(const std::string& name) {
    std::ifstream file(std::string(TEMBRIX_MUSIC_DIR "/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// text with every from replaced by to.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class EnglishRun : public testing::SyntheticRunSuite {
  protected:
    struct Outcome {
        std::string output;
        std::string status;
        ConversionRecord record;
    };
    // Each run from a shell as it starts.
    Outcome Convert(Language language, const std::string& text, ConversionModes modes) {
        converter_.SetLanguage(language);
        shell_ = testing::TextShell();
        shell_.modes = modes;
        const std::string status = RunOnce(text);
        return {Output(), status, converter_.lastRun()};
    }
};

// The default conversion writes the same bytes whatever the language; only
// its status is in the run's language.
TEST_F(EnglishRun, DefaultConversionWritesTheSameBytes) {
    const std::string text =
        "@s1 = { 00 10 20 30 40 50 60 70 7F 70 60 50 40 30 20 10 00 F0 E0 D0 C0 B0 A0 90 80 90 A0 "
        "B0 C0 D0 E0 F0 }\r\n"
        "@s2 = { 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 80 80 80 80 80 80 80 80 80 80 80 "
        "80 80 80 80 80 }\r\n";
    const Outcome ja = Convert(Language::kJapanese, text, {});
    const Outcome en = Convert(Language::kEnglish, text, {});
    ASSERT_FALSE(ja.output.empty());
    EXPECT_EQ(en.output, ja.output);
    const std::string count = std::to_string(ja.record.voices.size());
    EXPECT_EQ(ja.status.rfind(count + " 波形変換しました", 0), 0u) << ja.status;
    EXPECT_EQ(en.status.rfind(count + " waves converted", 0), 0u) << en.status;
    EXPECT_EQ(ja.record.language, Language::kJapanese);
    EXPECT_EQ(en.record.language, Language::kEnglish);
}

TEST_F(EnglishRun, WholeTextWithBuiltinsSaysEverythingInEnglish) {
    const std::string text = ReadMusic("broken_definitions.mml");
    const ConversionModes modes{.wholeText = true, .builtin = true};
    const Outcome ja = Convert(Language::kJapanese, text, modes);
    const Outcome en = Convert(Language::kEnglish, text, modes);
    ASSERT_FALSE(ja.output.empty());
    ASSERT_TRUE(en.record.plan.has_value());
    ASSERT_FALSE(en.record.skipped.empty());

    // The voices and their built-ins are the same; the built-in lines and
    // the plan are in English words, ASCII throughout.
    const std::size_t planAt = ja.output.find(kJapaneseBuiltinTexts.planHeading);
    ASSERT_NE(planAt, std::string::npos);
    const std::string expected =
        Replaced(Replaced(ja.output.substr(0, planAt), kJapaneseBuiltinTexts.builtinsLead,
                          kEnglishBuiltinTexts.builtinsLead),
                 kJapaneseBuiltinTexts.decays, kEnglishBuiltinTexts.decays) +
        SongPlanText(*en.record.plan, en.record.voices, kEnglishBuiltinTexts);
    EXPECT_EQ(en.output, expected);
    for (char c : en.output) {
        EXPECT_TRUE((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n') << int(c);
    }
    EXPECT_NE(en.output.find("; built-ins: @"), std::string::npos);
    EXPECT_NE(en.output.find("; song plan (one custom voice at a time):\r\n; @s1 -> "),
              std::string::npos)
        << en.output;
    EXPECT_NE(en.output.find("\r\n; why: "), std::string::npos);

    // The status: the count, the plan, and every definition passed over with
    // its line and reason.
    EXPECT_FALSE(ContainsJapanese(en.status)) << en.status;
    const std::string count = std::to_string(en.record.voices.size());
    EXPECT_EQ(en.status.rfind(
                  count + " waves converted\n" +
                      SongPlanSummary(*en.record.plan, en.record.voices, kEnglishBuiltinTexts),
                  0),
              0u)
        << en.status;
    EXPECT_NE(en.status.find("\nDefinitions not converted (" +
                             std::to_string(en.record.skipped.size()) + "):\n"),
              std::string::npos)
        << en.status;
    for (std::size_t s = 0; s < std::min<std::size_t>(en.record.skipped.size(), kShownSkipped);
         ++s) {
        const SkippedDefinition& skipped = en.record.skipped[s];
        EXPECT_NE(en.status.find("\n" + SkippedDefinitionText(skipped, Language::kEnglish)),
                  std::string::npos);
        EXPECT_EQ(
            SkippedDefinitionText(skipped, Language::kEnglish)
                .rfind("line " + std::to_string(skipped.line) + " " + skipped.source + ": ", 0),
            0u);
    }
    // The same facts in the Japanese status, line for line.
    EXPECT_EQ(std::count(en.status.begin(), en.status.end(), '\n'),
              std::count(ja.status.begin(), ja.status.end(), '\n'));
}

// The report of an English run is English throughout: the page's language,
// its words, the plan's reason and the voices' texts.
TEST_F(EnglishRun, ReportIsInTheRunsLanguage) {
    const std::string text = ReadMusic("broken_definitions.mml");
    const ConversionModes modes{.wholeText = true, .builtin = true};
    const Outcome en = Convert(Language::kEnglish, text, modes);
    const std::string page = report::ReportHtml(en.record);
    EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
    const std::size_t japanese = testing::FindJapanese(page);
    EXPECT_EQ(japanese, std::string::npos) << page.substr(
        japanese == std::string::npos ? 0 : japanese - std::min<std::size_t>(japanese, 80), 160);
    EXPECT_NE(page.find("Modes: Search the whole file, Find built-in instruments too"),
              std::string::npos);
    EXPECT_NE(page.find(std::string(kEnglishBuiltinTexts.builtinsLead.substr(2))),
              std::string::npos);

    const Outcome ja = Convert(Language::kJapanese, text, modes);
    const std::string original = report::ReportHtml(ja.record);
    EXPECT_NE(original.find("<html lang=\"ja\">"), std::string::npos);
    EXPECT_TRUE(ContainsJapanese(original));
}

}  // namespace
}  // namespace tembrix
