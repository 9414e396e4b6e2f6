// tembrix-convert: the conversion run without a window. The input text stands
// in for the clipboard, standard output receives what would be pasted.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "argument_parser.h"
#include "argument_texts.h"
#include "cli_texts.h"
#include "conversion_modes.h"
#include "conversion_run.h"
#include "conversion_texts.h"
#include "file_output.h"
#include "furnace_files.h"
#include "given_text_shell.h"
#include "language.h"
#include "loaded_table.h"
#include "note.h"
#include "precise_matcher.h"
#include "process_io.h"
#include "report_html.h"
#include "song_update.h"
#include "table_location.h"
#include "wav_file.h"
#include "wave_files.h"
#include "whole_text_scanner.h"
#include "wide_patch_file.h"

namespace {

using namespace tembrix;

constexpr char kUsage[] =
    "usage: tembrix-convert [--offset TEXT] [--half] [--table FILE] [INPUT|-]";
constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoTable = 3;
// The voices were converted, but standard output could not take them, or
// the report, a WAV or an instrument file was not written.
constexpr int kExitNotWritten = 4;
// The waves of the files that could be read were converted; others were refused.
constexpr int kExitFilesRefused = 5;

struct Options {
    Language language = Language::kJapanese;
    RunSettings run;
    std::string table;
    std::string input = "-";
    std::vector<std::string> waveFiles;  // instead of input
    std::string report;                  // empty: no report
    std::string wavDir;                  // empty: no WAV files
    std::string fuiDir;                  // empty: no instrument files
    std::string ftiDir;                  // empty: no FamiTracker instrument files
    int note = report::kNoteA4;
    fmchip::OpllChip chip = fmchip::kDefaultChip;  // whose built-ins --builtin lists
    // --update: the song rewritten in place, and how.
    std::string update;
    bool offsetGiven = false;
    bool force = false;
    bool backup = false;
    bool diff = false;
};

void PrintHelp() {
    std::cout << kUsage << "\n"
              << "       tembrix-convert [options] WAVEFILE...\n\n"
              << "Converts the wavetable voices (@sN = { ... }) in INPUT, or in standard input,\n"
              << "into FM voice definitions for the YM2413 and writes them to standard output.\n"
              << "Wave files of trackers (.fuw Furnace, .dmw DefleMask, .WA and .WS TriloTracker)\n"
              << "become voices numbered from 0 plus the offset, in the order given.\n\n"
              << "  --offset TEXT  added to every voice number (default 15); with --whole-text,\n"
              << "                 auto: the smallest from 15 on clashing with no @v in the text\n"
              << "  --half         let half-frequency patches compete\n"
              << "  --table FILE   spectrum table (default: " << kTableFileName
              << " in the current directory,\n"
              << "                 beside the program, in ../share/tembrix from the program's\n"
              << "                 folder, or in " << ConfiguredDataDirectory() << ")\n"
              << "  --report FILE  also write an HTML page that shows and plays each voice\n"
              << "  --wav DIR      also write each wave and FM voice as a WAV file into DIR\n"
              << "  --note NOTE    the WAV files' and the built-ins' note, C1 to C7 (default A4)\n"
              << "  --chip CHIP    whose built-ins --builtin lists: ym2413 (default), vrc7,\n"
              << "                 ymf281 or ym2423\n"
              << "  --fui DIR      also write each voice as a Furnace instrument vNN.fui into DIR\n"
              << "  --fti DIR      also write each voice as a FamiTracker VRC7 instrument vNN.fti\n"
              << "                 into DIR\n"
              << "  --update SONG  rewrite the FM voices Tembrix wrote into SONG and add new\n"
              << "                 waves' voices, every other byte kept (the whole text; the\n"
              << "                 offset is auto unless given)\n"
              << "  --force        with --update: replace voices edited by hand too\n"
              << "  --backup       with --update: keep the previous song as SONG~\n"
              << "  --diff         with --update: write the change as a unified diff to\n"
              << "                 standard output and leave the song alone\n"
              << "  --help, --version\n";
    // The modes beyond the default conversion, with the words of the
    // desktop program's English menu: the help is English in every language.
    for (const ModeDescription& mode : kModeDescriptions) {
        std::cout << "  " << mode.option
                  << std::string(mode.option.size() < 15 ? 15 - mode.option.size() : 1, ' ')
                  << mode.englishMenuText << "\n";
    }
    std::cout << "                 (--precise also reads fm_wide1.dat beside the table;\n"
              << "                 --half has no effect with it)\n\n"
              << "Exit status: 0 converted, 1 conversion failed, 2 bad usage, 3 no table,\n"
              << "4 converted, but standard output, the report, a WAV or an instrument file\n"
              << "(or, with --update, the song) could not be written,\n"
              << "5 converted, but some wave files were refused.\n";
}

std::string Problem(std::string_view text,
                    std::initializer_list<std::pair<std::string_view, std::string>> values = {}) {
    return std::string(cli::kProgramPrefix) + FillIn(text, values);
}

// One music text, or any number of wave files; "" or the usage error.
std::string ChooseInputs(const std::vector<std::string>& inputs, Options& options) {
    const cli::CliTexts& texts = cli::CliTextsFor(options.language);
    const auto waves = std::count_if(inputs.begin(), inputs.end(), [](const std::string& name) {
        return name != "-" && WaveFileKindOf(name).has_value();
    });
    if (waves > 0 && static_cast<std::size_t>(waves) < inputs.size()) {
        return Problem(texts.textAndWaves);
    }
    if (waves > 0) {
        options.waveFiles = inputs;
    } else if (inputs.size() == 1) {
        options.input = inputs.front();
    } else if (inputs.size() > 1) {
        return Problem(texts.oneTextOnly, {{"{argument}", inputs[1]}});
    }
    return "";
}

// The offsets the command line takes: an optional sign and decimal digits
// within a 32-bit number, or the word auto in any letter case; empty reads as
// 0, as an empty box does. The dialog's box reads more leniently, as atol.
bool IsCommandLineOffset(std::string_view text) {
    if (text.empty()) {
        return true;
    }
    const bool word = text.size() == kAutoOffsetWord.size() &&
                      std::equal(text.begin(), text.end(), kAutoOffsetWord.begin(),
                                 [](char typed, char letter) { return (typed | 0x20) == letter; });
    if (word) {
        return true;
    }
    const std::string_view digits =
        text.front() == '+' || text.front() == '-' ? text.substr(1) : text;
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    std::int64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            return false;
        }
    }
    return text.front() == '-' || value <= std::numeric_limits<std::int32_t>::max();
}

