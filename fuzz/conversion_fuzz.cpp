// Feeds arbitrary bytes as the clipboard text through a whole conversion run.
//
// The last byte of the input picks the run's options, the bytes before it are
// the clipboard text. Each mode has a bit of its own, so that all eight
// combinations of the three meet every offset and every event:
//   bit 0      the half-frequency option
//   bit 1      the whole-text mode
//   bit 2      precise mode
//   bits 3-5   one of eight offset texts
//   bits 6-7   the event: 0 none; 1 the clipboard holds no text; 2 the
//              hand-over fails; 3 in precise mode, its patch set is missing,
//              otherwise the text runs one byte past the 1 MiB buffer, line
//              ends ahead of it, so that the cut falls on its last byte (rare:
//              a megabyte's run is slow)
// An input of odd length runs in English, one of even length in Japanese.
//
// The same bytes are then read as a wave file of each kind, and the waves that
// any of the readers accepts are converted in a run of their own with the same
// options.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_run.h"
#include "conversion_texts.h"
#include "fm_voice_writer.h"
#include "format_texts.h"
#include "fuzz_check.h"
#include "synthetic_table.h"
#include "text_shell.h"
#include "voice_parser.h"
#include "wave_files.h"
#include "whole_text_scanner.h"

namespace {

using namespace tembrix;

constexpr std::array<const char*, 8> kOffsetTexts = {
    "15", "0", "-3", "auto", "99999999999", " +80", "-2147483648", "7x",
};

bool IsOutputByte(unsigned char b) {
    return (b >= 0x20 && b <= 0x7E) || b == '\r' || b == '\n';
}

// Everything of a block but its name line; '#' is a digit or a space.
constexpr std::string_view kBlockBody =
    ";       TL FB\r\n"
    "        ##,##,\r\n"
    "; AR DR SL RR KL MT AM VB EG KR DT\r\n"
    "  15, 0, 0, 0, 0,##, 0, 0, 1, 0,##,\r\n"
    "  15, 0, 0,15, 0, 1, 0, 0, 1, 0, 0 }\r\n"
    "\r\n";

// A precise block's carrier chooses its MT and waveform too.
constexpr std::string_view kPreciseBlockBody =
    ";       TL FB\r\n"
    "        ##,##,\r\n"
    "; AR DR SL RR KL MT AM VB EG KR DT\r\n"
    "  15, 0, 0, 0, 0,##, 0, 0, 1, 0,##,\r\n"
    "  15, 0, 0,15, 0,##, 0, 0, 1, 0,## }\r\n"
    "\r\n";

bool MatchesBody(std::string_view text, std::string_view body) {
    if (text.size() < body.size()) {
        return false;
    }
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char want = body[i];
        const char got = text[i];
        if (want == '#' ? !(got == ' ' || (got >= '0' && got <= '9')) : got != want) {
            return false;
        }
    }
    return true;
}

