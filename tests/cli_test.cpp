#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "command_run.h"
#include "conversion_run.h"
#include "precise_matcher.h"
#include "scratch_dir.h"
#include "synthetic_table.h"
#include "text_shell.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;

using testing::CommandOutcome;

// Runs tembrix-convert in dir with the given arguments and standard input.
class CommandLine : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        scratch_ = new testing::ScratchDir("tembrix-cli");
        dir_ = new fs::path(scratch_->path());
        testing::WriteFile((*dir_ / "fm_table1.dat").string(),
                           testing::ToFileBytes(testing::MakeSyntheticRecords()));
    }
    static void TearDownTestSuite() {
        delete dir_;
        delete scratch_;
    }

    static CommandOutcome Convert(const std::string& args, const std::string& input = "") {
        return testing::RunInDirectory(
            *dir_, testing::ConverterCommand(TEMBRIX_CONVERT) + " " + args, input);
    }

    // What the same run gives in this process: the expected standard output.
    static std::string Expected(const std::string& text, const std::string& offset, bool half) {
        testing::TextShell shell;
        shell.clipboard = text;
        shell.offsetText = offset;
        shell.half = half;
        testing::PreparedTable table(testing::MakeSyntheticRecords());
        VoiceConverter converter(table.table());
        converter.RunConversion(shell);
        return shell.writes == 1 ? *shell.clipboard : "";
    }

    static inline testing::ScratchDir* scratch_ = nullptr;
    static fs::path* dir_;
};
fs::path* CommandLine::dir_ = nullptr;

const std::string kVoices =
    "@s1 = { 00 10 20 30 40 50 60 70 7F 70 60 50 40 30 20 10 00 F0 E0 D0 C0 B0 A0 90 80 90 A0 B0 "
    "C0 D0 E0 F0 }\r\n"
    "@s2 = { 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 80 80 80 80 80 80 80 80 80 80 80 80 "
    "80 80 80 80 }\r\n";

TEST_F(CommandLine, ConvertsLikeTheDialog) {
    struct Case {
        std::string args;
        std::string offset;
        bool half;
    };
    const Case cases[] = {
        {"", "15", false},
        {"-", "15", false},
        {"--offset -1 --half", "-1", true},
        {"--offset=abc stdin", "abc", false},
        {"--table fm_table1.dat --half --offset 80", "80", true},
    };
    for (const Case& c : cases) {
        const CommandOutcome o = Convert(c.args, kVoices);
        EXPECT_EQ(o.status, 0) << c.args;
        EXPECT_EQ(o.err, "2 波形変換しました\n") << c.args;
        EXPECT_EQ(o.out, Expected(kVoices, c.offset, c.half)) << c.args;
        EXPECT_EQ(o.out.size() % 2, 0u);
    }
}

TEST_F(CommandLine, ReadsTheInputLikeTheClipboard) {
    // Text after a NUL is not read.
    CommandOutcome o =
        Convert("", kVoices.substr(0, kVoices.size() / 2 + 14) + std::string(1, '\0') +
                        kVoices.substr(kVoices.size() / 2 + 14));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "1 波形変換しました\n");
    // Only the first 1,048,576 bytes are read.
    o = Convert("", std::string(1048576, ' ') + kVoices);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "データを取得できませんでした\n");
}

TEST_F(CommandLine, ReportsFailuresWithTheirStatus) {
    struct Case {
        std::string args;
        std::string input;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"", "", 1, "データを取得できませんでした\n"},
        {"", "@S1 = { }\r\n" + kVoices, 1, "データを取得できませんでした\n"},
        {"", "@v1 = {" + kVoices.substr(7), 1, "音色番号を取得できませんでした\n"},
        {"--offset 98", kVoices, 1, "@s2 の出力番号 100 は範囲外です (0〜99)\n"},
        // An input that cannot be read is named, with the system's reason.
        {"no-such-input", kVoices, 1,
         "tembrix-convert: no-such-input: No such file or directory\n"},
        {".", kVoices, 1, "tembrix-convert: .: Is a directory\n"},
        {"--table missing.dat", kVoices, 3,
         "fm_table1.dat ファイルを読み込めませんでした\nmissing.datファイルが見つかりません\n"},
        {"--table .", kVoices, 3,
         "fm_table1.dat ファイルを読み込めませんでした\nファイルをオープンできません\n"},
        {"--table stdin", kVoices, 3,
         "fm_table1.dat ファイルを読み込めませんでした\nファイルのサイズが足りません\n"},
    };
    for (const Case& c : cases) {
        const CommandOutcome o = Convert(c.args, c.input);
        EXPECT_EQ(o.status, c.status) << c.args;
        EXPECT_EQ(o.err, c.err) << c.args;
        EXPECT_EQ(o.out, "") << c.args;
    }
}

