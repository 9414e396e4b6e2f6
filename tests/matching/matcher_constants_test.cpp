// The matcher's fixed constants against the C library that they were made
// with, bit for bit: on Linux they must be exactly what cos, sin and pow give.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "matcher.h"
#include "matcher_constant_maker.h"  // the numbers computed with the C library
#include "matcher_constants.h"       // the numbers the matcher uses

namespace tembrix {
namespace {

using Rows = tablegen::MatcherConstants::Rows;

void ExpectSameBits(const char* name, const matcher_constants::Rows& fixed, const Rows& libm) {
    int differing = 0;
    for (int k = 0; k < 16; ++k) {
        for (int n = 0; n < 32; ++n) {
            const auto a = std::bit_cast<std::uint64_t>(fixed[k][n]);
            const auto b = std::bit_cast<std::uint64_t>(libm[k][n]);
            if (a != b && ++differing <= 5) {
                ADD_FAILURE() << name << "[" << k << "][" << n << "]: " << std::hexfloat
                              << fixed[k][n] << ", the C library gives " << libm[k][n];
            }
        }
    }
    EXPECT_EQ(differing, 0) << name;
}

TEST(MatcherConstants, AreTheCLibrarysValuesBitForBit) {
    const tablegen::MatcherConstants libm = tablegen::ComputeMatcherConstants();
    ExpectSameBits("kCosFine", matcher_constants::kCosFine, libm.cosFine);
    ExpectSameBits("kSinFine", matcher_constants::kSinFine, libm.sinFine);
    ExpectSameBits("kCosHarmonic", matcher_constants::kCosHarmonic, libm.cosHarmonic);
    ExpectSameBits("kSinHarmonic", matcher_constants::kSinHarmonic, libm.sinHarmonic);
    EXPECT_EQ(matcher_constants::kGain, libm.gain);
}

// Each fixed cosine and sine pair lies on the unit circle: a table written
// with a row shifted or two tables swapped would not.
TEST(MatcherConstants, PairsLieOnTheUnitCircle) {
    const auto check = [](const char* name, const auto& cosines, const auto& sines) {
        for (std::size_t k = 0; k < cosines.size(); ++k) {
            for (std::size_t n = 0; n < cosines[k].size(); ++n) {
                const double c = cosines[k][n];
                const double s = sines[k][n];
                EXPECT_NEAR(c * c + s * s, 1.0, 1e-15) << name << " bin " << k << " sample " << n;
            }
        }
    };
    check("fine", matcher_constants::kCosFine, matcher_constants::kSinFine);
    check("harmonic", matcher_constants::kCosHarmonic, matcher_constants::kSinHarmonic);
}

}  // namespace
}  // namespace tembrix
