// tembrix-make-builtin-harmonics: prints matching/builtin_harmonics.h, every
// chip's built-ins' measured harmonics at the default note. Run when the chip
// model, the built-ins or the measure change:
//   tembrix-make-builtin-harmonics > matching/builtin_harmonics.h
//   clang-format -i matching/builtin_harmonics.h
#include <cstdio>
#include <iostream>
#include <string>

#include "builtin_matcher.h"

namespace {

// An exact hexadecimal literal: the stored value is the measured one, bit for bit.
std::string Exact(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

}  // namespace

int main() {
    using namespace tembrix;
    const BuiltinPitch pitch;
    std::string out =
        "// Made by tembrix-make-builtin-harmonics (tablegen/make_builtin_harmonics.cpp), then\n"
        "// laid out by clang-format. Do not edit: a test measures the notes again and\n"
        "// checks every value, bit for bit.\n"
        "#pragma once\n\n"
        "#include <array>\n\n"
        "#include \"harmonic_distance.h\"\n\n"
        "namespace tembrix::builtin_harmonics {\n\n"
        "// The note: " +
        pitch.noteName + ", F-number " + std::to_string(pitch.fnumber) + " in block " +
        std::to_string(pitch.block) +
        ".\n"
        "inline constexpr int kFNumber = " +
        std::to_string(pitch.fnumber) +
        ";\ninline constexpr int kBlock = " + std::to_string(pitch.block) +
        ";\n\n"
        "// A chip's set in the order of fmchip::OpllChip, built-in 1 first:\n"
        "// harmonics 1 … 32, then the energy above them.\n"
        "inline constexpr std::array<std::array<HarmonicSpectrum, " +
        std::to_string(fmchip::kBuiltinCount) + ">, " + std::to_string(fmchip::kOpllChips.size()) +
        "> kSpectra = {{\n";
    for (const fmchip::OpllChip chip : fmchip::kOpllChips) {
        BuiltinPitch chipPitch = pitch;
        chipPitch.chip = chip;
        out += "    // " + std::string(fmchip::ChipName(chip)) + "\n    {{\n";
        for (const HarmonicSpectrum& s : MeasureBuiltinSpectra(chipPitch)) {
            out += "        {{{";
            for (double m : s.magnitude) {
                out += Exact(m) + ", ";
            }
            out += "}}, " + Exact(s.energyAbove) + "},\n";
        }
        out += "    }},\n";
    }
    out += "}};\n\n}  // namespace tembrix::builtin_harmonics\n";
    std::cout << out;
    return std::cout.good() ? 0 : 1;
}
