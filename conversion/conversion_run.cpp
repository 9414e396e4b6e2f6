#include "conversion_run.h"

#include <algorithm>
#include <vector>

#include "conversion_texts.h"
#include "fm_voice_writer.h"
#include "matcher.h"
#include "patch_render.h"
#include "record_voice.h"
#include "side_by_side.h"
#include "song_plan.h"
#include "voice_parser.h"
#include "whole_text_scanner.h"

namespace tembrix {
namespace {

constexpr int kVoiceNumberMaxDigits = 98;
// A worker thread pays off once it has a few voices to match.
constexpr int kVoicesPerWorker = 4;
constexpr int kLowestOutputNumber = 0;
constexpr int kHighestOutputNumber = 99;
// The numbers MGSDRV's note data can choose a user voice by.
constexpr int kLowestPlayedNumber = 15;
constexpr int kHighestPlayedNumber = 31;

bool IsDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

// The decimal digits right behind "@s"; header[0] is "@". The default mode
// reads at most kVoiceNumberMaxDigits of them; the whole-text mode, whose
// headers may be longer, reads the whole number (the header ends in "{").
std::string_view VoiceNumberDigits(const SccVoice& voice, bool wholeNumber) {
    const auto* digits = reinterpret_cast<const char*>(voice.header.data()) + 2;
    const std::size_t limit =
        wholeNumber ? SccVoice::kHeaderSize - 2 : static_cast<std::size_t>(kVoiceNumberMaxDigits);
    std::size_t n = 0;
    while (n < limit && IsDigit(static_cast<std::uint8_t>(digits[n]))) {
        ++n;
    }
    return {digits, n};
}

// Overlong numbers wrap to 32 bits like the rest of the number arithmetic.
std::int32_t ReadVoiceNumber(std::string_view digits) {
    std::uint32_t number = 0;
    for (char d : digits) {
        number = number * 10 + static_cast<std::uint32_t>(d - '0');
    }
    return static_cast<std::int32_t>(number);
}

std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::string OutputNumberText(int number) {
    return (number < 10 ? "@v0" : "@v") + std::to_string(number);
}

// The sources, written by the user, are filled in last, so that no braces
// in them are taken for a place of the text.
std::string SharedOutputNumbersText(const std::vector<SharedOutputNumber>& shared,
                                    Language language) {
    const ConversionTexts& t = ConversionTextsFor(language);
    std::vector<std::string> lines;
    lines.reserve(shared.size());
    for (const SharedOutputNumber& s : shared) {
        lines.push_back(
            FillIn(t.sharedNumberLine, {{"{line}", std::to_string(s.line)},
                                        {"{earlierLine}", std::to_string(s.earlierLine)},
                                        {"{number}", OutputNumberText(s.outputNumber)},
                                        {"{source}", s.source},
                                        {"{earlierSource}", s.earlierSource}}));
    }
    return ListedLinesText(std::string(t.sharedNumbersHeading), lines, language);
}

std::string DefinedNumbersText(const std::vector<DefinedNumberClash>& clashes, Language language) {
    const ConversionTexts& t = ConversionTextsFor(language);
    std::vector<std::string> lines;
    lines.reserve(clashes.size());
    for (const DefinedNumberClash& c : clashes) {
        lines.push_back(FillIn(t.definedNumberLine, {{"{line}", std::to_string(c.line)},
                                                     {"{number}", OutputNumberText(c.outputNumber)},
                                                     {"{defined}", std::to_string(c.definedLine)},
                                                     {"{source}", c.source}}));
    }
    return ListedLinesText(std::string(t.definedNumbersHeading), lines, language);
}

// The voice number the digits give, large ones as kLargeNumber: the
// automatic offset only needs to know that they never fit.
int CappedVoiceNumber(std::string_view digits) {
    int number = 0;
    for (char d : digits) {
        number = std::min(number * 10 + (d - '0'), kLargeNumber);
    }
    return number;
}

std::string OutputNumberOutOfRangeText(std::string_view source, std::int32_t outputNumber,
                                       Language language) {
    return FillIn(ConversionTextsFor(language).outputNumberOutOfRange,
                  {{"{number}", std::to_string(outputNumber)}, {"{source}", std::string(source)}});
}

// MGSDRV plays a user voice only as @15 to @31: the whole text's converted
// voices whose output number it cannot play, as lines of the status message.
std::string UnplayableNumbersText(const std::vector<ConvertedVoice>& voices,
                                  const VoiceList& scanned, Language language) {
    const ConversionTexts& t = ConversionTextsFor(language);
    std::vector<std::string> lines;
    for (std::size_t v = 0; v < voices.size(); ++v) {
        const int number = voices[v].outputNumber;
        if (number < kLowestPlayedNumber || number > kHighestPlayedNumber) {
            lines.push_back(
                FillIn(t.unplayableNumberLine, {{"{line}", std::to_string(scanned.voices[v].line)},
                                                {"{number}", OutputNumberText(number)},
                                                {"{source}", voices[v].source}}));
        }
    }
    return ListedLinesText(std::string(t.unplayableNumbersHeading), lines, language);
}

// The files that gave no wave, as the status message's last lines.
std::string RefusedFilesText(const std::vector<std::string>& refusals, Language language) {
    return ListedLinesText(std::string(ConversionTextsFor(language).refusedFilesHeading), refusals,
                           language);
}

}  // namespace

bool IsAutoOffsetText(std::string_view text) {
    const std::string folded = FoldFullWidthNumber(text);
    const std::size_t first = folded.find_first_not_of(" \t\n\v\f\r");
    const std::size_t last = folded.find_last_not_of(" \t\n\v\f\r");
    if (first == std::string::npos || last - first + 1 != kAutoOffsetWord.size()) {
        return false;
    }
    return std::equal(kAutoOffsetWord.begin(), kAutoOffsetWord.end(), folded.begin() + first,
                      [](char word, char typed) { return word == (typed | 0x20); });
}

std::int32_t ParseOffsetText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t value = 0;
    while (i < text.size() && IsDigit(static_cast<std::uint8_t>(text[i]))) {
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
        ++i;
    }
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::string WholeTextHint(const ConversionRecord& run, std::span<const std::uint8_t> text) {
    const ConversionTexts& texts = ConversionTextsFor(run.language);
    // An empty text has no voice further on either.
    if (run.converted || run.modes.wholeText || run.status != texts.noVoice || text.empty() ||
        text.front() == 0) {
        return "";
    }
    const auto buffer = std::make_unique<TextBuffer>();
    const std::int64_t length = buffer->Load(text);
    const auto voices = std::make_unique<VoiceList>();
    std::vector<SkippedDefinition> skipped;
    ScanWholeText(*buffer, length, *voices, skipped);
    if (voices->count == 0) {
        return "";
    }
    const auto beyond = std::count_if(skipped.begin(), skipped.end(), [](const auto& s) {
        return s.reason == SkipReason::kOverCapacity;
    });
    const std::int64_t count = voices->count + beyond;
    return FillIn(
        count == 1 ? texts.wholeTextHintOne : texts.wholeTextHint,
        {{"{count}", std::to_string(count)}, {"{line}", std::to_string(voices->voices[0].line)}});
}

VoiceConverter::VoiceConverter(const SpectrumTable& table, PrecisePatchSource* precise)
    : table_(table),
      precise_(precise),
      text_(std::make_unique<TextBuffer>()),
      voices_(std::make_unique<VoiceList>()) {}

std::string FoldFullWidthNumber(std::string_view text) {
    // UTF-8 of U+FF10..U+FF19 (full-width digits) is EF BC 90..99; the signs
    // and spaces an input method types instead of ASCII ones follow.
    struct Fold {
        std::string_view wide;
        char ascii;
    };
    static constexpr Fold kSigns[] = {
        {"\xEF\xBC\x8D", '-'},  // U+FF0D full-width hyphen-minus
        {"\xE2\x88\x92", '-'},  // U+2212 minus sign
        {"\xE3\x83\xBC", '-'},  // U+30FC long vowel mark, the minus key in kana mode
        {"\xEF\xBC\x8B", '+'},  // U+FF0B full-width plus
        {"\xE3\x80\x80", ' '},  // U+3000 ideographic space
    };
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        if (rest.size() >= 3 && rest[0] == '\xEF' && rest[1] == '\xBC' &&
            static_cast<std::uint8_t>(rest[2]) >= 0x90 &&
            static_cast<std::uint8_t>(rest[2]) <= 0x99) {
            out.push_back(static_cast<char>('0' + (static_cast<std::uint8_t>(rest[2]) - 0x90)));
            i += 3;
            continue;
        }
        bool folded = false;
        for (const Fold& f : kSigns) {
            if (rest.substr(0, f.wide.size()) == f.wide) {
                out.push_back(f.ascii);
                i += f.wide.size();
                folded = true;
                break;
            }
        }
        if (!folded) {
            out.push_back(text[i++]);
        }
    }
    return out;
}

