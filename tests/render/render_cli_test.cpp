// tembrix-render end to end: the files it writes (names, headers, lengths, and
// samples equal to the chip model's own rendering), its messages and its exit
// statuses; and its options in this process.
#include "render_cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_run.h"
#include "fm_voice.h"
#include "note.h"
#include "note_writes.h"
#include "opll_voice.h"
#include "scratch_dir.h"
#include "vgm_file.h"
#include "wav_check.h"

namespace tembrix::render {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutcome;

// Writes voice texts into a scratch folder, starts tembrix-render there through a shell and reads
// back what it left. A test states the note it expects as a NotePlay; ExpectWavOf renders that in
// this process and compares, and the VGM files are held against bytes made from the same NotePlay.
// In the statuses checked here, 1 means trouble with the input, 2 wrong usage and 4 output that
// could not be written. The RenderOptions tests skip the process and call the option parser and
// the naming functions directly.
constexpr int kHeaderBytes = 44;
// The chip's rate is 3,579,545 / 72 = 49,715.9 samples a second; a WAV header holds a whole
// number, so it is rounded. Lengths are worked out from the unrounded rate.
constexpr int kRate = 49716;
constexpr int kDefaultHeld = 24858;     // round(0.5 × 3,579,545 / 72)
constexpr int kDefaultReleased = 9943;  // round(0.2 × 3,579,545 / 72)

// TL FB, modulator, carrier: three different voices.
constexpr char kVoiceA[] =
    "20, 5,\n 15, 2, 3, 4, 1, 1, 0, 0, 0, 0, 0,\n 12, 1, 2, 5, 0, 1, 1, 0, 1, 1, 0";
constexpr char kVoiceB[] =
    "40, 7,\n 9, 0, 0, 0, 0, 3, 0, 1, 1, 0, 1,\n 15, 4, 8, 3, 2, 2, 0, 1, 1, 0, 0";
// Its first six characters are the TL FB line with its line end; a test below skips them with
// kVoiceC + 6 to put other values there. Keep that line's length if the values change.
constexpr char kVoiceC[] =
    "0, 0,\n 15, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0,\n 15, 0, 0, 15, 0, 1, 0, 0, 1, 0, 0";

fmchip::FmVoice VoiceOf(const std::string& fields) {
    std::vector<int> v;
    // -1 means no digit seen yet, which tells an empty place from the number 0.
    int value = -1;
    // The added comma ends the last number, which has none after it in the text.
    for (char c : fields + ",") {
        if (c >= '0' && c <= '9') {
            // For 15 the value goes from -1 to 1, then to 1 × 10 + 5 = 15.
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ',' && value >= 0) {
            v.push_back(value);
            value = -1;
        }
    }
    fmchip::FmVoice voice;
    voice.totalLevel = v.at(0);
    voice.feedback = v.at(1);
    for (std::size_t c = 0; c < fmchip::kOperatorColumns.size(); ++c) {
        // Each column holds a pointer to a field of the operator, so column c fills the same field
        // in both: column 0 takes v[2] for the modulator and v[13] for the carrier.
        voice.modulator.*fmchip::kOperatorColumns[c].field = v.at(2 + c);
        voice.carrier.*fmchip::kOperatorColumns[c].field = v.at(13 + c);
    }
    return voice;
}

// The note the program plays when none is asked for. F-number 290 in block 4 sounds at 290 ×
// 49,716 / 2^15, about 440 Hz. Tests change only the fields their options change; volume and
// sustain stay as NotePlay starts them.
fmchip::NotePlay DefaultPlay(const fmchip::PatchBytes& patch) {
    fmchip::NotePlay play;
    play.patch = patch;
    play.fnumber = 290;
    play.block = 4;
    play.heldSamples = kDefaultHeld;
    play.releasedSamples = kDefaultReleased;
    return play;
}

// The file is a 16-bit mono PCM WAV at the chip's rate holding exactly the
// model's samples for play, each DAC level × 127.
void ExpectWavOf(const fs::path& file, const fmchip::NotePlay& play) {
    SCOPED_TRACE(file.string());
    ASSERT_TRUE(fs::is_regular_file(file));
    const std::string bytes = testing::ReadWholeFile(file);
    const std::vector<std::int16_t> levels = fmchip::RenderNote(play);
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(play.heldSamples + play.releasedSamples));
    testing::ExpectMonoPcmWav(bytes, kRate, levels.size());
    std::size_t differing = 0;
    for (std::size_t n = 0; n < levels.size(); ++n) {
        // Sample n lies at byte 44 + 2n, so sample 3 is at byte 50. The cast brings back the sign
        // that the two bytes, read as a plain number, have lost.
        const auto sample =
            static_cast<std::int16_t>(testing::LittleEndian(bytes, kHeaderBytes + 2 * n, 2));
        // Differences are counted and reported once; a wrong default note could otherwise give up
        // to 34,801 failures.
        differing += sample != levels[n] * 127 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
}

// Folders are listed as well as files. The order of a directory listing is not defined, so the
// names are sorted before they are compared.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class RenderCommand : public ::testing::Test {
  protected:
    // args reaches the shell as it stands, so a test quotes names with spaces itself. The English
    // environment fixes the language of the messages that the tests compare.
    CommandOutcome Render(const std::string& args, const std::string& input = "") {
        return testing::RunInDirectory(
            dir_.path(),
            testing::ProgramCommand(TEMBRIX_RENDER, "TEMBRIX_RENDER_COMMAND") + " " + args, input,
            testing::kEnglishEnvironment);
    }
    // A command of its own making: "{program}" stands for the program, run in
    // English, so that the command may give it redirections of its own.
    CommandOutcome RenderWithin(const std::string& command) {
        std::string line = command;
        // The environment is set on the program itself: in a pipeline, a setting in front of the
        // line would reach only its first command.
        const std::string program =
            std::string(testing::kEnglishEnvironment) + " " +
            testing::ProgramCommand(TEMBRIX_RENDER, "TEMBRIX_RENDER_COMMAND");
        // 9 is the length of {program}. Only the first one is replaced, and a command without it
        // makes replace throw.
        line.replace(line.find("{program}"), 9, program);
        // The braces group the line, so that the runner's redirections cover all of it while one
        // written inside, such as > /dev/full, still takes effect for the program.
        return testing::RunInDirectory(dir_.path(), "{ " + line + "; }", "", "");
    }
    void WriteInput(const std::string& name, const std::string& text) {
        // Binary mode keeps the line ends as given. The stream is a temporary, closed at the end
        // of this statement, so the file is complete before the program starts.
        std::ofstream(dir_.path() / name, std::ios::binary) << text;
    }
    // The folder's files other than the runner's own stdin, stdout and stderr.
    std::vector<std::string> Written(const fs::path& sub = {}) {
        std::vector<std::string> names = FilesIn(dir_.path() / sub);
        // voices.txt and out are left out too, as tests put them there themselves. Other inputs in
        // the folder do show up, so tests that write such files look only in a subfolder.
        std::erase_if(names, [](const std::string& n) {
            return n == "stdin" || n == "stdout" || n == "stderr" || n == "voices.txt" ||
                   n == "out";
        });
        return names;
    }

