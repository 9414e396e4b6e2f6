#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "voice_types.h"

namespace tembrix {

// Magnitudes on the harmonic grid of a note: harmonics 1..32, and the energy
// (sum of squared magnitudes) of every harmonic above 32, which counts when
// the spectrum is normalised.
struct HarmonicSpectrum {
    static constexpr int kHarmonics = 32;
    std::array<double, kHarmonics> magnitude{};
    double energyAbove = 0.0;
};

// How far an FM voice's spectrum lies from a wave's, both normalised to unit
// energy; lower is better, 0 for the same shape.
struct SpectralDistance {
    // RMS over harmonics 1..32 of the difference in dB, each level floored at -40 dB.
    double logSpectralDb = 0.0;
    // 100 * (1 - cosine similarity of the linear magnitudes).
    double cosine = 0.0;
};

// Harmonics 1..16 of a 32-sample wave by its discrete Fourier transform; a
// 32-sample period holds no higher ones, so 17..32 stay 0.
HarmonicSpectrum WaveHarmonics(const std::array<std::int8_t, SccVoice::kSampleCount>& samples);

// The harmonics a wave of any width is matched on: 1..16 of its own N-point
// transform, on the same scale as a 32-sample wave's (the plain sums). A
// wave narrower than 32 has only N/2 of them (rounded down); the rest stay
// 0, as do 17..32 of a wider wave, which no FM voice is asked to follow. A
// 32-sample wave gives WaveHarmonics above, bit for bit.
HarmonicSpectrum WaveHarmonics(std::span<const std::int8_t> samples);

// The harmonics every matcher compares: those of a 32-sample wave.
inline constexpr int kMatchedHarmonics = SccVoice::kSampleCount / 2;

// The share (0…1) of a wave's energy, its constant part left out, that lies
// in the harmonics above kMatchedHarmonics: 0 for a wave of 33 samples or
// fewer, and for a flat one.
double EnergyAboveMatchedHarmonics(std::span<const std::int8_t> samples);

// The harmonics of a rendered patch record (bin j at j/2 times the note's
// frequency). A half-frequency voice sounds an octave up, so its harmonic k
// is bin k rather than bin 2k.
HarmonicSpectrum RecordHarmonics(std::span<const std::uint16_t> record, bool halfFrequency);

SpectralDistance MeasureDistance(const HarmonicSpectrum& wave, const HarmonicSpectrum& voice);

// Harmonics 1..32 in dB relative to the spectrum's whole energy, each floored
// at -40 dB: the levels the log-spectral distance compares.
using LevelsDb = std::array<double, HarmonicSpectrum::kHarmonics>;
LevelsDb NormalisedLevelsDb(const HarmonicSpectrum& s);

// The log-spectral distance between two spectra's NormalisedLevelsDb, exactly
// as MeasureDistance works it out: levels made once serve many comparisons.
double LogSpectralDistance(const LevelsDb& a, const LevelsDb& b);

}  // namespace tembrix