std::string VoiceConverter::NumberTextVoices(bool wholeText) {
    for (int v = 0; v < voices_->count; ++v) {
        const auto slot = static_cast<std::size_t>(v);
        const SccVoice& voice = voices_->voices[slot];
        // The parser stores only headers that start with "@"; the scanner
        // also takes "@S", as the music language does.
        const bool wave = voice.header[1] == 's' || (wholeText && voice.header[1] == 'S');
        if (voice.header[0] != '@' || !wave) {
            return std::string(ConversionTextsFor(language_).noVoiceNumber);
        }
        const std::string_view digits = VoiceNumberDigits(voice, wholeText);
        sources_[slot] = std::string{'@', static_cast<char>(voice.header[1])} + std::string(digits);
        outputNumbers_[slot] = WrappingAdd(ReadVoiceNumber(digits), offset_);
        // The name line has room for two digits only.
        if (outputNumbers_[slot] < kLowestOutputNumber ||
            outputNumbers_[slot] > kHighestOutputNumber) {
            return OutputNumberOutOfRangeText(sources_[slot], outputNumbers_[slot], language_);
        }
    }
    return "";
}

std::string VoiceConverter::ChooseOffset(const std::vector<int>& voiceNumbers) {
    for (int offset = kInitialOffset; offset <= kHighestOutputNumber; ++offset) {
        const bool free = std::all_of(voiceNumbers.begin(), voiceNumbers.end(), [&](int number) {
            const int output = number + offset;
            return output <= kHighestOutputNumber &&
                   std::none_of(definedVoices_.begin(), definedVoices_.end(),
                                [&](const DefinedFmVoice& d) { return d.number == output; });
        });
        if (free) {
            offset_ = offset;
            lastRun_.chosenOffset = offset;
            return "";
        }
    }
    return std::string(ConversionTextsFor(language_).noFreeOffset);
}