    testing::ScratchDir dir_{"tembrix-render"};
};

TEST_F(RenderCommand, RendersEveryGoodDefinitionAndNamesTheMalformedOne) {
    WriteInput("voices.txt", std::string("; my voices\r\n@v15 = { ; bright\r\n") + kVoiceA +
                                 " }\r\n\r\n@v16 = { 64, 0,\r\n" + (kVoiceC + 6) +
                                 " }\r\n@v20 = {" + kVoiceB + "}\r\n");
    const CommandOutcome o = Render("--out out voices.txt");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("voices.txt:7: @v16: TL is 64, outside 0 to 63"), std::string::npos)
        << o.err;
    EXPECT_EQ(Written("out"), (std::vector<std::string>{"v15.wav", "v20.wav"}));
    ExpectWavOf(dir_.path() / "out" / "v15.wav", DefaultPlay(VoiceOf(kVoiceA).ToPatchBytes()));
    ExpectWavOf(dir_.path() / "out" / "v20.wav", DefaultPlay(VoiceOf(kVoiceB).ToPatchBytes()));
    EXPECT_NE(o.out.find("v15.wav"), std::string::npos);
    EXPECT_NE(o.out.find("v20.wav"), std::string::npos);
}

TEST_F(RenderCommand, RepeatedNumbersGetNumberedNamesInTheCurrentFolder) {
    // v15 comes three times with v7 in between, so the names must follow the order in the text for
    // each number: v15, v15-2, v15-3.
    const std::string text = std::string("@v15 = {") + kVoiceA + "}\n@v15 = {" + kVoiceB +
                             "}\n@v7 = {" + kVoiceC + "}\n@v15 = {" + kVoiceC + "}\n";
    const CommandOutcome o = Render("--note C6 --volume 4 --sustain -", text);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // In sorted order v15-2.wav and v15-3.wav come before v15.wav, as a hyphen sorts before a full
    // stop.
    EXPECT_EQ(Written(), (std::vector<std::string>{"v15-2.wav", "v15-3.wav", "v15.wav", "v7.wav"}));
    const std::vector<std::pair<std::string, const char*>> files = {
        {"v15.wav", kVoiceA}, {"v15-2.wav", kVoiceB}, {"v7.wav", kVoiceC}, {"v15-3.wav", kVoiceC}};
    for (const auto& [name, fields] : files) {
        fmchip::NotePlay play = DefaultPlay(VoiceOf(fields).ToPatchBytes());
        // C6 is 1,046.5 Hz; in block 6 that is 1,046.5 × 2^13 / 49,716 = 172.4, rounded to 172.
        play.fnumber = 172;
        play.block = 6;
        play.volume = 4;
        play.sustain = true;
        ExpectWavOf(dir_.path() / name, play);
    }
}

