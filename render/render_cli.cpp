/*
 * Turns command-line arguments into notes, renders each one and writes it as a WAV file, with a
 * VGM file beside it on request. ParseRenderArguments reads the arguments through a table of
 * options whose handlers fill RenderOptions; when it sets an exit status, the run ends there with
 * its message. Otherwise RunRender builds one job for a built-in instrument, or one for each voice
 * definition in the input, then renders and writes the jobs in order. Built-in instruments count
 * from 1 inside the code and from 0 in what the user types and sees.
 */
#include "render_cli.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>

#include "argument_parser.h"
#include "conversion_texts.h"
#include "file_output.h"
#include "fill_in.h"
#include "fm_voice_reader.h"
#include "note.h"
#include "opll_voice.h"
#include "process_io.h"
#include "render_texts.h"
#include "vgm_file.h"
#include "voice_types.h"
#include "wav_file.h"

namespace tembrix::render {
namespace {

const std::string kProgram = "tembrix-render: ";
// Heads the help and closes each usage error. It has no final newline, so HelpText adds its own.
constexpr char kUsage[] =
    "usage: tembrix-render [--note NOTE | --fnum F --block B] [--volume V] [--hold SECONDS]\n"
    "                      [--release SECONDS] [--sustain] [--out DIR] [--vgm]\n"
    "                      [FILE|-|--builtin INSTRUMENT] [--chip CHIP]";
// The chip's sample rate: its clock over 72.
constexpr double kChipRate = 3579545.0 / 72.0;
// A DAC level (±1 … ±256) times this fills 16 bits without clipping.
constexpr int kDacToPcm = 127;
// The range of --note: C1 to B7, each keyed with its octave as the block.
constexpr int kLowestNote = 24;
// 24 to 107 is 84 notes, seven whole octaves. The help of --note names the same range in words, so
// both must change together.
constexpr int kHighestNote = 107;
// Both defaults are written out again in the help of --hold and --release.
constexpr double kDefaultHold = 0.5;
constexpr double kDefaultRelease = 0.2;

// A whole number from lowest to highest, nothing else.
std::optional<int> WholeNumber(std::string_view text, int lowest, int highest) {
    int value = 0;
    // from_chars skips no blanks and takes no plus sign, and a number too large for int sets ec.
    // It may stop early, though: "12x" yields 12 with end at the x, which is why end is compared
    // with the end of the text.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        return std::nullopt;
    }
    return value;
}

// Seconds from 0 to kMaxSeconds in decimal notation, whatever the locale.
std::optional<double> Seconds(std::string_view text) {
    double value = 0.0;
    // Fixed notation leaves an exponent unread: in "1e3" the parse stops at the e, and the text is
    // refused for what remains.
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // from_chars can also read "nan", and a NaN fails both comparisons. Negating the range test
    // refuses it; asking whether the value is below 0 or above the maximum would let it through.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !(value >= 0.0 && value <= kMaxSeconds)) {
        return std::nullopt;
    }
    return value;
}

// One option: its name, the value it takes (empty for a flag), its help, and
// what it does with the value; a handler returns the reason a value is refused.
struct Option {
    std::string_view name;
    // Being empty also makes ParseRenderArguments register the option as a flag, whose handler is
    // then given an empty value.
    std::string_view value;
    std::string_view help;
    // An empty result means the value was taken; other text ends up in the usage error after the
    // option's name and value.
    std::function<std::string(std::string_view, RenderOptions&)> apply;
};

// Which of these options were given. RenderOptions can't tell, since a stored value may equal the
// default, and the checks on combinations in ParseRenderArguments depend on it.
struct Choices {
    bool note = false;
    bool fnumber = false;
    bool block = false;
    bool chip = false;
};

// Named because ParseRenderArguments looks this row up by name when it prints the help.
constexpr std::string_view kChipOption = "--chip";