// An option that takes a value: its name and the value's name in the help
// and in errors, and where the value goes.
struct ValueOption {
    arguments::ValueName name;
    std::string* target;
    bool mayBeEmpty;  // an empty offset reads as 0 and an empty table as none given
};

// Returns "" when the options are complete, else the usage error to end with.
std::string ParseArguments(const std::vector<std::string>& args, Options& options, bool& help,
                           bool& version) {
    CLI::App app;
    arguments::PrepareApp(app);
    arguments::AddFlag(app, "-h,--help", help);
    arguments::AddFlag(app, "--version", version);
    std::string note;
    std::string chip;
    const std::vector<ValueOption> values = {
        {{"--offset", "TEXT"}, &options.run.offsetText, true},
        {{"--table", "FILE"}, &options.table, true},
        {{"--report", "FILE"}, &options.report, false},
        {{"--wav", "DIR"}, &options.wavDir, false},
        {{"--note", "NOTE"}, &note, false},
        {{"--chip", "CHIP"}, &chip, false},
        {{"--fui", "DIR"}, &options.fuiDir, false},
        {{"--fti", "DIR"}, &options.ftiDir, false},
        {{"--update", "SONG"}, &options.update, false},
    };
    std::vector<arguments::ValueName> names;
    std::vector<const CLI::Option*> given;
    for (const ValueOption& v : values) {
        names.push_back(v.name);
        // As before, a repeated option keeps its last value.
        given.push_back(app.add_option(std::string(v.name.option), *v.target)->take_last());
    }
    arguments::AddFlag(app, "--half", options.run.half);
    arguments::AddFlag(app, "--force", options.force);
    arguments::AddFlag(app, "--backup", options.backup);
    arguments::AddFlag(app, "--diff", options.diff);
    for (const ModeDescription& mode : kModeDescriptions) {
        arguments::AddFlag(app, std::string(mode.option), options.run.modes.*(mode.flag));
    }
    std::vector<std::string> inputs;
    app.add_option("INPUT", inputs);

    if (std::string problem = arguments::Parse(app, args, names, options.language);
        !problem.empty()) {
        return std::string(cli::kProgramPrefix) + problem;
    }
    if (help || version) {
        return "";
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (given[i]->count() > 0 && !values[i].mayBeEmpty && values[i].target->empty()) {
            return Problem(arguments::ArgumentTextsFor(options.language).needsValue,
                           {{"{option}", std::string(values[i].name.option)},
                            {"{value}", std::string(values[i].name.value)}});
        }
    }
    const cli::CliTexts& texts = cli::CliTextsFor(options.language);
    options.offsetGiven = given.front()->count() > 0;
    if (options.update.empty() && (options.force || options.backup || options.diff)) {
        return Problem(texts.updateOnly);
    }
    if (!options.update.empty()) {
        if (!inputs.empty() || !options.report.empty() || !options.wavDir.empty() ||
            !options.fuiDir.empty() || !options.ftiDir.empty()) {
            return Problem(texts.updateAlone, {{"{song}", options.update}});
        }
        options.run.modes.wholeText = true;
    }
    if (!note.empty()) {
        const auto parsed = report::ParseNoteName(note);
        if (!parsed) {
            return Problem(texts.notANote, {{"{note}", note}});
        }
        options.note = *parsed;
        // The options that play the note: without one, --note would do nothing.
        const std::pair<std::string_view, bool> noteUsers[] = {
            {"--wav", !options.wavDir.empty()},
            {"--report", !options.report.empty()},
            {"--builtin", options.run.modes.builtin},
        };
        std::string users;
        bool used = false;
        for (std::size_t i = 0; i < std::size(noteUsers); ++i) {
            users += std::string(i == 0                         ? ""
                                 : i + 1 < std::size(noteUsers) ? texts.listSeparator
                                                                : texts.orWord) +
                     std::string(noteUsers[i].first);
            used = used || noteUsers[i].second;
        }
        if (!used) {
            return Problem(texts.noteWithoutUser, {{"{users}", users}, {"{note}", note}});
        }
    }
    if (!chip.empty()) {
        const auto named = fmchip::ChipForName(chip);
        if (!named) {
            return Problem(texts.notAChip, {{"{chip}", chip}});
        }
        // Only the built-ins differ from chip to chip: a converted voice is
        // the same eight bytes on every one.
        if (!options.run.modes.builtin) {
            return Problem(texts.chipNeedsBuiltin);
        }
        options.chip = *named;
    }
    if (!IsCommandLineOffset(options.run.offsetText)) {
        return Problem(texts.notAnOffset, {{"{offset}", options.run.offsetText}});
    }
    if (std::string problem = ChooseInputs(inputs, options); !problem.empty()) {
        return problem;
    }
    // Wave files clash with no text's voices: there auto needs no whole text.
    if (!options.run.modes.wholeText && options.waveFiles.empty() &&
        IsAutoOffsetText(options.run.offsetText)) {
        return Problem(texts.autoOffsetNeedsWholeText);
    }
    return "";
}

