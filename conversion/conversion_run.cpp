#include "conversion_run.h"

#include <algorithm>
#include <vector>

#include "fm_voice_writer.h"
#include "matcher.h"
#include "side_by_side.h"
#include "voice_parser.h"
#include "whole_text_scanner.h"

namespace tembrix {
namespace {

constexpr int kVoiceNumberMaxDigits = 98;
// A worker thread pays off once it has a few voices to match.
constexpr int kVoicesPerWorker = 4;
constexpr int kLowestOutputNumber = 0;
constexpr int kHighestOutputNumber = 99;

bool IsDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

// The decimal digits right behind "@s"; header[0] is "@".
std::string_view VoiceNumberDigits(const SccVoice& voice) {
    const auto* digits = reinterpret_cast<const char*>(voice.header.data()) + 2;
    std::size_t n = 0;
    while (n < kVoiceNumberMaxDigits && IsDigit(static_cast<std::uint8_t>(digits[n]))) {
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

std::string OutputNumberOutOfRangeText(std::string_view digits, std::int32_t outputNumber) {
    return "@s" + std::string(digits) + " の出力番号 " + std::to_string(outputNumber) +
           " は範囲外です (0〜99)";
}

}  // namespace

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

std::string VoiceConverter::ConvertVoices(bool halfFrequency, bool nameSources,
                                          const PrecisePatchSet* precise, std::int64_t& size) {
    const int count = voices_->count;
    // Every voice must have a number that fits before any is matched: a run
    // that fails writes nothing, so its matching would be wasted.
    std::array<std::int32_t, VoiceList::kCapacity> outputNumbers{};
    for (int v = 0; v < count; ++v) {
        const SccVoice& voice = voices_->voices[static_cast<std::size_t>(v)];
        // The parser stores only headers that start with "@".
        if (voice.header[0] != '@' || voice.header[1] != 's') {
            return kNoVoiceNumberText;
        }
        const std::string_view digits = VoiceNumberDigits(voice);
        const std::int32_t outputNumber = WrappingAdd(ReadVoiceNumber(digits), offset_);
        // The name line has room for two digits only.
        if (outputNumber < kLowestOutputNumber || outputNumber > kHighestOutputNumber) {
            return OutputNumberOutOfRangeText(digits, outputNumber);
        }
        outputNumbers[static_cast<std::size_t>(v)] = outputNumber;
    }

    MatchVoices(halfFrequency, precise);
    std::int64_t pos = 0;
    for (int v = 0; v < count; ++v) {
        const auto slot = static_cast<std::size_t>(v);
        const std::string source =
            nameSources ? "@s" + std::string(VoiceNumberDigits(voices_->voices[slot])) : "";
        if (precise != nullptr) {
            const PreciseMatch& match = preciseMatches_[slot];
            const std::string comment =
                (source.empty() ? "" : " " + source) + PreciseComment(match.distance.logSpectralDb);
            pos = WriteFmVoiceBlock(*text_, pos, outputNumbers[slot], match.fields, comment);
        } else {
            const MatchResult& match = matches_[slot];
            pos = WriteFmVoiceBlock(*text_, pos, outputNumbers[slot], match.index,
                                    match.halfFrequency, source);
        }
    }
    size = TerminateOutputText(*text_, pos);
    RecordVoices(outputNumbers, precise != nullptr);
    return "";
}

void VoiceConverter::RecordVoices(
    const std::array<std::int32_t, VoiceList::kCapacity>& outputNumbers, bool precise) {
    lastRun_.voices.resize(static_cast<std::size_t>(voices_->count));
    for (std::size_t v = 0; v < lastRun_.voices.size(); ++v) {
        const SccVoice& voice = voices_->voices[v];
        ConvertedVoice& converted = lastRun_.voices[v];
        converted.source = "@s" + std::string(VoiceNumberDigits(voice));
        converted.samples = voice.samples;
        converted.outputNumber = outputNumbers[v];
        if (precise) {
            converted.fields = preciseMatches_[v].fields;
            converted.halfFrequency = false;
            converted.preciseDistance = preciseMatches_[v].distance;
        } else {
            converted.fields = FmVoiceFields::FromIndex(matches_[v].index);
            converted.halfFrequency = matches_[v].halfFrequency != 0;
            converted.preciseDistance.reset();
        }
    }
}

void VoiceConverter::MatchVoices(bool halfFrequency, const PrecisePatchSet* precise) {
    const int count = voices_->count;
    if (precise != nullptr) {
        preciseMatches_.resize(static_cast<std::size_t>(count));
    }
    // Voices are independent: each worker takes every n-th one. The results
    // land in their own slots, so the output is the same for any split.
    const int workers = std::clamp(count / kVoicesPerWorker, 1, ConcurrentTasks());
    auto matchEvery = [&](int first) {
        for (int v = first; v < count; v += workers) {
            const auto slot = static_cast<std::size_t>(v);
            if (precise != nullptr) {
                preciseMatches_[slot] = MatchPrecisely(voices_->voices[slot].samples, *precise);
            } else {
                matches_[slot] =
                    MatchWaveform(voices_->voices[slot].samples, halfFrequency, table_);
            }
        }
    };
    RunSideBySide(workers, matchEvery);
}

std::string VoiceConverter::ConvertClipboard(ConversionShell& shell, bool halfFrequency,
                                             bool wholeText, const PrecisePatchSet* precise) {
    const auto length = shell.ReadClipboardText(*text_);
    if (!length) {
        return kClipboardReadFailedText;
    }
    if (wholeText) {
        ScanWholeText(*text_, *length, *voices_, lastRun_.skipped);
    } else {
        ParseVoiceText(*text_, *length, *voices_);
    }
    if (voices_->count == 0) {
        return kNoVoiceText;
    }
    std::int64_t size = 0;
    std::string status = ConvertVoices(halfFrequency, wholeText, precise, size);
    if (status.empty() && !shell.WriteClipboardText(*text_, size)) {
        status = kClipboardWriteFailedText;
    }
    return status;
}

void VoiceConverter::RunConversion(ConversionShell& shell) {
    const bool halfFrequency = shell.ReadHalfFrequencyOption();
    offset_ = ParseOffsetText(FoldFullWidthNumber(shell.ReadOffsetText()));
    lastRun_ = ConversionRecord{};
    lastRun_.modes = shell.ReadModes();

    // Precise mode chooses among more patches; the half-frequency search has
    // no part in it.
    const PrecisePatchSet* precise = nullptr;
    std::string status;
    if (lastRun_.modes.precise) {
        precise = precise_ != nullptr ? precise_->Get() : nullptr;
        if (precise == nullptr) {
            status = kPreciseSetUnavailableText;
            if (precise_ != nullptr && !precise_->why().empty()) {
                status += "\n" + precise_->why();
            }
        }
    }
    // A refused run leaves the clipboard alone.
    if (status.empty()) {
        status = ConvertClipboard(shell, halfFrequency, lastRun_.modes.wholeText, precise);
    }
    if (status.empty()) {
        status = std::to_string(voices_->count) + kConvertedSuffix;
        lastRun_.converted = true;
    } else {
        lastRun_.voices.clear();
    }
    // What was passed over follows the outcome, whatever it was.
    status += SkippedDefinitionsText(lastRun_.skipped);
    lastRun_.status = status;
    shell.ShowStatusMessage(status);
}

}  // namespace tembrix
