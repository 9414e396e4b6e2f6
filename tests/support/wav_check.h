#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

// What the tests check of a WAV file that Tembrix writes.
namespace tembrix::testing {

// The unsigned little-endian number of count bytes at `at`.
inline std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t v = 0;
    for (int i = count - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// bytes is a 16-bit mono PCM WAV file at rate holding exactly `samples`
// samples behind its 44-byte header.
inline void ExpectMonoPcmWav(const std::string& bytes, std::uint32_t rate, std::size_t samples) {
    ASSERT_EQ(bytes.size(), 44 + 2 * samples);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(LittleEndian(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(LittleEndian(bytes, 16, 4), 16u);
    EXPECT_EQ(LittleEndian(bytes, 20, 2), 1u);  // PCM
    EXPECT_EQ(LittleEndian(bytes, 22, 2), 1u);  // mono
    EXPECT_EQ(LittleEndian(bytes, 24, 4), rate);
    EXPECT_EQ(LittleEndian(bytes, 28, 4), rate * 2);
    EXPECT_EQ(LittleEndian(bytes, 32, 2), 2u);
    EXPECT_EQ(LittleEndian(bytes, 34, 2), 16u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(LittleEndian(bytes, 40, 4), 2 * samples);
}

}  // namespace tembrix::testing
