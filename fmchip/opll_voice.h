#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "opll_chip.h"

// A whole voice over time on one YM2413 melody channel: envelopes, key
// scaling, tremolo, vibrato, key-on and key-off, and the built-in instruments.
namespace tembrix::fmchip {

// One note as the chip plays it on channel 0 of a fresh chip: the key held,
// then released.
struct NotePlay {
    OpllChip chip = kDefaultChip;  // whose built-ins instrument 1–15 plays
    int instrument = 0;            // 0: the patch bytes below; 1–15: a built-in instrument
    PatchBytes patch{};            // written to 00–07 (also for a built-in, as a driver would)
    int fnumber = 290;             // 9-bit F-number
    int block = 4;                 // 3-bit block
    int volume = 0;                // channel volume, 0 (loudest) … 15
    bool sustain = false;          // the channel's SUS bit
    int heldSamples = 0;           // samples with the key on, from the first after the key-on write
    int releasedSamples = 0;       // samples after the key-off write
};

// The channel's DAC level (±1 … ±256) for every sample of the note: the held
// samples, then the released ones (the key-off write's own samples are not
// included).
std::vector<std::int16_t> RenderNote(const NotePlay& play);

// The same note keyed on and off in turn, for a re-attack while a release
// still sounds: segments[0] samples with the key on, segments[1] after a
// key-off, segments[2] after the next key-on, and so on (play's held and
// released counts are not used). Each key write's own samples are not
// included.
std::vector<std::int16_t> RenderKeySegments(const NotePlay& play, const std::vector<int>& segments);

// How every note is replayed, as on a fresh chip: some idle samples, then the
// register writes 00–07, 0E, 10, 30 and 20 (key on), each taking a few samples.
struct NoteProtocol {
    static constexpr int kIdleSamples = 4;       // before the first write
    static constexpr int kWriteSamples = 3;      // address, data a sample later, two more samples
    static constexpr int kWritesBeforeKey = 10;  // 00–07, 0E, 10, 30
    // Samples from a key write to the carrier taking the key (the modulator a sample later).
    static constexpr int kKeyReachesCarrier = 2;
    // The first output sample: right after the key-on write.
    static constexpr int kOutputStart = kIdleSamples + (kWritesBeforeKey + 1) * kWriteSamples;
};

}  // namespace tembrix::fmchip
