#include "note_writes.h"

#include <algorithm>

namespace tembrix::fmchip {

NoteWrites NoteProtocolWrites(const NotePlay& play) {
    constexpr std::uint8_t kRhythm = 0x0E;
    constexpr std::uint8_t kFnumberLow = 0x10;
    constexpr std::uint8_t kInstrumentVolume = 0x30;
    constexpr std::uint8_t kKeyBlock = 0x20;
    constexpr int kWritesBeforeKey = 11;  // 00–07, 0E, 10, 30
    NoteWrites note;
    // The key-on write stands where the render keys on; the writes before it
    // each take their samples ahead of it.
    int sample = NoteProtocol::kOutputStart - (kWritesBeforeKey + 1) * NoteProtocol::kWriteSamples;
    const auto write = [&](std::uint8_t address, int data) {
        note.writes.push_back({sample, address, static_cast<std::uint8_t>(data)});
        sample += NoteProtocol::kWriteSamples;
    };
    for (std::uint8_t r = 0; r < play.patch.size(); ++r) {
        write(r, play.patch[r]);
    }
    write(kRhythm, 0);
    write(kFnumberLow, play.fnumber & 0xFF);
    write(kInstrumentVolume, (play.instrument & 0xF) << 4 | (play.volume & 0xF));
    const int keyBlock =
        (play.sustain ? 1 << 5 : 0) | (play.block & 7) << 1 | (play.fnumber >> 8 & 1);
    write(kKeyBlock, keyBlock | 1 << 4);
    sample += std::max(0, play.heldSamples);
    write(kKeyBlock, keyBlock);
    note.totalSamples = sample + std::max(0, play.releasedSamples);
    return note;
}

}  // namespace tembrix::fmchip
