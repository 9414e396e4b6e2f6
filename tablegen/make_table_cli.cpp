#include "make_table_cli.h"

#include <charconv>
#include <iomanip>
#include <optional>

#include "argument_parser.h"
#include "fill_in.h"
#include "make_table_texts.h"
#include "patch_render.h"
#include "record_voice.h"
#include "table_file.h"
#include "wide_set.h"

namespace tembrix::tablegen {
namespace {

constexpr char kProgram[] = "tembrix-make-table";
constexpr char kUsage[] = "usage: tembrix-make-table [OUTPUT] | --record R | --help";
constexpr int kBinsPerLine = 16;

struct Options {
    Language language = Language::kEnglish;
    std::string output = kTableFileName;
    std::optional<int> record;
    bool wide = false;
    bool help = false;
};

std::optional<int> ParseRecord(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 0 || value >= kPatchCount) {
        return std::nullopt;
    }
    return value;
}

// Returns "" when args are valid, else what is wrong with them.
std::string ParseArguments(const std::vector<std::string>& args, Options& options) {
    CLI::App app;
    arguments::PrepareApp(app);
    arguments::AddFlag(app, "-h,--help", options.help);
    arguments::AddFlag(app, "--wide", options.wide);
    std::string record;
    const CLI::Option* recordGiven = app.add_option("--record", record)->take_last();
    std::vector<std::string> outputs;
    app.add_option("OUTPUT", outputs);
    if (std::string problem = arguments::Parse(app, args, {{"--record", "R"}}, options.language);
        !problem.empty()) {
        return problem;
    }
    const MakeTableTexts& texts = MakeTableTextsFor(options.language);
    if (recordGiven->count() > 0) {
        options.record = ParseRecord(record);
        if (!options.record) {
            return FillIn(texts.badRecord,
                          {{"{highest}", std::to_string(kPatchCount - 1)}, {"{record}", record}});
        }
    }
    if (outputs.size() > 1) {
        return std::string(texts.moreThanOneOutput);
    }
    const bool haveOutput = !outputs.empty();
    if (haveOutput) {
        options.output = outputs.front();
    }
    if (options.record && haveOutput) {
        return std::string(texts.recordTakesNoOutput);
    }
    if (options.wide && options.record && *options.record >= kWideRecordCount) {
        return FillIn(texts.badWideRecord, {{"{highest}", std::to_string(kWideRecordCount - 1)},
                                            {"{record}", std::to_string(*options.record)}});
    }
    if (options.wide && !haveOutput) {
        options.output = kDefaultWideSetFile;
    }
    return "";
}

void PrintHelp(std::ostream& out) {
    out << kUsage << "\n\n"
        << "Renders the 16384 FM patches of the spectrum table on the YM2413 model and\n"
        << "writes their magnitude spectra to OUTPUT (default " << kTableFileName << ").\n\n"
        << "  --record R  print the 128 bins of record R (0 … 16383) instead\n"
        << "  --wide      the wider patch set of precise matching instead: writes\n"
        << "              OUTPUT (default " << kDefaultWideSetFile
        << "), or with --record R prints\n"
        << "              its record R (0 … " << kWideRecordCount - 1 << ")\n"
        << "  --help      show this text\n\n"
        << "Exit status: 0 done, 1 the file could not be written, 2 bad usage.\n";
}

void PrintBins(const RecordBins& bins, std::ostream& out) {
    for (int j = 0; j < kBinsPerRecord; ++j) {
        if (j % kBinsPerLine == 0) {
            out << std::setw(3) << j << ":";
        }
        out << " " << std::setw(5) << bins[j];
        if (j % kBinsPerLine == kBinsPerLine - 1) {
            out << "\n";
        }
    }
}

void PrintRecord(int record, std::ostream& out) {
    const auto index = static_cast<FmPatchIndex>(record);
    out << "record " << record << ": MT " << PatchMultiple(index) << " TL "
        << PatchTotalLevel(index) << " FB " << PatchFeedback(index) << " DT "
        << PatchHalfSine(index) << "\n";
    PrintBins(RenderRecord(index), out);
}

void PrintWideRecord(int record, std::ostream& out) {
    const WideFamily& family =
        kWideFamilies[static_cast<std::size_t>(record / kWideRecordsPerFamily)];
    const int r = record % kWideRecordsPerFamily;
    const WideRecord rendered = RenderWideRecord(family, r);
    out << "wide record " << record << ": MT " << family.modulatorMultiple << " TL "
        << WideTotalLevel(r) << " FB " << WideFeedback(r) << " DT " << WideModulatorHalfSine(r)
        << ", carrier MT " << family.carrierMultiple << " DT " << (family.carrierHalfSine ? 1 : 0)
        << (rendered.usable ? "" : ", excluded: does not settle into the note's period") << "\n";
    PrintBins(rendered.bins, out);
}

}  // namespace

int RunMakeTable(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 Language language) {
    Options options;
    options.language = language;
    const std::string problem = ParseArguments(args, options);
    if (!problem.empty()) {
        err << kProgram << ": " << problem << "\n" << kUsage << "\n";
        return kExitUsage;
    }
    if (options.help) {
        PrintHelp(out);
        return kExitDone;
    }
    if (options.record) {
        if (options.wide) {
            PrintWideRecord(*options.record, out);
        } else {
            PrintRecord(*options.record, out);
        }
        return kExitDone;
    }
    const std::string failure = options.wide ? WriteWideSetFile(options.output, language)
                                             : WriteTableFile(options.output, language);
    if (!failure.empty()) {
        err << kProgram << ": " << failure << "\n";
        return kExitWriteFailed;
    }
    return kExitDone;
}

}  // namespace tembrix::tablegen
