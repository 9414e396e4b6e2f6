// tembrix-convert --report, --wav and --note.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "command_run.h"
#include "conversion_run.h"
#include "note.h"
#include "report_html.h"
#include "scratch_dir.h"
#include "synthetic_run.h"
#include "synthetic_table.h"
#include "text_shell.h"
#include "wav_file.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;

using testing::CommandOutcome;

// Runs the converter as a shell command in a scratch folder and compares its exit status, both
// output streams and the files it leaves with values computed in-process by the same conversion
// and report functions. A fixture puts the FM table in that folder and keeps one plain run, whose
// output later runs must repeat however the extra files fare. Exit status 0 stands for success, 1
// for input without voices, 2 for bad usage and 4 for voices converted but a report or WAV file
// not written. The text below holds two voices of 32 signed hex bytes, so successful runs report a
// count of 2.
const std::string kVoices =
    "@s1 = { 00 10 20 30 40 50 60 70 7F 70 60 50 40 30 20 10 00 F0 E0 D0 C0 B0 A0 90 80 90 A0 B0 "
    "C0 D0 E0 F0 }\r\n"
    "@s2 = { 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 80 80 80 80 80 80 80 80 80 80 80 80 "
    "80 80 80 80 }\r\n";

// Shared ground for the tests: GoogleTest builds a new fixture for each one, so files left by one
// test are not seen by the next. Loops inside a test do share the folder, and clear it themselves
// where that matters.
class ReportOptions : public ::testing::Test {
  protected:
    // The table must be in place before the first run, because Convert passes no --table and
    // starts the program in this folder. The assertion on plain_ is fatal, so a test body does not
    // start without a good baseline.
    void SetUp() override {
        dir_ = scratch_.path();
        testing::WriteFile((dir_ / "fm_table1.dat").string(),
                           testing::ToFileBytes(testing::MakeSyntheticRecords()));
        plain_ = Convert("", kVoices);
        ASSERT_EQ(plain_.status, 0);
    }

    // args goes to the shell unquoted, so a case can pass an empty argument as '' or several
    // options in one string. Only the program's path is quoted here. Paths in args are relative to
    // dir_, which is why the expected messages can spell them exactly.
    CommandOutcome Convert(const std::string& args, const std::string& input,
                           std::string_view environment = testing::kJapaneseEnvironment) {
        return testing::RunInDirectory(dir_, "'" TEMBRIX_CONVERT "' " + args, input, environment);
    }

    // The run as the dialog would make it, for the report it should give.
    static ConversionRecord InProcess(const std::string& text, bool half) {
        // The text reaches this run through the shell's clipboard, where the program reads
        // standard input. half must match the --half given to the program, or the records and the
        // pages made from them differ.
        testing::TextShell shell;
        shell.clipboard = text;
        shell.half = half;
        return testing::RunOnSyntheticTable(shell);
    }

    testing::ScratchDir scratch_{"tembrix-report-cli"};
    fs::path dir_;
    // The run without options in the Japanese environment. Its out is also compared with runs in
    // English, so the voices must not depend on the language.
    CommandOutcome plain_;
};

TEST_F(ReportOptions, WriteTheRunsReportAndWavFilesBesideTheUnchangedOutput) {
    // The second pass finds r.html and wavs from the first, so it also shows that existing output
    // is overwritten: files left from the full run would not match the --half record.
    for (const std::string half : {"", "--half "}) {
        // Both spellings of an option value are used here, separated by a space and joined by =.
        // The lone - names standard input as the input.
        const CommandOutcome o = Convert(half + "--report r.html --wav wavs --note=C5 -", kVoices);
        EXPECT_EQ(o.status, 0) << half;
        // The baseline is run again with the same half, since plain_ only covers the run without
        // it.
        EXPECT_EQ(o.out, Convert(half, kVoices).out) << half;
        EXPECT_EQ(o.err, "2 波形変換しました\n") << half;

        const ConversionRecord record = InProcess(kVoices, !half.empty());
        EXPECT_EQ(testing::ReadWholeFile(dir_ / "r.html"), report::ReportHtml(record)) << half;
        // 72 is the note number of C5, three semitones above A4 at 69 and 440 Hz, so it must agree
        // with --note=C5 above.
        const double c5 = report::NoteFrequency(72);
        // Each voice gives two files, one rendered from its samples and one from its FM form. The
        // index is part of the name: voice 1, named s2, becomes 002-s2-scc.wav.
        for (std::size_t v = 0; v < record.voices.size(); ++v) {
            const ConvertedVoice& voice = record.voices[v];
            EXPECT_EQ(testing::ReadWholeFile(dir_ / "wavs" / report::WaveFileName(v, voice)),
                      report::WavFileBytes(report::RenderWaveTone(voice.samples, c5),
                                           report::kWavSampleRate));
            EXPECT_EQ(
                testing::ReadWholeFile(dir_ / "wavs" / report::FmFileName(v, voice)),
                report::WavFileBytes(report::RenderFmTone(voice, c5), report::kWavSampleRate));
        }
    }
    // A4 unless told otherwise.
    ASSERT_EQ(Convert("--wav=a4", kVoices).status, 0);
    // The a4 in the option is only a folder name. The pitch comes from the default, hence the
    // literal 440.0 below.
    const ConversionRecord record = InProcess(kVoices, false);
    EXPECT_EQ(testing::ReadWholeFile(dir_ / "a4" / "002-s2-scc.wav"),
              report::WavFileBytes(report::RenderWaveTone(record.voices[1].samples, 440.0),
                                   report::kWavSampleRate));
}

