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

// Waves as musicians make them for the SCC in trackers and MML: drawn on a
// coarse grid with plateaus and steps, bass waves with strong low harmonics,
// waves with an offset and clipped, pulse widths, saw/triangle blends with a
// few harmonics, "mixed sine" waves of 2-5 harmonics, soft random walks and
// waves that repeat twice in their 32 samples. Their spectra are heavier in
// the strong low harmonics than MakeWaveSet()'s, which is where the two
// quality measures disagree most. Deterministic like MakeWaveSet().
std::vector<NamedWave> MakeMusicianWaveSet();

// Every other wave of a set, from the first (part 0) or the second (part 1):
// one part to choose on, the other to check the choice on.
std::vector<NamedWave> HalfOf(const std::vector<NamedWave>& waves, int part);

// Voice text of count waves spread over MakeWaveSet(), numbered from 0.
std::string WaveSetVoiceText(int count);

}  // namespace tembrix::testing
