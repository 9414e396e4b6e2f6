#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The chips of the YM2413's family: the same custom voice, envelope and
// register layout, each with its own 15 built-in instruments.
namespace tembrix::fmchip {

// The eight patch registers 00–07 of the chip (or a built-in instrument's
// eight bytes in the same layout).
using PatchBytes = std::array<std::uint8_t, 8>;

enum class OpllChip : std::uint8_t {
    kYm2413,  // the MSX's FM sound (MSX-MUSIC)
    kVrc7,    // Konami's, in Famicom cartridges
    kYmf281,  // OPLLP
    kYm2423,  // OPLL-X
};

inline constexpr OpllChip kDefaultChip = OpllChip::kYm2413;
inline constexpr std::array<OpllChip, 4> kOpllChips = {OpllChip::kYm2413, OpllChip::kVrc7,
                                                       OpllChip::kYmf281, OpllChip::kYm2423};

inline constexpr int kBuiltinCount = 15;

// Its name as written on the part: "YM2413", "VRC7", "YMF281", "YM2423".
std::string_view ChipName(OpllChip chip);
// Its name as the command line takes it: "ym2413", "vrc7", "ymf281", "ym2423".
std::string_view ChipOptionName(OpllChip chip);
// The chip an option value names, in any letter case; none for anything else.
std::optional<OpllChip> ChipForName(std::string_view name);

// Melody channels the chip sounds: 9, or 6 on the VRC7 (its channels 7–9 are
// silent and it has no rhythm mode). A melody channel sounds the same on
// every chip of the family; only the built-ins differ.
int MelodyChannels(OpllChip chip);
bool HasRhythm(OpllChip chip);

// Built-in instrument number (1–15) of the chip: its eight bytes and its
// English name. A number outside 1–15 gives all-zero bytes and an empty name.
PatchBytes BuiltinPatch(int number, OpllChip chip = kDefaultChip);
std::string_view BuiltinName(int number, OpllChip chip = kDefaultChip);
// Whether the built-in's carrier has the decaying envelope type (EG 0 in
// byte 1): its sound fades while the key is held, as a plucked or struck
// string's does. False outside 1–15.
bool BuiltinDecays(int number, OpllChip chip = kDefaultChip);

}  // namespace tembrix::fmchip