TEST_F(CommandLine, FindsEveryVoiceOfAMusicFileWithWholeText) {
    const std::string music = TEMBRIX_MUSIC_DIR "/broken_definitions.mml";
    testing::TextShell shell;
    shell.clipboard = testing::ReadWholeFile(music);
    shell.modes.wholeText = true;
    testing::PreparedTable table(testing::MakeSyntheticRecords());
    VoiceConverter converter(table.table());
    converter.RunConversion(shell);
    ASSERT_EQ(shell.writes, 1);

    // The same run, the same output; the skipped definitions by line on
    // standard error after the count.
    for (const std::string& args :
         {"--whole-text '" + music + "'", std::string("--whole-text -")}) {
        const CommandOutcome o = Convert(args, testing::ReadWholeFile(music));
        EXPECT_EQ(o.status, 0) << args;
        EXPECT_EQ(o.out, *shell.clipboard) << args;
        EXPECT_EQ(o.err, shell.messages.at(0) + "\n") << args;
        EXPECT_EQ(o.err.rfind("3 波形変換しました\n変換しなかった定義 5 件:\n3 行目 @s2: ", 0), 0u);
    }
    // Without the mode the comment line on top ends the reading.
    EXPECT_EQ(Convert("'" + music + "'").err, "データを取得できませんでした\n");
    // A full-width offset reads as its ASCII form.
    EXPECT_EQ(Convert("--offset '－５'", kVoices).out, Expected(kVoices, "-5", false));
}

TEST_F(CommandLine, AnswersUsageHelpAndVersion) {
    const std::string usage =
        "usage: tembrix-convert [--offset TEXT] [--half] [--table FILE] [INPUT|-]\n";
    for (const char* bad : {"--bogus", "--offset", "a b", "--table"}) {
        const CommandOutcome o = Convert(bad);
        EXPECT_EQ(o.status, 2) << bad;
        EXPECT_EQ(o.err, usage) << bad;
    }
    CommandOutcome o = Convert("--help");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.substr(0, usage.size()), usage);
    o = Convert("--version");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("tembrix-convert ", 0), 0u);
}

// A copy of the program in a prefix of its own, started from another folder:
// the table is found under <prefix>/share/tembrix, and when it is nowhere the
// warning names every place searched.
TEST_F(CommandLine, FindsTheTableFromItsOwnFolderOrSaysWhereItLooked) {
    const fs::path prefix = *dir_ / "prefix";
    const fs::path work = *dir_ / "elsewhere";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/tembrix");
    fs::create_directories(work);
    fs::copy_file(TEMBRIX_CONVERT, prefix / "bin/tembrix-convert");
    const std::string command = "'" + (prefix / "bin/tembrix-convert").string() + "'";
    const std::string configured = std::string(TEMBRIX_DATA_DIR) + "/fm_table1.dat";
    if (fs::exists(configured)) {
        GTEST_SKIP() << "a table is installed at " << configured;
    }

    CommandOutcome o = testing::RunInDirectory(work, command, kVoices);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "");
    const std::string tableWarning =
        "fm_table1.dat ファイルを読み込めませんでした\n"
        "fm_table1.datファイルが見つかりません\n"
        "Looked for it in:\n  " +
        (work / "fm_table1.dat").string() + "\n  " + (prefix / "bin/fm_table1.dat").string() +
        "\n  " + (prefix / "share/tembrix/fm_table1.dat").string() + "\n  " + configured +
        "\nMake it with tembrix-make-table, which writes fm_table1.dat into "
        "the current directory, or with tembrix-make-table FILE.\n";
    EXPECT_EQ(o.err, tableWarning);
    // The precise mode names the missing table the same way, then its wide
    // set when that is missing too.
    o = testing::RunInDirectory(work, command + " --precise", kVoices);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, tableWarning + kPreciseSetUnavailableText +
                         "\nfm_wide1.datファイルが見つかりません\n");
    fs::copy_file(TEMBRIX_GENERATED_WIDE_SET, work / "fm_wide1.dat");
    o = testing::RunInDirectory(work, command + " --precise", kVoices);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, tableWarning);

    fs::copy_file(*dir_ / "fm_table1.dat", prefix / "share/tembrix/fm_table1.dat");
    o = testing::RunInDirectory(work, command, kVoices);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "2 波形変換しました\n");
    EXPECT_EQ(o.out, Expected(kVoices, "15", false));
}

}  // namespace
}  // namespace tembrix
