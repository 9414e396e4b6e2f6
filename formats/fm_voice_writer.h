#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fm_patch_index.h"
#include "fm_voice.h"
#include "voice_types.h"

namespace tembrix {

// The name line's words for a patch chosen by the half-frequency search.
inline constexpr std::string_view kHalfFrequencyWords = " 1/2 frequency";

// Block sizes: with the plain name line, and with " ; 1/2 frequency".
inline constexpr std::int64_t kPlainBlockBytes = 156;
inline constexpr std::int64_t kHalfFrequencyBlockBytes = 170;

// Writes one FM voice definition (seven CR LF lines) for the patch at pos and
// returns the position behind it. outputNumber must lie in 0..99. A source
// name ("@s16") goes into the name line's comment, before the half-frequency
// words; without one the blocks have the sizes above.
// afterBlock (whole CR LF lines) goes between the closing line and the blank
// line.
std::int64_t WriteFmVoiceBlock(TextBuffer& out, std::int64_t pos, int outputNumber,
                               FmPatchIndex index, int halfFrequency,
                               std::string_view sourceName = {}, std::string_view afterBlock = {});

// The same block for any voice, every field written as given; comment
// follows the name line's ";" (for instance " precise 4.2 dB"; empty for
// none).
std::int64_t WriteFmVoiceBlock(TextBuffer& out, std::int64_t pos, int outputNumber,
                               const fmchip::FmVoice& voice, std::string_view comment,
                               std::string_view afterBlock = {});

// A distance with one decimal ("4.2"), the same text in every locale.
std::string TenthsText(double value);

// The name line's comment of a precisely matched voice: " precise", the
// log-spectral distance to the wave to one decimal, and its unit (" dB").
std::string PreciseComment(double logSpectralDb);

// The same block as a string.
std::string FmVoiceBlockString(int outputNumber, const fmchip::FmVoice& voice,
                               std::string_view comment, std::string_view afterBlock = {});

// Ends the output with a NUL at pos; returns the text's size with the NUL.
std::int64_t TerminateOutputText(TextBuffer& out, std::int64_t pos);

}  // namespace tembrix