// Links planted under the names of the output files are replaced by the
// files, and what they pointed at stays as it was.
TEST_F(ReportOptions, PlantedLinksAreReplacedNotFollowed) {
    // The record is needed before the run, because the link has to carry the exact name that the
    // first WAV file will get.
    const ConversionRecord record = InProcess(kVoices, false);
    testing::WriteFile((dir_ / "victim").string(), {'k', 'e', 'e', 'p'});
    // The folder is made by hand so that a link can be planted in it; --wav accepts a folder that
    // already exists.
    fs::create_directory(dir_ / "wavs");
    const fs::path wave = dir_ / "wavs" / report::WaveFileName(0, record.voices[0]);
    fs::create_symlink(dir_ / "victim", wave);
    fs::create_symlink(dir_ / "victim", dir_ / "r.html");
    const CommandOutcome o = Convert("--report r.html --wav wavs", kVoices);
    EXPECT_EQ(o.status, 0) << o.err;
    // Had either link been followed, a page or a WAV file would now stand in place of these four
    // letters.
    EXPECT_EQ(testing::ReadWholeFile(dir_ / "victim"), "keep");
    for (const fs::path& file : {wave, dir_ / "r.html"}) {
        // is_symlink looks at the name itself. Reading the contents alone would not tell a new
        // file from a link to one.
        EXPECT_FALSE(fs::is_symlink(file)) << file;
    }
    EXPECT_EQ(testing::ReadWholeFile(dir_ / "r.html"), report::ReportHtml(record));
    EXPECT_EQ(testing::ReadWholeFile(wave),
              report::WavFileBytes(report::RenderWaveTone(record.voices[0].samples, 440.0),
                                   report::kWavSampleRate));
}

