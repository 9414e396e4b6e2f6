/*
 * Drives the session behind the converter's dialog without a window: a TextShell holds the
 * clipboard and the offset box, and callbacks from the tests choose files and folders or open
 * pages. The table has to be loaded before Convert does anything. Convert keeps its result as the
 * last run, which the report and the two instrument exports read, so before it they can only say
 * that there is no run. Updating a song file goes its own way, from the chosen path and the offset
 * box to the file. What the user should be told comes back as a Notice, or as an empty optional if
 * nothing was chosen.
 */
#include "converter_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_run.h"
#include "converted_voice_output.h"
#include "furnace_files.h"
#include "report_html.h"
#include "report_item.h"
#include "scratch_dir.h"
#include "song_update_texts.h"
#include "synthetic_table.h"
#include "text_shell.h"
#include "voice_text.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;
using testing::TextShell;

// A session over a synthetic table in a scratch folder.
class ConverterSessionTest : public ::testing::Test {
  protected:
    ConverterSessionTest() {
        testing::WriteFile(tableFile_, testing::ToFileBytes(testing::MakeSyntheticRecords()));
    }

    // A conversion of two voices, as the convert button runs it.
    static TextShell TwoVoices() {
        TextShell shell;
        shell.clipboard = testing::VoiceText("@s1 = {") + testing::VoiceText("@s7 = {");
        return shell;
    }

    // The order matters: tableFile_ is built from dir_ and has to be declared after it. The
    // sessions are locals of the tests, so they end before registry_ does.
    testing::ScratchDir dir_;
    const std::string tableFile_ = dir_.File("fm_table1.dat");
    AllocationRegistry registry_;
};

// Modes are named in one fixed order, whole text, precise, built-ins, joined by a middle dot in
// Japanese and by a comma in English. Without a mode the dash goes too. No table is loaded, since
// the title doesn't depend on it.
TEST(ConverterSessionTitle, NamesTheModesThatAreOnInTheirLanguage) {
    struct Case {
        ConversionModes modes;
        Language language;
        std::string title;
    };
    const Case cases[] = {
        {{}, Language::kJapanese, "Tembrix"},
        {{}, Language::kEnglish, "Tembrix"},
        {{.wholeText = true}, Language::kJapanese, "Tembrix — 全体"},
        {{.wholeText = true, .builtin = true}, Language::kJapanese, "Tembrix — 全体・内蔵"},
        {{.wholeText = true, .precise = true, .builtin = true},
         Language::kJapanese,
         "Tembrix — 全体・高精度・内蔵"},
        {{.precise = true}, Language::kEnglish, "Tembrix — Precise"},
        {{.wholeText = true, .builtin = true},
         Language::kEnglish,
         "Tembrix — Whole file, Built-ins"},
    };
    for (const Case& c : cases) {
        AllocationRegistry registry;
        const ConverterSession session(registry, std::string("unused.dat"), c.language, c.modes);
        EXPECT_EQ(session.Title(), c.title);
    }
}

// A chip other than the YM2413 is named in the title as its word; the
// YM2413 chosen again leaves the title as it was.
TEST_F(ConverterSessionTest, AChipOtherThanTheYm2413IsNamedInTheTitle) {
    struct Case {
        ConversionModes modes;
        Language language;
        fmchip::OpllChip chip;
        std::string title;
    };
    const Case cases[] = {
        {{}, Language::kJapanese, fmchip::OpllChip::kVrc7, "Tembrix — VRC7"},
        {{.builtin = true}, Language::kJapanese, fmchip::OpllChip::kVrc7, "Tembrix — 内蔵・VRC7"},
        {{.wholeText = true, .builtin = true},
         Language::kEnglish,
         fmchip::OpllChip::kYm2423,
         "Tembrix — Whole file, Built-ins, YM2423"},
        {{.builtin = true},
         Language::kEnglish,
         fmchip::OpllChip::kYmf281,
         "Tembrix — Built-ins, YMF281"},
        {{.builtin = true}, Language::kJapanese, fmchip::OpllChip::kYm2413, "Tembrix — 内蔵"},
    };
    for (const Case& c : cases) {
        ConverterSession session(registry_, TableChoice{tableFile_}, c.language, c.modes);
        // A new session starts with the YM2413, so the last case sets the chip it already has. The
        // chip's word comes after the modes, and the first case shows that it appears even with
        // the built-in mode off.
        EXPECT_EQ(session.chip(), fmchip::OpllChip::kYm2413);
        session.SetChip(c.chip);
        EXPECT_EQ(session.chip(), c.chip);
        EXPECT_EQ(session.Title(), c.title);
    }
    EXPECT_EQ(ChipMenuTitle(Language::kJapanese), "音源");
    EXPECT_EQ(ChipMenuTitle(Language::kEnglish), "Chip");
    EXPECT_EQ(ChipMenuText(fmchip::OpllChip::kYm2413, Language::kJapanese), "YM2413 (MSX-MUSIC)");
    EXPECT_EQ(ChipMenuText(fmchip::OpllChip::kVrc7, Language::kJapanese), "VRC7 (ファミコン)");
    EXPECT_EQ(ChipMenuText(fmchip::OpllChip::kVrc7, Language::kEnglish), "VRC7 (Famicom)");
    EXPECT_EQ(ChipMenuText(fmchip::OpllChip::kYm2423, Language::kEnglish), "YM2423");
}