// The length of a precise name line's tail at the start of text, or 0: the
// plain tail without its line end (" = { ;", or " = { ; @sN" with a source),
// then " precise D.D dB" (one or two digits before the point) and CR LF.
std::size_t PreciseNameTail(std::string_view text, std::string_view plainTail) {
    const std::string head = std::string(plainTail.substr(0, plainTail.size() - 2)) + " precise ";
    if (text.substr(0, head.size()) != head) {
        return 0;
    }
    std::size_t i = head.size();
    const std::size_t digits = i;
    while (i < text.size() && i < digits + 2 && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    if (i == digits || text.substr(i, 1) != "." || i + 1 >= text.size() || text[i + 1] < '0' ||
        text[i + 1] > '9' || text.substr(i + 2, 5) != " dB\r\n") {
        return 0;
    }
    return i + 7;
}

// Splits the output into whole blocks; returns their number, checking each.
// With sources, each block's name line names the next of them.
int CountBlocks(std::string_view output, bool halfAllowed, bool precise,
                const std::vector<std::string>* sources = nullptr) {
    constexpr std::string_view kPlainTail = " = { ;\r\n";
    constexpr std::string_view kHalfTail = " = { ; 1/2 frequency\r\n";
    int blocks = 0;
    while (!output.empty()) {
        FUZZ_CHECK(output.size() >= 4 && output.substr(0, 2) == "@v" && output[2] >= '0' &&
                       output[2] <= '9' && output[3] >= '0' && output[3] <= '9',
                   "block %d does not start with @v and two digits", blocks);
        output.remove_prefix(4);
        std::size_t size = 4;
        // A named block's name line is the plain one with " @sN" after
        // " = { ;"; the half-frequency words follow the name.
        std::string plainTail(kPlainTail);
        std::string halfTail(kHalfTail);
        std::size_t named = 0;
        if (sources != nullptr) {
            FUZZ_CHECK(static_cast<std::size_t>(blocks) < sources->size(),
                       "more blocks than voices");
            const std::string& source = (*sources)[static_cast<std::size_t>(blocks)];
            plainTail = " = { ; " + source + "\r\n";
            halfTail = " = { ; " + source + " 1/2 frequency\r\n";
            named = source.size() + 1;
        }
        if (precise) {
            const std::size_t tail = PreciseNameTail(output, plainTail);
            FUZZ_CHECK(tail > 0, "block %d has a broken precise name line", blocks);
            output.remove_prefix(tail);
            FUZZ_CHECK(MatchesBody(output, kPreciseBlockBody), "block %d has a broken body",
                       blocks);
            output.remove_prefix(kPreciseBlockBody.size());
            ++blocks;
            continue;
        }
        if (output.substr(0, halfTail.size()) == halfTail) {
            FUZZ_CHECK(halfAllowed, "block %d is half-frequency without the option", blocks);
            output.remove_prefix(halfTail.size());
            size += halfTail.size();
        } else {
            FUZZ_CHECK(output.substr(0, plainTail.size()) == plainTail,
                       "block %d has a broken name line", blocks);
            output.remove_prefix(plainTail.size());
            size += plainTail.size();
        }
        FUZZ_CHECK(MatchesBody(output, kBlockBody), "block %d has a broken body", blocks);
        output.remove_prefix(kBlockBody.size());
        size += kBlockBody.size();
        FUZZ_CHECK(size - named == static_cast<std::size_t>(kPlainBlockBytes) ||
                       size - named == static_cast<std::size_t>(kHalfFrequencyBlockBytes),
                   "block %d is %zu bytes", blocks, size);
        ++blocks;
    }
    return blocks;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

struct Fixture {
    testing::PreparedTable table{testing::MakeSyntheticRecords()};
    PrecisePatchSource precise{testing::MakeSyntheticPreciseSet()};
    // Kept across inputs like the dialog keeps its converter across presses.
    VoiceConverter converter{table.table(), &precise};
    VoiceConverter withoutPrecise{table.table()};
    std::unique_ptr<TextBuffer> parsed = std::make_unique<TextBuffer>();
    std::unique_ptr<VoiceList> voices = std::make_unique<VoiceList>();
    std::vector<SkippedDefinition> skipped;
};

// "@s" (or "@S", as written) and all the digits behind it, as the
// whole-text scan stored the header.
std::string SourceName(const SccVoice& voice) {
    std::string name = {'@', static_cast<char>(voice.header[1])};
    for (std::size_t i = 2;
         i < voice.header.size() && voice.header[i] >= '0' && voice.header[i] <= '9'; ++i) {
        name.push_back(static_cast<char>(voice.header[i]));
    }
    return name;
}

// The output number of a voice named "@sDIGITS": the whole number plus the
// offset, wrapping at 32 bits.
std::int32_t OutputNumberOf(std::string_view source, std::int32_t offset) {
    std::uint32_t number = 0;
    for (char d : source.substr(2)) {
        number = number * 10 + static_cast<std::uint32_t>(d - '0');
    }
    return static_cast<std::int32_t>(number + static_cast<std::uint32_t>(offset));
}

// True when text is well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        std::uint32_t code = 0;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) {
            more = 1;
            code = b & 0x1Fu;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2;
            code = b & 0x0Fu;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3;
            code = b & 0x07u;
        } else {
            return false;
        }
        if (i + more >= text.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (c & 0x3Fu);
        }
        constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

// The start of a listed-lines heading, up to its count.
// The list's words (format_texts.h) in the language of the conversion's texts t.
const FormatTexts& ListTexts(const ConversionTexts& t) {
    return FormatTextsFor(&t == &kEnglishConversionTexts ? Language::kEnglish
                                                         : Language::kJapanese);
}

std::string ListPrefix(const ConversionTexts& t, std::string_view heading) {
    const std::string filled =
        FillIn(ListTexts(t).listHeading, {{"{heading}", std::string(heading)}});
    return "\n" + filled.substr(0, filled.find("{count}"));
}

// The status of a run stopped by an output number outside 0 to 99.
bool IsOutOfRangeText(const std::string& message, const ConversionTexts& t) {
    const std::string_view text = t.outputNumberOutOfRange;
    return EndsWith(message,
                    text.substr(text.find("{number}") + std::string_view("{number}").size()));
}

std::string ConvertedText(int count, const ConversionTexts& t) {
    return FillIn(count == 1 ? t.convertedOne : t.converted, {{"{count}", std::to_string(count)}});
}

// The bytes as a file of every kind: each reader refuses with the file's name
// or gives its kind's number of named waves, never both.
WaveFileSet ReadAsEveryKind(std::span<const std::uint8_t> bytes, Language language) {
    struct Kind {
        const char* name;
        std::size_t waves;
        bool ownWidth;  // a wave of 2 to 256 steps, else of 32
    };
    static constexpr Kind kKinds[] = {{"f.fuw", 1, true},
                                      {"dir/f.DMW", 1, true},
                                      {"f.wa", 1, false},
                                      {"f.WS", 32, false},
                                      {"f.txt", 0, false}};
    WaveFileSet files;
    for (const Kind& kind : kKinds) {
        WaveFileContents contents = ReadWaveFile(kind.name, bytes, language);
        const std::string name(std::string_view(kind.name).substr(kind.name[0] == 'd' ? 4 : 0));
        if (contents.refusal.empty()) {
            FUZZ_CHECK(contents.waves.size() == kind.waves, "%s: %zu waves", kind.name,
                       contents.waves.size());
            for (std::size_t w = 0; w < contents.waves.size(); ++w) {
                const std::size_t width = contents.waves[w].Steps().size();
                FUZZ_CHECK(kind.ownWidth ? width >= 2 && width <= 256 : width == 32,
                           "%s: a wave of %zu steps", kind.name, width);
                FUZZ_CHECK(contents.waves[w].anyWidth.empty() == (width == 32),
                           "%s: %zu steps held as %zu", kind.name, width,
                           contents.waves[w].anyWidth.size());
                const std::string source = kind.waves == 1
                                               ? name + WidthSuffix(static_cast<int>(width))
                                               : name + " #" + std::to_string(w);
                FUZZ_CHECK(contents.waves[w].source == source, "%s: wave named %s", kind.name,
                           contents.waves[w].source.c_str());
            }
        } else {
            FUZZ_CHECK(contents.waves.empty(), "%s: refused, yet waves", kind.name);
            FUZZ_CHECK(contents.refusal.rfind(name + ": ", 0) == 0, "%s: %s", kind.name,
                       contents.refusal.c_str());
        }
        files.Add(std::move(contents));
    }
    FUZZ_CHECK(!files.refusals.empty(), "a .txt file was read as waves");
    return files;
}

// A run of the waves the readers took, with the text run's options.
void ConvertWaves(Fixture& fixture, const testing::TextShell& options, const WaveFileSet& files,
                  const ConversionTexts& t) {
    testing::TextShell shell;
    shell.half = options.half;
    shell.offsetText = options.offsetText;
    shell.acceptWrite = options.acceptWrite;
    shell.modes.precise = options.modes.precise;
    fixture.converter.RunConversion(shell, files);
    FUZZ_CHECK(shell.messages.size() == 1, "%zu messages", shell.messages.size());
    const std::string refused = "\n" + FillIn(ListTexts(t).listHeading,
                                              {{"{count}", std::to_string(files.refusals.size())},
                                               {"{heading}", std::string(t.refusedFilesHeading)}});
    std::string message = shell.messages.front();
    const std::size_t tail = message.find(refused);
    FUZZ_CHECK(tail != std::string::npos, "the refused files are not named: %s", message.c_str());
    message.resize(tail);
    FUZZ_CHECK(shell.writes <= 1, "%d hand-overs", shell.writes);
    if (files.waves.empty()) {
        FUZZ_CHECK(message == t.noVoice && shell.writes == 0, "%s", message.c_str());
        return;
    }
    if (shell.writes == 0) {
        FUZZ_CHECK(IsOutOfRangeText(message, t), "%s", message.c_str());
        return;
    }
    std::vector<std::string> sources;
    for (const NamedWave& wave : files.waves) {
        sources.push_back(wave.source);
    }
    const int blocks = CountBlocks(shell.handedOver, shell.half, shell.modes.precise, &sources);
    FUZZ_CHECK(static_cast<std::size_t>(blocks) == files.waves.size(), "%d blocks for %zu waves",
               blocks, files.waves.size());
    // Wave files have no text to clash with: "auto" takes the first offset, 15.
    const std::string chosen = IsAutoOffsetText(options.offsetText)
                                   ? "\n" + FillIn(t.chosenOffset, {{"{offset}", "15"}})
                                   : std::string();
    FUZZ_CHECK(message == (shell.acceptWrite ? ConvertedText(blocks, t) + chosen
                                             : std::string(t.clipboardWriteFailed)),
               "%s", message.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture* fixture = new Fixture;
    if (size == 0) {
        return 0;
    }
    const std::uint8_t options = data[size - 1];
    std::span<const std::uint8_t> text(data, size - 1);
    const bool half = (options & 1) != 0;
    const bool wholeText = (options & 2) != 0;
    const bool precise = (options & 4) != 0;
    const int offsetChoice = (options >> 3) & 7;
    const int event = options >> 6;
    const Language language = size % 2 == 1 ? Language::kEnglish : Language::kJapanese;
    const ConversionTexts& t = ConversionTextsFor(language);
    fixture->converter.SetLanguage(language);
    fixture->withoutPrecise.SetLanguage(language);
    const bool clipboardHasText = event != 1;
    const bool cutAtLimit = event == 3 && !precise;
    std::vector<std::uint8_t> padded;
    if (cutAtLimit) {
        padded.assign(static_cast<std::size_t>(TextBuffer::kSize) + 1 - text.size(), '\n');
        padded.insert(padded.end(), text.begin(), text.end());
        text = padded;
    }
    testing::TextShell shell;
    if (clipboardHasText) {
        shell.clipboard.emplace(reinterpret_cast<const char*>(text.data()), text.size());
    }
    shell.half = half;
    shell.offsetText = kOffsetTexts[offsetChoice];
    shell.acceptWrite = event != 2;
    shell.modes.wholeText = wholeText;
    shell.modes.precise = precise;
    VoiceConverter& converter =
        event == 3 && precise ? fixture->withoutPrecise : fixture->converter;
    ConvertWaves(*fixture, shell, ReadAsEveryKind(text, language), t);

    // What the parser makes of the text, independently of the run.
    const std::int64_t length = fixture->parsed->Load(text);
    FUZZ_CHECK(length >= 0 && length <= TextBuffer::kSize, "length %lld", (long long)length);
    fixture->skipped.clear();
    if (wholeText) {
        ScanWholeText(*fixture->parsed, length, *fixture->voices, fixture->skipped);
    } else {
        ParseVoiceText(*fixture->parsed, length, *fixture->voices);
    }
    const int count = fixture->voices->count;
    std::vector<std::string> sources;
    for (int v = 0; v < count && wholeText; ++v) {
        const SccVoice& voice = fixture->voices->voices[static_cast<std::size_t>(v)];
        FUZZ_CHECK(voice.header[1] == 's' || voice.header[1] == 'S', "voice %d is no @s voice", v);
        sources.push_back(SourceName(voice));
    }
    // A bad sample is quoted up to what may start the next definition, and
    // only a text that fills the buffer is cut, at its last definition.
    for (std::size_t i = 0; i < fixture->skipped.size(); ++i) {
        const SkippedDefinition& s = fixture->skipped[i];
        FUZZ_CHECK(s.detail.find('@') == std::string::npos, "quoted %s", s.detail.c_str());
        FUZZ_CHECK(s.reason != SkipReason::kCutAtLimit ||
                       (length == TextBuffer::kSize && i + 1 == fixture->skipped.size()),
                   "definition %zu cut", i);
    }
    // Whatever the outcome, the passed-over definitions follow it.
    const std::string skippedText = SkippedDefinitionsText(fixture->skipped, language);
    FUZZ_CHECK(wholeText || skippedText.empty(), "the default mode skips nothing");
    FUZZ_CHECK(count >= 0 && count <= VoiceList::kCapacity, "%d voices", count);
    for (int v = 0; v < count; ++v) {
        FUZZ_CHECK(fixture->voices->voices[static_cast<std::size_t>(v)].header[0] == '@',
                   "voice %d has no @", v);
    }

    converter.RunConversion(shell);

    FUZZ_CHECK(shell.messages.size() == 1, "%zu messages", shell.messages.size());
    std::string message = shell.messages.front();
    // Whatever the text's encoding, the message is UTF-8.
    FUZZ_CHECK(IsUtf8(message), "the message is not UTF-8");
    const ConversionRecord& record = converter.lastRun();
    // A precise run without its set is refused before the text is read.
    const bool refused = &converter == &fixture->withoutPrecise;
    if (clipboardHasText && !refused) {
        FUZZ_CHECK(EndsWith(message, skippedText), "the skipped definitions are not reported");
        message.resize(message.size() - skippedText.size());
        FUZZ_CHECK(record.skipped == fixture->skipped, "the run skipped other definitions");
        // Voices that share an output number are named before them, then the
        // voices whose number the text defines with @v (whole text only).
        const std::size_t shared = message.find(ListPrefix(t, t.sharedNumbersHeading));
        FUZZ_CHECK((shared != std::string::npos) == !record.sharedNumbers.empty(),
                   "shared numbers reported: %zu", record.sharedNumbers.size());
        const std::size_t defined = message.find(ListPrefix(t, t.definedNumbersHeading));
        FUZZ_CHECK((defined != std::string::npos) == !record.definedNumbers.empty(),
                   "defined numbers reported: %zu", record.definedNumbers.size());
        FUZZ_CHECK(wholeText || record.definedNumbers.empty(), "@v numbers in the default mode");
        // Then, in whole-text mode, the output numbers MGSDRV cannot play.
        const bool unplayable =
            wholeText && record.converted &&
            std::any_of(record.voices.begin(), record.voices.end(), [](const ConvertedVoice& v) {
                return v.outputNumber < 15 || v.outputNumber > 31;
            });
        const std::size_t outside = message.find(ListPrefix(t, t.unplayableNumbersHeading));
        FUZZ_CHECK((outside != std::string::npos) == unplayable, "unplayable numbers reported");
        message.resize(std::min({shared, defined, outside, message.size()}));
        const std::string cut = "\n" + std::string(t.textCut);
        // A NUL ends the text before the limit.
        FUZZ_CHECK(record.textCut == (wholeText && length == TextBuffer::kSize), "the text cut");
        FUZZ_CHECK(EndsWith(message, cut) == record.textCut, "the cut reported");
        message.resize(message.size() - (record.textCut ? cut.size() : 0));
        // The offset that the word auto chose, in whole-text mode only.
        const bool autoOffset = wholeText && shell.offsetText == kAutoOffsetWord;
        FUZZ_CHECK(!record.chosenOffset || (autoOffset && *record.chosenOffset >= 15),
                   "an offset chosen");
        if (record.chosenOffset) {
            const std::string chosen =
                "\n" + FillIn(t.chosenOffset, {{"{offset}", std::to_string(*record.chosenOffset)}});
            FUZZ_CHECK(EndsWith(message, chosen), "the chosen offset reported: %s",
                       message.c_str());
            message.resize(message.size() - chosen.size());
        }
    }
    FUZZ_CHECK(shell.writes <= 1, "%d hand-overs", shell.writes);
    if (shell.writes == 1) {
        FUZZ_CHECK(shell.handedOverSize >= 1 && shell.handedOverSize <= TextBuffer::kSize,
                   "size %lld", static_cast<long long>(shell.handedOverSize));
        FUZZ_CHECK(shell.outputEndedInNul, "the output must end in a NUL");
    }
    FUZZ_CHECK(converter.lastRun().modes == shell.modes, "the run's modes");

    if (refused) {
        FUZZ_CHECK(message == t.preciseSetUnavailable, "%s", message.c_str());
        FUZZ_CHECK(shell.writes == 0, "a refused precise run must not write");
        return 0;
    }

    if (!clipboardHasText) {
        FUZZ_CHECK(message == t.clipboardReadFailed, "%s", message.c_str());
        FUZZ_CHECK(shell.writes == 0, "a failed read must not write");
        return 0;
    }
    if (count == 0) {
        FUZZ_CHECK(message == t.noVoice, "%s", message.c_str());
        FUZZ_CHECK(shell.writes == 0, "no voice, yet output");
        return 0;
    }
    if (shell.writes == 0) {
        // Stopped at a voice: its header or its output number.
        if (message == t.noFreeOffset) {
            FUZZ_CHECK(wholeText && shell.offsetText == kAutoOffsetWord, "no free offset");
        } else if (message == t.noVoiceNumber) {
            bool someHeaderWithoutS = false;
            for (int v = 0; v < count; ++v) {
                someHeaderWithoutS |=
                    fixture->voices->voices[static_cast<std::size_t>(v)].header[1] != 's';
            }
            FUZZ_CHECK(someHeaderWithoutS, "no header lacks its s");
        } else {
            FUZZ_CHECK((message.rfind("@s", 0) == 0 || message.rfind("@S", 0) == 0) &&
                           IsOutOfRangeText(message, t),
                       "%s", message.c_str());
        }
        return 0;
    }

    for (unsigned char b : shell.handedOver) {
        FUZZ_CHECK(IsOutputByte(b), "output byte 0x%02X", b);
    }
    const int blocks = CountBlocks(shell.handedOver, shell.half, shell.modes.precise,
                                   wholeText ? &sources : nullptr);
    FUZZ_CHECK(blocks == count, "%d blocks for %d voices", blocks, count);
    if (shell.acceptWrite) {
        const ConversionRecord& run = converter.lastRun();
        FUZZ_CHECK(run.voices.size() == static_cast<std::size_t>(count), "%zu recorded",
                   run.voices.size());
        // In whole-text mode every voice whose output number an earlier one
        // has is named, with that earlier one.
        std::size_t repeated = 0;
        const std::int32_t offset = run.chosenOffset
                                        ? *run.chosenOffset
                                        : ParseOffsetText(FoldFullWidthNumber(shell.offsetText));
        for (std::size_t v = 0; v < run.voices.size(); ++v) {
            if (wholeText) {
                FUZZ_CHECK(run.voices[v].source == sources[v], "voice %zu's source", v);
                FUZZ_CHECK(run.voices[v].outputNumber == OutputNumberOf(sources[v], offset),
                           "voice %zu's output number", v);
            }
            for (std::size_t earlier = 0; earlier < v; ++earlier) {
                if (run.voices[earlier].outputNumber == run.voices[v].outputNumber) {
                    ++repeated;
                    break;
                }
            }
        }
        FUZZ_CHECK(run.sharedNumbers.size() == (wholeText ? repeated : 0), "%zu shared of %zu",
                   run.sharedNumbers.size(), repeated);
        for (const SharedOutputNumber& shared : run.sharedNumbers) {
            FUZZ_CHECK(shared.earlierLine <= shared.line, "lines %d, %d", shared.earlierLine,
                       shared.line);
        }
        for (const ConvertedVoice& v : run.voices) {
            FUZZ_CHECK(v.preciseDistance.has_value() == shell.modes.precise, "distance recorded");
            FUZZ_CHECK(!shell.modes.precise || !v.halfFrequency, "a half-frequency precise voice");
            FUZZ_CHECK(v.fields.carrier.multiple >= 1 && v.fields.carrier.multiple <= 15,
                       "carrier MT %d", v.fields.carrier.multiple);
        }
    }
    if (shell.acceptWrite) {
        FUZZ_CHECK(message == ConvertedText(count, t), "%s", message.c_str());
    } else {
        FUZZ_CHECK(message == t.clipboardWriteFailed, "%s", message.c_str());
    }
    return 0;
}