// The extra files come second to the voices: when they fail, the full output and the count are
// still given, and only the status and an added message tell of it.
TEST_F(ReportOptions, UnwritableReportOrWavFilesLeaveTheOutputAndExitWithFour) {
    struct Case {
        std::string args;
        std::string message;  // in English; then in Japanese
        std::string japanese;
    };
    const std::string d = dir_.string();
    // The cases cover a missing parent folder, a folder in place of the page, a full device, and a
    // file where the WAV folder should go. The last fails both ways and fixes the order: report
    // message first, then WAV, with one failure not hiding the other.
    const Case cases[] = {
        {"--report missing/r.html",
         "tembrix-convert: report not written: missing/r.html: No such file or directory\n",
         "tembrix-convert: 変換結果のページを書き込めませんでした: missing/r.html: No such file or "
         "directory\n"},
        {"--report .", "tembrix-convert: report not written: .: Is a directory\n",
         "tembrix-convert: 変換結果のページを書き込めませんでした: .: Is a directory\n"},
        {"--report /dev/full",
         "tembrix-convert: report not written: /dev/full: No space left on device\n",
         "tembrix-convert: 変換結果のページを書き込めませんでした: /dev/full: No space left on "
         "device\n"},
        {"--wav missing/wavs",
         "tembrix-convert: WAV files not written: missing/wavs: No such file or directory\n",
         "tembrix-convert: WAV ファイルを書き込めませんでした: missing/wavs: No such file or "
         "directory\n"},
        {"--wav fm_table1.dat",
         "tembrix-convert: WAV files not written: fm_table1.dat: File exists\n",
         "tembrix-convert: WAV ファイルを書き込めませんでした: fm_table1.dat: File exists\n"},
        {"--report /dev/full --wav missing/wavs",
         "tembrix-convert: report not written: /dev/full: No space left on device\n"
         "tembrix-convert: WAV files not written: missing/wavs: No such file or directory\n",
         "tembrix-convert: 変換結果のページを書き込めませんでした: /dev/full: No space left on "
         "device\n"
         "tembrix-convert: WAV ファイルを書き込めませんでした: missing/wavs: No such file or "
         "directory\n"},
    };
    for (const Case& c : cases) {
        // InEachLanguage pairs each environment with the text expected in it. The system's own
        // part of the message, such as "No such file or directory", is the same in both.
        for (const auto& [environment, err] : testing::InEachLanguage(
                 "2 waves converted\n" + c.message, "2 波形変換しました\n" + c.japanese)) {
            const CommandOutcome o = Convert(c.args, kVoices, environment);
            EXPECT_EQ(o.status, 4) << c.args;
            EXPECT_EQ(o.out, plain_.out) << c.args;
            EXPECT_EQ(o.err, err) << c.args;
        }
    }
    // Only the last folder of a --wav path is created, and no parent is made for a report.
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    // The device must still be there: as root, a run that replaced its target by renaming could
    // have removed it.
    EXPECT_TRUE(fs::exists("/dev/full"));

    // A report that can be written still is when the WAV files cannot.
    const CommandOutcome o = Convert("--report r.html --wav missing/wavs", kVoices);
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(testing::ReadWholeFile(dir_ / "r.html"),
              report::ReportHtml(InProcess(kVoices, false)));
}