// The chip chosen lists its own built-ins in the built-in mode's run, and
// the YM2413 chosen again lists the YM2413's as before.
TEST_F(ConverterSessionTest, TheChosenChipsBuiltinsAreListed) {
    ConverterSession session(registry_, TableChoice{tableFile_}, Language::kEnglish,
                             {.builtin = true});
    ASSERT_EQ(session.LoadTable(), "");
    // The dialog's shell carries the session's modes into a run.
    const auto builtinRun = [] {
        TextShell shell = TwoVoices();
        shell.modes.builtin = true;
        return shell;
    };
    // Convert puts its result in the clipboard that held the input, so each run needs a fresh
    // shell. This first result is the baseline for both comparisons below.
    TextShell before = builtinRun();
    session.Convert(before);
    ASSERT_EQ(session.lastRun().voices.size(), 2u);
    session.SetChip(fmchip::OpllChip::kVrc7);
    TextShell vrc7 = builtinRun();
    session.Convert(vrc7);
    for (const ConvertedVoice& voice : session.lastRun().voices) {
        // On an empty list the inner loop would pass without checking anything.
        ASSERT_FALSE(voice.builtins.empty());
        for (const BuiltinChoice& choice : voice.builtins) {
            EXPECT_EQ(choice.chip, fmchip::OpllChip::kVrc7);
        }
    }
    EXPECT_EQ(session.lastRun().builtinPitch.chip, fmchip::OpllChip::kVrc7);
    EXPECT_NE(*vrc7.clipboard, *before.clipboard);
    session.SetChip(fmchip::OpllChip::kYm2413);
    TextShell again = builtinRun();
    session.Convert(again);
    EXPECT_EQ(*again.clipboard, *before.clipboard);
}

TEST(ConverterSessionModes, FromArgumentsAndTurnedOnAndOffOneByOne) {
    // An unknown argument is passed over and those after it still count. A repeated one leaves its
    // mode on and doesn't switch it back.
    EXPECT_EQ(ModesFromArguments({"--whole-text", "--unknown", "--precise"}),
              (ConversionModes{.wholeText = true, .precise = true}));
    EXPECT_EQ(ModesFromArguments({"--builtin", "--builtin"}), (ConversionModes{.builtin = true}));
    // Only the whole argument counts.
    EXPECT_FALSE(ModesFromArguments({"--whole-text=1", "whole-text", "--PRECISE", ""}).any());
    EXPECT_FALSE(ModesFromArguments({}).any());

    AllocationRegistry registry;
    ConverterSession session(registry, std::string("unused.dat"));
    // Index 0 is whole text and 2 is built-ins. Setting 2 gives built-ins, toggling 0 adds whole
    // text, and toggling 2 takes built-ins away again, which leaves whole text alone.
    session.SetMode(2, true);
    EXPECT_EQ(session.modes(), (ConversionModes{.builtin = true}));
    session.ToggleMode(0);
    session.ToggleMode(2);
    EXPECT_EQ(session.modes(), (ConversionModes{.wholeText = true}));
    EXPECT_EQ(session.Title(), "Tembrix — 全体");
    session.SetModes({});
    EXPECT_EQ(session.Title(), "Tembrix");
}