// An option whose value is a whole number from lowest to highest, stored in
// field; chosen, when given, records that the option was used.
Option WholeNumberOption(std::string_view name, std::string_view value, std::string_view help,
                         int lowest, int highest, std::string_view notTaken,
                         int RenderOptions::*field, bool* chosen = nullptr) {
    // Filled in from the same limits that the handler checks, so the message and the check can't
    // drift apart.
    const std::string reason = FillIn(
        notTaken, {{"{lowest}", std::to_string(lowest)}, {"{highest}", std::to_string(highest)}});
    // The handler outlives this call, so it captures copies. Of chosen it copies only the pointer:
    // the bool behind it must exist for as long as the handler may run.
    return {name, value, help, [=](std::string_view v, RenderOptions& o) -> std::string {
                const auto number = WholeNumber(v, lowest, highest);
                if (!number) {
                    return std::string(reason);
                }
                o.*field = *number;
                if (chosen != nullptr) {
                    *chosen = true;
                }
                return "";
            }};
}

// An option whose value is seconds, stored in field as samples.
Option SecondsOption(std::string_view name, std::string_view help, int RenderOptions::*field,
                     std::string_view notTaken) {
    // notTaken is captured as a view, not as a string, so the text it refers to must outlast the
    // handler.
    return {name, "SECONDS", help, [=](std::string_view v, RenderOptions& o) -> std::string {
                const auto seconds = Seconds(v);
                if (!seconds) {
                    return std::string(notTaken);
                }
                o.*field = SamplesForSeconds(*seconds);
                return "";
            }};
}

// The order of the rows is the order of the help and also the order in which given options are
// applied, whatever their order on the command line. Handlers keep references to chosen and texts,
// so both must outlive the returned table.
std::vector<Option> Options(Choices& chosen, const RenderTexts& texts) {
    return {
        {"--note", "NOTE", "the note, C1 to B7 with # or b (default A4)",
         [&chosen, &texts](std::string_view v, RenderOptions& o) -> std::string {
             // The note is stored as an F-number and a block, the same fields that --fnum and
             // --block set, so RunRender deals with one form of pitch. Using both ways at once is
             // refused later, by way of chosen.
             const auto note = report::ParseNoteName(v, kLowestNote, kHighestNote);
             if (!note) {
                 return std::string(texts.notANote);
             }
             const report::ChipPitch pitch = report::NoteChipPitch(*note);
             o.fnumber = pitch.fnumber;
             o.block = pitch.block;
             chosen.note = true;
             return "";
         }},
        WholeNumberOption("--fnum", "F", "the F-number, 0 to 511, instead of a note (with --block)",
                          0, 511, texts.notAnFnumber, &RenderOptions::fnumber, &chosen.fnumber),
        WholeNumberOption("--block", "B", "the block, 0 to 7 (with --fnum)", 0, 7, texts.notABlock,
                          &RenderOptions::block, &chosen.block),
        WholeNumberOption("--volume", "V", "the channel's volume, 0 (loudest) to 15 (default 0)", 0,
                          15, texts.notAVolume, &RenderOptions::volume),
        SecondsOption("--hold", "how long the key is held (default 0.5)",
                      &RenderOptions::heldSamples, texts.notSeconds),
        SecondsOption("--release", "how long the sound goes on after key-off (default 0.2)",
                      &RenderOptions::releasedSamples, texts.notSeconds),
        {"--sustain", "", "set the channel's sustain bit (a slow release)",
         [](std::string_view, RenderOptions& o) -> std::string {
             o.sustain = true;
             return "";
         }},
        {"--vgm", "", "also write each note as a VGM file beside its WAV file (v15.vgm)",
         [](std::string_view, RenderOptions& o) -> std::string {
             o.vgm = true;
             return "";
         }},
        {"--out", "DIR", "the folder for the WAV files (default: the current one)",
         [](std::string_view v, RenderOptions& o) -> std::string {
             o.outDir = std::string(v);
             return "";
         }},
        // Before --builtin: the chip's names are the ones --builtin takes.
        {kChipOption, "CHIP",
         "whose built-ins --builtin plays, and whose flag a VGM file carries: ym2413 (default), "
         "vrc7, ymf281 or ym2423",
         [&chosen, &texts](std::string_view v, RenderOptions& o) -> std::string {
             const auto chip = fmchip::ChipForName(v);
             if (!chip) {
                 return std::string(texts.notAChip);
             }
             o.chip = *chip;
             chosen.chip = true;
             return "";
         }},
        {"--builtin", "INSTRUMENT", "a built-in instrument instead of FILE: @0 to @14, or its name",
         [&texts](std::string_view v, RenderOptions& o) -> std::string {
             // A bare number such as "4" gets a message of its own instead of the general one.
             // all_of is true for an empty range, so the first test sends an empty value on to
             // FindBuiltin.
             if (!v.empty() &&
                 std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                 return std::string(texts.bareBuiltinNumber);
             }
             // o.chip already holds the choice made with --chip, even if that came later on the
             // command line, so names are looked up among that chip's instruments.
             const auto number = FindBuiltin(v, o.chip);
             if (!number) {
                 return std::string(texts.notABuiltin);
             }
             o.builtin = *number;
             return "";
         }},
    };
}

