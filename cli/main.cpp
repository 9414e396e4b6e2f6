// tembrix-convert: the conversion run without a window. The input text stands
// in for the clipboard, standard output receives what would be pasted.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "conversion_modes.h"
#include "conversion_run.h"
#include "given_text_shell.h"
#include "loaded_table.h"
#include "note.h"
#include "process_io.h"
#include "report_html.h"
#include "table_location.h"
#include "wav_file.h"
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

struct Options {
    RunSettings run;
    std::string table;
    std::string input = "-";
    std::string report;  // empty: no report
    std::string wavDir;  // empty: no WAV files
    int note = report::kNoteA4;
};

void PrintHelp() {
    std::cout << kUsage << "\n\n"
              << "Converts the wavetable voices (@sN = { ... }) in INPUT, or in standard input,\n"
              << "into FM voice definitions for the YM2413 and writes them to standard output.\n\n"
              << "  --offset TEXT  added to every voice number (default 15)\n"
              << "  --half         let half-frequency patches compete\n"
              << "  --table FILE   spectrum table (default: " << kTableFileName
              << " in the current directory,\n"
              << "                 beside the program, in ../share/tembrix from the program's\n"
              << "                 folder, or in " << ConfiguredDataDirectory() << ")\n"
              << "  --report FILE  also write an HTML page that shows and plays each voice\n"
              << "  --wav DIR      also write each wave and FM voice as a WAV file into DIR\n"
              << "  --note NOTE    the WAV files' note, C1 to C7 (default A4)\n"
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
              << "4 converted, but the report or a WAV file could not be written.\n";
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

// Returns 0 when the options are complete, else the exit status to end with.
int ParseArguments(const std::vector<std::string>& args, Options& options, bool& done) {
    bool haveInput = false;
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
        } else if (OptionValue(arg, "--note", args, i, value)) {
            const auto note = report::ParseNoteName(value);
            if (!note) {
                std::cerr << "tembrix-convert: --note " << value
                          << ": not a note from C1 to C7 (such as A4, C#5, Eb3)\n";
                return kExitUsage;
            }
            options.note = *note;
        } else if ((arg == "-" || arg.empty() || arg[0] != '-') && !haveInput) {
            options.input = arg;
            haveInput = true;
        } else {
            std::cerr << kUsage << "\n";
            return kExitUsage;
        }
    }
    return kExitConverted;
}

// Reads at most the text buffer's size: the rest could never be converted.
// The bytes grow with the input, so a short text costs little memory.
// A file that cannot be read is named with the system's reason.
bool ReadInput(const std::string& name, std::vector<std::uint8_t>& bytes) {
    std::FILE* file = name == "-" ? stdin : OpenFile(name, "rb");
    if (file == nullptr) {
        WriteLine(stderr, "tembrix-convert: " + name + ": " + std::strerror(errno));
        return false;
    }
    constexpr std::size_t kSlice = 64 * 1024;
    const auto limit = static_cast<std::size_t>(TextBuffer::kSize);
    bytes.clear();
    errno = 0;
    bool more = true;
    while (more && bytes.size() < limit) {
        const std::size_t have = bytes.size();
        const std::size_t want = std::min(kSlice, limit - have);
        bytes.resize(have + want);
        const std::size_t got = std::fread(bytes.data() + have, 1, want, file);
        bytes.resize(have + got);
        more = got == want;
    }
    const bool ok = std::ferror(file) == 0;
    if (!ok) {
        std::cerr << "tembrix-convert: " << (name == "-" ? "standard input" : name) << ": "
                  << std::strerror(errno != 0 ? errno : EIO) << "\n";
    }
    if (file != stdin) {
        std::fclose(file);
    }
    return ok;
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
            WriteLine(stderr, kPreciseSetUnavailableText);
            WriteLine(stderr, precise->why());
            return kExitNoTable;
        }
    } else if (const std::string why = table.Load(choice.file); !why.empty()) {
        WriteLine(stderr, TableWarningText(choice, why));
        return kExitNoTable;
    }

    // The input is read first: a file that cannot be read is reported as such,
    // not as a conversion's failure.
    std::vector<std::uint8_t> input;
    if (!ReadInput(options.input, input)) {
        return kExitFailed;
    }
    VoiceConverter converter(table.view(), precise.get());
    StreamShell shell(options.run, input);
    converter.RunConversion(shell);
    if (!shell.written()) {
        return kExitFailed;
    }
    return WriteExtras(options, converter.lastRun()) ? kExitConverted : kExitExtrasFailed;
}
