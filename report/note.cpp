/*
 * Converts between note names, note numbers, frequencies and the chip's F-number and block. Two
 * conversions lead to registers: ChipPitchFor takes the lowest block that fits, NoteChipPitch the
 * block of the note's octave.
 */
#include "note.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "voice_analysis.h"

namespace tembrix::report {
namespace {

constexpr int kSemitones = 12;
constexpr double kA4Hz = 440.0;
constexpr int kMaxFNumber = 511;
constexpr int kMaxBlock = 7;
// A multiple-1 operator's frequency is F * 2^B * rate / 2^19.
constexpr double kPhaseCycle = 524288.0;

// Semitones of the letters C D E F G A B above C.
constexpr std::array<int, 7> kLetterSemitones = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
constexpr std::array<const char*, kSemitones> kNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                        "F#", "G",  "G#", "A",  "A#", "B"};

}  // namespace

std::optional<int> ParseNoteName(std::string_view text) {
    return ParseNoteName(text, kLowestNote, kHighestNote);
}

std::optional<int> ParseNoteName(std::string_view text, int lowest, int highest) {
    if (text.empty()) {
        return std::nullopt;
    }
    // Setting bit 0x20 turns "A" (0x41) into "a" (0x61), so both cases pass one range check.
    const char letter = static_cast<char>(text[0] | 0x20);
    if (letter < 'a' || letter > 'g') {
        return std::nullopt;
    }
    int semitone = kLetterSemitones[static_cast<std::size_t>(letter - 'a')];
    std::size_t i = 1;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
        semitone += text[i] == '#' ? 1 : -1;
        ++i;
    }
    // One or two characters must remain for the octave, which also keeps the sum below small.
    if (i == text.size() || i + 2 < text.size()) {
        return std::nullopt;
    }
    int octave = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        octave = octave * 10 + (text[i] - '0');
    }
    // "Eb3" gives 3 × 12 + 12 + 3 = 51. "Cb4" has semitone -1 and so lands on 59, the B below.
    const int note = octave * kSemitones + kSemitones + semitone;
    if (note < lowest || note > highest) {
        return std::nullopt;
    }
    return note;
}

std::string NoteName(int note) {
    const int octave = note / kSemitones - 1;
    // Only sharps are named, so "Eb3" read as 51 comes back as "D#3".
    return kNames[static_cast<std::size_t>(note % kSemitones)] + std::to_string(octave);
}

double NoteFrequency(int note) {
    return kA4Hz * std::exp2((note - kNoteA4) / static_cast<double>(kSemitones));
}

ChipPitch ChipPitchFor(double frequency) {
    ChipPitch pitch;
    for (pitch.block = 0; pitch.block <= kMaxBlock; ++pitch.block) {
        // For 440 Hz the blocks 0 to 3 give 4640, 2320, 1160 and 580, all over 511; block 4 gives
        // 290 and is returned.
        pitch.fnumber = static_cast<int>(
            std::lround(frequency * kPhaseCycle / (kChipSampleRate * std::exp2(pitch.block))));
        if (pitch.fnumber <= kMaxFNumber) {
            return pitch;
        }
    }
    // Too high for every block: the chip's highest pitch stands in.
    return {kMaxFNumber, kMaxBlock};
}

ChipPitch NoteChipPitch(int note) {
    ChipPitch pitch;
    // C4 (60) gets block 4 and F-number 172, where ChipPitchFor would choose block 3 and 345.
    pitch.block = std::clamp(note / kSemitones - 1, 0, kMaxBlock);
    pitch.fnumber =
        std::clamp(static_cast<int>(std::lround(NoteFrequency(note) * kPhaseCycle /
                                                (kChipSampleRate * std::exp2(pitch.block)))),
                   0, kMaxFNumber);
    return pitch;
}

}  // namespace tembrix::report
