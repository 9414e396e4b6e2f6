#pragma once

#include <cstdint>

#include "voice_types.h"

namespace tembrix {

// Reads two bytes as a signed base-16 number the way strtol does (leading
// white space, optional sign, hex digits as far as they go; NUL ends the text)
// and returns its low 8 bits as a signed sample.
std::int8_t ReadHexPair(std::uint8_t first, std::uint8_t second);

// Reads "@... {" headers with 32 two-byte sample pairs and a closing "}" from
// the first `length` bytes of text into voices, stopping at the first thing
// that does not fit. Every scan is bounded; nothing is reported but the count.
void ParseVoiceText(const TextBuffer& text, std::int64_t length, VoiceList& voices);

}  // namespace tembrix