// Built from the same table that parses the options, so a new row shows up here without further
// work. The instruments listed are those of chip.
std::string HelpText(const std::vector<Option>& options, fmchip::OpllChip chip) {
    std::string text = std::string(kUsage) +
                       "\n\nPlays each FM voice definition (@vN = { ... }) in FILE, or in standard "
                       "input,\nas the YM2413 plays it, and writes it as a WAV file (16-bit mono "
                       "at the\nchip's 49,716 Hz): v15.wav for @v15, v15-2.wav for a second @v15, "
                       "and\nbuiltin-04-clarinet.wav for --builtin @4 or --builtin Clarinet.\n\n";
    for (const Option& option : options) {
        std::string left = "  " + std::string(option.name);
        if (!option.value.empty()) {
            left += " " + std::string(option.value);
        }
        // Descriptions start after 22 characters, or one blank after a longer left part: "  --note
        // NOTE" has 13 and is padded to 22, while "  --builtin INSTRUMENT" has 22 already and
        // grows to 23.
        left.resize(std::max<std::size_t>(left.size() + 1, 22), ' ');
        text += left + std::string(option.help) + "\n";
    }
    text += "  --help, --version\n\nBuilt-in instruments";
    if (chip != fmchip::kDefaultChip) {
        text += " of the " + std::string(fmchip::ChipName(chip));
    }
    text +=
        ", as the music language selects them (@0 to @14), or by\nname in any letter case, a "
        "blank or a hyphen between words (acoustic-bass):";
    // Lines of at most 80 columns.
    std::size_t column = 80;
    std::string decaying;
    for (int n = 1; n <= fmchip::kBuiltinCount; ++n) {
        const std::string entry = BuiltinSelection(n, chip);
        // The 2 is the room for a comma and a blank. As column starts at 80, the first entry goes
        // to a new line, below the heading.
        if (column + 2 + entry.size() > 80) {
            text += "\n  ";
            column = 2;
        } else {
            text += ", ";
            column += 2;
        }
        text += entry;
        column += entry.size();
        if (fmchip::BuiltinDecays(n, chip)) {
            // n counts from 1 and the printed numbers from 0, so n = 5 is listed as @4.
            decaying += " @" + std::to_string(n - 1);
        }
    }
    text += decaying.empty() ? "\nNone fades while the key is held."
                             : "\nThese fade while the key is held (decays):" + decaying + ".";
    if (chip == fmchip::kDefaultChip) {
        text += "\nWith --chip, --help lists that chip's.";
    }
    text +=
        "\n\nExit status: 0 all rendered, 1 a definition was malformed (the others were\n"
        "rendered) or the input could not be read, 2 bad usage, 4 a WAV file could not\n"
        "be written.\n";
    return text;
}

