#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "conversion_record.h"
#include "harmonic_distance.h"
#include "voice_analysis.h"

// What a voice should sound like, harmonic by harmonic, for the tests that
// listen to the WAV files and to the page's audio.
namespace tembrix::testing {

// Magnitudes in dB below the strongest.
inline std::vector<double> RelativeDb(const std::vector<double>& magnitudes) {
    const double top = *std::max_element(magnitudes.begin(), magnitudes.end());
    std::vector<double> db;
    db.reserve(magnitudes.size());
    for (double m : magnitudes) {
        db.push_back(20 * std::log10(m / top + 1e-12));
    }
    return db;
}

// Harmonics 1..count of the SCC's 32-step staircase: the wave's DFT bin
// (repeating every 32) times the hold's sinc.
inline std::vector<double> StaircaseLevels(
    const std::array<std::int8_t, SccVoice::kSampleCount>& samples, int count) {
    const HarmonicSpectrum dft = WaveHarmonics(samples);
    std::vector<double> magnitudes;
    magnitudes.reserve(static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k) {
        const int bin = k % 32 <= 16 ? k % 32 : 32 - k % 32;
        const double x = std::numbers::pi * k / 32;
        magnitudes.push_back(
            bin == 0 ? 0.0 : dft.magnitude[static_cast<std::size_t>(bin - 1)] * std::sin(x) / x);
    }
    return RelativeDb(magnitudes);
}

// Harmonics 1..count (at most 32) of the voice as the chip model renders it.
inline std::vector<double> RenderedLevels(const ConvertedVoice& voice, int count) {
    const HarmonicSpectrum h =
        RecordHarmonics(report::AnalyseVoice(voice).bins, voice.halfFrequency);
    return RelativeDb({h.magnitude.begin(), h.magnitude.begin() + count});
}

// The strongest harmonic is the same one, and every harmonic within 30 dB of
// it matches to within tolerance.
inline void ExpectSameHarmonics(const std::vector<double>& got, const std::vector<double>& want,
                                double tolerance, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    EXPECT_EQ(std::max_element(got.begin(), got.end()) - got.begin(),
              std::max_element(want.begin(), want.end()) - want.begin())
        << what;
    for (std::size_t h = 0; h < want.size(); ++h) {
        if (want[h] > -30.0) {
            EXPECT_NEAR(got[h], want[h], tolerance) << what << ", harmonic " << h + 1;
        }
    }
}

}  // namespace tembrix::testing
