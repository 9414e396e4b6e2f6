#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "opll_instrument.h"

namespace tembrix {

// Furnace instrument files (.fui) for the OPLL, in the form that Furnace
// 0.6.1 and every later release loads: "FINS", format version 192, instrument
// type 13, then a name feature and an FM feature.
inline constexpr int kFurnaceFormatVersion = 192;
inline constexpr int kFurnaceOpllType = 13;

// The instrument's name: "@v15 @s3" or "@v15 saw.fuw".
std::string FurnaceInstrumentName(int outputNumber, std::string_view source);
// The file's name: "v15.fui", two digits as in the voice's header.
std::string FurnaceInstrumentFileName(int outputNumber);

// The file's bytes. Every field must lie in its range (see OpllInstrument).
std::string FurnaceInstrumentBytes(const OpllInstrument& voice, std::string_view name);

// What a file holds, as the writer above writes it.
struct FurnaceInstrumentFile {
    std::string name;
    OpllInstrument voice;
    std::string why;  // "" when the file was read; else what is wrong
};

// Reads a file that FurnaceInstrumentBytes wrote: every field back, and a
// refusal for anything that the writer would not have written (another
// version or type, a missing feature, a field the OPLL lacks not 0).
FurnaceInstrumentFile ReadFurnaceInstrument(std::span<const std::uint8_t> bytes);

}  // namespace tembrix