// Standard output, the process's own descriptors and devices are written as
// they are: none is replaced by a file, and what goes to standard output
// follows the voices.
TEST_F(ReportOptions, StandardOutputAndDescriptorsAreWrittenInPlace) {
    // One page serves all the cases, since they convert the same voices without --half.
    const std::string page = report::ReportHtml(InProcess(kVoices, false));
    // The environment goes inside the command, which has redirections of its own.
    const std::string program =
        std::string(testing::kJapaneseEnvironment) + " '" TEMBRIX_CONVERT "'";
    struct Case {
        std::string command;
        std::string out;
        std::string voices;  // what voices.out received
    };
    // In the first two cases the page follows the voices on the same stream. In the third it goes
    // to standard error, which is discarded, so only the voices remain. In the piped case the
    // order of redirections matters: 3>&1 first takes the pipe to cat, then 1>voices.out moves the
    // voices away, leaving the page alone in the pipe.
    const Case cases[] = {
        {program + " --report /dev/stdout", plain_.out + page, ""},
        {program + " --report /proc/self/fd/1", plain_.out + page, ""},
        {program + " --report /dev/stderr 2>/dev/null", plain_.out, ""},
        // Descriptor 3 is a pipe, as a shell's >(…) gives one.
        {"{ " + program + " --report /dev/fd/3 3>&1 1>voices.out; } | cat", page, plain_.out},
        {program + " --report /dev/null", plain_.out, ""},
    };
    for (const Case& c : cases) {
        // Removed before each case, so that a file from an earlier one cannot pass for this one's.
        fs::remove(dir_ / "voices.out");
        // The braces make one command of the whole line, pipe included. The environment argument
        // is empty because program already carries it.
        const CommandOutcome o =
            testing::RunInDirectory(dir_, "{ " + c.command + "; }", kVoices, "");
        EXPECT_EQ(o.status, 0) << c.command << ": " << o.err;
        // Compared whole, never shown: a page is long.
        EXPECT_TRUE(o.out == c.out) << c.command;
        // An empty voices means that the case does not redirect to voices.out, so there is no such
        // file to read.
        if (!c.voices.empty()) {
            EXPECT_EQ(testing::ReadWholeFile(dir_ / "voices.out"), c.voices) << c.command;
        }
    }
    // A run as root has the right to replace these links, so they are checked after all the cases.
    for (const char* link : {"/dev/stdout", "/dev/stderr", "/dev/fd"}) {
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A link to a folder is no file to replace; a named pipe would wait for a
// reader. Both are refused by name, and stay as they were.
TEST_F(ReportOptions, LinksToFoldersAndNamedPipesAreRefused) {
    // The link to pages must be refused without being replaced or followed, which the checks at
    // the end tell apart: reports is still a link, and pages is still empty.
    fs::create_directory(dir_ / "pages");
    fs::create_directory_symlink(dir_ / "pages", dir_ / "reports");
    ASSERT_EQ(::mkfifo((dir_ / "pipe.html").c_str(), 0644), 0);
    fs::create_directory(dir_ / "wavs");
    const ConversionRecord record = InProcess(kVoices, false);
    // The pipe takes the name of the first voice's WAV file, 001-s1-scc.wav, so --wav meets it
    // inside a folder that is otherwise fine.
    ASSERT_EQ(::mkfifo((dir_ / "wavs" / report::WaveFileName(0, record.voices[0])).c_str(), 0644),
              0);
    struct Case {
        std::string args;
        std::string err;
    };
    const Case cases[] = {
        {"--report reports",
         "tembrix-convert: report not written: reports: a symbolic link to a folder, not a file\n"},
        {"--report pipe.html",
         "tembrix-convert: report not written: pipe.html: a named pipe (FIFO) is not written, "
         "lest it wait for a reader\n"},
        {"--wav wavs",
         "tembrix-convert: WAV files not written: wavs/001-s1-scc.wav: a named pipe (FIFO) is "
         "not written, lest it wait for a reader\n"},
        // A descriptor that is not open: no file is made in its place.
        {"--report /dev/fd/900",
         "tembrix-convert: report not written: /dev/fd/900: Bad file descriptor\n"},
    };
    for (const Case& c : cases) {
        // Only English is run here. A run that did open a pipe for writing would hang at this
        // call, as nothing reads from it.
        const CommandOutcome o = Convert(c.args, kVoices, testing::kEnglishEnvironment);
        EXPECT_EQ(o.status, 4) << c.args;
        EXPECT_EQ(o.out, plain_.out) << c.args;
        // The count comes before the refusal, so the conversion itself was finished and reported.
        EXPECT_EQ(o.err, "2 waves converted\n" + c.err) << c.args;
    }
    EXPECT_TRUE(fs::is_symlink(dir_ / "reports"));
    EXPECT_TRUE(fs::is_empty(dir_ / "pages"));
    EXPECT_TRUE(fs::is_fifo(dir_ / "pipe.html"));
}

// Replacing a file keeps who may read and write it, and asks what writing
// it would ask: the checks of another user need root to set them up.
TEST_F(ReportOptions, ReplacedFilesKeepTheirOwnerAndWriteProtection) {
    // Changing a file's owner and starting a program as another user both need root, so without it
    // the test is skipped rather than failed.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "owners and other users need root";
    }
    // The same number is written out in the setpriv command below; the two must change together.
    constexpr uid_t kNobody = 65534;
    const std::string page = report::ReportHtml(InProcess(kVoices, false));
    // Another user must reach the table, the program and the folders.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(dir_ / "shared");
    fs::permissions(dir_ / "shared", fs::perms::all);
    fs::create_directory(dir_ / "locked");  // root's, 0755: nobody may add a file
    struct Case {
        const char* name;
        const char* file;
        uid_t owner;
        fs::perms mode;
        bool asNobody;
        std::string err;  // empty: written
    };
    // In octal, rw is 0600, ro is 0444 and everyone is 0666.
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms ro = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms everyone = rw | fs::perms::group_read | fs::perms::group_write |
                               fs::perms::others_read | fs::perms::others_write;
    // Each refusal has its own cause. The read-only file lies in a folder where a rename would
    // succeed, so the file's own mode has to be asked. In locked the file is writable but no
    // temporary file can be made beside it, so the message names the folder. root.html is writable
    // by everyone, but its replacement would belong to the other user, who may not give it back to
    // root.
    const Case cases[] = {
        {"root replaces another's file", "shared/theirs.html", kNobody, rw | fs::perms::group_read,
         false, ""},
        {"read-only to its own user", "shared/ro.html", kNobody, ro, true,
         "shared/ro.html: Permission denied"},
        {"a folder its user may not write", "locked/mine.html", kNobody, rw, true,
         "locked: Permission denied"},
        {"an owner that cannot be kept", "shared/root.html", 0, everyone, true,
         "shared/root.html: Operation not permitted"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir_ / c.file;
        testing::WriteFile(file.string(), {'o', 'l', 'd'});
        // The owner's number is used for the group too, which lets one field check both
        // afterwards. The mode is set after the file is written, so the umask has no say in it.
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0) << c.name;
        fs::permissions(file, c.mode);
        // --clear-groups drops root's supplementary groups, which could otherwise grant access
        // that the case expects to be denied.
        const std::string as =
            c.asNobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
        const CommandOutcome o =
            testing::RunInDirectory(dir_, as + "'" TEMBRIX_CONVERT "' --report " + c.file, kVoices,
                                    testing::kJapaneseEnvironment);
        // The word struct is needed, because stat is also the name of the function called next.
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0) << c.name;
        EXPECT_EQ(after.st_uid, c.owner) << c.name;
        EXPECT_EQ(after.st_gid, c.owner) << c.name;
        // The mask drops the file type bits from st_mode and keeps the permissions with the set-id
        // and sticky bits.
        EXPECT_EQ(static_cast<fs::perms>(after.st_mode & 07777), c.mode) << c.name;
        if (c.err.empty()) {
            EXPECT_EQ(o.status, 0) << c.name << ": " << o.err;
            EXPECT_TRUE(testing::ReadWholeFile(file) == page) << c.name;
        } else {
            EXPECT_EQ(o.status, 4) << c.name;
            EXPECT_EQ(
                o.err,
                "2 波形変換しました\ntembrix-convert: 変換結果のページを書き込めませんでした: " +
                    c.err + "\n")
                << c.name;
            // A refusal must come before the old contents are touched: a file emptied first and
            // refused later would fail here.
            EXPECT_EQ(testing::ReadWholeFile(file), "old") << c.name;
        }
        EXPECT_EQ(o.out, plain_.out) << c.name;
    }
    // Nothing was left behind where the files could not be replaced.
    for (const char* folder : {"shared", "locked"}) {
        for (const auto& entry : fs::directory_iterator(dir_ / folder)) {
            // Searching backwards from position 0 can only match at the start, so npos means that
            // the name does not begin with the temporary prefix.
            EXPECT_EQ(entry.path().filename().string().rfind(".tembrix-", 0), std::string::npos)
                << entry.path();
        }
    }
}