// Packs a complaint into a finished result: with exitStatus set, RunRender prints the message and
// stops before it reads or writes a file.
ParsedArguments UsageError(const std::string& what) {
    ParsedArguments parsed;
    parsed.exitStatus = kExitUsage;
    parsed.message = kProgram + what + "\n" + kUsage;
    return parsed;
}

// Reads the input as the converter reads its text, up to the text buffer's
// 1 MiB: text is at most that, and cut says that more followed. "" or the
// reason it could not be read.
std::string ReadInput(const std::string& name, std::string& text, bool& cut,
                      const RenderTexts& texts) {
    std::vector<std::uint8_t> bytes;
    const auto limit = static_cast<std::size_t>(TextBuffer::kSize);
    // Asks for one byte more than the limit, so that input of exactly the limit, which is whole,
    // can be told from longer input, which is cut.
    std::string why = ReadFileBytes(name, limit + 1, bytes);
    if (!why.empty()) {
        // The reading names standard input in English; the run speaks its language.
        constexpr std::string_view kStandardInput = "standard input";
        // The name is tested too, because the message for a real file could begin with the same
        // words.
        if (name == "-" && why.starts_with(kStandardInput)) {
            why.replace(0, kStandardInput.size(), texts.standardInput);
        }
        return why;
    }
    cut = bytes.size() > limit;
    // Drops the extra byte that only served to detect the cut; min covers input shorter than the
    // limit.
    text.assign(bytes.begin(),
                bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), limit)));
    return "";
}

// A path named in UTF-8, whatever the system's narrow encoding.
std::filesystem::path PathFromUtf8(const std::string& name) {
    // A path built from char8_t text is read as UTF-8, where one built from plain char would use
    // the system's narrow encoding.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// One sound to render and the names it goes by. play is a whole copy, so RunRender can reuse a
// single NotePlay and change only the patch from voice to voice.
struct Job {
    std::string fileName;
    fmchip::NotePlay play;
    std::string voiceName;  // "@v15", "@4 Clarinet": the VGM file's tag
};

std::vector<std::int16_t> Pcm(const std::vector<std::int16_t>& levels) {
    std::vector<std::int16_t> pcm(levels.size());
    // The product is an int and is narrowed afterwards: a level of 256 gives 32512, below the
    // 16-bit limit of 32767, while a factor of 128 would give 32768 and no longer fit.
    std::transform(levels.begin(), levels.end(), pcm.begin(),
                   [](std::int16_t level) { return static_cast<std::int16_t>(level * kDacToPcm); });
    return pcm;
}

}  // namespace

int SamplesForSeconds(double seconds) {
    // Rounds to the nearest sample: 0.5 seconds is 24857.95 samples and becomes 24858, and 0.2
    // seconds is 9943.18 and becomes 9943.
    return static_cast<int>(std::llround(seconds * kChipRate));
}

// seen carries the names from one call to the next, which is how a second @v15 becomes v15-2.wav.
// One run must therefore pass the same vector each time.
std::string VoiceWavName(const std::string& number, std::vector<std::string>& seen) {
    return report::NumberedFileName("v" + number + ".wav", seen);
}

// number counts from 1: 5 on the default chip gives "@4 Clarinet". The help and the VGM tag both
// use this form.
std::string BuiltinSelection(int number, fmchip::OpllChip chip) {
    return "@" + std::to_string(number - 1) + " " + std::string(fmchip::BuiltinName(number, chip));
}

