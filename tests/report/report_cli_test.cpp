// tembrix-convert --report, --wav and --note.
#include <gtest/gtest.h>
#include <unistd.h>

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

const std::string kVoices =
    "@s1 = { 00 10 20 30 40 50 60 70 7F 70 60 50 40 30 20 10 00 F0 E0 D0 C0 B0 A0 90 80 90 A0 B0 "
    "C0 D0 E0 F0 }\r\n"
    "@s2 = { 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 80 80 80 80 80 80 80 80 80 80 80 80 "
    "80 80 80 80 }\r\n";

class ReportOptions : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = scratch_.path();
        testing::WriteFile((dir_ / "fm_table1.dat").string(),
                           testing::ToFileBytes(testing::MakeSyntheticRecords()));
        plain_ = Convert("", kVoices);
        ASSERT_EQ(plain_.status, 0);
    }

    CommandOutcome Convert(const std::string& args, const std::string& input,
                           std::string_view environment = testing::kJapaneseEnvironment) {
        return testing::RunInDirectory(dir_, "'" TEMBRIX_CONVERT "' " + args, input, environment);
    }

    // The run as the dialog would make it, for the report it should give.
    static ConversionRecord InProcess(const std::string& text, bool half) {
        testing::TextShell shell;
        shell.clipboard = text;
        shell.half = half;
        return testing::RunOnSyntheticTable(shell);
    }

    testing::ScratchDir scratch_{"tembrix-report-cli"};
    fs::path dir_;
    CommandOutcome plain_;
};

TEST_F(ReportOptions, WriteTheRunsReportAndWavFilesBesideTheUnchangedOutput) {
    for (const std::string half : {"", "--half "}) {
        const CommandOutcome o = Convert(half + "--report r.html --wav wavs --note=C5 -", kVoices);
        EXPECT_EQ(o.status, 0) << half;
        EXPECT_EQ(o.out, Convert(half, kVoices).out) << half;
        EXPECT_EQ(o.err, "2 波形変換しました\n") << half;

        const ConversionRecord record = InProcess(kVoices, !half.empty());
        EXPECT_EQ(testing::ReadWholeFile(dir_ / "r.html"), report::ReportHtml(record)) << half;
        const double c5 = report::NoteFrequency(72);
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
    const ConversionRecord record = InProcess(kVoices, false);
    EXPECT_EQ(testing::ReadWholeFile(dir_ / "a4" / "002-s2-scc.wav"),
              report::WavFileBytes(report::RenderWaveTone(record.voices[1].samples, 440.0),
                                   report::kWavSampleRate));
}

// Links planted under the names of the output files are replaced by the
// files, and what they pointed at stays as it was.
TEST_F(ReportOptions, PlantedLinksAreReplacedNotFollowed) {
    const ConversionRecord record = InProcess(kVoices, false);
    testing::WriteFile((dir_ / "victim").string(), {'k', 'e', 'e', 'p'});
    fs::create_directory(dir_ / "wavs");
    const fs::path wave = dir_ / "wavs" / report::WaveFileName(0, record.voices[0]);
    fs::create_symlink(dir_ / "victim", wave);
    fs::create_symlink(dir_ / "victim", dir_ / "r.html");
    const CommandOutcome o = Convert("--report r.html --wav wavs", kVoices);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(testing::ReadWholeFile(dir_ / "victim"), "keep");
    for (const fs::path& file : {wave, dir_ / "r.html"}) {
        EXPECT_FALSE(fs::is_symlink(file)) << file;
    }
    EXPECT_EQ(testing::ReadWholeFile(dir_ / "r.html"), report::ReportHtml(record));
    EXPECT_EQ(testing::ReadWholeFile(wave),
              report::WavFileBytes(report::RenderWaveTone(record.voices[0].samples, 440.0),
                                   report::kWavSampleRate));
}

TEST_F(ReportOptions, UnwritableReportOrWavFilesLeaveTheOutputAndExitWithFour) {
    struct Case {
        std::string args;
        std::string message;  // in English; then in Japanese
        std::string japanese;
    };
    const std::string d = dir_.string();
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
        for (const auto& [environment, err] : testing::InEachLanguage(
                 "2 waves converted\n" + c.message, "2 波形変換しました\n" + c.japanese)) {
            const CommandOutcome o = Convert(c.args, kVoices, environment);
            EXPECT_EQ(o.status, 4) << c.args;
            EXPECT_EQ(o.out, plain_.out) << c.args;
            EXPECT_EQ(o.err, err) << c.args;
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_TRUE(fs::exists("/dev/full"));

    // A report that can be written still is when the WAV files cannot.
    const CommandOutcome o = Convert("--report r.html --wav missing/wavs", kVoices);
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(testing::ReadWholeFile(dir_ / "r.html"),
              report::ReportHtml(InProcess(kVoices, false)));
}

TEST_F(ReportOptions, FailedRunWritesNoReport) {
    const CommandOutcome o = Convert("--report r.html --wav wavs", "no voices here\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "データを取得できませんでした\n");
    EXPECT_FALSE(fs::exists(dir_ / "r.html"));
    EXPECT_FALSE(fs::exists(dir_ / "wavs"));
}

TEST_F(ReportOptions, BadValuesAreBadUsage) {
    const std::string usage =
        "usage: tembrix-convert [--offset TEXT] [--half] [--table FILE] [INPUT|-]\n";
    struct Case {
        std::string args;
        std::string err;  // in English; then in Japanese
        std::string japanese;
    };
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
            EXPECT_EQ(o.err, err + usage) << c.args << " in " << environment;
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "w"));
    EXPECT_FALSE(fs::exists(dir_ / "r.html"));
}

}  // namespace
}  // namespace tembrix
