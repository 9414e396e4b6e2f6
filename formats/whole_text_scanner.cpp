#include "whole_text_scanner.h"

#include <algorithm>
#include <array>

#include "format_texts.h"

namespace tembrix {
namespace {

constexpr int kShownNumberDigits = 16;  // of a skipped definition's number
constexpr int kMaxDetailBytes = 8;      // of an offending sample

bool IsDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

bool IsHexDigit(std::uint8_t b) {
    return IsDigit(b) || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

int HexValue(std::uint8_t b) {
    return b <= '9' ? b - '0' : (b | 0x20) - 'a' + 10;
}

bool IsBlank(std::uint8_t b) {
    return b == ' ' || b == '\t' || b == '\f' || b == '\v';
}

// Where the number of an FM voice's header starts, counted from its "@": 2
// after "@v" or "@V", 1 in a bare "@19" (the music language takes it as
// "@v19"); 0 when first and second start no such header.
int FmVoiceMarkLength(std::uint8_t first, std::uint8_t second) {
    if ((first == 'v' || first == 'V') && IsDigit(second)) {
        return 2;
    }
    return IsDigit(first) ? 1 : 0;
}

// The byte after "@s" of something meant as a voice: its number, or what
// would follow one.
bool FollowsVoiceMark(std::uint8_t b) {
    return IsDigit(b) || IsBlank(b) || b == '=' || b == '{';
}

class Scanner {
  public:
    Scanner(const TextBuffer& text, std::int64_t length, VoiceList& voices,
            std::vector<SkippedDefinition>& skipped)
        : text_(text), length_(length), voices_(voices), skipped_(skipped) {}

    void Run() {
        voices_.count = 0;
        skipped_.clear();
        while (p_ < length_) {
            const std::uint8_t b = At(p_);
            if (b == '\r' || b == '\n') {
                PassLineEnd();
            } else if (b == ';') {
                SkipRestOfLine();
            } else if (b == '@' && (At(p_ + 1) == 's' || At(p_ + 1) == 'S') &&
                       FollowsVoiceMark(At(p_ + 2))) {
                ReadDefinition();
            } else {
                ++p_;
            }
        }
    }

  private:
    // The end of the text reads as NUL, like the buffer behind it.
    std::uint8_t At(std::int64_t pos) const { return pos < length_ ? text_.At(pos) : 0; }

    // True when pos lies beyond a text that fills the whole buffer: what
    // stood there, if anything, was never read.
    bool Cut(std::int64_t pos) const { return length_ == TextBuffer::kSize && pos >= length_; }

    void PassLineEnd() {
        if (At(p_) == '\r' && At(p_ + 1) == '\n') {
            ++p_;
        }
        ++p_;
        ++line_;
    }

    void SkipRestOfLine() {
        while (p_ < length_ && At(p_) != '\r' && At(p_) != '\n') {
            ++p_;
        }
    }

    // White space, line breaks and comments between samples.
    void SkipSeparators() {
        while (p_ < length_) {
            const std::uint8_t b = At(p_);
            if (IsBlank(b)) {
                ++p_;
            } else if (b == '\r' || b == '\n') {
                PassLineEnd();
            } else if (b == ';') {
                SkipRestOfLine();
            } else {
                return;
            }
        }
    }

    void Skip(int line, std::string source, SkipReason reason, std::string detail = {}) {
        skipped_.push_back({line, std::move(source), reason, std::move(detail)});
    }

    // The first byte of what stops a sample that is not a hexadecimal pair:
    // a separator, the brace, or "@", where the next definition may follow
    // without a blank.
    static bool EndsOffendingText(std::uint8_t b) {
        return IsBlank(b) || b == '\r' || b == '\n' || b == ';' || b == '}' || b == '@';
    }

    // The length of the valid UTF-8 character at pos (its continuation bytes
    // within the text), or 0 when the byte there starts none.
    int Utf8Length(std::int64_t pos) const {
        const std::uint8_t b = At(pos);
        if (b < 0x80) {
            return 1;
        }
        // The lead byte gives the length and the range of the second byte,
        // which rules out overlong forms, surrogates and values past U+10FFFF.
        int length = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            low = b == 0xE0 ? 0xA0 : low;
            high = b == 0xED ? 0x9F : high;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            low = b == 0xF0 ? 0x90 : low;
            high = b == 0xF4 ? 0x8F : high;
        } else {
            return 0;
        }
        for (int i = 1; i < length; ++i) {
            const std::uint8_t next = At(pos + i);
            if (pos + i >= length_ || next < (i == 1 ? low : 0x80) ||
                next > (i == 1 ? high : 0xBF)) {
                return 0;
            }
        }
        return length;
    }

    // The sample that is not a hexadecimal pair, up to what ends it and at
    // most kMaxDetailBytes, cut at a character boundary. Control characters
    // show as "?" and bytes that are not UTF-8 (Shift-JIS text, say) as
    // "\x80", so that the message stays valid UTF-8. Returns the text and
    // sets end behind the bytes it quotes.
    std::string OffendingText(std::int64_t& end) const {
        std::string text;
        end = p_;
        while (end < length_ && end - p_ < kMaxDetailBytes && !EndsOffendingText(At(end))) {
            const int length = Utf8Length(end);
            if (length == 0) {
                constexpr char kHex[] = "0123456789ABCDEF";
                text += "\\x";
                text.push_back(kHex[At(end) >> 4]);
                text.push_back(kHex[At(end) & 0xF]);
                ++end;
                continue;
            }
            if (end + length - p_ > kMaxDetailBytes) {
                break;
            }
            for (int i = 0; i < length; ++i) {
                const std::uint8_t b = At(end + i);
                text.push_back(b < 0x20 || b == 0x7F ? '?' : static_cast<char>(b));
            }
            end += length;
        }
        return text;
    }

    void ReadDefinition() {
        const std::int64_t start = p_;
        const int line = line_;
        // The letter as written: the music language takes "@S" as "@s".
        std::string source = {'@', static_cast<char>(At(p_ + 1))};
        p_ += 2;
        const std::int64_t digits = p_;
        while (IsDigit(At(p_))) {
            ++p_;
        }
        for (std::int64_t i = digits; i < std::min(p_, digits + kShownNumberDigits); ++i) {
            source.push_back(static_cast<char>(At(i)));
        }
        if (p_ - digits > kShownNumberDigits) {
            source += "…";
        }
        if (p_ == digits) {
            Skip(line, source, SkipReason::kNoNumber);
            return;
        }
        while (IsBlank(At(p_))) {
            ++p_;
        }
        // A voice chosen in a line of notes ("@s15 o4 c") defines nothing.
        if (At(p_) != '=' && At(p_) != '{' && !Cut(p_)) {
            return;
        }
        if (At(p_) == '=') {
            ++p_;
            while (IsBlank(At(p_))) {
                ++p_;
            }
        }
        if (At(p_) != '{') {
            Skip(line, source, Cut(p_) ? SkipReason::kCutAtLimit : SkipReason::kNoOpeningBrace);
            return;
        }
        ++p_;
        const std::int64_t headerEnd = p_;
        if (headerEnd - start > SccVoice::kHeaderSize) {
            Skip(line, source, SkipReason::kLongHeader);
            return;
        }

        std::array<std::int8_t, SccVoice::kSampleCount> samples{};
        int count = 0;
        for (;;) {
            SkipSeparators();
            const std::uint8_t b = At(p_);
            if (b == '}') {
                break;
            }
            if (IsHexDigit(b) && IsHexDigit(At(p_ + 1))) {
                if (count < SccVoice::kSampleCount) {
                    const int value = HexValue(b) * 16 + HexValue(At(p_ + 1));
                    samples[static_cast<std::size_t>(count)] =
                        static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
                }
                ++count;
                p_ += 2;
                continue;
            }
            // A text cut at the buffer's end may have cut the definition.
            if (Cut(p_) || (IsHexDigit(b) && Cut(p_ + 1))) {
                Skip(line, source, SkipReason::kCutAtLimit);
                return;
            }
            // Whatever stands here, the definition ends without its brace:
            // the next voice, a line of music, or the end of the text.
            if (b == '@' || p_ >= length_ || count >= SccVoice::kSampleCount) {
                Skip(line, source, SkipReason::kNoClosingBrace, std::to_string(count));
                return;
            }
            std::int64_t end = p_;
            std::string offending = OffendingText(end);
            p_ = end;
            Skip(line, source, SkipReason::kNotHexPair, std::move(offending));
            return;
        }
        ++p_;  // the "}"
        SkipRestOfLine();

        if (count != SccVoice::kSampleCount) {
            Skip(line, source,
                 count < SccVoice::kSampleCount ? SkipReason::kTooFewSamples
                                                : SkipReason::kTooManySamples,
                 std::to_string(count));
            return;
        }
        if (voices_.count == VoiceList::kCapacity) {
            Skip(line, source, SkipReason::kOverCapacity);
            return;
        }
        SccVoice& voice = voices_.voices[static_cast<std::size_t>(voices_.count++)];
        voice.line = line;
        voice.header.fill(0);
        for (std::int64_t i = start; i < headerEnd; ++i) {
            voice.header[static_cast<std::size_t>(i - start)] = At(i);
        }
        voice.samples = samples;
    }

    const TextBuffer& text_;
    const std::int64_t length_;
    VoiceList& voices_;
    std::vector<SkippedDefinition>& skipped_;
    std::int64_t p_ = 0;
    int line_ = 1;
};

std::string ReasonText(const SkippedDefinition& s, const FormatTexts& t) {
    switch (s.reason) {
        case SkipReason::kNoNumber:
            return std::string(t.noNumber);
        case SkipReason::kLongHeader:
            return std::string(t.longHeader);
        case SkipReason::kNoOpeningBrace:
            return std::string(t.noOpeningBrace);
        case SkipReason::kNotHexPair:
            return FillIn(t.notHexPair, {{"{detail}", s.detail}});
        case SkipReason::kTooFewSamples:
            return FillIn(t.tooFewSamples, {{"{detail}", s.detail}});
        case SkipReason::kTooManySamples:
            return FillIn(t.tooManySamples, {{"{detail}", s.detail}});
        case SkipReason::kNoClosingBrace:
            return std::string(t.noClosingBrace);
        case SkipReason::kOverCapacity:
            return std::string(t.overCapacity);
        case SkipReason::kCutAtLimit:
            return std::string(t.cutAtLimit);
    }
    return {};
}

}  // namespace

void ScanWholeText(const TextBuffer& text, std::int64_t length, VoiceList& voices,
                   std::vector<SkippedDefinition>& skipped) {
    Scanner(text, std::clamp<std::int64_t>(length, 0, TextBuffer::kSize), voices, skipped).Run();
}

std::string SkippedDefinitionText(const SkippedDefinition& skipped, Language language) {
    const FormatTexts& t = FormatTextsFor(language);
    // What the text holds (the source, the offending pair) is filled in last.
    return FillIn(t.skippedLine, {{"{line}", std::to_string(skipped.line)},
                                  {"{source}", skipped.source},
                                  {"{reason}", ReasonText(skipped, t)}});
}

std::vector<DefinedFmVoice> FindFmVoiceDefinitions(const TextBuffer& text, std::int64_t length) {
    std::vector<DefinedFmVoice> found;
    auto at = [&](std::int64_t pos) { return pos < length ? text.At(pos) : std::uint8_t{0}; };
    int line = 1;
    // Blanks and line breaks, counting the lines.
    auto skipSpace = [&](std::int64_t& pos) {
        while (IsBlank(at(pos)) || at(pos) == '\r' || at(pos) == '\n') {
            if (at(pos) == '\n' || (at(pos) == '\r' && at(pos + 1) != '\n')) {
                ++line;
            }
            ++pos;
        }
    };
    std::int64_t p = 0;
    while (p < length) {
        const std::uint8_t b = at(p);
        if (b == ';') {
            while (p < length && at(p) != '\r' && at(p) != '\n') {
                ++p;
            }
        } else if (b == '@' && FmVoiceMarkLength(at(p + 1), at(p + 2)) > 0) {
            const int headerLine = line;
            const int mark = FmVoiceMarkLength(at(p + 1), at(p + 2));
            std::int64_t q = p + mark;
            int number = 0;
            for (; IsDigit(at(q)); ++q) {
                number = std::min(number * 10 + (at(q) - '0'), kLargeNumber);
            }
            skipSpace(q);
            bool definition = false;
            if (at(q) == '=') {
                ++q;
                skipSpace(q);
                definition = at(q) == '{';
            }
            if (definition) {
                found.push_back({headerLine, number});
                p = q + 1;
            } else {
                // Not a definition: the bytes after the mark are read again.
                line = headerLine;
                p += mark;
            }
        } else {
            if (b == '\n' || (b == '\r' && at(p + 1) != '\n')) {
                ++line;
            }
            ++p;
        }
    }
    return found;
}

std::string ListedLinesText(const std::string& heading, const std::vector<std::string>& lines,
                            Language language) {
    if (lines.empty()) {
        return {};
    }
    const FormatTexts& t = FormatTextsFor(language);
    std::string text = "\n" + FillIn(t.listHeading, {{"{count}", std::to_string(lines.size())},
                                                     {"{heading}", heading}});
    const std::size_t shown = std::min(lines.size(), static_cast<std::size_t>(kShownSkipped));
    for (std::size_t i = 0; i < shown; ++i) {
        text += "\n" + lines[i];
    }
    if (lines.size() > shown) {
        text += "\n" + FillIn(t.listMore, {{"{count}", std::to_string(lines.size() - shown)}});
    }
    return text;
}

std::string SkippedDefinitionsText(const std::vector<SkippedDefinition>& skipped,
                                   Language language) {
    std::vector<std::string> lines;
    lines.reserve(skipped.size());
    for (const SkippedDefinition& s : skipped) {
        lines.push_back(SkippedDefinitionText(s, language));
    }
    return ListedLinesText(std::string(FormatTextsFor(language).skippedHeading), lines, language);
}

}  // namespace tembrix
