#pragma once

#include <cstdint>
#include <string_view>

#include "voice_types.h"

namespace tembrix {

// Block sizes: with the plain name line, and with " ; 1/2 frequency".
inline constexpr std::int64_t kPlainBlockBytes = 156;
inline constexpr std::int64_t kHalfFrequencyBlockBytes = 170;

// Writes one FM voice definition (seven CR LF lines) for the patch at pos and
// returns the position behind it. outputNumber must lie in 0..99. A source
// name ("@s16") goes into the name line's comment, before the half-frequency
// words; without one the blocks have the sizes above.
std::int64_t WriteFmVoiceBlock(TextBuffer& out, std::int64_t pos, int outputNumber,
                               FmPatchIndex index, int halfFrequency,
                               std::string_view sourceName = {});

// Ends the output with a NUL at pos; returns the text's size with the NUL.
std::int64_t TerminateOutputText(TextBuffer& out, std::int64_t pos);

}  // namespace tembrix