// A song's commented-out voice is passed over: the live one takes its name.
TEST_F(RenderCommand, PassesOverCommentedOutDefinitions) {
    // The commented @v16 must not use up the name, which would turn the live one into v16-2.wav.
    // The commented @v17 is incomplete and spans two lines, so reading it would bring an error
    // message.
    const std::string text = std::string(";@v16 = {") + kVoiceA + "}\n@v16 = {" + kVoiceB +
                             "}\n; @v17 = { 10, 3,\n;  0 }\n";
    const CommandOutcome o = Render("-", text);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Written(), std::vector<std::string>{"v16.wav"});
    ExpectWavOf(dir_.path() / "v16.wav", DefaultPlay(VoiceOf(kVoiceB).ToPatchBytes()));
}

TEST_F(RenderCommand, RendersABuiltInInstrument) {
    const CommandOutcome o =
        Render("--builtin @6 --fnum 100 --block 2 --hold 0.1 --release=0.05 --out=out");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Written("out"), std::vector<std::string>{"builtin-06-trumpet.wav"});
    fmchip::NotePlay play;
    // The music language counts built-ins from 0 and the chip from 1, so @6 is instrument 7; the
    // file name carries the language's number.
    play.instrument = 7;
    play.patch = fmchip::BuiltinPatch(7);
    play.fnumber = 100;
    play.block = 2;
    play.heldSamples = 4972;      // round(0.1 × 3,579,545 / 72)
    play.releasedSamples = 2486;  // round(0.05 × 3,579,545 / 72)
    ExpectWavOf(dir_.path() / "out" / "builtin-06-trumpet.wav", play);

    ASSERT_EQ(Render("--builtin 'electric guitar' --hold 0 --release 0 --out out").status, 0);
    // Zero seconds held and zero released leave a WAV file of header alone, so the note's pitch
    // need not be set here.
    fmchip::NotePlay empty;
    empty.instrument = 15;
    empty.patch = fmchip::BuiltinPatch(15);
    ExpectWavOf(dir_.path() / "out" / "builtin-14-electric-guitar.wav", empty);
}

// --vgm writes each note's VGM file beside its WAV file, under the same
// name; without it no VGM file is written (the tests above).
TEST_F(RenderCommand, WritesAVgmFileBesideEachWavFile) {
    const std::string text = std::string("@v15 = {") + kVoiceA + "}\n@v15 = {" + kVoiceB + "}\n";
    const CommandOutcome o = Render("--vgm --note C6 --volume 4 --sustain --out out -", text);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Written("out"),
              (std::vector<std::string>{"v15-2.vgm", "v15-2.wav", "v15.vgm", "v15.wav"}));
    const std::vector<std::pair<std::string, const char*>> files = {{"v15", kVoiceA},
                                                                    {"v15-2", kVoiceB}};
    for (const auto& [name, fields] : files) {
        fmchip::NotePlay play = DefaultPlay(VoiceOf(fields).ToPatchBytes());
        play.fnumber = 172;
        play.block = 6;
        play.volume = 4;
        play.sustain = true;
        ExpectWavOf(dir_.path() / "out" / (name + ".wav"), play);
        const std::string vgm = testing::ReadWholeFile(dir_.path() / "out" / (name + ".vgm"));
        // The track is the voice's name in the text, so both files say @v15 although the second
        // file is v15-2. The notes must list the settings that were played.
        EXPECT_EQ(vgm, VgmFileBytes(fmchip::NoteProtocolWrites(play), false,
                                    {.track = "@v15",
                                     .system = "YM2413",
                                     .convertedBy = "Tembrix",
                                     .notes = "F-number 172, block 6, volume 4, sustain"}))
            << name;
        EXPECT_NE(o.out.find(name + ".vgm\n"), std::string::npos) << o.out;
    }

    const CommandOutcome builtin = Render("--builtin @6 --hold 0.1 --release 0 --vgm --out b");
    ASSERT_EQ(builtin.status, 0) << builtin.err;
    // The F-number and block are not set, so the bytes agree only if NotePlay starts with the same
    // note as the command's default.
    fmchip::NotePlay play;
    play.instrument = 7;
    play.patch = fmchip::BuiltinPatch(7);
    play.heldSamples = 4972;
    EXPECT_EQ(testing::ReadWholeFile(dir_.path() / "b" / "builtin-06-trumpet.vgm"),
              NoteVgmBytes(play, "@6 Trumpet", false));
    const std::string bytes = NoteVgmBytes(play, "@6 Trumpet", false);
    EXPECT_EQ(bytes.substr(0, 4), "Vgm ");
    // The tag text is UTF-16, low byte first: ten characters and the closing zero make 22 bytes,
    // given as a length because of the zeros inside. The literal is split after the first zero,
    // since a 6 right behind it would be read as part of one octal escape.
    EXPECT_NE(bytes.find(std::string("@\0"
                                     "6\0 \0T\0r\0u\0m\0p\0e\0t\0\0\0",
                                     22)),
              std::string::npos);

    // A folder where the VGM file should go: named, and the run fails.
    fs::create_directories(dir_.path() / "c" / "v15.vgm");
    // The WAV file beside it can be written; the failure of the VGM file alone is enough for
    // status 4.
    const CommandOutcome blocked = Render("--vgm --out c -", text);
    EXPECT_EQ(blocked.status, 4);
    EXPECT_NE(blocked.err.find("tembrix-render: VGM file not written: "), std::string::npos)
        << blocked.err;
    EXPECT_NE(blocked.err.find("v15.vgm"), std::string::npos) << blocked.err;
}

