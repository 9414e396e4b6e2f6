/*
 * Runs the tembrix-convert program as a user would, through a command string, standard input and
 * an environment, and checks its exit status, standard output and standard error. Where voices are
 * expected, the output is mostly compared with the same conversion done in this process on the
 * synthetic table, so no converted bytes are stored here. The tests of a fixture share one scratch
 * folder, which is made before its first test and holds the table; the wave-file fixture adds
 * sample waves to it. Files written by one test therefore stay visible to later ones, and names
 * must not collide. Messages are checked word for word, in Japanese unless a test sets another
 * environment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "command_run.h"
#include "conversion_modes.h"
#include "conversion_run.h"
#include "conversion_texts.h"
#include "furnace_instrument.h"
#include "precise_matcher.h"
#include "scratch_dir.h"
#include "synthetic_run.h"
#include "synthetic_table.h"
#include "text_shell.h"
#include "wave_files.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;

using testing::CommandOutcome;

// Runs tembrix-convert in dir with the given arguments and standard input.
class CommandLine : public ::testing::Test {
  protected:
    // Called once before the first test of the suite, not before each test. The synthetic table is
    // written under the name the converter looks for by default, in the folder it is started from,
    // so runs without --table find it.
    static void SetUpTestSuite() {
        scratch_ = new testing::ScratchDir("tembrix-cli");
        dir_ = new fs::path(scratch_->path());
        testing::WriteFile((*dir_ / "fm_table1.dat").string(),
                           testing::ToFileBytes(testing::MakeSyntheticRecords()));
    }
    // Called once after the last test of the suite, and inherited by WaveFileCommand, which
    // defines no teardown of its own. The pointers are not reset, so nothing may use them until
    // the next SetUpTestSuite assigns them again.
    static void TearDownTestSuite() {
        delete dir_;
        delete scratch_;
    }

    // The arguments are joined into the command as they stand, and a shell splits them: a caller
    // has to put its own quotes around a value with blanks, an empty value or a path, as in
    // --offset=' 5' or --wav ''. Relative names are looked up in the scratch folder. The default
    // environment is Japanese, which is why a test that passes none expects Japanese messages.
    static CommandOutcome Convert(const std::string& args, const std::string& input = "",
                                  std::string_view environment = testing::kJapaneseEnvironment) {
        return testing::RunInDirectory(
            *dir_, testing::ConverterCommand(TEMBRIX_CONVERT) + " " + args, input, environment);
    }

    // What the same run gives in this process: the expected standard output.
    static std::string Expected(const std::string& text, const std::string& offset, bool half) {
        // The shell's clipboard is both ends of the run: it holds the input text first and the
        // voices after a write. Without exactly one write it may still hold the input, so the
        // result is then an empty string. As empty output would match that, callers check the exit
        // status as well.
        testing::TextShell shell;
        shell.clipboard = text;
        shell.offsetText = offset;
        shell.half = half;
        testing::RunOnSyntheticTable(shell);
        return shell.writes == 1 ? *shell.clipboard : "";
    }

    // Both pointers belong to CommandLine and are shared with WaveFileCommand. This works because
    // GoogleTest finishes one suite, teardown included, before it sets up the next; they are valid
    // only between those two calls.
    static inline testing::ScratchDir* scratch_ = nullptr;
    static fs::path* dir_;
};
fs::path* CommandLine::dir_ = nullptr;

// Two definitions of 32 bytes each, one in upper-case and one in lower-case hex. Tests cut this
// text by position: each line is 107 characters with its CR LF, "@s1" is the first 3 and "@s1 = {"
// the first 7. A change to the spacing or the length moves those cuts. At the default offset of 15
// the voices become @v16 and @v17.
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
    // The offset column is the text that would stand in the dialog's box, not a number, so "+7"
    // and "-0" are handed on with their signs. No --offset at all means 15, while --offset= means
    // an empty box. "-", "stdin" and no name at all each read standard input.
    const Case cases[] = {
        {"", "15", false},
        {"-", "15", false},
        {"--offset -1 --half", "-1", true},
        {"--offset=+7 stdin", "+7", false},
        {"--offset -0", "-0", false},
        {"--offset= --half", "", true},  // an empty offset, as an empty box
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
    // The text is 214 bytes long, so the NUL goes in at 107 + 14 = 121. The 14 characters "@s2 = {
    // 7f 7f " come before it, which leaves the second definition cut off after two values, and
    // only the first voice is converted.
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "1 波形変換しました\n");
    // Only the first 1,048,576 bytes are read, and the cut is told.
    o = Convert("", std::string(1048576, ' ') + kVoices);
    // The blanks fill the limit exactly, so both voices lie behind it and nothing is found. The
    // second message tells the user that the text was cut, not just that it held no voice.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "データを取得できませんでした\n" +
                         std::string(kJapaneseConversionTexts.textCut) + "\n");
}

// A leading UTF-8 byte-order mark, which Windows editors write, is no part of
// the text, from a file or from standard input; one further on is.
TEST_F(CommandLine, SkipsALeadingByteOrderMark) {
    const std::string bom = "\xEF\xBB\xBF";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the converter is started on it.
    std::ofstream(*dir_ / "bom.txt", std::ios::binary) << bom + kVoices;
    struct Case {
        const char* args;
        std::string input;
        int status;
        std::string err;
        std::string out;
    };
    const Case cases[] = {
        {"", bom + kVoices, 0, "2 波形変換しました\n", Expected(kVoices, "15", false)},
        {"bom.txt --half", "", 0, "2 波形変換しました\n", Expected(kVoices, "15", true)},
        {"--whole-text", bom + kVoices, 0, "2 波形変換しました\n", ""},
        {"", bom + bom + kVoices, 1,
         "データを取得できませんでした\ntembrix-convert: テキストの先のほうに波形音色の定義が 2 "
         "個あります (最初は "
         "1 "
         "行目)。--whole-text で変換できます\n",
         ""},
        // The mark does not count against the 1 MiB the text may fill.
        {"", bom + kVoices + std::string(1048576 - kVoices.size(), ' '), 0, "2 波形変換しました\n",
         ""},
    };
    for (const Case& c : cases) {
        const CommandOutcome o = Convert(c.args, c.input);
        EXPECT_EQ(o.status, c.status) << c.args;
        EXPECT_EQ(o.err, c.err) << c.args;
        // An empty expected output means "not compared" here, not "must be empty". The
        // --whole-text case, the refused text and the 1 MiB text rely on the status and the
        // message alone.
        if (!c.out.empty()) {
            EXPECT_EQ(o.out, c.out) << c.args;
        }
    }
}

// What the default mode passes over is told on standard error; standard
// output keeps the bytes the run gives in this process.
TEST_F(CommandLine, WarnsOfWhatTheDefaultModePassedOver) {
    auto voices = [](int count) {
        std::string text;
        for (int v = 0; v < count; ++v) {
            text += "@s" + std::to_string(v % 80) + kVoices.substr(3, kVoices.find('\n') - 2);
        }
        return text;
    };
    // Starts with a line feed because it is appended to a count line that is written without its
    // own.
    const std::string cut = "\n" + std::string(kJapaneseConversionTexts.textCut) + "\n";
    struct Case {
        const char* name;
        std::string text;
        std::string err;
    };
    // One run converts at most 256 waves: 257 leave 1 over and 300 leave 44. In the last case the
    // text also passes 1 MiB, but it ends at the NUL, right behind the two voices, so no cut is
    // expected.
    const Case cases[] = {
        {"256 voices", voices(256), "256 波形変換しました\n"},
        {"257 voices", voices(257),
         "256 波形変換しました\n変換しなかった定義 1 件:\n257 行目 @s16: 一度に変換できる 256 "
         "波形を超えています\n"},
        {"300 voices", voices(300),
         "256 波形変換しました\n変換しなかった定義 44 件:\n257 行目 @s16: 一度に変換できる 256 "
         "波形を超えています\n"},
        {"a text beyond 1 MiB", kVoices + std::string(1048576, ' '), "2 波形変換しました" + cut},
        {"a text of 1 MiB with a NUL", kVoices + std::string(1, '\0') + std::string(1048576, ' '),
         "2 波形変換しました\n"},
    };
    for (const Case& c : cases) {
        const CommandOutcome o = Convert("--offset 0", c.text);
        EXPECT_EQ(o.status, 0) << c.name;
        EXPECT_EQ(o.out, Expected(c.text, "0", false)) << c.name;
        // Only the beginning is compared, since the 300-voice case lists 44 skipped definitions
        // and just the first is spelled out here. A message that goes on after the expected text
        // therefore passes too.
        EXPECT_EQ(o.err.substr(0, c.err.size()), c.err) << c.name;
    }
}

// The clash report and the automatic offset on the music fixtures.
TEST_F(CommandLine, ReportsClashesAndChoosesAFreeOffset) {
    const std::string dir = TEMBRIX_MUSIC_DIR "/";
    const std::string chose = " を選びました (どの @v とも重なりません)\n";
    struct Case {
        std::string args;
        int status;
        std::string err;
        const char* firstLine;  // of standard output
    };
    const Case cases[] = {
        {"--whole-text '" + dir + "morning_forest.mml'", 0,
         "3 波形変換しました\nテキストに既にある @v と重なる出力番号 1 件:\n"
         "10 行目 @s00: @v15 は 16 行目で定義済みです\n",
         "@v15 = { ; @s00\r\n"},
        {"--whole-text --offset auto '" + dir + "morning_forest.mml'", 0,
         "3 波形変換しました\nオフセット 16" + chose, "@v16 = { ; @s00\r\n"},
        {"--whole-text --offset=auto '" + dir + "packed_voices.mml'", 0,
         "4 波形変換しました\nオフセット 15" + chose, "@v15 = { ; @s00\r\n"},
        {"--whole-text '" + dir + "packed_voices.mml'", 0, "4 波形変換しました\n",
         "@v15 = { ; @s00\r\n"},
        {"--whole-text --offset auto '" + dir + "no_free_offset.mml'", 1,
         std::string(kJapaneseConversionTexts.noFreeOffset) + "\n", ""},
    };
    for (const Case& c : cases) {
        const CommandOutcome o = Convert(c.args);
        EXPECT_EQ(o.status, c.status) << c.args;
        EXPECT_EQ(o.err, c.err) << c.args;
        // For the failing case the expected first line is empty and this check holds for any
        // output. The next one covers it, by requiring output to be empty exactly when the status
        // is not 0.
        EXPECT_EQ(o.out.substr(0, std::string(c.firstLine).size()), c.firstLine) << c.args;
        EXPECT_EQ(o.out.empty(), c.status != 0) << c.args;
    }
}

// The exit statuses the tests in this suite and the wave-file suite rely on: 0 converted, 1
// nothing converted because of the input, its text or its numbers, 2 a usage error, 3 a table or
// wide set that could not be loaded, 4 voices or instruments that could not be written, 5
// converted but with some wave files refused.
TEST_F(CommandLine, ReportsFailuresWithTheirStatus) {
    struct Case {
        std::string args;
        std::string input;
        int status;
        std::string err;  // in Japanese; then in English
        std::string english;
    };
    // Reading stops at the first line that is no usable definition, such as "@S1 = { }" or a
    // comment; the voices behind it are counted and the first one's line is given, with a wording
    // of its own for a single voice. With --offset 98, @s1 would fit at 99, but @s2 reaches 100,
    // and that one voice fails the whole run: no output is written for @s1 either.
    const Case cases[] = {
        {"", "", 1, "データを取得できませんでした\n", "No wavetable voice found\n"},
        {"", "@S1 = { }\r\n" + kVoices, 1,
         "データを取得できませんでした\ntembrix-convert: テキストの先のほうに波形音色の定義が 2 "
         "個あります (最初は 2 行目)。--whole-text で変換できます\n",
         "No wavetable voice found\ntembrix-convert: the text defines 2 wavetable voices "
         "further on (the first on line 2); --whole-text converts them\n"},
        {"", "; one voice\n" + kVoices.substr(0, kVoices.find('\n') + 1), 1,
         "データを取得できませんでした\ntembrix-convert: テキストの先のほう (2 行目) "
         "に波形音色の定義があります。--whole-text で変換できます\n",
         "No wavetable voice found\ntembrix-convert: the text defines a wavetable voice "
         "further on (on line 2); --whole-text converts it\n"},
        {"", "@v1 = {" + kVoices.substr(7), 1, "音色番号を取得できませんでした\n",
         "No voice number found\n"},
        {"--offset 98", kVoices, 1, "@s2 の出力番号 100 は範囲外です (0〜99)\n",
         "@s2: output number 100 is out of range (0 to 99)\n"},
        // An input that cannot be read is named, with the system's reason.
        {"no-such-input", kVoices, 1, "tembrix-convert: no-such-input: No such file or directory\n",
         "tembrix-convert: no-such-input: No such file or directory\n"},
        {".", kVoices, 1, "tembrix-convert: .: Is a directory\n",
         "tembrix-convert: .: Is a directory\n"},
        {"--table missing.dat", kVoices, 3,
         "fm_table1.dat ファイルを読み込めませんでした\nmissing.datファイルが見つかりません\n",
         "Could not load fm_table1.dat\nmissing.dat: file not found\n"},
        {"--table .", kVoices, 3,
         "fm_table1.dat ファイルを読み込めませんでした\nファイルをオープンできません\n",
         "Could not load fm_table1.dat\ncannot open the file\n"},
        {"--table stdin", kVoices, 3,
         "fm_table1.dat ファイルを読み込めませんでした\nファイルのサイズが足りません\n",
         "Could not load fm_table1.dat\nthe file is too short\n"},
    };
    for (const Case& c : cases) {
        // InEachLanguage takes the English text first, while this struct lists the Japanese one
        // first, so the two are passed in swapped order. New cases must keep to the struct's
        // order.
        for (const auto& [environment, err] : testing::InEachLanguage(c.english, c.err)) {
            const CommandOutcome o = Convert(c.args, c.input, environment);
            EXPECT_EQ(o.status, c.status) << c.args;
            EXPECT_EQ(o.err, err) << c.args << " in " << environment;
            EXPECT_EQ(o.out, "") << c.args;
        }
    }
}

// The in-process run of the same file is the reference for the bytes and for the message, so only
// the start of the message is written out here.
TEST_F(CommandLine, FindsEveryVoiceOfAMusicFileWithWholeText) {
    const std::string music = TEMBRIX_MUSIC_DIR "/broken_definitions.mml";
    testing::TextShell shell;
    shell.clipboard = testing::ReadWholeFile(music);
    shell.modes.wholeText = true;
    testing::RunOnSyntheticTable(shell);
    // Stops the test if nothing was written, because the clipboard would then still hold the music
    // text and the comparisons below would be made against the input.
    ASSERT_EQ(shell.writes, 1);

    // The same run, the same output; the skipped definitions by line on
    // standard error after the count.
    for (const std::string& args :
         {"--whole-text '" + music + "'", std::string("--whole-text -")}) {
        // The music is given on standard input in both rounds, though only the round with "-"
        // names that as its source.
        const CommandOutcome o = Convert(args, testing::ReadWholeFile(music));
        EXPECT_EQ(o.status, 0) << args;
        EXPECT_EQ(o.out, *shell.clipboard) << args;
        EXPECT_EQ(o.err, shell.messages.at(0) + "\n") << args;
        EXPECT_EQ(o.err.rfind("3 波形変換しました\n変換しなかった定義 5 件:\n3 行目 @s2: ", 0), 0u);
    }
    // Without the mode the comment line on top ends the reading, and the
    // voices further on are pointed out.
    EXPECT_EQ(
        Convert("'" + music + "'").err,
        "データを取得できませんでした\ntembrix-convert: テキストの先のほうに波形音色の定義が 3 "
        "個あります (最初は 2 行目)。--whole-text で変換できます\n");
    EXPECT_EQ(Convert("'" + music + "'", "", testing::kEnglishEnvironment).err,
              "No wavetable voice found\ntembrix-convert: the text defines 3 wavetable voices "
              "further on (the first on line 2); --whole-text converts them\n");
}

// The usage line is English whatever the language of the message above it. It is expected as the
// end of each usage error and as the beginning of the --help text, so a new option in that line
// has to be added here as well.
const std::string kUsage =
    "usage: tembrix-convert [--offset TEXT] [--half] [--table FILE] [INPUT|-]\n";

// Builds the message without the program's name, which the test's loop puts in front. The value
// must come back as the program received it, blanks and full-width digits included, after the
// shell has removed the quotes.
std::string NotAnOffset(const std::string& value) {
    return "--offset " + value + ": not a whole number (digits, with a sign or without) or auto";
}

// The Japanese counterpart of NotAnOffset. Both must quote the value in the same way, as each case
// passes the same string to the two.
std::string NotAnOffsetJa(const std::string& value) {
    return "--offset " + value + ": 整数 (符号を付けてもよい半角数字) か auto ではありません";
}

// Every usage error names the argument and the problem, then shows the usage
// line, and ends with status 2 before anything is read or written.
TEST_F(CommandLine, NamesEachUsageErrorAndItsArgument) {
    struct Case {
        std::string args;
        // The first line, after the program's name, in English and Japanese.
        std::string problem;
        std::string japanese;
    };
    // An option word is not swallowed as a file name: in "--report --wav out", --report counts as
    // lacking its value. An empty value counts as missing for --report, --wav and --fui, whereas
    // --offset accepts one. The word auto is recognised in any case, but not with a blank before
    // it or a letter after it. 2147483648 is one more than a signed 32-bit integer can hold, so it
    // is refused instead of wrapping to a negative number.
    const Case cases[] = {
        {"--bogus", "--bogus: no such option", "--bogus: そのようなオプションはありません"},
        {"--bogus=3 --half", "--bogus: no such option",
         "--bogus: そのようなオプションはありません"},
        {"-x", "-x: no such option", "-x: そのようなオプションはありません"},
        {"--half=1", "--half takes no value", "--half には値を付けられません"},
        {"--whole-text=yes", "--whole-text takes no value", "--whole-text には値を付けられません"},
        {"--offset", "--offset needs a value (TEXT)", "--offset には値 (TEXT) が必要です"},
        {"--report --wav out", "--report needs a value (FILE)",
         "--report には値 (FILE) が必要です"},
        {"--table", "--table needs a value (FILE)", "--table には値 (FILE) が必要です"},
        {"--report", "--report needs a value (FILE)", "--report には値 (FILE) が必要です"},
        {"--report=", "--report needs a value (FILE)", "--report には値 (FILE) が必要です"},
        {"--wav ''", "--wav needs a value (DIR)", "--wav には値 (DIR) が必要です"},
        {"--fui=", "--fui needs a value (DIR)", "--fui には値 (DIR) が必要です"},
        {"--note", "--note needs a value (NOTE)", "--note には値 (NOTE) が必要です"},
        {"--note C5", "--note C5: only with --wav, --report or --builtin, which play the note",
         "--note C5: 音を鳴らす --wav、--report か --builtin と一緒にだけ使えます"},
        {"--note C5 --fui out",
         "--note C5: only with --wav, --report or --builtin, which play the note",
         "--note C5: 音を鳴らす --wav、--report か --builtin と一緒にだけ使えます"},
        {"--offset auto",
         "--offset auto: only with --whole-text, which knows the text's own @v "
         "numbers",
         "--offset auto: テキストの @v 番号を調べる --whole-text と一緒にだけ使えます"},
        {"--offset AUTO --precise",
         "--offset auto: only with --whole-text, which knows the "
         "text's own @v numbers",
         "--offset auto: テキストの @v 番号を調べる --whole-text と一緒にだけ使えます"},
        // The offset is a sign and digits, or auto, and nothing else.
        {"--offset abc", NotAnOffset("abc"), NotAnOffsetJa("abc")},
        {"--offset 1e1", NotAnOffset("1e1"), NotAnOffsetJa("1e1")},
        {"--offset=' 5'", NotAnOffset(" 5"), NotAnOffsetJa(" 5")},
        {"--offset '5 '", NotAnOffset("5 "), NotAnOffsetJa("5 ")},
        {"--offset '－５'", NotAnOffset("－５"), NotAnOffsetJa("－５")},
        {"--offset +", NotAnOffset("+"), NotAnOffsetJa("+")},
        {"--offset 0x10", NotAnOffset("0x10"), NotAnOffsetJa("0x10")},
        {"--offset 2147483648", NotAnOffset("2147483648"), NotAnOffsetJa("2147483648")},
        {"--offset ' auto' --whole-text", NotAnOffset(" auto"), NotAnOffsetJa(" auto")},
        {"--offset autos --whole-text", NotAnOffset("autos"), NotAnOffsetJa("autos")},
        {"a b", "b: one music text at a time (or any number of wave files)",
         "b: 音楽テキストは一度に 1 つです (波形ファイルはいくつでも)"},
    };
    for (const Case& c : cases) {
        for (const auto& [environment, problem] : testing::InEachLanguage(c.problem, c.japanese)) {
            // Convertible voices are supplied on standard input even though the arguments are
            // wrong. Empty output then shows that the error stopped the run, not that there was
            // nothing to convert.
            const CommandOutcome o = Convert(c.args, kVoices, environment);
            EXPECT_EQ(o.status, 2) << c.args;
            EXPECT_EQ(o.err, "tembrix-convert: " + problem + "\n" + kUsage)
                << c.args << " in " << environment;
            EXPECT_EQ(o.out, "") << c.args;
        }
    }
    // Two of the cases name "out" as a folder, one for --wav and one for --fui. It must not have
    // been created on the way to the error. As the folder is shared by the suite, no other
    // CommandLine test may use that name.
    EXPECT_FALSE(fs::exists(*dir_ / "out"));
}

// The messages are in the user's language as gettext would choose it, and
// standard output is the same bytes in every language. A Windows program
// speaks the interface's language, which Wine takes from the locale: English
// for C.
TEST_F(CommandLine, SpeaksTheUsersLanguage) {
    struct Environment {
        const char* variables;
        Language language;
    };
    // The C and POSIX locales name no language. The native program then falls back to Japanese,
    // while a Windows build under Wine is told English, so the expectation depends on which
    // program is being tested.
    const Language c = testing::TestingWindowsPrograms() ? Language::kEnglish : Language::kJapanese;
    // LANGUAGE, LC_ALL and LC_MESSAGES all take precedence over LANG in gettext's order. They are
    // removed so that a setting on the machine running the tests cannot override the LANG given
    // here.
    const Environment environments[] = {
        {"env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C", c},
        {"env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=POSIX", c},
        {"env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=ja_JP.UTF-8", Language::kJapanese},
        {"env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8", Language::kEnglish},
    };
    struct Case {
        std::string args;
        std::string input;
        int status;
        std::string japanese;  // standard error
        std::string english;
    };
    // Covers the statuses 0 to 3, so that each kind of message is seen in each environment: the
    // count, the missing voice, the hint about voices further on, the usage error and the table
    // error.
    const Case cases[] = {
        {"", kVoices, 0, "2 波形変換しました\n", "2 waves converted\n"},
        {"", "no voices here\n", 1, "データを取得できませんでした\n", "No wavetable voice found\n"},
        {"", "; a voice\r\n" + kVoices.substr(0, kVoices.find('\n') + 1), 1,
         "データを取得できませんでした\ntembrix-convert: テキストの先のほう (2 行目) "
         "に波形音色の定義があります。--whole-text で変換できます\n",
         "No wavetable voice found\ntembrix-convert: the text defines a wavetable voice "
         "further on (on line 2); --whole-text converts it\n"},
        {"--bogus", "", 2, "tembrix-convert: --bogus: そのようなオプションはありません\n" + kUsage,
         "tembrix-convert: --bogus: no such option\n" + kUsage},
        {"--table missing.dat", kVoices, 3,
         "fm_table1.dat ファイルを読み込めませんでした\nmissing.datファイルが見つかりません\n",
         "Could not load fm_table1.dat\nmissing.dat: file not found\n"},
    };
    // One run serves as the reference for the successful cases in all the environments. The check
    // that it is not empty keeps the later comparisons from passing on two empty outputs.
    const std::string output = Convert("", kVoices).out;
    ASSERT_FALSE(output.empty());
    for (const Case& k : cases) {
        for (const Environment& e : environments) {
            const CommandOutcome o = testing::RunInDirectory(
                *dir_, testing::ConverterCommand(TEMBRIX_CONVERT) + " " + k.args, k.input,
                e.variables);
            EXPECT_EQ(o.status, k.status) << k.args << " in " << e.variables;
            EXPECT_EQ(o.err, e.language == Language::kEnglish ? k.english : k.japanese)
                << k.args << " in " << e.variables;
            EXPECT_EQ(o.out, k.status == 0 ? output : "") << k.args << " in " << e.variables;
        }
    }
}

TEST_F(CommandLine, AnswersHelpAndVersion) {
    const std::string& usage = kUsage;
    CommandOutcome o = Convert("--help");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.substr(0, usage.size()), usage);
    // The help is English in every language, the modes' menu words too.
    for (const auto& [environment, unused] : testing::InEachLanguage("", "")) {
        const CommandOutcome help = Convert("--help", "", environment);
        EXPECT_EQ(help.out, o.out) << environment;
        for (const ModeDescription& mode : kModeDescriptions) {
            // Rebuilds a line of the option list: the option, one blank, then padding so that the
            // description starts at column 15. An option of 6 characters gets 1 + 8 blanks. This
            // layout holds for options of up to 14 characters; a longer one would make the
            // unsigned padding count wrap around.
            EXPECT_NE(help.out.find(std::string(mode.option) + " " +
                                    std::string(15 - mode.option.size() - 1, ' ') +
                                    std::string(mode.englishMenuText) + "\n"),
                      std::string::npos)
                << mode.option << " in " << environment;
            // The other menu wording must not appear in the help in any environment, which would
            // show that the language had leaked into it.
            EXPECT_EQ(help.out.find(mode.menuText), std::string::npos) << mode.option;
        }
    }
    o = Convert("--version");
    EXPECT_EQ(o.status, 0);
    // Only the program's name and the blank behind it are compared, so the version number can
    // change without touching this test.
    EXPECT_EQ(o.out.rfind("tembrix-convert ", 0), 0u);
}

// "--" ends the options: a file whose name starts with dashes is read.
TEST_F(CommandLine, TakesEverythingAfterTwoDashesAsTheInput) {
    std::ofstream(*dir_ / "--half", std::ios::binary) << kVoices;
    struct Case {
        std::string args;
        std::string input;  // standard input
        std::string offset;
        bool half;
    };
    // Options before the two dashes still count, as the second case shows, where the first --half
    // is the option and the second the file. After them "-" keeps its meaning of standard input,
    // and nothing after them reads standard input too.
    const Case cases[] = {
        {"-- --half", "", "15", false},
        {"--half -- --half", "", "15", true},
        {"--offset 3 -- -", kVoices, "3", false},
        {"--offset=20 --", kVoices, "20", false},
    };
    for (const Case& c : cases) {
        const CommandOutcome o = Convert(c.args, c.input);
        EXPECT_EQ(o.status, 0) << c.args;
        EXPECT_EQ(o.err, "2 波形変換しました\n") << c.args;
        EXPECT_EQ(o.out, Expected(kVoices, c.offset, c.half)) << c.args;
    }
    const CommandOutcome missing = Convert("-- --bogus");
    // Status 1 and not 2: behind the two dashes --bogus is a file that does not exist, not an
    // unknown option.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "tembrix-convert: --bogus: No such file or directory\n");
    // The folder is shared by the suite, so the oddly named file is taken away again.
    fs::remove(*dir_ / "--half");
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
    // The copy is started by its full path, in quotes for the shell, and not through
    // ConverterCommand, since the test depends on the folder the program lies in.
    const std::string command = "'" + (prefix / "bin/tembrix-convert").string() + "'";
    const std::string configured = std::string(TEMBRIX_DATA_DIR) + "/fm_table1.dat";
    // This place is compiled into the program and lies outside the scratch folder. With a table
    // there the runs below would find it, and the expected failures could not occur.
    if (fs::exists(configured)) {
        GTEST_SKIP() << "a table is installed at " << configured;
    }

    // The steps below add one file at a time and depend on that order: first neither the table nor
    // the wide set exists, then only the wide set, and last the table as well.
    CommandOutcome o = testing::RunInDirectory(work, command, kVoices);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "");
    // The places are listed in a fixed order: the current folder, the program's own folder,
    // share/tembrix beside that folder's parent, and the configured data folder. The list and the
    // advice after it are English even in a Japanese run.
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
    // set when that is missing too, and how to make that.
    o = testing::RunInDirectory(work, command + " --precise", kVoices);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, tableWarning + std::string(kJapaneseConversionTexts.preciseSetUnavailable) +
                         "\nfm_wide1.datファイルが見つかりません\n"
                         "tembrix-make-table --wide で作れます (今のフォルダーに fm_wide1.dat "
                         "を書きます。tembrix-make-table --wide FILE でその名前に)\n");
    // With the wide set in the current folder, the precise run has only the table left to complain
    // about, so the message shrinks to the plain warning.
    fs::copy_file(TEMBRIX_GENERATED_WIDE_SET, work / "fm_wide1.dat");
    o = testing::RunInDirectory(work, command + " --precise", kVoices);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, tableWarning);

    // The table goes under the prefix and not into the current folder, so success shows that the
    // program found it by way of its own location.
    fs::copy_file(*dir_ / "fm_table1.dat", prefix / "share/tembrix/fm_table1.dat");
    o = testing::RunInDirectory(work, command, kVoices);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "2 波形変換しました\n");
    EXPECT_EQ(o.out, Expected(kVoices, "15", false));
}

// Wave files in, instruments out: the files are copied into the folder the
// program runs in, so that every path is as a user types it.
class WaveFileCommand : public CommandLine {
  protected:
    // Hides the base class's function of the same name, so that one has to be called explicitly,
    // and first: it creates the folder the waves are copied into. The files include cut.fuw, which
    // ends early, and one.fuw, whose wave is too narrow, for the tests of refusals.
    static void SetUpTestSuite() {
        CommandLine::SetUpTestSuite();
        for (const char* name :
             {"saw.fuw", "pulse.dmw", "lead.WA", "bank.ws", "cut.fuw", "fds.fuw", "one.fuw"}) {
            fs::copy_file(fs::path(TEMBRIX_WAVE_DIR) / name, *dir_ / name);
        }
    }

    // What the same files give in this process: the expected standard output.
    static std::string ExpectedFromFiles(const std::vector<std::string>& names,
                                         const std::string& offset) {
        // The order of the names matters, since output numbers are handed out in that order. Files
        // that the converter is expected to refuse are left out of the list by the callers.
        WaveFileSet files;
        for (const std::string& name : names) {
            const std::string bytes = testing::ReadWholeFile(*dir_ / name);
            // The name is passed bare, as it is typed on the command line, because it ends up in
            // the comment after each "@v" and the outputs are compared byte for byte. The cast
            // only turns the characters of the string into the unsigned bytes the reader takes.
            files.Add(ReadWaveFile(
                name, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
        }
        testing::TextShell shell;
        shell.offsetText = offset;
        testing::RunOnSyntheticTable(shell, files);
        return shell.writes == 1 ? *shell.clipboard : "";
    }
};

TEST_F(WaveFileCommand, ConvertsWaveFilesAndWritesInstruments) {
    const CommandOutcome o = Convert("saw.fuw pulse.dmw lead.WA --fui out/");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "3 波形変換しました\n");
    EXPECT_EQ(o.out, ExpectedFromFiles({"saw.fuw", "pulse.dmw", "lead.WA"}, "15"));
    EXPECT_EQ(o.out.rfind("@v15 = { ; saw.fuw\r\n", 0), 0u);
    // The name stored inside an instrument joins the output number and the source file. The files
    // themselves are numbered from the default offset: 15, 16 and 17 for the three waves.
    const char* const names[] = {"@v15 saw.fuw", "@v16 pulse.dmw", "@v17 lead.WA"};
    for (int v = 0; v < 3; ++v) {
        const std::string bytes =
            testing::ReadWholeFile(*dir_ / "out" / FurnaceInstrumentFileName(15 + v));
        const FurnaceInstrumentFile read = ReadFurnaceInstrument(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        // An empty reason means the instrument could be read back, so this checks the file's
        // structure before its name is looked at.
        EXPECT_EQ(read.why, "") << v;
        EXPECT_EQ(read.name, names[v]);
    }
    EXPECT_FALSE(fs::exists(*dir_ / "out" / "v18.fui"));

    // A music text's voices are written as instruments too.
    const CommandOutcome text = Convert("--fui text-out", kVoices);
    // Here the numbers come from the text: @s1 and @s2 plus 15 give v16 and v17, unlike the wave
    // files, which start at 15 itself.
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(fs::exists(*dir_ / "text-out" / "v16.fui"));
    EXPECT_TRUE(fs::exists(*dir_ / "text-out" / "v17.fui"));
}

// Wave files have no text whose voices they could clash with: auto is 15
// there, with or without the whole text.
TEST_F(WaveFileCommand, TakesTheAutomaticOffsetAs15) {
    const std::string expected = ExpectedFromFiles({"saw.fuw", "pulse.dmw"}, "15");
    // Makes sure the reference really starts at @v15 before it is used. An empty string from a
    // failed in-process run would otherwise be compared as if it were a result.
    ASSERT_EQ(expected.rfind("@v15 = { ; saw.fuw\r\n", 0), 0u);
    for (const char* args :
         {"--offset auto saw.fuw pulse.dmw", "--offset=AUTO saw.fuw pulse.dmw",
          "--whole-text --offset auto saw.fuw pulse.dmw", "saw.fuw pulse.dmw --offset Auto"}) {
        const CommandOutcome o = Convert(args);
        EXPECT_EQ(o.status, 0) << args;
        EXPECT_EQ(o.out, expected) << args;
        EXPECT_EQ(o.err,
                  "2 波形変換しました\nオフセット 15 を選びました (どの @v とも重なりません)\n")
            << args;
    }
}

// A wave of another width is read at its own, named with it; widths outside
// 2–256 are refused like any damaged file.
TEST_F(WaveFileCommand, ConvertsWavesOfOtherWidthsAndRefusesTooNarrowOnes) {
    const CommandOutcome o = Convert("fds.fuw saw.fuw one.fuw --fui wide-out");
    // Status 5 tells a partial success: the two usable waves are converted and only one.fuw is
    // refused. The refused file takes no output number, so the others are numbered as if it had
    // not been given.
    EXPECT_EQ(o.status, 5);
    EXPECT_EQ(o.out, ExpectedFromFiles({"fds.fuw", "saw.fuw"}, "15"));
    // The width is added to the name of the 64-step wave, while saw.fuw stays without one. The
    // same label is expected inside the instrument file below.
    EXPECT_EQ(o.out.rfind("@v15 = { ; fds.fuw (64 steps)\r\n", 0), 0u);
    EXPECT_NE(o.out.find("\r\n@v16 = { ; saw.fuw\r\n"), std::string::npos);
    EXPECT_EQ(o.err,
              "2 波形変換しました\n読めなかったファイル 1 件:\n"
              "one.fuw: 波形の幅が 1 です (2〜256 を変換できます)\n");
    const std::string bytes = testing::ReadWholeFile(*dir_ / "wide-out" / "v15.fui");
    EXPECT_EQ(
        ReadFurnaceInstrument({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})
            .name,
        "@v15 fds.fuw (64 steps)");
    EXPECT_EQ(Convert("one.fuw", "", testing::kEnglishEnvironment).err,
              "No wavetable voice found\nFiles not read (1):\n"
              "one.fuw: the wave's width is 1 (widths 2 to 256 can be converted)\n");
}

TEST_F(WaveFileCommand, ConvertsTheReadableFilesAndNamesTheOthers) {
    const CommandOutcome o = Convert("--offset 0 missing.fuw bank.ws cut.fuw saw.fuw");
    EXPECT_EQ(o.status, 5);
    EXPECT_EQ(o.out, ExpectedFromFiles({"bank.ws", "saw.fuw"}, "0"));
    // bank.ws supplies 32 waves, which take @v0 to @v31 at offset 0, so saw.fuw comes out as @v32
    // and the count is 32 + 1 = 33. The missing and the damaged file leave no gap in the numbers
    // and are listed in the order they were given.
    EXPECT_NE(o.out.find("@v32 = { ; saw.fuw\r\n"), std::string::npos);
    EXPECT_EQ(o.err,
              "33 波形変換しました\n読めなかったファイル 2 件:\n"
              "missing.fuw: No such file or directory\n"
              "cut.fuw: ファイルが途中で終わっています (169 バイト)\n");
    EXPECT_EQ(
        Convert("--offset 0 missing.fuw bank.ws cut.fuw saw.fuw", "", testing::kEnglishEnvironment)
            .err,
        "33 waves converted\nFiles not read (2):\n"
        "missing.fuw: No such file or directory\n"
        "cut.fuw: the file ends early (169 bytes)\n");

    // When none of the files can be read the status is 1, not the 5 of a partial success, and the
    // instrument folder is not created.
    const CommandOutcome none = Convert("cut.fuw missing.WA --fui none");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_FALSE(fs::exists(*dir_ / "none"));

    // Instruments that cannot be written: a file stands where the folder
    // should be.
    const CommandOutcome blocked = Convert("saw.fuw --fui saw.fuw");
    EXPECT_EQ(blocked.status, 4);
    // Searched for and not compared as a whole, since only this part of the message matters here.
    EXPECT_NE(blocked.err.find("tembrix-convert: 楽器ファイルを書き込めませんでした: saw.fuw"),
              std::string::npos);
    EXPECT_NE(Convert("saw.fuw --fui saw.fuw", "", testing::kEnglishEnvironment)
                  .err.find("tembrix-convert: instrument files not written: saw.fuw"),
              std::string::npos);
}

// Voices that share an output number each get an instrument file of their
// own, named as tembrix-render names its WAV files.
TEST_F(CommandLine, InstrumentsThatShareANumberKeepAFileEach) {
    const std::string s1 = kVoices.substr(0, kVoices.find('\n') + 1);
    const std::string s2 = kVoices.substr(kVoices.find('\n') + 1);
    struct Case {
        std::string args;
        std::string text;
        std::vector<std::string> files;
    };
    // Three voices with the numbers 1, 2 and 1 give 16, 17 and 16 at the default offset, so the
    // second 16 goes to v16-2.fui. The other case reaches the same clash through spelling: @s1 and
    // @s01 are both number 1. The lists are in sorted order, where "v16-2.fui" precedes "v16.fui"
    // because "-" sorts before ".".
    const Case cases[] = {
        {"--fui same", s1 + s2 + s1, {"v16-2.fui", "v16.fui", "v17.fui"}},
        {"--whole-text --fui same", s1 + "@s01" + s1.substr(3), {"v16-2.fui", "v16.fui"}},
    };
    for (const Case& c : cases) {
        // Both cases write to the same folder. Files of the first would otherwise be counted in
        // the second, which expects no v17.fui. Removing a folder that does not exist yet is no
        // error.
        fs::remove_all(*dir_ / "same");
        const CommandOutcome o = Convert(c.args, c.text);
        EXPECT_EQ(o.status, 0) << c.args << ": " << o.err;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(*dir_ / "same")) {
            files.push_back(entry.path().filename().string());
        }
        // A directory iterator returns entries in no particular order, so they are sorted before
        // the comparison.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files) << c.args;
        // The second voice of the number is the second file's.
        const std::string bytes = testing::ReadWholeFile(*dir_ / "same" / "v16-2.fui");
        const FurnaceInstrumentFile read = ReadFurnaceInstrument(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        EXPECT_EQ(read.why, "") << c.args;
        EXPECT_EQ(read.name.substr(0, 4), "@v16") << c.args;
    }
}

// A named pipe among the wave files is refused by name, never waited on.
TEST_F(WaveFileCommand, RefusesANamedPipeAmongTheFiles) {
    // mkfifo fails when the name already exists, so any earlier entry is removed first; removing a
    // missing file is no error.
    fs::remove(*dir_ / "pipe.fuw");
    ASSERT_EQ(::mkfifo((*dir_ / "pipe.fuw").c_str(), 0644), 0);
    for (const auto& [environment, refusals] :
         testing::InEachLanguage("Files not read (1):\n", "読めなかったファイル 1 件:\n")) {
        // Nothing ever writes to the pipe. A converter that opened it for reading in the ordinary
        // way would block, and this call would not return. The other file is still converted,
        // hence status 5.
        const CommandOutcome o = Convert("saw.fuw pipe.fuw", "", environment);
        EXPECT_EQ(o.status, 5) << environment;
        EXPECT_EQ(o.out, ExpectedFromFiles({"saw.fuw"}, "15"));
        EXPECT_NE(o.err.find(refusals +
                             "pipe.fuw: a named pipe (FIFO) is not read; only standard input may "
                             "be a pipe\n"),
                  std::string::npos)
            << o.err;
    }
}

// Standard output that cannot take the voices fails the run with the
// system's reason, as a file beside them that cannot be written does.
TEST_F(CommandLine, AStandardOutputThatCannotBeWrittenIsExitFour) {
    for (const auto& [environment, told] : testing::InEachLanguage(
             "tembrix-convert: standard output: voices not written: No space left on device\n",
             "tembrix-convert: 標準出力に音色を書き込めませんでした: No space left on device\n")) {
        // /dev/full is a Linux device on which writes fail for lack of space. The braces keep the
        // redirection with the converter. The environment is written inside them, and the last
        // argument left empty, because a shell does not accept variable settings in front of a
        // braced group.
        const CommandOutcome o = testing::RunInDirectory(
            *dir_,
            "{ " + std::string(environment) + " " + testing::ConverterCommand(TEMBRIX_CONVERT) +
                " > /dev/full; }",
            kVoices, "");
        EXPECT_EQ(o.status, 4) << environment;
        // After the run's own status, which says the hand-over failed.
        EXPECT_TRUE(o.err.ends_with("\n" + told)) << o.err;
    }
}

TEST_F(WaveFileCommand, RefusesTextAndWaveFilesTogether) {
    const std::string both =
        "tembrix-convert: give one music text or wave files (.fuw .dmw .WA .WS), not both\n";
    const std::string bothJapanese =
        "tembrix-convert: 音楽テキスト 1 つか、波形ファイル (.fuw "
        ".dmw .WA .WS) のどちらかを指定して下さい\n";
    struct Case {
        const char* args;
        std::string err;  // in English; then in Japanese
        std::string japanese;
    };
    // What a file is follows from its extension, in any case of letters, and "-" counts as a text.
    // Several of these names do not exist in the folder, yet the status is 2 and not 1 or 5: the
    // mixture is refused before the files are opened.
    const Case cases[] = {
        {"song.mml saw.fuw", both, bothJapanese},
        {"saw.fuw -", both, bothJapanese},
        {"SAW.FUW notes.txt pulse.dmw", both, bothJapanese},
        {"a.mml b.mml",
         "tembrix-convert: b.mml: one music text at a time (or any number of wave files)\n",
         "tembrix-convert: b.mml: 音楽テキストは一度に 1 つです (波形ファイルはいくつでも)\n"},
    };
    for (const Case& c : cases) {
        // This struct holds the English message first, the other way round from the one in
        // ReportsFailuresWithTheirStatus, so the arguments follow its order directly.
        for (const auto& [environment, err] : testing::InEachLanguage(c.err, c.japanese)) {
            const CommandOutcome o = Convert(c.args, kVoices, environment);
            EXPECT_EQ(o.status, 2) << c.args;
            EXPECT_EQ(o.out, "") << c.args;
            EXPECT_EQ(o.err, err + kUsage) << c.args << " in " << environment;
        }
    }
}

}  // namespace
}  // namespace tembrix
