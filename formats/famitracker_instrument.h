#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "opll_voice.h"

namespace tembrix {

// FamiTracker instrument files (.fti) for the VRC7, version 2.4, the form that
// FamiTracker's descendants write and FamiStudio imports:
//   "FTI" "2.4" (no terminating zeros), the type byte (3: VRC7), the name's
//   length (32 bits) and the name without a terminating zero, the patch
//   number (32 bits; 0: the custom voice) and the custom voice's registers
//   00–07, all little-endian.
inline constexpr int kFamiTrackerVrc7Type = 3;
// Longer names are cut: the trackers refuse more than 128 bytes, and keep a
// terminating zero in a buffer of 128.
inline constexpr std::size_t kFamiTrackerNameLimit = 127;

// The name as the file holds it: every character outside printable ASCII
// (a UTF-8 sequence, or a byte that begins none) as one "?", at most
// kFamiTrackerNameLimit bytes.
std::string FamiTrackerInstrumentName(std::string_view name);
// The file's name: "v15.fti", two digits as in the voice's header.
std::string FamiTrackerInstrumentFileName(int outputNumber);

// The file's bytes for the custom voice (patch 0) with registers, its name
// made as FamiTrackerInstrumentName makes it.
std::string FamiTrackerInstrumentBytes(const fmchip::PatchBytes& registers, std::string_view name);

// What a file holds, as the writer above writes it.
struct FamiTrackerInstrumentFile {
    std::string name;
    int patch = 0;
    fmchip::PatchBytes registers{};
    std::string why;  // "" when the file was read; else what is wrong
};

// Reads a VRC7 instrument of version 2.4: every field back, and a refusal for
// another version or type, a name longer than the trackers take, a patch
// number outside 0–15, or bytes missing or left over.
FamiTrackerInstrumentFile ReadFamiTrackerInstrument(std::span<const std::uint8_t> bytes);

}  // namespace tembrix