std::span<const std::int8_t> VoiceConverter::Steps(std::size_t slot) const {
    const std::vector<std::int8_t>& wide = anyWidth_[slot];
    return wide.empty() ? std::span<const std::int8_t>(voices_->voices[slot].samples)
                        : std::span<const std::int8_t>(wide);
}

std::string VoiceConverter::NumberWaves(const std::vector<NamedWave>& waves) {
    voices_->count = 0;
    for (std::size_t w = 0; w < waves.size(); ++w) {
        const std::int32_t outputNumber = WrappingAdd(static_cast<std::int32_t>(w), offset_);
        // The numbers run on one by one, so the list's room is never reached
        // before a number leaves 0..99; the check keeps it so.
        if (outputNumber < kLowestOutputNumber || outputNumber > kHighestOutputNumber ||
            w >= VoiceList::kCapacity) {
            voices_->count = 0;
            return OutputNumberOutOfRangeText(waves[w].source, outputNumber, language_);
        }
        voices_->voices[w].samples = waves[w].samples;
        anyWidth_[w] = waves[w].anyWidth;
        sources_[w] = waves[w].source;
        outputNumbers_[w] = outputNumber;
        voices_->count = static_cast<int>(w) + 1;
    }
    return "";
}

std::string VoiceConverter::ConvertVoices(bool halfFrequency, bool nameSources,
                                          const PrecisePatchSet* precise, std::int64_t& size) {
    const int count = voices_->count;
    const bool builtin = lastRun_.modes.builtin;
    const BuiltinTexts& builtinTexts = BuiltinTextsFor(language_);
    if (builtin) {
        if (!builtins_ || builtins_->pitch() != builtinPitch_) {
            builtins_ = std::make_unique<BuiltinTimbres>(builtinPitch_);
        }
        lastRun_.builtinPitch = builtinPitch_;
    }
    MatchVoices(halfFrequency, precise);
    RecordVoices(precise != nullptr, nameSources);
    std::int64_t pos = 0;
    for (int v = 0; v < count; ++v) {
        const auto slot = static_cast<std::size_t>(v);
        const std::string& source = nameSources ? sources_[slot] : std::string();
        const std::string after = BuiltinsLine(lastRun_.voices[slot], builtinTexts);
        if (precise != nullptr) {
            const PreciseMatch& match = preciseMatches_[slot];
            const std::string comment =
                (source.empty() ? "" : " " + source) + PreciseComment(match.distance.logSpectralDb);
            pos =
                WriteFmVoiceBlock(*text_, pos, outputNumbers_[slot], match.fields, comment, after);
        } else {
            const MatchResult& match = matches_[slot];
            pos = WriteFmVoiceBlock(*text_, pos, outputNumbers_[slot], match.index,
                                    match.halfFrequency, source, after);
        }
    }
    // A song's plan needs every voice of the song: the whole text.
    if (builtin && nameSources && lastRun_.modes.wholeText) {
        lastRun_.plan = PlanSong(lastRun_.voices);
        const std::string plan = SongPlanText(*lastRun_.plan, lastRun_.voices, builtinTexts);
        for (char c : plan) {
            text_->data()[pos++] = static_cast<std::uint8_t>(c);
        }
    }
    size = TerminateOutputText(*text_, pos);
    return "";
}

