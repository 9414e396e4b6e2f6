#pragma once

#include <optional>
#include <string>
#include <string_view>

// Notes by name, and the registers that play them on the FM chip.
namespace tembrix::report {

// Notes are numbered in semitones with A4 (440 Hz) at 69, C4 at 60.
inline constexpr int kNoteA4 = 69;
// The range offered: C1 (32.7 Hz) to C7 (2093 Hz). A half-frequency voice is
// keyed an octave higher, which the chip still reaches at C7.
inline constexpr int kLowestNote = 24;
inline constexpr int kHighestNote = 96;

// "A4", "C#5", "Eb3", "a4": a letter A-G, an optional # or b, an octave
// number. Nothing for other texts or notes outside the range.
std::optional<int> ParseNoteName(std::string_view text);
// The same for notes from lowest to highest.
std::optional<int> ParseNoteName(std::string_view text, int lowest, int highest);
std::string NoteName(int note);
double NoteFrequency(int note);

// The F-number and block that key a multiple-1 operator closest to a
// frequency: the lowest block whose F-number fits its 9 bits, which leaves
// the finest steps.
struct ChipPitch {
    int fnumber = 0;
    int block = 0;
};
ChipPitch ChipPitchFor(double frequency);

// The registers a music driver keys a note with: block n for a note of octave
// n (key scaling of rate and level follows the block), and the F-number
// closest to the note's frequency in that block.
ChipPitch NoteChipPitch(int note);

}  // namespace tembrix::report