// The VGM file's clock says VRC7 when the chip is one, and nothing else changes.
TEST(RenderOptions, TheVrc7FlagMarksTheVgmClock) {
    fmchip::NotePlay play = DefaultPlay(VoiceOf(kVoiceC).ToPatchBytes());
    const std::string ym2413 = NoteVgmBytes(play, "@v15", false);
    const std::string vrc7 = NoteVgmBytes(play, "@v15", true);
    EXPECT_EQ(testing::LittleEndian(ym2413, 0x10, 4), 3579545u);
    // The top bit of the clock field marks the VRC7, and the lower bits keep the same 3,579,545
    // Hz.
    EXPECT_EQ(testing::LittleEndian(vrc7, 0x10, 4), 0x80000000u + 3579545u);
    // The tag's offset is stored relative to its own place at 0x14, hence the addition. The
    // comparison below runs from there to the tag, taking in the rest of the header and the chip
    // writes and leaving out the clock.
    const std::size_t tag = 0x14 + testing::LittleEndian(ym2413, 0x14, 4);
    EXPECT_EQ(vrc7.substr(0x14, tag - 0x14), ym2413.substr(0x14, tag - 0x14));
    const ParsedArguments given = ParseRenderArguments({"--vgm"});
    EXPECT_TRUE(given.options.vgm);
    EXPECT_EQ(given.options.chip, fmchip::kDefaultChip);
    EXPECT_FALSE(ParseRenderArguments({}).options.vgm);
    // --chip goes with --vgm for the flag alone, as with --builtin.
    const ParsedArguments vrc7Given = ParseRenderArguments({"--vgm", "--chip", "vrc7"});
    EXPECT_FALSE(vrc7Given.exitStatus.has_value()) << vrc7Given.message;
    EXPECT_EQ(vrc7Given.options.chip, fmchip::OpllChip::kVrc7);
}

// A built-in is named as the music language selects it (@0–@14) or by its
// name, and every form of one instrument plays the same one.
TEST_F(RenderCommand, NamesABuiltInByItsMusicLanguageNumberOrItsName) {
    struct Case {
        const char* given;
        int number;  // 1–15
        const char* file;
    };
    const Case cases[] = {
        {"@4", 5, "builtin-04-clarinet.wav"},
        {"@04", 5, "builtin-04-clarinet.wav"},
        {"Clarinet", 5, "builtin-04-clarinet.wav"},
        {"cLaRiNeT", 5, "builtin-04-clarinet.wav"},
        {"@0", 1, "builtin-00-violin.wav"},
        {"@13", 14, "builtin-13-acoustic-bass.wav"},
        {"acoustic-bass", 14, "builtin-13-acoustic-bass.wav"},
        {"'Acoustic Bass'", 14, "builtin-13-acoustic-bass.wav"},
        {"Synthesizer", 10, "builtin-09-synthesizer.wav"},
        {"synthesizer-BASS", 13, "builtin-12-synthesizer-bass.wav"},
        {"@14", 15, "builtin-14-electric-guitar.wav"},
    };
    for (const Case& c : cases) {
        // The distance from the start of the array is the case's index, so each case has a folder
        // of its own.
        const std::string folder = "named-" + std::to_string(&c - cases);
        const CommandOutcome o = Render(std::string("--builtin ") + c.given +
                                        " --hold 0.01 --release 0 --out " + folder);
        ASSERT_EQ(o.status, 0) << c.given << "\n" << o.err;
        EXPECT_EQ(Written(folder), std::vector<std::string>{c.file}) << c.given;
        fmchip::NotePlay play;
        play.instrument = c.number;
        play.patch = fmchip::BuiltinPatch(c.number);
        play.heldSamples = SamplesForSeconds(0.01);
        play.releasedSamples = 0;
        ExpectWavOf(dir_.path() / folder / c.file, play);
    }
}

std::vector<std::int16_t> ReadRaw(const fs::path& file) {
    const std::string bytes = testing::ReadWholeFile(file);
    std::vector<std::int16_t> samples;
    // Two bytes a sample, low byte first; an odd byte at the end is passed over, and an empty file
    // gives no samples.
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        samples.push_back(static_cast<std::int16_t>(testing::LittleEndian(bytes, at, 2)));
    }
    return samples;
}

// --chip vrc7 --builtin @0 plays the VRC7's first instrument, sample for
// sample as a die-derived model of that chip renders it.
TEST_F(RenderCommand, PlaysAnotherChipsBuiltInAsThatChipDoes) {
    const CommandOutcome o = Render("--chip vrc7 --builtin @0 --out out");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Written("out"), std::vector<std::string>{"builtin-00-bell.wav"});
    const std::vector<std::int16_t> reference =
        ReadRaw(fs::path(TEMBRIX_OPLL_FAMILY) / "vrc7-rom01-a4.raw");
    // The reference must be as long as the default note, 24,858 + 9,943 = 34,801 samples, because
    // the command gives no times of its own.
    ASSERT_EQ(reference.size(), std::size_t{kDefaultHeld + kDefaultReleased});
    const std::string bytes = testing::ReadWholeFile(dir_.path() / "out" / "builtin-00-bell.wav");
    testing::ExpectMonoPcmWav(bytes, kRate, reference.size());
    std::size_t differing = 0;
    for (std::size_t n = 0; n < reference.size(); ++n) {
        // Both sides are compared as unsigned 16-bit values, which keeps negative samples
        // comparable: a level of -1 becomes -127, stored as 65,409.
        differing += testing::LittleEndian(bytes, kHeaderBytes + 2 * n, 2) !=
                             static_cast<std::uint16_t>(reference[n] * 127)
                         ? 1
                         : 0;
    }
    EXPECT_EQ(differing, 0u);
}

