// tembrix-convert: the conversion run without a window. The input text stands
// in for the clipboard, standard output receives what would be pasted.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "conversion_modes.h"
#include "conversion_run.h"
#include "furnace_files.h"
#include "given_text_shell.h"
#include "loaded_table.h"
#include "note.h"
#include "process_io.h"
#include "report_html.h"
#include "table_location.h"
#include "wav_file.h"
#include "wave_files.h"
#include "wide_patch_file.h"

namespace {

using namespace tembrix;

constexpr char kUsage[] =
    "usage: tembrix-convert [--offset TEXT] [--half] [--table FILE] [INPUT|-]";
constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoTable = 3;
// The voices were converted and written, but the report or a WAV file was not.
constexpr int kExitExtrasFailed = 4;
// The waves of the files that could be read were converted; others were refused.
constexpr int kExitFilesRefused = 5;

struct Options {
    RunSettings run;
    std::string table;
    std::string input = "-";
    std::vector<std::string> waveFiles;  // instead of input
    std::string report;                  // empty: no report
    std::string wavDir;                  // empty: no WAV files
    std::string fuiDir;                  // empty: no instrument files
    int note = report::kNoteA4;
};

void PrintHelp() {
    std::cout << kUsage << "\n"
              << "       tembrix-convert [options] WAVEFILE...\n\n"
              << "Converts the wavetable voices (@sN = { ... }) in INPUT, or in standard input,\n"
              << "into FM voice definitions for the YM2413 and writes them to standard output.\n"
              << "Wave files of trackers (.fuw Furnace, .dmw DefleMask, .WA and .WS TriloTracker)\n"
              << "become voices numbered from 0 plus the offset, in the order given.\n\n"
              << "  --offset TEXT  added to every voice number (default 15)\n"
              << "  --half         let half-frequency patches compete\n"
              << "  --table FILE   spectrum table (default: " << kTableFileName
              << " in the current directory,\n"
              << "                 beside the program, in ../share/tembrix from the program's\n"
              << "                 folder, or in " << ConfiguredDataDirectory() << ")\n"
              << "  --report FILE  also write an HTML page that shows and plays each voice\n"
              << "  --wav DIR      also write each wave and FM voice as a WAV file into DIR\n"
              << "  --note NOTE    the WAV files' and the built-ins' note, C1 to C7 (default A4)\n"
              << "  --fui DIR      also write each voice as a Furnace instrument vNN.fui into DIR\n"
              << "  --help, --version\n";
    // The modes beyond the default conversion, with the words of the
    // desktop program's menu.
    for (const ModeDescription& mode : kModeDescriptions) {
        std::cout << "  " << mode.option
                  << std::string(mode.option.size() < 15 ? 15 - mode.option.size() : 1, ' ')
                  << mode.menuText << "\n";
    }
    std::cout << "                 (--precise also reads fm_wide1.dat beside the table;\n"
              << "                 --half has no effect with it)\n\n"
              << "Exit status: 0 converted, 1 conversion failed, 2 bad usage, 3 no table,\n"
              << "4 converted, but the report, a WAV or an instrument file could not be written,\n"
              << "5 converted, but some wave files were refused.\n";
}

// "--name VALUE" or "--name=VALUE" with a non-empty value.
bool OptionValue(const std::string& arg, const std::string& name,
                 const std::vector<std::string>& args, std::size_t& i, std::string& value) {
    if (arg == name && i + 1 < args.size() && !args[i + 1].empty()) {
        value = args[++i];
        return true;
    }
    if (arg.size() > name.size() + 1 && arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

// One music text, or any number of wave files.
int ChooseInputs(const std::vector<std::string>& inputs, Options& options) {
    const auto waves = std::count_if(inputs.begin(), inputs.end(), [](const std::string& name) {
        return name != "-" && WaveFileKindOf(name).has_value();
    });
    if (waves > 0 && static_cast<std::size_t>(waves) < inputs.size()) {
        std::cerr << "tembrix-convert: give one music text or wave files (.fuw .dmw .WA .WS), "
                     "not both\n";
        return kExitUsage;
    }
    if (waves > 0) {
        options.waveFiles = inputs;
    } else if (inputs.size() == 1) {
        options.input = inputs.front();
    } else if (inputs.size() > 1) {
        std::cerr << kUsage << "\n";
        return kExitUsage;
    }
    return kExitConverted;
}

// Returns 0 when the options are complete, else the exit status to end with.
int ParseArguments(const std::vector<std::string>& args, Options& options, bool& done) {
    std::vector<std::string> inputs;
    const std::size_t count = args.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            done = true;
            return kExitConverted;
        }
        if (arg == "--version") {
            std::cout << "tembrix-convert " << TEMBRIX_VERSION << "\n";
            done = true;
            return kExitConverted;
        }
        std::string value;
        const auto mode = std::find_if(kModeDescriptions.begin(), kModeDescriptions.end(),
                                       [&](const ModeDescription& m) { return arg == m.option; });
        if (mode != kModeDescriptions.end()) {
            options.run.modes.*(mode->flag) = true;
        } else if (arg == "--half") {
            options.run.half = true;
        } else if ((arg == "--offset" || arg == "--table") && i + 1 < count) {
            (arg == "--offset" ? options.run.offsetText : options.table) = args[++i];
        } else if (arg.rfind("--offset=", 0) == 0) {
            options.run.offsetText = arg.substr(9);
        } else if (arg.rfind("--table=", 0) == 0) {
            options.table = arg.substr(8);
        } else if (OptionValue(arg, "--report", args, i, value)) {
            options.report = value;
        } else if (OptionValue(arg, "--wav", args, i, value)) {
            options.wavDir = value;
        } else if (OptionValue(arg, "--fui", args, i, value)) {
            options.fuiDir = value;
        } else if (OptionValue(arg, "--note", args, i, value)) {
            const auto note = report::ParseNoteName(value);
            if (!note) {
                std::cerr << "tembrix-convert: --note " << value
                          << ": not a note from C1 to C7 (such as A4, C#5, Eb3)\n";
                return kExitUsage;
            }
            options.note = *note;
        } else if (arg == "-" || arg.empty() || arg[0] != '-') {
            inputs.push_back(arg);
        } else {
            std::cerr << kUsage << "\n";
            return kExitUsage;
        }
    }
    return ChooseInputs(inputs, options);
}

// Reads at most the text buffer's size: the rest could never be converted.
std::string ReadInput(const std::string& name, std::vector<std::uint8_t>& bytes) {
    return ReadFileBytes(name, static_cast<std::size_t>(TextBuffer::kSize), bytes);
}

// The voices go to standard output as they are handed over, the status to
// standard error.
class StreamShell : public GivenTextShell {
  public:
    using GivenTextShell::GivenTextShell;

