// Every text of every catalogue: the English one is there, is English, and
// has the places of its Japanese twin, so that a value filled into one
// language is filled into the other.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "argument_texts.h"
#include "cli_texts.h"
#include "conversion_modes.h"
#include "conversion_texts.h"
#include "format_texts.h"
#include "japanese_text.h"
#include "make_table_texts.h"
#include "render_texts.h"
#include "report_texts.h"
#include "song_plan.h"
#include "song_update_texts.h"
#include "table_texts.h"

namespace tembrix {
namespace {

using testing::ContainsJapanese;
using testing::Placeholders;

// A name for the failure message, paired with a pointer to the member, so that one list reads the
// same field from the Japanese and the English object.
template <typename Texts>
using Fields = std::vector<std::pair<const char*, std::string_view Texts::*>>;

// Goes through the listed fields only and reports a failure without stopping, so one run can show
// several faulty texts. The Japanese catalogue comes first: both have the same type, so the
// compiler does not notice a swap, but the search for Japanese characters then looks at the wrong
// side.
template <typename Texts>
void CheckCatalogue(const Texts& japanese, const Texts& english, const Fields<Texts>& fields) {
    for (const auto& [name, field] : fields) {
        // Adds the field's name to the failures of this round; the values alone would not say
        // which field an empty text belongs to.
        SCOPED_TRACE(name);
        const std::string_view ja = japanese.*field;
        const std::string_view en = english.*field;
        // Empty texts are refused on their own, since two of them would hold no Japanese and agree
        // with each other in the checks below.
        EXPECT_FALSE(en.empty());
        EXPECT_FALSE(ja.empty());
        EXPECT_FALSE(ContainsJapanese(en)) << en;
        EXPECT_EQ(Placeholders(en), Placeholders(ja)) << en << " | " << ja;
    }
}

// A catalogue of texts only: every field is listed, or the size tells.
template <typename Texts>
void CheckWholeCatalogue(const Texts& japanese, const Texts& english, const Fields<Texts>& fields) {
    // Holds while Texts has nothing but string_view members. Where a string_view takes 16 bytes,
    // five listed fields answer to a size of 80; a sixth member makes it 96 and fails here until
    // it is listed. A catalogue with other members, or with some that are checked apart, goes to
    // CheckCatalogue directly.
    EXPECT_EQ(fields.size() * sizeof(std::string_view), sizeof(Texts)) << "a field is not listed";
    CheckCatalogue(japanese, english, fields);
}

// Makes the name and the member pointer out of one word, so the name in a failure cannot differ
// from the member that was read. The braces make it an initializer for one pair of Fields.
#define TEMBRIX_FIELD(Texts, name) \
    { #name, &Texts::name }

// The list may be in any order, but each member must be in it once: the size check counts entries,
// and an entry missing or given twice changes the count. The forms for one, such as convertedOne
// beside converted, are texts of their own with their own places to compare.
TEST(TextCatalogues, ConversionTexts) {
    using T = ConversionTexts;
    CheckWholeCatalogue<T>(kJapaneseConversionTexts, kEnglishConversionTexts,
                           {TEMBRIX_FIELD(T, clipboardReadFailed),
                            TEMBRIX_FIELD(T, noVoice),
                            TEMBRIX_FIELD(T, noVoiceNumber),
                            TEMBRIX_FIELD(T, clipboardWriteFailed),
                            TEMBRIX_FIELD(T, converted),
                            TEMBRIX_FIELD(T, convertedOne),
                            TEMBRIX_FIELD(T, textCut),
                            TEMBRIX_FIELD(T, textAndWavesDropped),
                            TEMBRIX_FIELD(T, preciseSetUnavailable),
                            TEMBRIX_FIELD(T, outputNumberOutOfRange),
                            TEMBRIX_FIELD(T, sharedNumbersHeading),
                            TEMBRIX_FIELD(T, sharedNumberLine),
                            TEMBRIX_FIELD(T, definedNumbersHeading),
                            TEMBRIX_FIELD(T, definedNumberLine),
                            TEMBRIX_FIELD(T, unplayableNumbersHeading),
                            TEMBRIX_FIELD(T, unplayableNumberLine),
                            TEMBRIX_FIELD(T, chosenOffset),
                            TEMBRIX_FIELD(T, noFreeOffset),
                            TEMBRIX_FIELD(T, refusedFilesHeading),
                            TEMBRIX_FIELD(T, wholeTextHintOne),
                            TEMBRIX_FIELD(T, wholeTextHint)});
}

TEST(TextCatalogues, FormatTexts) {
    using T = FormatTexts;
    CheckWholeCatalogue<T>(kJapaneseFormatTexts, kEnglishFormatTexts,
                           {TEMBRIX_FIELD(T, listHeading),     TEMBRIX_FIELD(T, listMore),
                            TEMBRIX_FIELD(T, skippedHeading),  TEMBRIX_FIELD(T, skippedLine),
                            TEMBRIX_FIELD(T, noNumber),        TEMBRIX_FIELD(T, longHeader),
                            TEMBRIX_FIELD(T, noOpeningBrace),  TEMBRIX_FIELD(T, notHexPair),
                            TEMBRIX_FIELD(T, tooFewSamples),   TEMBRIX_FIELD(T, tooManySamples),
                            TEMBRIX_FIELD(T, noClosingBrace),  TEMBRIX_FIELD(T, overCapacity),
                            TEMBRIX_FIELD(T, cutAtLimit),      TEMBRIX_FIELD(T, fileEndsEarly),
                            TEMBRIX_FIELD(T, wrongWidth),      TEMBRIX_FIELD(T, wrongMax),
                            TEMBRIX_FIELD(T, valueOutOfRange), TEMBRIX_FIELD(T, notFurnaceStart),
                            TEMBRIX_FIELD(T, notFurnaceWave),  TEMBRIX_FIELD(T, notDefleMask),
                            TEMBRIX_FIELD(T, notTrilo),        TEMBRIX_FIELD(T, notWaveFile)});
}

TEST(TextCatalogues, BuiltinTexts) {
    using T = BuiltinTexts;
    // All ten texts are compared with their twins; only seven of them are held to ASCII below,
    // leaving out summary, summaryNone and channels.
    CheckWholeCatalogue<T>(
        kJapaneseBuiltinTexts, kEnglishBuiltinTexts,
        {TEMBRIX_FIELD(T, builtinsLead), TEMBRIX_FIELD(T, decays), TEMBRIX_FIELD(T, planHeading),
         TEMBRIX_FIELD(T, arrow), TEMBRIX_FIELD(T, planReasonLead), TEMBRIX_FIELD(T, planReason),
         TEMBRIX_FIELD(T, planReasonNone), TEMBRIX_FIELD(T, summary), TEMBRIX_FIELD(T, summaryNone),
         TEMBRIX_FIELD(T, channels)});
    // The words that go into the output's comments stay ASCII in English.
    for (std::string_view text :
         {kEnglishBuiltinTexts.builtinsLead, kEnglishBuiltinTexts.decays,
          kEnglishBuiltinTexts.planHeading, kEnglishBuiltinTexts.arrow,
          kEnglishBuiltinTexts.planReasonLead, kEnglishBuiltinTexts.planReason,
          kEnglishBuiltinTexts.planReasonNone}) {
        for (char c : text) {
            // The range is the printable part of ASCII, so a line break or tab fails too. A byte
            // of a longer UTF-8 character fails whether char is signed or not: 0xE2 is -30 or 226,
            // below 0x20 or above 0x7E.
            EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << text;
        }
    }
}

TEST(TextCatalogues, TableTexts) {
    using T = TableTexts;
    CheckWholeCatalogue<T>(
        kJapaneseTableTexts, kEnglishTableTexts,
        {TEMBRIX_FIELD(T, fileNotFound), TEMBRIX_FIELD(T, cannotOpen), TEMBRIX_FIELD(T, noMemory),
         TEMBRIX_FIELD(T, readError), TEMBRIX_FIELD(T, tableTooShort),
         TEMBRIX_FIELD(T, tableWithoutCandidates), TEMBRIX_FIELD(T, wideSize),
         TEMBRIX_FIELD(T, wideFormat), TEMBRIX_FIELD(T, wideDamaged), TEMBRIX_FIELD(T, wideValues),
         TEMBRIX_FIELD(T, notLoaded), TEMBRIX_FIELD(T, lookedIn), TEMBRIX_FIELD(T, makeIt),
         TEMBRIX_FIELD(T, makeWide)});
}

TEST(TextCatalogues, ReportTexts) {
    using T = report::ReportTexts;
    // CheckCatalogue and not CheckWholeCatalogue, because ReportTexts also has language and
    // modesLead, which are not in the list. No size is compared here, so a field added to
    // ReportTexts must be entered by hand to be checked.
    CheckCatalogue<T>(report::kJapaneseReportTexts, report::kEnglishReportTexts,
                      {TEMBRIX_FIELD(T, title),
                       TEMBRIX_FIELD(T, note),
                       TEMBRIX_FIELD(T, stop),
                       TEMBRIX_FIELD(T, legendHeading),
                       TEMBRIX_FIELD(T, legendExplanation),
                       TEMBRIX_FIELD(T, close),
                       TEMBRIX_FIELD(T, fair),
                       TEMBRIX_FIELD(T, far),
                       TEMBRIX_FIELD(T, closeRange),
                       TEMBRIX_FIELD(T, fairRange),
                       TEMBRIX_FIELD(T, farRange),
                       TEMBRIX_FIELD(T, summaryHeading),
                       TEMBRIX_FIELD(T, voiceColumn),
                       TEMBRIX_FIELD(T, resultColumn),
                       TEMBRIX_FIELD(T, distanceColumn),
                       TEMBRIX_FIELD(T, cosineColumn),
                       TEMBRIX_FIELD(T, bandColumn),
                       TEMBRIX_FIELD(T, halfFrequency),
                       TEMBRIX_FIELD(T, distance),
                       TEMBRIX_FIELD(T, onePeriod),
                       TEMBRIX_FIELD(T, inverted),
                       TEMBRIX_FIELD(T, waveSteps),
                       TEMBRIX_FIELD(T, energyAbove),
                       TEMBRIX_FIELD(T, harmonics),
                       TEMBRIX_FIELD(T, onePeriodLabel),
                       TEMBRIX_FIELD(T, harmonicsLabel),
                       TEMBRIX_FIELD(T, modulator),
                       TEMBRIX_FIELD(T, carrier),
                       TEMBRIX_FIELD(T, voiceText),
                       TEMBRIX_FIELD(T, copy),
                       TEMBRIX_FIELD(T, copied),
                       TEMBRIX_FIELD(T, notCopied),
                       TEMBRIX_FIELD(T, heldNote),
                       TEMBRIX_FIELD(T, heldNoteTitle),
                       TEMBRIX_FIELD(T, instrumentFile),
                       TEMBRIX_FIELD(T, famiTrackerFile),
                       TEMBRIX_FIELD(T, vgmFile),
                       TEMBRIX_FIELD(T, builtinsHeading),
                       TEMBRIX_FIELD(T, builtinsTitle),
                       TEMBRIX_FIELD(T, customVoice),
                       TEMBRIX_FIELD(T, planHeading),
                       TEMBRIX_FIELD(T, planColumn),
                       TEMBRIX_FIELD(T, planCustom),
                       TEMBRIX_FIELD(T, modeSeparator)});
    // A language code and not words to translate, so it is compared with its exact value instead
    // of going through the list.
    EXPECT_EQ(report::kEnglishReportTexts.language, "en");
    EXPECT_FALSE(ContainsJapanese(report::kEnglishReportTexts.modesLead));
}

TEST(TextCatalogues, SongUpdateTexts) {
    using U = SongUpdateTexts;
    CheckWholeCatalogue<U>(
        kJapaneseSongUpdateTexts, kEnglishSongUpdateTexts,
        {TEMBRIX_FIELD(U, summary), TEMBRIX_FIELD(U, addedNumbers), TEMBRIX_FIELD(U, unchangedNote),
         TEMBRIX_FIELD(U, nothingChanged), TEMBRIX_FIELD(U, keptEdited),
         TEMBRIX_FIELD(U, keptDiffers), TEMBRIX_FIELD(U, keptMarked), TEMBRIX_FIELD(U, orphaned),
         TEMBRIX_FIELD(U, moved), TEMBRIX_FIELD(U, unplayable), TEMBRIX_FIELD(U, planRemoved),
         TEMBRIX_FIELD(U, notDecodable), TEMBRIX_FIELD(U, tooLong), TEMBRIX_FIELD(U, menuItem),
         TEMBRIX_FIELD(U, notWritten)});
    EXPECT_EQ(&SongUpdateTextsFor(Language::kEnglish), &kEnglishSongUpdateTexts);
}

// Four catalogues in one test. The checks do not end it, so a failure in one still lets the others
// run. notANote, notAChip and chipNeedsBuiltin are fields of both CliTexts and RenderTexts, and
// the trace gives only the field's name; the line of the failing call tells which catalogue is
// meant.
TEST(TextCatalogues, CommandLineTexts) {
    using C = cli::CliTexts;
    CheckWholeCatalogue<C>(
        cli::kJapaneseCliTexts, cli::kEnglishCliTexts,
        {TEMBRIX_FIELD(C, notANote), TEMBRIX_FIELD(C, noteWithoutUser),
         TEMBRIX_FIELD(C, notAnOffset), TEMBRIX_FIELD(C, autoOffsetNeedsWholeText),
         TEMBRIX_FIELD(C, textAndWaves), TEMBRIX_FIELD(C, oneTextOnly), TEMBRIX_FIELD(C, notAChip),
         TEMBRIX_FIELD(C, chipNeedsBuiltin), TEMBRIX_FIELD(C, listSeparator),
         TEMBRIX_FIELD(C, orWord), TEMBRIX_FIELD(C, voicesNotWritten),
         TEMBRIX_FIELD(C, reportNotWritten), TEMBRIX_FIELD(C, instrumentsNotWritten),
         TEMBRIX_FIELD(C, wavsNotWritten), TEMBRIX_FIELD(C, updateAlone),
         TEMBRIX_FIELD(C, updateOnly), TEMBRIX_FIELD(C, songNotWritten),
         TEMBRIX_FIELD(C, backupNotWritten)});
    using A = arguments::ArgumentTexts;
    CheckWholeCatalogue<A>(arguments::kJapaneseArgumentTexts, arguments::kEnglishArgumentTexts,
                           {TEMBRIX_FIELD(A, noSuchOption), TEMBRIX_FIELD(A, needsValue),
                            TEMBRIX_FIELD(A, takesNoValue)});
    using R = render::RenderTexts;
    CheckWholeCatalogue<R>(
        render::kJapaneseRenderTexts, render::kEnglishRenderTexts,
        {TEMBRIX_FIELD(R, notAnFnumber), TEMBRIX_FIELD(R, notABlock), TEMBRIX_FIELD(R, notAVolume),
         TEMBRIX_FIELD(R, notABuiltin), TEMBRIX_FIELD(R, bareBuiltinNumber),
         TEMBRIX_FIELD(R, notSeconds), TEMBRIX_FIELD(R, notANote), TEMBRIX_FIELD(R, notAChip),
         TEMBRIX_FIELD(R, onlyOneInput), TEMBRIX_FIELD(R, fnumWithBlock),
         TEMBRIX_FIELD(R, noteOrFnum), TEMBRIX_FIELD(R, builtinOrInput),
         TEMBRIX_FIELD(R, chipNeedsBuiltin), TEMBRIX_FIELD(R, standardInput),
         TEMBRIX_FIELD(R, standardOutput), TEMBRIX_FIELD(R, noDefinition),
         TEMBRIX_FIELD(R, wavNotWritten), TEMBRIX_FIELD(R, vgmNotWritten)});
    using M = tablegen::MakeTableTexts;
    CheckWholeCatalogue<M>(tablegen::kJapaneseMakeTableTexts, tablegen::kEnglishMakeTableTexts,
                           {TEMBRIX_FIELD(M, badRecord), TEMBRIX_FIELD(M, moreThanOneOutput),
                            TEMBRIX_FIELD(M, recordTakesNoOutput), TEMBRIX_FIELD(M, badWideRecord),
                            TEMBRIX_FIELD(M, cannotWrite)});
}

// Each catalogue is chosen by the language, Japanese being the original.
std::string ReadSource(const char* path) {
    // TEMBRIX_SOURCE_DIR must be a string literal, as it is joined with the slash at compile time.
    // path is counted from that directory.
    std::ifstream in(std::string(TEMBRIX_SOURCE_DIR "/") + path, std::ios::binary);
    // EXPECT, because an ASSERT returns without a value and cannot stand in a function that
    // returns a string. A file that is not there fails here and then reads as empty, so a search
    // that hopes to find nothing in it does not hide the loss.
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One set of English words names the modes: the menu's, on the page (which
// takes them from the core), the desktop entry's actions and the Windows
// notes alike.
TEST(TextCatalogues, ModesHaveOneSetOfEnglishWords) {
    const std::string desktop = ReadSource("res/tembrix.desktop");
    const std::string windows = ReadSource("win32/README-windows.txt");
    // A mode added to kModeDescriptions needs its pair of names in the desktop entry and its words
    // in the Windows notes before this passes.
    for (const ModeDescription& mode : kModeDescriptions) {
        const std::string english(mode.englishMenuText);
        const std::string japanese(mode.menuText);
        // The line breaks at both ends pin whole lines, and the two names must follow each other
        // directly, English as Name and Japanese as Name[ja]. A longer name that only begins with
        // the right words, or another key between the two, is not a match.
        EXPECT_NE(desktop.find("\nName=" + english + "\nName[ja]=" + japanese + "\n"),
                  std::string::npos)
            << english;
        EXPECT_NE(windows.find(japanese + " (" + english + ")"), std::string::npos) << english;
    }
    // The actions that join two modes join their words.
    EXPECT_NE(desktop.find("\nName=Search the whole file, Convert precisely\n"), std::string::npos);
    // The page is searched as source text and not run. It must not spell a mode's name itself,
    // only read englishLabel from the mode it is given; the first search stands for such a
    // spelled-out name, the second for the reading.
    const std::string page = ReadSource("web/page.js");
    EXPECT_EQ(page.find("Precise conversion"), std::string::npos);
    EXPECT_NE(page.find("mode.englishLabel"), std::string::npos);
}

// Addresses and not texts are compared, so a function that picks the wrong language fails even
// where two texts are alike. Taking the address also needs a function that returns a reference;
// one returning a copy would not compile here.
TEST(TextCatalogues, ChosenByLanguage) {
    EXPECT_EQ(&ConversionTextsFor(Language::kJapanese), &kJapaneseConversionTexts);
    EXPECT_EQ(&ConversionTextsFor(Language::kEnglish), &kEnglishConversionTexts);
    EXPECT_EQ(&FormatTextsFor(Language::kEnglish), &kEnglishFormatTexts);
    EXPECT_EQ(&BuiltinTextsFor(Language::kEnglish), &kEnglishBuiltinTexts);
    EXPECT_EQ(&TableTextsFor(Language::kEnglish), &kEnglishTableTexts);
    EXPECT_EQ(&report::ReportTextsFor(Language::kEnglish), &report::kEnglishReportTexts);
    EXPECT_EQ(&cli::CliTextsFor(Language::kJapanese), &cli::kJapaneseCliTexts);
    EXPECT_EQ(&arguments::ArgumentTextsFor(Language::kJapanese),
              &arguments::kJapaneseArgumentTexts);
    EXPECT_EQ(&render::RenderTextsFor(Language::kJapanese), &render::kJapaneseRenderTexts);
    EXPECT_EQ(&tablegen::MakeTableTextsFor(Language::kJapanese),
              &tablegen::kJapaneseMakeTableTexts);
}

}  // namespace
}  // namespace tembrix