// Each chip's built-ins by number or by its own names; the YM2413 named is
// the default.
TEST_F(RenderCommand, NamesABuiltInOfTheChosenChip) {
    struct Case {
        const char* args;
        fmchip::OpllChip chip;
        int number;
        const char* file;
    };
    // --chip works before or after --builtin and in either letter case, and when given twice the
    // last one counts.
    const Case cases[] = {
        {"--chip vrc7 --builtin 'rattling bell'", fmchip::OpllChip::kVrc7, 6,
         "builtin-05-rattling-bell.wav"},
        {"--builtin @14 --chip=VRC7", fmchip::OpllChip::kVrc7, 15, "builtin-14-chorus.wav"},
        {"--chip ymf281 --builtin tom-tom-ii", fmchip::OpllChip::kYmf281, 14,
         "builtin-13-tom-tom-ii.wav"},
        {"--chip ym2423 --builtin 'Electric Guitar 2'", fmchip::OpllChip::kYm2423, 13,
         "builtin-12-electric-guitar-2.wav"},
        {"--chip ym2413 --builtin @0", fmchip::OpllChip::kYm2413, 1, "builtin-00-violin.wav"},
        {"--chip ym2413 --chip ym2423 --builtin @0", fmchip::OpllChip::kYm2423, 1,
         "builtin-00-strings.wav"},
    };
    for (const Case& c : cases) {
        const std::string folder = "chip-" + std::to_string(&c - cases);
        const CommandOutcome o =
            Render(std::string(c.args) + " --hold 0.05 --release 0.02 --out " + folder);
        ASSERT_EQ(o.status, 0) << c.args << "\n" << o.err;
        EXPECT_EQ(Written(folder), std::vector<std::string>{c.file}) << c.args;
        fmchip::NotePlay play;
        play.chip = c.chip;
        play.instrument = c.number;
        play.heldSamples = SamplesForSeconds(0.05);
        play.releasedSamples = SamplesForSeconds(0.02);
        ExpectWavOf(dir_.path() / folder / c.file, play);
    }
}

