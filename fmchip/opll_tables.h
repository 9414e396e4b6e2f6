#pragma once

#include <array>
#include <cstdint>

#include "constexpr_math.h"

// The YM2413's operator ROMs and its multiple table, built from their
// defining formulas at compile time.
namespace tembrix::fmchip {

inline constexpr int kLogSinEntries = 256;
inline constexpr int kExponentEntries = 256;

// Log-sine ROM: 4.8 fixed-point log2 attenuation (−log2 sin · 256), quarter
// wave, 12-bit unsigned. Entry i is the angle (i + ½)·(π/2)/256, the centre of
// quarter-wave step i; one unit is 1/256 octave (0.0235 dB).
inline constexpr std::array<std::uint16_t, kLogSinEntries> kLogSin = [] {
    std::array<std::uint16_t, kLogSinEntries> table{};
    for (int i = 0; i < kLogSinEntries; ++i) {
        const double angle = (2 * i + 1) * cmath::kPi / 1024;
        table[i] = static_cast<std::uint16_t>(
            cmath::RoundNonNegative(-cmath::Log2(cmath::Sin(angle)) * 256));
    }
    return table;
}();

// Exponent ROM: 1.10 fixed-point mantissa 2^((255 − k)/256), 11-bit unsigned
// (1024 … 2042). Indexed by the low 8 bits of a log level, whose high bits then
// shift the result down.
inline constexpr std::array<std::uint16_t, kExponentEntries> kExponent = [] {
    std::array<std::uint16_t, kExponentEntries> table{};
    for (int k = 0; k < kExponentEntries; ++k) {
        const double power = cmath::Exp2((255 - k) / 256.0);
        table[k] = static_cast<std::uint16_t>(cmath::RoundNonNegative(power * 1024));
    }
    return table;
}();

// Twice the frequency multiple for each 4-bit MT code, integer. Code 0 is ×½;
// codes 11, 13 and 15 repeat 10, 12 and 14.
inline constexpr std::array<std::uint8_t, 16> kDoubledMultiple = {1,  2,  4,  6,  8,  10, 12, 14,
                                                                  16, 18, 20, 20, 24, 24, 30, 30};

}  // namespace tembrix::fmchip