    bool WriteClipboardText(const TextBuffer& buffer, std::int64_t size) override {
        const auto text = static_cast<std::size_t>(size - 1);  // without the NUL
        written_ = std::fwrite(buffer.data(), 1, text, stdout) == text && std::fflush(stdout) == 0;
        return written_;
    }
    void ShowStatusMessage(const std::string& text) override { WriteLine(stderr, text); }

    bool written() const { return written_; }

  private:
    bool written_ = false;
};

// A path named in UTF-8, whatever the system's narrow encoding.
std::filesystem::path PathFromUtf8(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The report and the WAV files of a run whose voices are already written;
// false when any of them could not be written.
bool WriteExtras(const Options& options, const ConversionRecord& run) {
    bool ok = true;
    if (!options.report.empty()) {
        if (const std::string why = report::WriteReport(run, PathFromUtf8(options.report));
            !why.empty()) {
            std::cerr << "tembrix-convert: report not written: " << why << "\n";
            ok = false;
        }
    }
    if (!options.fuiDir.empty()) {
        if (const std::string why =
                report::WriteFurnaceInstruments(run, PathFromUtf8(options.fuiDir));
            !why.empty()) {
            std::cerr << "tembrix-convert: instrument files not written: " << why << "\n";
            ok = false;
        }
    }
    if (!options.wavDir.empty()) {
        const double frequency = report::NoteFrequency(options.note);
        if (const std::string why =
                report::WriteVoiceWavs(run, PathFromUtf8(options.wavDir), frequency);
            !why.empty()) {
            std::cerr << "tembrix-convert: WAV files not written: " << why << "\n";
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed output pipe is reported as a failed hand-over, not a crash.
    PrepareStandardStreams();

    Options options;
    bool done = false;
    if (const int status = ParseArguments(CommandLineArguments(argc, argv), options, done);
        status != 0 || done) {
        return status;
    }

    const TableChoice choice = options.table.empty() ? ChooseTable(TableLocations::ForThisProgram())
                                                     : TableChoice(options.table);
    AllocationRegistry registry;
    LoadedTable table(registry);
    // A precise run reads the table's records itself and needs no prepared
    // table; only the mode asked for is loaded, so each starts as fast as it can.
    std::unique_ptr<PrecisePatchSource> precise;
    if (options.run.modes.precise) {
        precise = std::make_unique<PrecisePatchSource>(choice.file, WideSetFileBeside(choice.file));
        if (precise->Get() == nullptr) {
            // The table is named first, as the default mode names it (with
            // the places searched); the wide set follows when it failed too.
            if (!precise->tableWhy().empty()) {
                WriteLine(stderr, TableWarningText(choice, precise->tableWhy()));
            }
            if (!precise->wideWhy().empty()) {
                WriteLine(stderr, kPreciseSetUnavailableText);
                WriteLine(stderr, precise->wideWhy());
            }
            return kExitNoTable;
        }
    } else if (const std::string why = table.Load(choice.file); !why.empty()) {
        WriteLine(stderr, TableWarningText(choice, why));
        return kExitNoTable;
    }

    // The input is read first: a file that cannot be read is reported as such,
    // not as a conversion's failure.
    std::vector<std::uint8_t> input;
    WaveFileSet waves;
    if (!options.waveFiles.empty()) {
        waves = ReadWaveFiles(options.waveFiles, ReadInput);
    } else if (const std::string why = ReadInput(options.input, input); !why.empty()) {
        WriteLine(stderr, "tembrix-convert: " + why);
        return kExitFailed;
    }
    VoiceConverter converter(table.view(), precise.get());
    const report::ChipPitch pitch = report::NoteChipPitch(options.note);
    converter.SetBuiltinPitch({pitch.fnumber, pitch.block, report::NoteName(options.note)});
    StreamShell shell(options.run, input);
    if (options.waveFiles.empty()) {
        converter.RunConversion(shell);
    } else {
        converter.RunConversion(shell, waves);
    }
    if (!shell.written()) {
        return kExitFailed;
    }
    if (!WriteExtras(options, converter.lastRun())) {
        return kExitExtrasFailed;
    }
    return waves.refusals.empty() ? kExitConverted : kExitFilesRefused;
}