// Returns the instrument's number counted from 1, which leaves 0 free to mean that no built-in was
// chosen.
std::optional<int> FindBuiltin(std::string_view given, fmchip::OpllChip chip) {
    // "@4", "@04": the music language's number, 0–14.
    if (given.starts_with('@')) {
        const std::string_view digits = given.substr(1);
        // Without this test "@-0" would pass, since from_chars reads a minus sign and the result 0
        // is in range. A lone "@" gets through here but is refused by WholeNumber, which finds no
        // digits.
        if (!std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        // Moves from the user's count to the internal one: "@4" and "@04" both give 5.
        const auto number = WholeNumber(digits, 0, fmchip::kBuiltinCount - 1);
        return number ? std::optional<int>(*number + 1) : std::nullopt;
    }
    // A name: letters in any case, one blank or hyphen between words.
    for (int number = 1; number <= fmchip::kBuiltinCount; ++number) {
        const std::string_view name = fmchip::BuiltinName(number, chip);
        // Equal sizes are checked first, because std::equal would otherwise read past the end of a
        // shorter given. They also rule out a doubled blank. A blank in the chip's name matches a
        // blank or a hyphen, so "acoustic-bass" finds "Acoustic Bass". The casts are there because
        // tolower is undefined for negative char values.
        const bool same =
            name.size() == given.size() &&
            std::equal(name.begin(), name.end(), given.begin(), [](char letter, char typed) {
                return letter == ' ' ? typed == ' ' || typed == '-'
                                     : std::tolower(static_cast<unsigned char>(letter)) ==
                                           std::tolower(static_cast<unsigned char>(typed));
            });
        if (same) {
            return number;
        }
    }
    return std::nullopt;
}

std::string BuiltinWavName(int number, fmchip::OpllChip chip) {
    std::string name(fmchip::BuiltinName(number, chip));
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    // The number in the file name counts from 0 and has two digits: 5 gives 04 and 10 gives 09,
    // while 11 gives 10 and needs no zero.
    return std::string("builtin-") + (number <= 10 ? "0" : "") + std::to_string(number - 1) + "-" +
           name + ".wav";
}

// Reads everything first, then answers --help and --version, then applies the values and last
// checks the combinations. exitStatus stays unset only when there is something to render.
ParsedArguments ParseRenderArguments(const std::vector<std::string>& args, Language language) {
    const RenderTexts& texts = RenderTextsFor(language);
    ParsedArguments parsed;
    parsed.options.heldSamples = SamplesForSeconds(kDefaultHold);
    parsed.options.releasedSamples = SamplesForSeconds(kDefaultRelease);
    // Declared before options, whose handlers point into it.
    Choices chosen;
    const std::vector<Option> options = Options(chosen, texts);

    CLI::App app;
    arguments::PrepareApp(app);
    bool help = false;
    bool version = false;
    arguments::AddFlag(app, "-h,--help", help);
    arguments::AddFlag(app, "--version", version);
    // Each option's value (or flag) as given, applied once all are read in
    // the table's order; a repeated option keeps its last value.
    std::vector<std::string> values(options.size());
    // The parser is bound to each bool by reference. A std::vector<bool> packs its elements into
    // bits and has no bool to refer to. Neither this array nor values may be resized once the
    // options are registered.
    const auto flags = std::make_unique<bool[]>(options.size());
    // Runs parallel to options, values and flags: the same index means the same option in each of
    // them.
    std::vector<const CLI::Option*> given;
    std::vector<arguments::ValueName> names;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string name(options[i].name);
        if (options[i].value.empty()) {
            given.push_back(arguments::AddFlag(app, name, flags[i]));
        } else {
            given.push_back(app.add_option(name, values[i])->take_last());
            names.push_back({options[i].name, options[i].value});
        }
    }
    // Collects more than one argument on purpose, so that the error below can name the second.
    std::vector<std::string> inputs;
    app.add_option("FILE", inputs);
    if (const std::string problem = arguments::Parse(app, args, names, language);
        !problem.empty()) {
        return UsageError(problem);
    }
    // Comes before the values are applied, so --help still works beside a value that a handler
    // would refuse, such as --volume 99.
    if (help) {
        // The help lists the built-ins of the chip --chip names, if it names one.
        fmchip::OpllChip chip = fmchip::kDefaultChip;
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i].name == kChipOption && given[i]->count() != 0) {
                // No handler has run yet, so the name is looked up here; an unknown one falls back
                // to the default chip.
                chip = fmchip::ChipForName(values[i]).value_or(chip);
            }
        }
        parsed.exitStatus = kExitRendered;
        parsed.message = HelpText(options, chip);
        return parsed;
    }
    if (version) {
        parsed.exitStatus = kExitRendered;
        parsed.message = std::string("tembrix-render ") + TEMBRIX_VERSION + "\n";
        return parsed;
    }
    if (inputs.size() > 1) {
        return UsageError(FillIn(texts.onlyOneInput, {{"{argument}", inputs[1]}}));
    }
    // Remembered apart from the name, because the conflict with --builtin depends on whether an
    // input was given at all; an explicit "-" counts too.
    const bool haveInput = !inputs.empty();
    if (haveInput) {
        parsed.options.input = inputs.front();
    }
    // Options not given are skipped and keep their defaults. The first refused value ends the
    // parsing, with a message such as "--volume 16: " and the reason.
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (given[i]->count() == 0) {
            continue;
        }
        if (const std::string why = options[i].apply(values[i], parsed.options); !why.empty()) {
            std::string what(options[i].name);
            what.append(" ").append(values[i]).append(": ").append(why);
            return UsageError(what);
        }
    }
    // True when just one of the two was given. Past this check they agree, so the next one need
    // only look at fnumber.
    if (chosen.fnumber != chosen.block) {
        return UsageError(std::string(texts.fnumWithBlock));
    }
    if (chosen.note && chosen.fnumber) {
        return UsageError(std::string(texts.noteOrFnum));
    }
    if (parsed.options.builtin != 0 && haveInput) {
        return UsageError(std::string(texts.builtinOrInput));
    }
    // The chip matters only where its built-ins play.
    if (chosen.chip && parsed.options.builtin == 0 && !parsed.options.vgm) {
        // With --vgm the option is also accepted for voices from a file, because the chip decides
        // an argument of NoteVgmBytes. As chosen.chip is tested, naming the default chip is
        // refused here as well.
        return UsageError(std::string(texts.chipNeedsBuiltin));
    }
    return parsed;
}