void VoiceConverter::RecordVoices(bool precise, bool wholeText) {
    lastRun_.voices.resize(static_cast<std::size_t>(voices_->count));
    lastRun_.sharedNumbers.clear();
    lastRun_.definedNumbers.clear();
    for (std::size_t v = 0; v < lastRun_.voices.size(); ++v) {
        const SccVoice& voice = voices_->voices[v];
        ConvertedVoice& converted = lastRun_.voices[v];
        converted.source = sources_[v];
        converted.samples = voice.samples;
        converted.anyWidth = anyWidth_[v];
        converted.outputNumber = outputNumbers_[v];
        if (precise) {
            converted.fields = preciseMatches_[v].fields;
            converted.halfFrequency = false;
            converted.preciseDistance = preciseMatches_[v].distance;
        } else {
            converted.fields = VoiceForRecord(matches_[v].index);
            converted.halfFrequency = matches_[v].halfFrequency != 0;
            converted.preciseDistance.reset();
        }
        converted.builtins.clear();
        converted.customDb.reset();
        if (lastRun_.modes.builtin) {
            converted.builtins.assign(builtinChoices_[v].begin(), builtinChoices_[v].end());
            converted.customDb = customDb_[v];
        }
        // A music text may define a voice twice, or spell its number twice
        // ("@s1", "@s01"): both blocks are written, and the user is told.
        if (!wholeText) {
            continue;
        }
        // Pasted back, the block would replace the text's own voice.
        const auto defined =
            std::find_if(definedVoices_.begin(), definedVoices_.end(),
                         [&](const DefinedFmVoice& d) { return d.number == outputNumbers_[v]; });
        if (defined != definedVoices_.end()) {
            lastRun_.definedNumbers.push_back(
                {voice.line, converted.source, defined->line, outputNumbers_[v]});
        }
        for (std::size_t earlier = 0; earlier < v; ++earlier) {
            if (outputNumbers_[earlier] == outputNumbers_[v]) {
                lastRun_.sharedNumbers.push_back(
                    {voice.line, converted.source, voices_->voices[earlier].line,
                     lastRun_.voices[earlier].source, outputNumbers_[v]});
                break;
            }
        }
    }
}

void VoiceConverter::MatchVoices(bool halfFrequency, const PrecisePatchSet* precise) {
    const int count = voices_->count;
    if (precise != nullptr) {
        preciseMatches_.resize(static_cast<std::size_t>(count));
    }
    const bool builtin = lastRun_.modes.builtin;
    if (builtin) {
        builtinChoices_.resize(static_cast<std::size_t>(count));
        customDb_.resize(static_cast<std::size_t>(count));
    }
    // Voices are independent: each worker takes every n-th one. The results
    // land in their own slots, so the output is the same for any split.
    const int workers = std::clamp(count / kVoicesPerWorker, 1, ConcurrentTasks());
    auto matchEvery = [&](int first) {
        for (int v = first; v < count; v += workers) {
            const auto slot = static_cast<std::size_t>(v);
            if (precise != nullptr) {
                preciseMatches_[slot] = MatchPrecisely(Steps(slot), *precise);
            } else {
                matches_[slot] = MatchWaveform(Steps(slot), halfFrequency, table_);
            }
            if (builtin) {
                MatchBuiltins(slot, precise != nullptr);
            }
        }
    };
    RunSideBySide(workers, matchEvery);
}

