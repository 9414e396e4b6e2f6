#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fm_voice.h"

// Reads FM voice definitions (`@vN = { … }`) out of any text: a file of voices
// or a whole music file, whose other lines are passed over.
namespace tembrix {

struct FmVoiceDefinition {
    std::string number;  // the digits after "@v", as written
    int line = 0;        // of the "@v", from 1
    fmchip::FmVoice voice;
};

// A definition that could not be read: where, which one, and why.
struct FmVoiceProblem {
    int line = 0;
    std::string number;
    std::string reason;
};

struct FmVoiceText {
    std::vector<FmVoiceDefinition> voices;  // in the order of the text
    std::vector<FmVoiceProblem> problems;   // in the order of the text
};

// A definition is "@v", digits, "=" and "{" (blanks and line breaks between
// them), then the 24 fields of fmchip::FmVoice's columns (TL, FB, eleven for the
// modulator, eleven for the carrier) separated by commas or blanks, then "}".
// ";" starts a comment up to the line's end, inside a definition or outside:
// a commented-out definition is passed over. A definition with a field out of
// range, a wrong number of fields or no closing brace (the text ends, or the
// next "@" comes first) is a problem; the others are still read.
FmVoiceText ReadFmVoices(std::string_view text);

}  // namespace tembrix
