#include "voice_parser.h"

namespace tembrix {
namespace {

constexpr int kMaxSkip = 256;      // white-space bytes passed over at one place
constexpr int kMaxLineTail = 256;  // bytes from "}" within which the line must end

bool IsHexDigit(std::uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

int HexValue(std::uint8_t b) {
    if (b <= '9') {
        return b - '0';
    }
    return (b | 0x20) - 'a' + 10;
}

// White space of the grammar: space, CR and LF (not tab).
bool IsGrammarSpace(std::uint8_t b) {
    return b == ' ' || b == '\r' || b == '\n';
}

// White space as strtol sees it in the C locale.
bool IsConversionSpace(std::uint8_t b) {
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

}  // namespace

std::int8_t ReadHexPair(std::uint8_t first, std::uint8_t second) {
    const std::uint8_t pair[2] = {first, second};
    int i = 0;
    while (i < 2 && IsConversionSpace(pair[i])) {
        ++i;
    }
    bool negative = false;
    if (i < 2 && (pair[i] == '+' || pair[i] == '-')) {
        negative = pair[i] == '-';
        ++i;
    }
    int value = 0;
    while (i < 2 && IsHexDigit(pair[i])) {
        value = value * 16 + HexValue(pair[i]);
        ++i;
    }
    if (negative) {
        value = -value;
    }
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(value & 0xFF));
}

void ParseVoiceText(const TextBuffer& text, std::int64_t length, VoiceList& voices) {
    std::int64_t p = 0;
    auto skipSpace = [&] {
        for (int n = 0; n < kMaxSkip && IsGrammarSpace(text.At(p)); ++n) {
            ++p;
        }
    };

    voices.count = 0;
    while (p < length) {
        skipSpace();
        if (text.At(p) != '@') {
            return;
        }

        SccVoice& voice = voices.voices[static_cast<std::size_t>(voices.count)];
        voice.header.fill(0);
        voice.line = 0;
        for (int n = 0; n < SccVoice::kHeaderSize;) {
            const std::uint8_t b = text.At(p++);
            voice.header[static_cast<std::size_t>(n++)] = b;
            if (b == '{') {
                break;
            }
        }

        // A pair is always the next two bytes, whatever they are.
        for (auto& sample : voice.samples) {
            skipSpace();
            sample = ReadHexPair(text.At(p), text.At(p + 1));
            p += 2;
        }

        skipSpace();
        if (text.At(p) != '}') {
            return;
        }
        if (++voices.count == VoiceList::kCapacity) {
            return;
        }

        // Anything may follow on the line, but the line must end soon.
        int tail = 0;
        while (tail < kMaxLineTail && text.At(p) != '\r' && text.At(p) != '\n') {
            ++p;
            ++tail;
        }
        if (tail == kMaxLineTail) {
            return;
        }
        if (text.At(p) == '\r') {
            ++p;
        }
        if (text.At(p) == '\n') {
            ++p;
        }
    }
}

}  // namespace tembrix
