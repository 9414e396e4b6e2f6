#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tembrix::testing {

// The 32 pairs of a triangle wave, 00 up to 7F and down through 80: the
// samples 0, 16, ..., 112, 127, 112, ..., 0, -16, ..., -128, ..., -16.
const std::vector<std::string>& TrianglePairs();

// count pairs: the triangle's, repeated as far as needed.
std::vector<std::string> Pairs(std::size_t count);

// A wavetable voice as text: the header, each pair after separator, then
// closing. The defaults give a voice line as a composer copies it.
std::string VoiceText(const std::string& header,
                      const std::vector<std::string>& pairs = TrianglePairs(),
                      const std::string& separator = " ", const std::string& closing = " }\r\n");

// A wavetable voice as a composer writes it, "@sNUMBER = { 00 10 ... }" with
// a line break, its samples as two upper-case hex digits each.
std::string SampleVoiceText(int number, std::span<const std::int8_t> samples);

}  // namespace tembrix::testing