// Reads at most the text buffer's size and one byte more, which tells
// whether anything followed: the rest could never be converted.
std::string ReadInput(const std::string& name, std::vector<std::uint8_t>& bytes) {
    return ReadFileBytes(name, static_cast<std::size_t>(TextBuffer::kSize) + 1, bytes);
}

// The music text: as ReadInput reads it, without a leading byte-order mark,
// which is read beyond the buffer's size.
std::string ReadText(const std::string& name, std::vector<std::uint8_t>& bytes) {
    std::string why = ReadFileBytes(
        name, static_cast<std::size_t>(TextBuffer::kSize) + 1 + kByteOrderMarkSize, bytes);
    const std::size_t mark = bytes.size() - WithoutByteOrderMark(bytes).size();
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(mark));
    bytes.resize(std::min(bytes.size(), static_cast<std::size_t>(TextBuffer::kSize) + 1));
    return why;
}

// Nothing before the first NUL: no mode finds a voice in it.
bool IsEmptyText(const std::vector<std::uint8_t>& input) {
    return input.empty() || input.front() == 0;
}

// The voices go to standard output as they are handed over, the status to
// standard error.
class StreamShell : public GivenTextShell {
  public:
    using GivenTextShell::GivenTextShell;

    bool WriteClipboardText(const TextBuffer& buffer, std::int64_t size) override {
        const auto text = static_cast<std::size_t>(size - 1);  // without the NUL
        errno = 0;
        written_ = std::fwrite(buffer.data(), 1, text, stdout) == text && std::fflush(stdout) == 0;
        if (!written_) {
            outputError_ = errno != 0 ? errno : EIO;
        }
        return written_;
    }
    void ShowStatusMessage(const std::string& text) override { WriteLine(stderr, text); }

