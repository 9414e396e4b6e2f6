#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tembrix::tablegen {

// The matcher's fixed numbers, computed with the C library's cos, sin and pow.
// They are written once into matching/matcher_constants.h, so that the
// matcher gives the same results whatever maths library a platform links;
// a test checks that header against this computation, bit for bit.
struct MatcherConstants {
    static constexpr int kSamples = 32;  // samples of a wave
    static constexpr int kBins = 16;     // measured bins
    static constexpr int kGainSteps = 256;
    using Rows = std::array<std::array<double, kSamples>, kBins>;

    // cos and sin of the angle at sample n of bin k. The angle is accumulated,
    // a(0) = 0, a(n+1) = a(n) + step, with step = k·2π/64 (fine grid, half
    // harmonics) or k·2π/32 (harmonics), 2π taken as 6.2831853071796: the
    // spectra are defined with these roundings.
    Rows cosFine;
    Rows sinFine;
    Rows cosHarmonic;
    Rows sinHarmonic;
    // Gain step r: 0 for r = 0, else pow(1.0357, r) + r − 0.5 cut to an integer.
    std::array<std::int32_t, kGainSteps> gain;
};

MatcherConstants ComputeMatcherConstants();

// matching/matcher_constants.h: the constants as exact hexadecimal
// floating-point literals (before clang-format lays them out).
std::string MatcherConstantsHeader(const MatcherConstants& constants);

}  // namespace tembrix::tablegen
