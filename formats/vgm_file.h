#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "note_writes.h"

namespace tembrix {

// VGM files (version 1.71) of a YM2413 or a VRC7 log: a 64-byte header, the
// register writes with waits at 44,100 Hz, the end, and a GD3 tag.
inline constexpr std::uint32_t kVgmVersion = 0x171;
inline constexpr std::uint32_t kVgmYm2413Clock = 3579545;
// Set in the YM2413 clock: the chip is a VRC7.
inline constexpr std::uint32_t kVgmVrc7Flag = 0x80000000U;
inline constexpr int kVgmRate = 44100;
inline constexpr std::size_t kVgmHeaderBytes = 0x40;

// The chip sample (at clock/72) as a VGM sample, rounded down: counted from
// the start, so that the waits never drift from the chip's time.
std::int64_t VgmSampleForChipSample(std::int64_t chipSample);

// What the GD3 tag names, in UTF-8 (written as UTF-16).
struct VgmTag {
    std::string track;  // English and Japanese alike
    std::string system;
    std::string convertedBy;
    std::string notes;
};

// The file's bytes: each write at its chip sample's VGM time, waits between,
// the end at totalSamples'. vrc7 sets the VRC7 flag in the clock.
std::string VgmFileBytes(const fmchip::NoteWrites& log, bool vrc7, const VgmTag& tag);

// The VGM file of a note as RenderNote plays it (NoteProtocolWrites), its
// tag naming the voice ("@v15", "@4 Clarinet") and the chip, the F-number,
// block, volume and sustain in its notes.
std::string NoteVgmBytes(const fmchip::NotePlay& play, std::string_view voiceName, bool vrc7);

// "v15.vgm" for "v15.wav": the VGM file beside a WAV file.
std::string VgmNameForWav(std::string_view wavName);

}  // namespace tembrix