    bool written() const { return written_; }
    // The system's reason standard output gave for failing, or 0.
    int outputError() const { return outputError_; }

  private:
    bool written_ = false;
    int outputError_ = 0;
};

// A path named in UTF-8, whatever the system's narrow encoding.
std::filesystem::path PathFromUtf8(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The report and the WAV files of a run whose voices are already written;
// false when any of them could not be written.
bool WriteExtras(const Options& options, const ConversionRecord& run) {
    const cli::CliTexts& texts = cli::CliTextsFor(options.language);
    bool ok = true;
    if (!options.report.empty()) {
        if (const std::string why = report::WriteReport(run, PathFromUtf8(options.report));
            !why.empty()) {
            std::cerr << Problem(texts.reportNotWritten, {{"{why}", why}}) << "\n";
            ok = false;
        }
    }
    if (!options.fuiDir.empty()) {
        std::size_t written = 0;
        if (const std::string why =
                report::WriteFurnaceInstruments(run, PathFromUtf8(options.fuiDir), written);
            !why.empty()) {
            std::cerr << Problem(texts.instrumentsNotWritten, {{"{why}", why}}) << "\n";
            ok = false;
        }
    }
    if (!options.ftiDir.empty()) {
        std::size_t written = 0;
        if (const std::string why =
                report::WriteFamiTrackerInstruments(run, PathFromUtf8(options.ftiDir), written);
            !why.empty()) {
            std::cerr << Problem(texts.instrumentsNotWritten, {{"{why}", why}}) << "\n";
            ok = false;
        }
    }
    if (!options.wavDir.empty()) {
        const double frequency = report::NoteFrequency(options.note);
        if (const std::string why =
                report::WriteVoiceWavs(run, PathFromUtf8(options.wavDir), frequency);
            !why.empty()) {
            std::cerr << Problem(texts.wavsNotWritten, {{"{why}", why}}) << "\n";
            ok = false;
        }
    }
    return ok;
}

// The default mode reads voices from the start of the text and says no more
// than its status; what it passed over follows on standard error, in the
// words the whole-text mode uses: the text beyond the buffer, the voices
// beyond a run's 256, and, when it found nothing, the voices further on.
void TellWhatTheDefaultModePassedOver(const std::vector<std::uint8_t>& input,
                                      const ConversionRecord& run) {
    const ConversionTexts& texts = ConversionTextsFor(run.language);
    // Text after a NUL is never read, so a NUL in the buffer cuts nothing.
    const auto buffer = static_cast<std::size_t>(TextBuffer::kSize);
    const bool cut = input.size() > buffer &&
                     std::find(input.begin(), input.begin() + buffer, 0) == input.begin() + buffer;
    const bool full = run.converted && run.voices.size() == VoiceList::kCapacity;
    if (cut) {
        WriteLine(stderr, std::string(texts.textCut));
    }
    if (const std::string hint = WholeTextHint(run, input); !hint.empty()) {
        WriteLine(stderr, Problem(hint));
    }
    if (!full) {
        return;
    }
    const auto text = std::make_unique<TextBuffer>();
    const std::int64_t length = text->Load(input);
    const auto voices = std::make_unique<VoiceList>();
    std::vector<SkippedDefinition> skipped;
    ScanWholeText(*text, length, *voices, skipped);
    std::erase_if(skipped,
                  [](const SkippedDefinition& s) { return s.reason != SkipReason::kOverCapacity; });
    if (const std::string dropped = SkippedDefinitionsText(skipped, run.language);
        !dropped.empty()) {
        WriteLine(stderr, dropped.substr(1));  // without the leading line break
    }
}

// Converts the song's waves and writes them into it, or its diff to
// standard output; the status goes to standard error.
int UpdateSongFile(const Options& options, VoiceConverter& converter,
                   const std::vector<std::uint8_t>& song) {
    const cli::CliTexts& texts = cli::CliTextsFor(options.language);
    SongUpdateOptions updateOptions;
    updateOptions.force = options.force;
    if (options.offsetGiven && !IsAutoOffsetText(options.run.offsetText)) {
        updateOptions.offset = ParseOffsetText(options.run.offsetText);
    }
    const SongUpdateOutcome outcome =
        RunSongUpdate(converter, song, options.update, options.run.half, options.run.modes,
                      updateOptions, options.language);
    const SongUpdate& update = outcome.update;
    if (!outcome.failure.empty()) {
        WriteLine(stderr, outcome.status);
        return kExitFailed;
    }
    if (update.refused()) {
        WriteLine(stderr, Problem(outcome.status));
        return kExitFailed;
    }
    if (options.diff) {
        const std::string diff = SongUpdateDiff(song, update, options.update);
        errno = 0;
        if (std::fwrite(diff.data(), 1, diff.size(), stdout) != diff.size() ||
            std::fflush(stdout) != 0) {
            WriteLine(stderr, outcome.status);
            WriteLine(stderr, Problem(texts.voicesNotWritten,
                                      {{"{why}", std::strerror(errno != 0 ? errno : EIO)}}));
            return kExitNotWritten;
        }
        WriteLine(stderr, outcome.status);
        return kExitConverted;
    }
    if (update.changed()) {
        if (options.backup) {
            const std::string old(song.begin(), song.end());
            if (const std::string why =
                    report::WriteFileBytes(PathFromUtf8(options.update + "~"), old);
                !why.empty()) {
                WriteLine(stderr, Problem(texts.backupNotWritten, {{"{why}", why}}));
                return kExitNotWritten;
            }
        }
        if (const std::string why =
                report::WriteFileBytes(PathFromUtf8(options.update), update.bytes);
            !why.empty()) {
            WriteLine(stderr, Problem(texts.songNotWritten, {{"{why}", why}}));
            return kExitNotWritten;
        }
    }
    WriteLine(stderr, outcome.status);
    return kExitConverted;
}

}  // namespace