void VoiceConverter::MatchBuiltins(std::size_t slot, bool precise) {
    const std::span<const std::int8_t> samples = Steps(slot);
    builtinChoices_[slot] = builtins_->Closest(samples);
    // The custom voice on the same scale: its patch's spectrum as rendered
    // for the table (the precise set's records are made the same way).
    if (precise) {
        customDb_[slot] = preciseMatches_[slot].distance.logSpectralDb;
    } else {
        const MatchResult& match = matches_[slot];
        // A whole-frequency voice's harmonics lie on the even bins only.
        const RecordBins record = RenderRecord(match.index, match.halfFrequency != 0 ? 1 : 2);
        customDb_[slot] = MeasureDistance(WaveHarmonics(samples),
                                          RecordHarmonics(record, match.halfFrequency != 0))
                              .logSpectralDb;
    }
}

std::string VoiceConverter::WriteOutput(ConversionShell& shell, bool halfFrequency,
                                        bool nameSources, const PrecisePatchSet* precise) {
    std::int64_t size = 0;
    std::string status = ConvertVoices(halfFrequency, nameSources, precise, size);
    if (status.empty() && !shell.WriteClipboardText(*text_, size)) {
        status = ConversionTextsFor(language_).clipboardWriteFailed;
    }
    return status;
}

std::string VoiceConverter::ConvertClipboard(ConversionShell& shell, bool halfFrequency,
                                             bool wholeText, bool autoOffset,
                                             const PrecisePatchSet* precise) {
    const auto length = shell.ReadClipboardText(*text_);
    if (!length) {
        return std::string(ConversionTextsFor(language_).clipboardReadFailed);
    }
    if (wholeText) {
        ScanWholeText(*text_, *length, *voices_, lastRun_.skipped);
        lastRun_.textCut = *length >= TextBuffer::kSize;
        definedVoices_ = FindFmVoiceDefinitions(*text_, *length);
    } else {
        ParseVoiceText(*text_, *length, *voices_);
    }
    if (voices_->count == 0) {
        return std::string(ConversionTextsFor(language_).noVoice);
    }
    if (autoOffset) {
        std::vector<int> numbers;
        numbers.reserve(static_cast<std::size_t>(voices_->count));
        for (int v = 0; v < voices_->count; ++v) {
            numbers.push_back(CappedVoiceNumber(
                VoiceNumberDigits(voices_->voices[static_cast<std::size_t>(v)], true)));
        }
        if (std::string status = ChooseOffset(numbers); !status.empty()) {
            return status;
        }
    }
    // Every voice must have a number that fits before any is matched: a run
    // that fails writes nothing, so its matching would be wasted.
    if (std::string status = NumberTextVoices(wholeText); !status.empty()) {
        return status;
    }
    return WriteOutput(shell, halfFrequency, wholeText, precise);
}

std::string VoiceConverter::ConvertWaves(ConversionShell& shell,
                                         const std::vector<NamedWave>& waves, bool halfFrequency,
                                         bool autoOffset, const PrecisePatchSet* precise) {
    if (waves.empty()) {
        voices_->count = 0;
        return std::string(ConversionTextsFor(language_).noVoice);
    }
    if (autoOffset) {
        std::vector<int> numbers(std::min(waves.size(), std::size_t{kLargeNumber}));
        for (std::size_t w = 0; w < numbers.size(); ++w) {
            numbers[w] = static_cast<int>(w);
        }
        if (std::string status = ChooseOffset(numbers); !status.empty()) {
            voices_->count = 0;
            return status;
        }
    }
    if (std::string status = NumberWaves(waves); !status.empty()) {
        return status;
    }
    // A wave from a file has no other name than its source, so it is always
    // written.
    return WriteOutput(shell, halfFrequency, true, precise);
}

void VoiceConverter::RunConversion(ConversionShell& shell) {
    Run(shell, nullptr);
}

void VoiceConverter::RunConversion(ConversionShell& shell, const WaveFileSet& files) {
    Run(shell, &files);
}

