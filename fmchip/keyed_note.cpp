#include "keyed_note.h"

namespace tembrix::fmchip {

KeyedNote::KeyedNote(const PatchBytes& bytes, int fnumber, int block, int volume, bool sustain)
    : KeyedNote(VoiceChannel(DecodePatch(bytes), fnumber, block, volume, sustain)) {}

KeyedNote::KeyedNote(const VoiceChannel& channel) : channel_(channel) {
    // Up to the key-on write, nothing sounds; the chip's counters run.
    Run(NoteProtocol::kOutputStart - NoteProtocol::kWriteSamples);
    SetKey(true);
}

void KeyedNote::Run(int samples) {
    for (int i = 0; i < samples; ++i) {
        Next();
    }
}

void KeyedNote::SetKey(bool on) {
    // Address, data, then the carrier takes the key.
    Run(NoteProtocol::kKeyReachesCarrier);
    channel_.SetKey(on);
    Run(NoteProtocol::kWriteSamples - NoteProtocol::kKeyReachesCarrier);
    keyOn_ = on;
}

void KeyedNote::SetPatch(const PatchBytes& bytes) {
    channel_.SetPatch(DecodePatch(bytes));
}

}  // namespace tembrix::fmchip