TEST_F(ConverterSessionTest, ConvertsWhileTheTableIsLoadedAndNotAfterTheRelease) {
    ConverterSession session(registry_, tableFile_);
    EXPECT_EQ(session.offset(), 15);
    // The dialog's shell carries the session's modes into a run.
    const auto builtinRun = [] {
        TextShell shell = TwoVoices();
        shell.modes.builtin = true;
        return shell;
    };
    // A call before the load is ignored in silence, with no message to the user, even in the
    // built-in mode.
    TextShell before = builtinRun();
    session.Convert(before);
    EXPECT_TRUE(before.messages.empty()) << "no run before the table is loaded";

    ASSERT_EQ(session.LoadTable(), "");
    EXPECT_TRUE(session.tableLoaded());
    EXPECT_TRUE(session.canConvert());
    // The loaded table counts as one block in the registry, so the count shows whether it is still
    // held.
    EXPECT_EQ(registry_.count(), 1);
    TextShell shell = TwoVoices();
    session.Convert(shell);
    ASSERT_EQ(shell.messages, std::vector<std::string>{"2 波形変換しました"});
    EXPECT_EQ(session.lastRun().voices.size(), 2u);

    session.ReleaseAllBlocks();
    EXPECT_EQ(registry_.count(), 0);
    // The two answers part here. tableLoaded tells how the load went and stays true, while
    // canConvert also needs the table's block and turns false once that is released.
    EXPECT_FALSE(session.canConvert());
    EXPECT_TRUE(session.tableLoaded()) << "the start still loaded it";
    TextShell after = TwoVoices();
    session.Convert(after);
    EXPECT_TRUE(after.messages.empty());
    EXPECT_EQ(session.ConvertFiles(after, {dir_.File("none.fuw")}), "");
    EXPECT_EQ(after.writes, 0);
}

TEST_F(ConverterSessionTest, AMissingTableGivesTheOneWarningInTheSessionsLanguage) {
    for (const Language language : {Language::kJapanese, Language::kEnglish}) {
        const TableChoice missing(dir_.File("missing.dat"));
        ConverterSession session(registry_, missing, language);
        // The expected text is built from the same choice and language, so this checks which
        // warning is given and not its wording.
        EXPECT_EQ(session.LoadTable(), TableWarningText(missing, "", language));
        EXPECT_FALSE(session.tableLoaded());
        EXPECT_FALSE(session.canConvert());
    }
}