// Every name a folder takes can be written: the temporary file beside it
// has a short name of its own, whatever the name's length.
TEST_F(ReportOptions, TheLongestNamesCanBeWritten) {
    // A name on Linux file systems commonly holds at most 255 bytes. These lengths leave 14, 5 and
    // 0 bytes to spare, so a temporary name made by lengthening the target's would not fit at 255,
    // and a longer suffix would fail sooner.
    for (const std::size_t length : {241, 250, 255}) {
        // The ending .html takes 5 of the characters: for 241 there are 236 times r before it.
        const std::string name = std::string(length - 5, 'r') + ".html";
        const CommandOutcome o = Convert("--report " + name, kVoices);
        EXPECT_EQ(o.status, 0) << length << ": " << o.err;
        EXPECT_TRUE(testing::ReadWholeFile(dir_ / name) ==
                    report::ReportHtml(InProcess(kVoices, false)))
            << length;
    }
}

// Temporary files that runs killed while writing left behind go with the
// next run that writes into their folder, once they are ten minutes old;
// other files stay, however they are named.
TEST_F(ReportOptions, LeftoverTemporaryFilesGoOnceStale) {
    // Three ways of writing into the same folder, each of which has to do the clearing.
    const char* const options[] = {"--report out/r.html", "--wav out", "--fui out"};
    for (const char* option : options) {
        // Started afresh for each option, so that the leftovers cleared by one do not count for
        // the next.
        fs::remove_all(dir_ / "out");
        fs::create_directory(dir_ / "out");
        const auto now = fs::file_time_type::clock::now();
        struct Leftover {
            const char* name;
            std::chrono::minutes age;
            bool stays;
        };
        // A file goes only if its name is .tembrix- plus exactly six letters or digits and its age
        // is past ten minutes. The ages of 11 and 2 minutes lie on either side of that limit. The
        // others are old enough but have five characters, seven, another prefix or no leading dot.
        const Leftover leftovers[] = {
            {".tembrix-a1B2c3", std::chrono::minutes(20), false},
            {".tembrix-Zz9900", std::chrono::minutes(11), false},
            {".tembrix-d4E5f6", std::chrono::minutes(2), true},  // a run may still write it
            {".tembrix-short", std::chrono::minutes(20), true},
            {".tembrix-a1B2c3d", std::chrono::minutes(20), true},
            {".r.html.tmp1234", std::chrono::minutes(20), true},
            {"tembrix-a1B2c3", std::chrono::minutes(20), true},
        };
        for (const Leftover& l : leftovers) {
            testing::WriteFile((dir_ / "out" / l.name).string(), {'x'});
            // Set after writing, because writing stamps the file with the present time.
            fs::last_write_time(dir_ / "out" / l.name, now - l.age);
        }
        const CommandOutcome o = Convert(option, kVoices);
        EXPECT_EQ(o.status, 0) << option << ": " << o.err;
        for (const Leftover& l : leftovers) {
            EXPECT_EQ(fs::exists(dir_ / "out" / l.name), l.stays) << option << ": " << l.name;
        }
    }
}

