/*
 * Plays one note on a freshly built channel by feeding it alternating key-on and key-off stretches
 * and collecting one DAC level per sample. RenderNote is the two-segment case of
 * RenderKeySegments, so both share the same patch choice and key handling.
 */
#include "opll_voice.h"

#include <algorithm>
#include <cstddef>

#include "keyed_note.h"

namespace tembrix::fmchip {

std::vector<std::int16_t> RenderNote(const NotePlay& play) {
    return RenderKeySegments(play, {play.heldSamples, play.releasedSamples});
}

std::vector<std::int16_t> RenderKeySegments(const NotePlay& play,
                                            const std::vector<int>& segments) {
    const int instrument = play.instrument & 0xF;
    const PatchBytes bytes = instrument == 0 ? play.patch : BuiltinPatch(instrument, play.chip);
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
        // A zero or negative length adds no samples, yet the key still toggles afterwards: {100,
        // 0, 50} keys off and on again before the last 50.
        for (int i = 0; i < length; ++i) {
            out.push_back(static_cast<std::int16_t>(note.Next()));
        }
        keyOn = !keyOn;
    }
    return out;
}

}  // namespace tembrix::fmchip
