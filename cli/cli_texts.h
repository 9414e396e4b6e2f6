#pragma once

#include <string_view>

// What tembrix-convert says on standard error beyond a run's status, in one
// place, so that another language is one more set. "{name}" stands for a
// value filled in where the text is used.
namespace tembrix::cli {

inline constexpr std::string_view kProgramPrefix = "tembrix-convert: ";

// Usage errors: each names the argument and what is wrong with it.
inline constexpr std::string_view kNotANoteText =
    "--note {note}: not a note from C1 to C7 (such as A4, C#5, Eb3)";
inline constexpr std::string_view kNoteWithoutUserText =
    "--note {note}: only with {users}, which play the note";
inline constexpr std::string_view kAutoOffsetNeedsWholeText =
    "--offset auto: only with --whole-text, which knows the text's own @v numbers";
inline constexpr std::string_view kTextAndWavesText =
    "give one music text or wave files (.fuw .dmw .WA .WS), not both";
inline constexpr std::string_view kOneTextOnlyText =
    "{argument}: one music text at a time (or any number of wave files)";
// The word between the last two of a list of options ("--wav or --report").
inline constexpr std::string_view kOrWord = " or ";

// The default mode found nothing at the start of the text, though the text
// holds voices further on.
inline constexpr std::string_view kWholeTextHintOneText =
    "the text defines a wavetable voice further on (on line {line}); --whole-text converts it";
inline constexpr std::string_view kWholeTextHintText =
    "the text defines {count} wavetable voices further on (the first on line {line}); "
    "--whole-text converts them";

// Files beside the voices that could not be written.
inline constexpr std::string_view kReportNotWrittenText = "report not written: ";
inline constexpr std::string_view kInstrumentsNotWrittenText = "instrument files not written: ";
inline constexpr std::string_view kWavsNotWrittenText = "WAV files not written: ";

}  // namespace tembrix::cli