// With no voices found there is nothing to report on, so the run ends with status 1 before any
// output is made; not even the wavs folder is created.
TEST_F(ReportOptions, FailedRunWritesNoReport) {
    const CommandOutcome o = Convert("--report r.html --wav wavs", "no voices here\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "データを取得できませんでした\n");
    EXPECT_FALSE(fs::exists(dir_ / "r.html"));
    EXPECT_FALSE(fs::exists(dir_ / "wavs"));
}

// Options are checked before any work: although the voices on standard input are good, nothing is
// converted and standard output stays empty.
TEST_F(ReportOptions, BadValuesAreBadUsage) {
    const std::string usage =
        "usage: tembrix-convert [--offset TEXT] [--half] [--table FILE] [INPUT|-]\n";
    struct Case {
        std::string args;
        std::string err;  // in English; then in Japanese
        std::string japanese;
    };
    // H4 is no note name and C8 is a note beyond the range. An option at the end of the line, an
    // empty value after = and an empty argument all count as a missing value. A5 is a valid note,
    // refused because no option that plays it is given.
    const Case cases[] = {
        {"--note H4 --wav w",
         "tembrix-convert: --note H4: not a note from C1 to C7 (such as A4, C#5, Eb3)\n",
         "tembrix-convert: --note H4: C1〜C7 の音名ではありません (A4、C#5、Eb3 など)\n"},
        {"--note=C8 --report r.html",
         "tembrix-convert: --note C8: not a note from C1 to C7 (such as A4, C#5, Eb3)\n",
         "tembrix-convert: --note C8: C1〜C7 の音名ではありません (A4、C#5、Eb3 など)\n"},
        {"--report", "tembrix-convert: --report needs a value (FILE)\n",
         "tembrix-convert: --report には値 (FILE) が必要です\n"},
        {"--report=", "tembrix-convert: --report needs a value (FILE)\n",
         "tembrix-convert: --report には値 (FILE) が必要です\n"},
        {"--wav ''", "tembrix-convert: --wav needs a value (DIR)\n",
         "tembrix-convert: --wav には値 (DIR) が必要です\n"},
        {"--note", "tembrix-convert: --note needs a value (NOTE)\n",
         "tembrix-convert: --note には値 (NOTE) が必要です\n"},
        {"--note A5",
         "tembrix-convert: --note A5: only with --wav, --report or --builtin, which play the "
         "note\n",
         "tembrix-convert: --note A5: 音を鳴らす --wav、--report か --builtin "
         "と一緒にだけ使えます\n"},
    };
    for (const Case& c : cases) {
        for (const auto& [environment, err] : testing::InEachLanguage(c.err, c.japanese)) {
            const CommandOutcome o = Convert(c.args, kVoices, environment);
            EXPECT_EQ(o.status, 2) << c.args;
            EXPECT_EQ(o.out, "") << c.args;
            // The usage line follows the message and is the same English text in both languages.
            EXPECT_EQ(o.err, err + usage) << c.args << " in " << environment;
        }
    }
    // The first two cases named these outputs along with a bad note, so their absence shows that
    // the note was refused before either was made.
    EXPECT_FALSE(fs::exists(dir_ / "w"));
    EXPECT_FALSE(fs::exists(dir_ / "r.html"));
}

}  // namespace
}  // namespace tembrix