std::string VoiceConverter::ConvertFiles(ConversionShell& shell,
                                         const std::vector<std::string>& names,
                                         const FileReader& readFile) {
    const auto waves = static_cast<std::size_t>(
        std::count_if(names.begin(), names.end(),
                      [](const std::string& name) { return WaveFileKindOf(name).has_value(); }));
    if (names.empty() || (waves != names.size() && names.size() > 1)) {
        return std::string(ConversionTextsFor(language_).textAndWavesDropped);
    }
    if (waves == names.size()) {
        RunConversion(shell, ReadWaveFiles(names, readFile, language_));
        return "";
    }
    std::vector<std::uint8_t> text;
    if (std::string why = readFile(names.front(), text); !why.empty()) {
        return why;
    }
    SuppliedTextShell textShell(shell, text);
    RunConversion(textShell);
    return "";
}

void VoiceConverter::Run(ConversionShell& shell, const WaveFileSet* files) {
    const bool halfFrequency = shell.ReadHalfFrequencyOption();
    const std::string offsetText = shell.ReadOffsetText();
    offset_ = ParseOffsetText(FoldFullWidthNumber(offsetText));
    lastRun_ = ConversionRecord{};
    lastRun_.language = language_;
    lastRun_.modes = shell.ReadModes();
    // A text's voices are 32 steps wide; only wave files give others.
    for (std::vector<std::int8_t>& wide : anyWidth_) {
        wide.clear();
    }
    const ConversionTexts& texts = ConversionTextsFor(language_);
    definedVoices_.clear();
    // The word is only taken in whole-text mode, where the text's own "@v"
    // numbers are known, and for wave files, which have no text to clash
    // with; the default mode reads it as atol does.
    const bool autoOffset =
        (lastRun_.modes.wholeText || files != nullptr) && IsAutoOffsetText(offsetText);

    // Precise mode chooses among more patches; the half-frequency search has
    // no part in it.
    const PrecisePatchSet* precise = nullptr;
    std::string status;
    if (lastRun_.modes.precise) {
        precise = precise_ != nullptr ? precise_->Get() : nullptr;
        if (precise == nullptr) {
            status = texts.preciseSetUnavailable;
            if (precise_ != nullptr && !precise_->why().empty()) {
                status += "\n" + precise_->why();
            }
        }
    }
    // A refused run leaves the clipboard alone.
    if (status.empty()) {
        status = files != nullptr
                     ? ConvertWaves(shell, files->waves, halfFrequency, autoOffset, precise)
                     : ConvertClipboard(shell, halfFrequency, lastRun_.modes.wholeText, autoOffset,
                                        precise);
    }
    if (status.empty()) {
        status = FillIn(voices_->count == 1 ? texts.convertedOne : texts.converted,
                        {{"{count}", std::to_string(voices_->count)}});
        lastRun_.converted = true;
        if (lastRun_.chosenOffset) {
            status += "\n" + FillIn(texts.chosenOffset,
                                    {{"{offset}", std::to_string(*lastRun_.chosenOffset)}});
        }
        if (lastRun_.plan) {
            status +=
                "\n" + SongPlanSummary(*lastRun_.plan, lastRun_.voices, BuiltinTextsFor(language_));
        }
    } else {
        lastRun_.voices.clear();
        lastRun_.sharedNumbers.clear();
        lastRun_.definedNumbers.clear();
        lastRun_.chosenOffset.reset();
        lastRun_.plan.reset();
    }
    // What was passed over follows the outcome, whatever it was.
    if (lastRun_.textCut) {
        status += "\n";
        status += texts.textCut;
    }
    if (lastRun_.converted) {
        status += SharedOutputNumbersText(lastRun_.sharedNumbers, language_);
        status += DefinedNumbersText(lastRun_.definedNumbers, language_);
        if (files == nullptr && lastRun_.modes.wholeText) {
            status += UnplayableNumbersText(lastRun_.voices, *voices_, language_);
        }
    }
    status += SkippedDefinitionsText(lastRun_.skipped, language_);
    if (files != nullptr) {
        status += RefusedFilesText(files->refusals, language_);
    }
    lastRun_.status = status;
    if (lastRun_.converted) {
        lastConvertedRun_ = lastRun_;
    }
    shell.ShowStatusMessage(status);
}

}  // namespace tembrix
