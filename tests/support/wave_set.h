#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "voice_types.h"

namespace tembrix::testing {

using WaveSamples = std::array<std::int8_t, SccVoice::kSampleCount>;

struct NamedWave {
    std::string family;  // "saw", "pulse", "hand-drawn", ...
    WaveSamples samples{};
};

// The waves conversion quality is judged on: saws, squares and pulses of
// several widths, triangles, sines with a few harmonics, mixtures, waves drawn
// by hand the way chip musicians draw them, and random ones. Built from
// integer arithmetic and a fixed seed, so the set is the same everywhere.
std::vector<NamedWave> MakeWaveSet();

}  // namespace tembrix::testing
