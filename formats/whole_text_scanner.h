#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "language.h"
#include "voice_types.h"

namespace tembrix {

// Why a definition that starts like a wavetable voice was not converted.
enum class SkipReason {
    kNoNumber,    // "@s" without a voice number
    kLongHeader,  // the header does not fit the voice record
    kNoOpeningBrace,
    kNotHexPair,  // a sample that is not two hexadecimal digits
    kTooFewSamples,
    kTooManySamples,
    kNoClosingBrace,
    kOverCapacity,  // a complete voice beyond the run's 256
    kCutAtLimit,    // runs into the end of a text that fills the whole buffer
};

struct SkippedDefinition {
    int line = 0;        // 1-based line of its "@"
    std::string source;  // "@s" and the number as written ("@s" alone when none)
    SkipReason reason = SkipReason::kNoNumber;
    std::string detail;  // the offending pair, or the number of samples found
    bool operator==(const SkippedDefinition&) const = default;
};

// Finds every wavetable voice definition in a music source text: "@s" (or
// "@S"), a number, "=" and blanks, "{", 32 two-digit hexadecimal samples separated by
// any white space or none, "}"; the rest of the line after "}" is ignored.
// A ";" starts a comment that runs to the end of its line, also inside a
// definition. "@s" and a number with neither "=" nor "{" after it chooses a
// voice in note data: it is passed over, as is everything else. Complete voices go into voices
// (at most its capacity, each header stored as written from "@" to "{").
// Malformed definitions, and complete voices beyond the capacity, are listed
// in skipped with their line; a definition that runs into the end of a text
// that fills the whole buffer is listed as cut there. Works on bytes: any
// ASCII-compatible encoding.
void ScanWholeText(const TextBuffer& text, std::int64_t length, VoiceList& voices,
                   std::vector<SkippedDefinition>& skipped);

// An FM voice definition that a text already holds: "@v", "@V" or a bare "@",
// a number, then "=" and "{" with blanks or line breaks between, outside
// comments. A voice chosen in note data ("@15 c") is none.
struct DefinedFmVoice {
    int line = 0;    // 1-based line of its "@"
    int number = 0;  // numbers of four digits or more read as kLargeNumber
    bool operator==(const DefinedFmVoice&) const = default;
};
inline constexpr int kLargeNumber = 1000;

// Every FM voice definition in the first `length` bytes of text, in order.
std::vector<DefinedFmVoice> FindFmVoiceDefinitions(const TextBuffer& text, std::int64_t length);

// The lines a status message adds for a list, in language: the heading and
// the count, at most kShownSkipped of the lines, then how many more there
// were. Empty for none.
inline constexpr int kShownSkipped = 5;
std::string ListedLinesText(const std::string& heading, const std::vector<std::string>& lines,
                            Language language);

// ListedLinesText of the skipped definitions.
std::string SkippedDefinitionsText(const std::vector<SkippedDefinition>& skipped,
                                   Language language);

// One skipped definition as a line of text: where, which, and why.
std::string SkippedDefinitionText(const SkippedDefinition& skipped, Language language);

}  // namespace tembrix