TEST_F(RenderCommand, HelpWithAChipListsThatChipsBuiltIns) {
    const CommandOutcome o = Render("--chip vrc7 --help");
    ASSERT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("Built-in instruments of the VRC7, as the music language"),
              std::string::npos);
    for (int n = 1; n <= fmchip::kBuiltinCount; ++n) {
        EXPECT_NE(o.out.find(BuiltinSelection(n, fmchip::OpllChip::kVrc7)), std::string::npos) << n;
    }
    // This list belongs to the VRC7; the YM2413's differs, as the plain help test shows, and the
    // YM2423 has none.
    EXPECT_NE(o.out.find("(decays): @1 @2 @5 @8 @9 @10 @12.\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("Violin"), std::string::npos);
    EXPECT_NE(Render("--chip ym2423 --help").out.find("None fades while the key is held."),
              std::string::npos);
}

// "--" ends the options: what follows is the input, whatever it looks like.
TEST_F(RenderCommand, TakesWhatFollowsTwoDashesAsTheInput) {
    // A file whose name is also an option, so that taking it the wrong way would turn sustain on
    // or leave no input.
    WriteInput("--sustain", std::string("@v15 = {") + kVoiceA + "}\n");
    struct Case {
        const char* args;
        bool sustain;
    };
    const Case cases[] = {{"--out a -- --sustain", false},
                          {"--sustain --out b -- --sustain", true}};
    for (const Case& c : cases) {
        const CommandOutcome o = Render(c.args);
        ASSERT_EQ(o.status, 0) << c.args << "\n" << o.err;
        const std::string folder(1, c.args[6]);
        EXPECT_EQ(Written(folder), std::vector<std::string>{"v15.wav"}) << c.args;
        fmchip::NotePlay play = DefaultPlay(VoiceOf(kVoiceA).ToPatchBytes());
        play.sustain = c.sustain;
        ExpectWavOf(dir_.path() / folder / "v15.wav", play);
    }
    // Here --builtin is a file that does not exist. Status 1 and the file's name in front show
    // that it was treated as an input, not as an option lacking its value, which would be status
    // 2.
    const CommandOutcome builtin = Render("--out c -- --builtin");
    EXPECT_EQ(builtin.status, 1);
    EXPECT_NE(builtin.err.find("--builtin: "), std::string::npos) << builtin.err;
}

TEST_F(RenderCommand, AFileThatCannotBeWrittenIsNamedAndNothingHalfWrittenStays) {
    WriteInput("voices.txt", std::string("@v15 = {") + kVoiceA + "}\n@v16 = {" + kVoiceB + "}\n");
    // A folder bearing the output's name stops the write. It must still be a folder afterwards,
    // with no partial file beside it; v16.wav is not there either, so the run stops at the first
    // file it cannot write.
    fs::create_directories(dir_.path() / "out" / "v15.wav");
    const CommandOutcome o = Render("--out out voices.txt");
    EXPECT_EQ(o.status, 4);
    EXPECT_NE(o.err.find("v15.wav: "), std::string::npos) << o.err;
    EXPECT_TRUE(fs::is_directory(dir_.path() / "out" / "v15.wav"));
    EXPECT_EQ(Written("out"), std::vector<std::string>{"v15.wav"});

    // A folder that cannot be made: a file stands in its place.
    WriteInput("taken", "");
    const CommandOutcome taken = Render("--out taken/sub voices.txt");
    EXPECT_EQ(taken.status, 4);
    EXPECT_NE(taken.err.find("taken"), std::string::npos) << taken.err;
}

TEST_F(RenderCommand, TextsWithoutDefinitionsAndUnreadableFilesFail) {
    CommandOutcome o = Render("", "@s1 = { 00 10 }\nno voices here\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("standard input: no FM voice definition"), std::string::npos) << o.err;
    o = Render("missing.txt");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("missing.txt: "), std::string::npos) << o.err;
    EXPECT_EQ(Written(), std::vector<std::string>{});
}

// A named pipe is neither read nor written, as no one may ever come to its
// other end; standard input may be one.
TEST_F(RenderCommand, NamedPipesAreRefusedNotWaitedOn) {
    WriteInput("voices.txt", std::string("@v15 = {") + kVoiceA + "}\n");
    // Opening a pipe normally waits for the other end. Nobody opens it here, so a program that
    // tried would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir_.path() / "pipe.txt").c_str(), 0644), 0);
    fs::create_directory(dir_.path() / "out");
    ASSERT_EQ(::mkfifo((dir_.path() / "out" / "v15.wav").c_str(), 0644), 0);
    struct Case {
        const char* args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"pipe.txt", 1,
         "tembrix-render: pipe.txt: a named pipe (FIFO) is not read; only standard input may be "
         "a pipe\n"},
        {"--out out voices.txt", 4,
         "tembrix-render: WAV file not written: out/v15.wav: a named pipe (FIFO) is not written, "
         "lest it wait for a reader\n"},
    };
    for (const Case& c : cases) {
        const CommandOutcome o = Render(c.args);
        EXPECT_EQ(o.status, c.status) << c.args;
        EXPECT_EQ(o.err, c.err) << c.args;
        EXPECT_EQ(o.out, "") << c.args;
    }
    EXPECT_TRUE(fs::is_fifo(dir_.path() / "out" / "v15.wav"));
    // A pipe as standard input is read as ever.
    const CommandOutcome piped = RenderWithin("cat voices.txt | {program} --out piped");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(Written("piped"), std::vector<std::string>{"v15.wav"});
}

// The input is read as the converter reads its text: its first 1 MiB, and
// the cut is told; an endless input costs no more.
TEST_F(RenderCommand, ReadsAtMostTheTextBuffersMebibyte) {
    const std::string cut = "tembrix-render: The text was cut at 1 MiB (the rest was not read)\n";
    const std::string first = std::string("@v15 = {") + kVoiceA + "}\n";
    // Spaces fill the text to exactly 1,048,576 bytes, so @v16 starts at the first byte past the
    // limit and must not be rendered.
    WriteInput("long.txt",
               first + std::string(1048576 - first.size(), ' ') + "@v16 = {" + kVoiceB + "}\n");
    WriteInput("full.txt", first + std::string(1048576 - first.size(), ' '));
    struct Case {
        const char* command;
        int status;
        std::string err;
        std::vector<std::string> written;
    };
    // /dev/zero and yes never end, so these cases finish only if reading stops at the limit. In a
    // pipeline the shell reports the last command's status, which is the program's.
    const Case cases[] = {
        {"{program} --out out long.txt", 0, cut, {"v15.wav"}},
        {"{program} --out out full.txt", 0, "", {"v15.wav"}},  // exactly 1 MiB: nothing cut
        {"{program} --out out /dev/zero",
         1,
         cut + "tembrix-render: /dev/zero: no FM voice definition (@vN = { ... })\n",
         {}},
        {"yes | {program} --out out",
         1,
         cut + "tembrix-render: standard input: no FM voice definition (@vN = { ... })\n",
         {}},
    };
    for (const Case& c : cases) {
        // Files from the case before would otherwise count as written by this one.
        fs::remove_all(dir_.path() / "out");
        const CommandOutcome o = RenderWithin(c.command);
        EXPECT_EQ(o.status, c.status) << c.command;
        EXPECT_EQ(o.err, c.err) << c.command;
        // A run that renders nothing need not make the folder, and listing one that is not there
        // would throw.
        EXPECT_EQ(fs::exists(dir_.path() / "out") ? Written("out") : std::vector<std::string>{},
                  c.written)
            << c.command;
        if (!c.written.empty()) {
            ExpectWavOf(dir_.path() / "out" / "v15.wav",
                        DefaultPlay(VoiceOf(kVoiceA).ToPatchBytes()));
        }
    }
}