// CLI11 throws outside parsing only for an option defined twice, a fault of
// this file that every test run shows.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    // A closed output pipe is reported as a failed hand-over, not a crash.
    PrepareStandardStreams();

    Options options;
    // As gettext would choose; the help text is English in every language.
    options.language = ChooseLanguage(ReadLanguageSettings());
    bool help = false;
    bool version = false;
    if (const std::string problem =
            ParseArguments(CommandLineArguments(argc, argv), options, help, version);
        !problem.empty()) {
        WriteLine(stderr, problem + "\n" + kUsage);
        return kExitUsage;
    }
    if (help) {
        PrintHelp();
        return kExitConverted;
    }
    if (version) {
        std::cout << "tembrix-convert " << TEMBRIX_VERSION << "\n";
        return kExitConverted;
    }

    const TableChoice choice = options.table.empty() ? ChooseTable(TableLocations::ForThisProgram())
                                                     : TableChoice(options.table);
    AllocationRegistry registry;
    // Made only for a run that matches voices: an empty view is no small
    // block of memory to clear.
    std::optional<LoadedTable> table;
    // A precise run reads the table's records itself and needs no prepared
    // table; only the mode asked for is loaded, so each starts as fast as it can.
    std::unique_ptr<PrecisePatchSource> precise;
    if (options.run.modes.precise) {
        precise = std::make_unique<PrecisePatchSource>(
            ReadPreciseSetLater(choice.file, WideSetFileBeside(choice.file), options.language),
            options.language);
        if (precise->Get() == nullptr) {
            // The table is named first, as the default mode names it (with
            // the places searched); the wide set follows when it failed too.
            if (!precise->tableWhy().empty()) {
                WriteLine(stderr, TableWarningText(choice, precise->tableWhy(), options.language));
            }
            if (!precise->wideWhy().empty()) {
                WriteLine(stderr,
                          std::string(ConversionTextsFor(options.language).preciseSetUnavailable));
                WriteLine(stderr, precise->wideWhy());
            }
            return kExitNoTable;
        }
    } else if (const std::string why = CheckSpectrumTable(choice.file, options.language);
               !why.empty()) {
        // The table is checked before the input is read, as it always was;
        // it is prepared only below, once there is something to convert.
        WriteLine(stderr, TableWarningText(choice, why, options.language));
        return kExitNoTable;
    }

    // The input is read first: a file that cannot be read is reported as such,
    // not as a conversion's failure.
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> song;  // --update: the file as it is
    WaveFileSet waves;
    if (!options.update.empty()) {
        // Read whole: a song longer than a run reads is refused, not cut.
        const auto limit = static_cast<std::size_t>(TextBuffer::kSize) + kByteOrderMarkSize;
        if (const std::string why = ReadFileBytes(options.update, limit + 1, song); !why.empty()) {
            WriteLine(stderr, std::string(cli::kProgramPrefix) + why);
            return kExitFailed;
        }
        input.assign(song.begin(), song.end());
    } else if (!options.waveFiles.empty()) {
        waves = ReadWaveFiles(options.waveFiles, ReadInput, options.language);
    } else if (const std::string why = ReadText(options.input, input); !why.empty()) {
        WriteLine(stderr, std::string(cli::kProgramPrefix) + why);
        return kExitFailed;
    }
    // An empty text holds no voice, in any mode: such a run never reads the
    // table, so preparing it (more than a millisecond) is left out.
    if (!options.run.modes.precise && !(options.waveFiles.empty() && IsEmptyText(input))) {
        table.emplace(registry);
        if (const std::string why = table->Load(choice.file, options.language); !why.empty()) {
            WriteLine(stderr, TableWarningText(choice, why, options.language));
            return kExitNoTable;
        }
    }
    VoiceConverter converter(table ? table->view() : UnloadedSpectrumTable(), precise.get());
    converter.SetLanguage(options.language);
    const report::ChipPitch pitch = report::NoteChipPitch(options.note);
    converter.SetBuiltinPitch(
        {pitch.fnumber, pitch.block, report::NoteName(options.note), options.chip});
    if (!options.update.empty()) {
        return UpdateSongFile(options, converter, song);
    }
    StreamShell shell(options.run, input);
    if (options.waveFiles.empty()) {
        converter.RunConversion(shell);
    } else {
        converter.RunConversion(shell, waves);
    }
    if (options.waveFiles.empty() && !options.run.modes.wholeText) {
        TellWhatTheDefaultModePassedOver(input, converter.lastRun());
    }
    if (shell.outputError() != 0) {
        WriteLine(stderr, Problem(cli::CliTextsFor(options.language).voicesNotWritten,
                                  {{"{why}", std::strerror(shell.outputError())}}));
        return kExitNotWritten;
    }
    if (!shell.written()) {
        return kExitFailed;
    }
    if (!WriteExtras(options, converter.lastRun())) {
        return kExitNotWritten;
    }
    return waves.refusals.empty() ? kExitConverted : kExitFilesRefused;
}