int RunRender(const std::vector<std::string>& args, Language language) {
    const RenderTexts& texts = RenderTextsFor(language);
    const ParsedArguments parsed = ParseRenderArguments(args, language);
    // Help and version text was asked for and goes to standard output; a usage error goes to
    // standard error.
    if (parsed.exitStatus) {
        if (*parsed.exitStatus == kExitRendered) {
            std::cout << parsed.message << std::flush;
        } else {
            WriteLine(stderr, parsed.message);
        }
        return *parsed.exitStatus;
    }
    const RenderOptions& options = parsed.options;

    // The settings shared by all jobs; each job takes a copy once its patch is filled in.
    fmchip::NotePlay note;
    note.fnumber = options.fnumber;
    note.block = options.block;
    note.volume = options.volume;
    note.sustain = options.sustain;
    note.heldSamples = options.heldSamples;
    note.releasedSamples = options.releasedSamples;

    int status = kExitRendered;
    std::vector<Job> jobs;
    if (options.builtin != 0) {
        // Set only for built-ins; voices from a file are rendered with the chip that NotePlay
        // starts with.
        note.chip = options.chip;
        note.instrument = options.builtin;
        note.patch = fmchip::BuiltinPatch(options.builtin, options.chip);
        jobs.push_back({BuiltinWavName(options.builtin, options.chip), note,
                        BuiltinSelection(options.builtin, options.chip)});
    } else {
        std::string text;
        bool cut = false;
        if (const std::string why = ReadInput(options.input, text, cut, texts); !why.empty()) {
            WriteLine(stderr, kProgram + why);
            return kExitMalformed;
        }
        // Only a warning: the part that was read is still rendered, and the exit status does not
        // change.
        if (cut) {
            WriteLine(stderr, kProgram + std::string(ConversionTextsFor(language).textCut));
        }
        const std::string shown =
            options.input == "-" ? std::string(texts.standardInput) : options.input;
        const FmVoiceText voices = ReadFmVoices(text);
        // A malformed definition is reported and remembered in status, but does not keep the good
        // ones from being rendered.
        for (const FmVoiceProblem& problem : voices.problems) {
            WriteLine(stderr, kProgram + shown + ":" + std::to_string(problem.line) + ": @v" +
                                  problem.number + ": " + problem.reason);
            status = kExitMalformed;
        }
        // Nothing found, good or bad. When there were only malformed ones, the run goes on with no
        // jobs and ends with the status set above.
        if (voices.voices.empty() && voices.problems.empty()) {
            WriteLine(stderr, kProgram + FillIn(texts.noDefinition, {{"{input}", shown}}));
            return kExitMalformed;
        }
        std::vector<std::string> seen;
        for (const FmVoiceDefinition& voice : voices.voices) {
            note.patch = voice.voice.ToPatchBytes();
            jobs.push_back({VoiceWavName(voice.number, seen), note, "@v" + voice.number});
        }
    }

    const std::filesystem::path dir = PathFromUtf8(options.outDir);
    // Done after the input has been read, so a run that fails on its input ends before it gets to
    // the output folder.
    if (const std::string why = report::EnsureFolder(dir); !why.empty()) {
        WriteLine(stderr, kProgram + why);
        return kExitNotWritten;
    }
    // The names of the files written go to standard output; one that cannot
    // take them fails the run as a file that cannot be written does.
    int outputError = 0;
    const auto tell = [&outputError](const std::string& line) {
        // Keeps the first error and prints nothing after it, while the remaining files are still
        // written. EIO stands in when the library left errno at 0, so that a failure can't pass
        // for success.
        if (outputError == 0 &&
            (std::fputs(line.c_str(), stdout) == EOF || std::fputc('\n', stdout) == EOF)) {
            outputError = errno != 0 ? errno : EIO;
        }
    };
    for (const Job& job : jobs) {
        const std::filesystem::path file = dir / PathFromUtf8(job.fileName);
        const std::vector<std::int16_t> pcm = Pcm(fmchip::RenderNote(job.play));
        // The name is printed only after the write succeeded, so a reader of standard output sees
        // finished files. A failed write ends the run at once; files from earlier jobs stay.
        if (const std::string why =
                report::WriteFileBytes(file, report::WavFileBytes(pcm, report::kWavSampleRate));
            !why.empty()) {
            WriteLine(stderr, kProgram + FillIn(texts.wavNotWritten, {{"{why}", why}}));
            return kExitNotWritten;
        }
        tell(file.string());
        if (options.vgm) {
            const std::filesystem::path vgm = dir / PathFromUtf8(VgmNameForWav(job.fileName));
            if (const std::string why = report::WriteFileBytes(
                    vgm,
                    NoteVgmBytes(job.play, job.voiceName, options.chip == fmchip::OpllChip::kVrc7));
                !why.empty()) {
                WriteLine(stderr, kProgram + FillIn(texts.vgmNotWritten, {{"{why}", why}}));
                return kExitNotWritten;
            }
            tell(vgm.string());
        }
    }
    // Output is buffered, so a full disk or a closed pipe may show only at this flush.
    if (outputError == 0 && std::fflush(stdout) != 0) {
        outputError = errno != 0 ? errno : EIO;
    }
    // Takes precedence over status: even if a definition was malformed, the run then reports
    // kExitNotWritten.
    if (outputError != 0) {
        WriteLine(stderr,
                  kProgram + std::string(texts.standardOutput) + ": " + std::strerror(outputError));
        return kExitNotWritten;
    }
    return status;
}

}  // namespace tembrix::render