// The written files' names go to standard output; when it cannot take them,
// the run fails as a file that cannot be written does, with the system's reason.
TEST_F(RenderCommand, AStandardOutputThatCannotBeWrittenFailsTheRun) {
    WriteInput("voices.txt", std::string("@v15 = {") + kVoiceA + "}\n");
    for (const char* command :
         {"{program} --out out voices.txt > /dev/full", "{program} --builtin @3 > /dev/full"}) {
        // /dev/full can be opened but fails every write for lack of space. The audio files go to
        // their folder as usual, so the names on standard output are the only thing that fails.
        const CommandOutcome o = RenderWithin(command);
        EXPECT_EQ(o.status, 4) << command;
        EXPECT_EQ(o.err, "tembrix-render: standard output: No space left on device\n") << command;
    }
}

struct UsageCase {
    const char* args;
    const char* message;
};

TEST_F(RenderCommand, WrongUsageIsNamedAndRendersNothing) {
    // Values that begin with one hyphen, as in --hold -1, are taken and judged, while a word with
    // two is not taken as a value: --release here is followed by --out and still lacks one. The
    // F-number's limit of 511 is nine bits and the block's of 7 is three.
    const UsageCase cases[] = {
        {"--note H4", "--note H4: not a note from C1 to B7"},
        {"--note C8", "--note C8: not a note from C1 to B7"},
        {"--note B0", "--note B0: not a note from C1 to B7"},
        {"--fnum 512 --block 4", "--fnum 512: not an F-number from 0 to 511"},
        {"--fnum 100", "--fnum and --block go together"},
        {"--block 3", "--fnum and --block go together"},
        {"--note A4 --fnum 1 --block 1", "not both"},
        {"--block 8 --fnum 1", "--block 8: not a block from 0 to 7"},
        {"--volume 16", "--volume 16: not a volume from 0 to 15"},
        {"--volume=-1", "--volume -1: not a volume from 0 to 15"},
        {"--hold -1", "--hold -1: not a number of seconds from 0 to 600"},
        {"--hold 601", "--hold 601: not a number of seconds"},
        {"--release 0,5", "--release 0,5: not a number of seconds"},
        {"--release", "--release needs a value"},
        // A bare number is refused: an old --builtin 7 would play another instrument.
        {"--builtin 0",
         "--builtin 0: a bare number is not taken: give the built-in as the music "
         "language selects it, @0 to @14, or by its name (@4 or Clarinet)"},
        {"--builtin 7", "--builtin 7: a bare number is not taken"},
        {"--builtin 15", "--builtin 15: a bare number is not taken"},
        {"--builtin @15",
         "--builtin @15: not a built-in instrument: give @0 to @14 or a name "
         "such as Clarinet or acoustic-bass"},
        {"--builtin @-1", "--builtin @-1: not a built-in instrument"},
        {"--builtin @+4", "--builtin @+4: not a built-in instrument"},
        {"--builtin @", "--builtin @: not a built-in instrument"},
        {"--builtin @4x", "--builtin @4x: not a built-in instrument"},
        {"--builtin Banjo", "--builtin Banjo: not a built-in instrument"},
        {"--builtin acoustic--bass", "--builtin acoustic--bass: not a built-in instrument"},
        {"--builtin acoustic_bass", "--builtin acoustic_bass: not a built-in instrument"},
        {"--builtin 'Acoustic  Bass'", "--builtin Acoustic  Bass: not a built-in instrument"},
        {"--builtin Clarinets", "--builtin Clarinets: not a built-in instrument"},
        {"--builtin @3 voices.txt", "--builtin or an input file, not both"},
        {"--chip vrc7", "--chip needs --builtin or --vgm"},
        {"--chip ym2413 --note A5", "--chip needs --builtin or --vgm"},
        {"--chip nes --builtin @0", "--chip nes: not a chip: give ym2413, vrc7, ymf281 or ym2423"},
        {"--chip --builtin @0", "--chip needs a value"},
        {"--chip vrc7 --builtin Violin", "--builtin Violin: not a built-in instrument"},
        {"a.txt b.txt", "b.txt: only one input file"},
        {"--sustain=1", "--sustain takes no value"},
        {"--loud", "--loud: no such option"},
    };
    for (const UsageCase& c : cases) {
        // The input is a good voice, so only the arguments can make the run fail; --out names a
        // folder whose absence at the end shows that nothing was written.
        const CommandOutcome o =
            Render(std::string(c.args) + " --out out", std::string("@v15 = {") + kVoiceA + "}");
        EXPECT_EQ(o.status, 2) << c.args;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << "\n" << o.err;
        EXPECT_NE(o.err.find("usage: tembrix-render"), std::string::npos) << c.args;
    }
    EXPECT_FALSE(fs::exists(dir_.path() / "out"));
}

