#include "opll_voice.h"

#include <algorithm>
#include <cstddef>

#include "keyed_note.h"

namespace tembrix::fmchip {
namespace {

struct Builtin {
    std::string_view name;
    PatchBytes bytes;  // registers 00–07, hex as the chip's instrument ROM holds them
};

// The chip's instrument ROM as read from its die (an older table estimated by
// ear differs in up to 10 rows).
constexpr Builtin kBuiltins[kBuiltinCount] = {
    {"Violin", {0x71, 0x61, 0x1E, 0x17, 0xD0, 0x78, 0x00, 0x17}},
    {"Guitar", {0x13, 0x41, 0x1A, 0x0D, 0xD8, 0xF7, 0x23, 0x13}},
    {"Piano", {0x13, 0x01, 0x99, 0x00, 0xF2, 0xC4, 0x11, 0x23}},
    {"Flute", {0x31, 0x61, 0x0E, 0x07, 0xA8, 0x64, 0x70, 0x27}},
    {"Clarinet", {0x32, 0x21, 0x1E, 0x06, 0xE0, 0x76, 0x00, 0x28}},
    {"Oboe", {0x31, 0x22, 0x16, 0x05, 0xE0, 0x71, 0x00, 0x18}},
    {"Trumpet", {0x21, 0x61, 0x1D, 0x07, 0x82, 0x81, 0x10, 0x07}},
    {"Organ", {0x23, 0x21, 0x2D, 0x14, 0xA2, 0x72, 0x00, 0x07}},
    {"Horn", {0x61, 0x61, 0x1B, 0x06, 0x64, 0x65, 0x10, 0x17}},
    {"Synthesizer", {0x41, 0x61, 0x0B, 0x18, 0x85, 0xF7, 0x71, 0x07}},
    {"Harpsichord", {0x13, 0x01, 0x83, 0x11, 0xFA, 0xE4, 0x10, 0x04}},
    {"Vibraphone", {0x17, 0xC1, 0x24, 0x07, 0xF8, 0xF8, 0x22, 0x12}},
    {"Synthesizer Bass", {0x61, 0x50, 0x0C, 0x05, 0xC2, 0xF5, 0x20, 0x42}},
    {"Acoustic Bass", {0x01, 0x01, 0x55, 0x03, 0xC9, 0x95, 0x03, 0x02}},
    {"Electric Guitar", {0x61, 0x41, 0x89, 0x03, 0xF1, 0xE4, 0x40, 0x13}},
};

const Builtin* Find(int number) {
    if (number < 1 || number > kBuiltinCount) {
        return nullptr;
    }
    return &kBuiltins[static_cast<std::size_t>(number - 1)];
}

}  // namespace

std::vector<std::int16_t> RenderNote(const NotePlay& play) {
    return RenderKeySegments(play, {play.heldSamples, play.releasedSamples});
}

std::vector<std::int16_t> RenderKeySegments(const NotePlay& play,
                                            const std::vector<int>& segments) {
    const int instrument = play.instrument & 0xF;
    const PatchBytes bytes = instrument == 0 ? play.patch : BuiltinPatch(instrument);
    VoiceChannel channel(DecodePatch(bytes), play.fnumber, play.block, play.volume, play.sustain);
    KeyedNote note(channel);

    std::size_t total = 0;
    for (int length : segments) {
        total += static_cast<std::size_t>(std::max(0, length));
    }
    std::vector<std::int16_t> out;
    out.reserve(total);
    // The key-on write is the note's own; every later segment starts with one.
    bool keyOn = true;
    for (int length : segments) {
        if (keyOn != note.KeyOn()) {
            note.SetKey(keyOn);
        }
        for (int i = 0; i < length; ++i) {
            out.push_back(static_cast<std::int16_t>(note.Next()));
        }
        keyOn = !keyOn;
    }
    return out;
}

PatchBytes BuiltinPatch(int number) {
    const Builtin* builtin = Find(number);
    return builtin != nullptr ? builtin->bytes : PatchBytes{};
}

std::string_view BuiltinName(int number) {
    const Builtin* builtin = Find(number);
    return builtin != nullptr ? builtin->name : std::string_view{};
}

bool BuiltinDecays(int number) {
    // Bit 5 of the carrier's first byte: 1 holds the sustain level, 0 decays on.
    constexpr std::uint8_t kHeldEnvelope = 0x20;
    const Builtin* builtin = Find(number);
    return builtin != nullptr && (builtin->bytes[1] & kHeldEnvelope) == 0;
}

}  // namespace tembrix::fmchip