TEST_F(ConverterSessionTest, ReportIsWrittenOpenedAndEachFailureSaid) {
    ConverterSession session(registry_, tableFile_);
    ASSERT_EQ(session.LoadTable(), "");
    // Neither cache nor tembrix exists yet. ShowReport has to make both, but only once there is a
    // run to write.
    const fs::path folder = fs::path(dir_.File("cache")) / "tembrix";
    std::vector<fs::path> opened;
    bool opens = true;
    // Records each page it is asked to open and answers with opens. That is captured by reference,
    // so the test can turn later calls into failures.
    const auto open = [&](const fs::path& page) {
        opened.push_back(page);
        return opens;
    };
    const report::ReportItemTexts& texts = report::kJapaneseReportItemTexts;
    EXPECT_EQ(session.ShowReport(folder, open),
              (Notice{Notice::Kind::kInformation, std::string(texts.noRun)}));
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(fs::exists(folder)) << "nothing is made before a run";

    TextShell shell = TwoVoices();
    session.Convert(shell);
    const fs::path page = folder / "report.html";
    EXPECT_EQ(
        session.ShowReport(folder, open),
        (Notice{Notice::Kind::kInformation, std::string(texts.written) + "\n" + page.string()}));
    ASSERT_EQ(opened, std::vector<fs::path>{page});
    std::ifstream written(page, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}),
              report::ReportHtml(session.lastRun()));

    // The page is written before it is opened, so this failure still leaves a report, and the
    // warning gives its path.
    opens = false;
    EXPECT_EQ(
        session.ShowReport(folder, open),
        (Notice{Notice::Kind::kWarning, std::string(texts.notOpened) + "\n" + page.string()}));

    // A file where the folder should be.
    const fs::path blocked = dir_.File("blocked");
    std::ofstream(blocked) << "x";
    const Notice notWritten = session.ShowReport(blocked, open);
    EXPECT_EQ(notWritten.kind, Notice::Kind::kWarning);
    // rfind with position 0 tests for a prefix. The reason after it depends on the system, so only
    // its presence is checked.
    EXPECT_EQ(notWritten.text.rfind(std::string(texts.notWritten) + "\n", 0), 0u)
        << notWritten.text;
    EXPECT_GT(notWritten.text.size(), texts.notWritten.size() + 1) << "the reason follows";
    // One call was for the page that opened and one for the page that didn't. The failed write
    // adds none, as there is no page to open.
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(ConverterSessionTest, FurnaceInstrumentsGoWhereTheUserChose) {
    ConverterSession session(registry_, tableFile_, Language::kEnglish);
    ASSERT_EQ(session.LoadTable(), "");
    int asked = 0;
    fs::path answer;
    // answer is read anew at each call. While it is empty it stands for a dialog closed without a
    // choice, which gives no notice at all, neither success nor warning.
    const auto choose = [&] {
        ++asked;
        return answer;
    };
    EXPECT_EQ(
        session.SaveForFurnace(choose),
        (Notice{Notice::Kind::kInformation, std::string(report::kEnglishReportItemTexts.noRun)}));
    EXPECT_EQ(asked, 0) << "no folder is asked for before a run";

    TextShell shell = TwoVoices();
    session.Convert(shell);
    EXPECT_EQ(session.SaveForFurnace(choose), std::nullopt) << "no folder chosen";
    EXPECT_EQ(asked, 1);

    answer = dir_.File("instruments");
    fs::create_directories(answer);
    EXPECT_EQ(
        session.SaveForFurnace(choose),
        (Notice{Notice::Kind::kInformation, "Instrument files saved: 2\n" + answer.string()}));
    EXPECT_EQ(std::distance(fs::directory_iterator(answer), fs::directory_iterator()), 2);

    // Voices that share an output number each keep a file, and the count is
    // of the files written.
    TextShell twice;
    // Both waves are number 1, so with offset 15 both voices get 16. The second file takes the
    // ending -2, or it would overwrite the first.
    twice.clipboard = testing::VoiceText("@s1 = {") + testing::VoiceText("@s1 = {");
    session.Convert(twice);
    answer = dir_.File("same-number");
    EXPECT_EQ(
        session.SaveForFurnace(choose),
        (Notice{Notice::Kind::kInformation, "Instrument files saved: 2\n" + answer.string()}));
    EXPECT_TRUE(fs::is_regular_file(answer / "v16.fui"));
    EXPECT_TRUE(fs::is_regular_file(answer / "v16-2.fui"));
    EXPECT_EQ(std::distance(fs::directory_iterator(answer), fs::directory_iterator()), 2);

    // A file where the folder's parent should be.
    std::ofstream(dir_.File("blocked")) << "x";
    // A folder can't be made below a plain file, so the save has to fail here whatever the user's
    // rights are.
    answer = fs::path(dir_.File("blocked")) / "instruments";
    const std::optional<Notice> failed = session.SaveForFurnace(choose);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->kind, Notice::Kind::kWarning);
    EXPECT_EQ(failed->text.rfind(std::string(report::kEnglishFurnaceItemTexts.notWritten), 0), 0u);
}

