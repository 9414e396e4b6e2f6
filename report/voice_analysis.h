#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "conversion_record.h"
#include "harmonic_distance.h"
#include "patch_render.h"
#include "record_voice.h"

// What a converted voice sounds like on the FM chip model, next to its wave:
// the steady-state waveform and spectrum, the distances, and the waveform
// fitted over the wave for a picture.
namespace tembrix::report {

// The chip's sample rate with the usual 3.579545 MHz clock: clock / 72.
inline constexpr double kChipSampleRate = 3579545.0 / 72.0;

// The note the page plays with the chip's envelope: the key held 0.5 s, then
// released for 0.2 s, in samples at the chip's rate.
inline constexpr int kEnvelopeHeldSamples = 24858;
inline constexpr int kEnvelopeReleasedSamples = 9943;
// Samples over which the level is measured.
inline constexpr int kEnvelopeFrameSamples = 32;

// The level of a note at one sample, 1 for the steady, held note.
struct LevelPoint {
    int sample = 0;
    double level = 0.0;
    bool operator==(const LevelPoint&) const = default;
};

// The voice's level over the held and released note at A4, as the chip model
// plays it, as few points as a straight line between them allows.
std::vector<LevelPoint> LevelOverTime(const fmchip::FmVoice& fields);

// The level over time of every converted voice. They all share one envelope,
// and the modulator's holds, so the carrier's envelope alone shapes the
// level, whatever the other fields: one curve, a plain carrier sine's, serves
// them all.
std::vector<LevelPoint> ConvertedVoiceLevel();

// The FM waveform scaled and shifted to lie over the wave: sample n of one
// period is offset + gain * window[(n + shift) % period], in the units of
// the wave's samples (-128 ... 127).
struct WaveFit {
    int shift = 0;
    double gain = 0.0;
    double offset = 0.0;
};

struct VoiceAnalysis {
    // Two note periods of DAC levels (+-1 ... +-256), settled.
    fmchip::DacWindow window{};
    RecordBins bins{};
    // Samples of the window in one period of the wave's pitch: 256, or 512
    // for a half-frequency voice, which sounds an octave lower.
    int period = 0;
    HarmonicSpectrum wave;
    HarmonicSpectrum voice;
    SpectralDistance distance;
    std::array<double, HarmonicSpectrum::kHarmonics> waveDb{};
    std::array<double, HarmonicSpectrum::kHarmonics> voiceDb{};
    WaveFit fit;
    // The share (0…1) of the wave's energy above the harmonics it was
    // matched on: only a wave wider than 33 steps has any.
    double energyAbove = 0.0;
};

VoiceAnalysis AnalyseVoice(const ConvertedVoice& voice);

// The least-squares fit of the first `period` samples of window over the
// wave (of any width; step j lies under window samples j·period/N up to
// (j+1)·period/N, rounded down), at the shift that correlates best; inverted
// (a negative gain) only when that correlates clearly better than any
// upright shift.
WaveFit FitOverWave(std::span<const std::int8_t> samples, const fmchip::DacWindow& window,
                    int period);

}  // namespace tembrix::report