TEST_F(RenderCommand, HelpNamesTheOptionsAndTheBuiltIns) {
    const CommandOutcome o = Render("--help");
    ASSERT_EQ(o.status, 0);
    for (const char* option : {"--note", "--fnum", "--block", "--volume", "--hold", "--release",
                               "--sustain", "--out", "--builtin", "--chip"}) {
        EXPECT_NE(o.out.find(option), std::string::npos) << option;
    }
    // Each built-in as the music language selects it, and the file's name.
    for (int n = 1; n <= fmchip::kBuiltinCount; ++n) {
        EXPECT_NE(
            o.out.find("@" + std::to_string(n - 1) + " " + std::string(fmchip::BuiltinName(n))),
            std::string::npos)
            << n;
    }
    EXPECT_NE(o.out.find("builtin-04-clarinet.wav for --builtin @4 or --builtin Clarinet"),
              std::string::npos);
    EXPECT_NE(o.out.find("--builtin INSTRUMENT"), std::string::npos);
    // The built-ins whose sound fades while the key is held say so.
    EXPECT_NE(o.out.find("These fade while the key is held (decays): @1 @2 @10 @11 @12 @13 @14.\n"),
              std::string::npos);
}

TEST(RenderOptions, DefaultsAndTheGivenNotes) {
    const ParsedArguments defaults = ParseRenderArguments({});
    ASSERT_FALSE(defaults.exitStatus);
    EXPECT_EQ(defaults.options.fnumber, 290);
    EXPECT_EQ(defaults.options.block, 4);
    EXPECT_EQ(defaults.options.heldSamples, kDefaultHeld);
    EXPECT_EQ(defaults.options.releasedSamples, kDefaultReleased);
    EXPECT_EQ(defaults.options.volume, 0);
    EXPECT_FALSE(defaults.options.sustain);
    EXPECT_EQ(defaults.options.outDir, ".");
    EXPECT_EQ(defaults.options.input, "-");

    const ParsedArguments c6 = ParseRenderArguments({"--note=C6", "--hold", "1.25"});
    EXPECT_EQ(c6.options.fnumber, 172);
    EXPECT_EQ(c6.options.block, 6);
    EXPECT_EQ(c6.options.heldSamples, 62145);  // round(1.25 × 49,715.9)
    // 600 × 3,579,545 / 72 = 29,829,541.7. The rounded rate of 49,716 would give 29,829,600, so
    // this pins the exact ratio.
    EXPECT_EQ(SamplesForSeconds(600.0), 29829542);
}

// Every note keys its own octave as the block, with an F-number that climbs
// through the octave and fits 9 bits; a sharp and the next note's flat agree.
TEST(RenderOptions, NotesKeyTheirOctaveAsTheBlock) {
    static const char* kLetters[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                     "F#", "G",  "G#", "A",  "A#", "B"};
    for (int octave = 1; octave <= 7; ++octave) {
        // Starts again in each octave, because the F-number falls back at C: C6 is 172 where A4 is
        // 290. Starting from 0 also asks that C's number is above 0.
        int previous = 0;
        for (const char* letter : kLetters) {
            const std::string note = letter + std::to_string(octave);
            const ParsedArguments p = ParseRenderArguments({"--note", note});
            ASSERT_FALSE(p.exitStatus) << note;
            EXPECT_EQ(p.options.block, octave) << note;
            EXPECT_GT(p.options.fnumber, previous) << note;
            EXPECT_LE(p.options.fnumber, 511) << note;
            previous = p.options.fnumber;
        }
    }
    EXPECT_EQ(ParseRenderArguments({"--note", "Db5"}).options.fnumber,
              ParseRenderArguments({"--note", "C#5"}).options.fnumber);
}

TEST(RenderOptions, FileNames) {
    // Remembers the numbers already named and is passed to each call; without it a repeat could
    // not be told.
    std::vector<std::string> seen;
    std::vector<std::string> names;
    // Numbers are compared as text: 015 is not 15 and keeps its own name, while the second and
    // third 15 get -2 and -3.
    for (const char* number : {"15", "16", "15", "015", "15"}) {
        names.push_back(VoiceWavName(number, seen));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"v15.wav", "v16.wav", "v15-2.wav", "v015.wav",
                                               "v15-3.wav"}));
    EXPECT_EQ(BuiltinWavName(5), "builtin-04-clarinet.wav");
    EXPECT_EQ(BuiltinWavName(10), "builtin-09-synthesizer.wav");
    EXPECT_EQ(BuiltinWavName(11), "builtin-10-harpsichord.wav");
    EXPECT_EQ(BuiltinWavName(15), "builtin-14-electric-guitar.wav");
    EXPECT_EQ(BuiltinWavName(1, fmchip::OpllChip::kVrc7), "builtin-00-bell.wav");
    EXPECT_EQ(BuiltinWavName(2, fmchip::OpllChip::kYmf281), "builtin-01-bow-wow.wav");
    EXPECT_EQ(ParseRenderArguments({}).options.chip, fmchip::OpllChip::kYm2413);
    EXPECT_EQ(ParseRenderArguments({"--builtin", "@0", "--chip", "ymf281"}).options.chip,
              fmchip::OpllChip::kYmf281);
}

}  // namespace
}  // namespace tembrix::render