// The FamiTracker item writes the last run's VRC7 instruments as the
// Furnace item writes its files, in the Furnace item's words.
TEST_F(ConverterSessionTest, FamiTrackerInstrumentsGoWhereTheUserChose) {
    // Modes and chip keep their defaults, so the VRC7 instruments must come out without that chip
    // or the built-in mode being chosen.
    ConverterSession session(registry_, tableFile_, Language::kJapanese);
    ASSERT_EQ(session.LoadTable(), "");
    fs::path answer;
    const auto choose = [&] { return answer; };
    EXPECT_EQ(
        session.SaveForFamiTracker(choose),
        (Notice{Notice::Kind::kInformation, std::string(report::kJapaneseReportItemTexts.noRun)}));

    TextShell twice;
    twice.clipboard = testing::VoiceText("@s1 = {") + testing::VoiceText("@s1 = {");
    session.Convert(twice);
    EXPECT_EQ(session.SaveForFamiTracker(choose), std::nullopt) << "no folder chosen";
    answer = dir_.File("famitracker");
    EXPECT_EQ(session.SaveForFamiTracker(choose),
              (Notice{Notice::Kind::kInformation,
                      "2 個の楽器ファイルを保存しました\n" + answer.string()}));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(answer)) {
        files.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, hence the sort. The hyphen comes before the full
    // stop in ASCII, so v16-2.fti is first and v16.fti second.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"v16-2.fti", "v16.fti"}));
    for (std::size_t v = 0; v < 2; ++v) {
        // The sorted names run against the order of the voices: voice 0 is in files[1], v16.fti,
        // and voice 1 in files[0], v16-2.fti.
        EXPECT_EQ(testing::ReadWholeFile(answer / files[1 - v]),
                  FamiTrackerInstrumentBytes(session.lastRun().voices[v]))
            << v;
    }

    std::ofstream(dir_.File("blocked")) << "x";
    answer = fs::path(dir_.File("blocked")) / "instruments";
    const std::optional<Notice> failed = session.SaveForFamiTracker(choose);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->kind, Notice::Kind::kWarning);
    EXPECT_EQ(failed->text.rfind("楽器ファイルを書き込めませんでした\n", 0), 0u) << failed->text;
}

// The context menu's update item: the chosen song rewritten in place with
// the dialog's modes and offset box, and what happened said.
TEST_F(ConverterSessionTest, UpdatesTheSongTheUserChose) {
    ConverterSession session(registry_, tableFile_, Language::kEnglish);
    ASSERT_EQ(session.LoadTable(), "");
    fs::path answer;
    const auto choose = [&] { return answer; };
    TextShell box;
    box.offsetText = "auto";
    EXPECT_EQ(session.UpdateSongFile(box, choose), std::nullopt) << "no file chosen";

    const std::string song = "; song\r\n" + testing::VoiceText("@s1 = {") + "; end\r\n";
    answer = dir_.File("song.mml");
    // Binary mode matters on Windows, where text mode would write each CR LF as CR CR LF.
    std::ofstream(answer, std::ios::binary) << song;
    const std::optional<Notice> added = session.UpdateSongFile(box, choose);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->kind, Notice::Kind::kInformation);
    // The notice starts with the path and an LF. Searching from the path's length plus 1 skips
    // that LF, so the path and the first status line are compared. No voice of the song takes a
    // number, so the automatic offset is 15, and @s1 gets 15 + 1 = 16.
    EXPECT_EQ(added->text.substr(0, added->text.find('\n', answer.string().size() + 1)),
              answer.string() + "\nreplaced 0, added 1 (@v16), kept 0, orphaned 0");
    const std::string updated = testing::ReadWholeFile(answer);
    // The 7 characters are the closing comment line with its CR LF, so this compares all of the
    // song that stands before it.
    EXPECT_EQ(updated.substr(0, song.size() - 7), song.substr(0, song.size() - 7));
    EXPECT_NE(updated.find("\r\n@v16 = { ; @s1 #"), std::string::npos) << updated;
    EXPECT_TRUE(updated.ends_with("; end\r\n"));

    // The box's number is the new blocks' offset; a second run changes nothing.
    box.offsetText = "20";
    // The block keeps number 16, although a new block for @s1 would now get 20 + 1 = 21. A changed
    // offset doesn't renumber blocks that are already in the song.
    const std::optional<Notice> again = session.UpdateSongFile(box, choose);
    ASSERT_TRUE(again.has_value());
    EXPECT_NE(again->text.find("The song is unchanged"), std::string::npos) << again->text;
    EXPECT_EQ(testing::ReadWholeFile(answer), updated);

    std::ofstream(answer, std::ios::binary) << "\xFF\xFE";
    const std::optional<Notice> refused = session.UpdateSongFile(box, choose);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind, Notice::Kind::kWarning);
    EXPECT_EQ(refused->text, "song.mml: neither UTF-8 nor CP932 (Shift-JIS); not updated");
}

}  // namespace
}  // namespace tembrix
