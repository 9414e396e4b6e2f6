#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "harmonic_distance.h"
#include "opll_voice.h"
#include "voice_types.h"

// The chip's 15 built-in instruments as candidates for a wave: each one's
// timbre at one pitch, and the three that sound closest to a wave.
namespace tembrix {

// The note the built-ins are heard at, as a music driver keys it.
struct BuiltinPitch {
    int fnumber = 290;  // A4: F-number 290 in block 4
    int block = 4;
    std::string noteName = "A4";
    bool operator==(const BuiltinPitch&) const = default;
};

// One built-in instrument as a candidate: number 1–15 (the music language
// selects it as @0–@14) and how far its timbre lies from the wave.
struct BuiltinChoice {
    int number = 0;
    double logSpectralDb = 0.0;
    bool operator==(const BuiltinChoice&) const = default;
};

// The samples of a held note whose harmonics are averaged: the first 0.5 s
// at the chip's rate (3.579545 MHz / 72).
inline constexpr int kBuiltinHeldSamples = 24858;
// How many of the closest built-ins a voice lists.
inline constexpr int kListedBuiltins = 3;

// Built-in instrument `number` (1–15) as the chip model plays it at the
// pitch on a fresh chip: held for kBuiltinHeldSamples, then released for
// releasedSamples; DAC levels (±1 … ±256).
std::vector<std::int16_t> RenderBuiltinNote(int number, const BuiltinPitch& pitch,
                                            int releasedSamples);

// The period, in samples, at which a patch's sound repeats at this key: the
// two operators' frequencies share it as their greatest common divisor, so
// it is the note's own period only when the multiples allow (carrier ×½
// under a modulator ×1 repeats at twice the note's period).
double RepeatPeriodSamples(const fmchip::PatchBytes& patch, int fnumber, int block);

// Harmonics 1, 2, … of 1/period (period in samples) in levels, each the
// power average over Hann-windowed frames of whole periods (at least 8),
// half a frame apart; those above 32 up to the 63rd and below half the
// sample rate count as the energy above.
HarmonicSpectrum HeldNoteHarmonics(std::span<const std::int16_t> levels, double period);

using BuiltinSpectra = std::array<HarmonicSpectrum, fmchip::kBuiltinCount>;

// Each built-in held for kBuiltinHeldSamples at the pitch and measured by
// HeldNoteHarmonics, built-in 1 first: the costly part of the built-ins.
BuiltinSpectra MeasureBuiltinSpectra(const BuiltinPitch& pitch);

// The same at the default pitch (A4), measured once and kept in
// builtin_harmonics.h: a test checks them against MeasureBuiltinSpectra bit for
// bit.
bool IsStoredBuiltinPitch(const BuiltinPitch& pitch);
const BuiltinSpectra& StoredBuiltinSpectra();

// Every built-in's timbre at one pitch. Made once and kept: measuring the 15
// notes is the costly part, ranking a wave against them is not.
class BuiltinTimbres {
  public:
    // The stored spectra at the default pitch, else MeasureBuiltinSpectra's.
    explicit BuiltinTimbres(const BuiltinPitch& pitch);
    // Given spectra, built-in 1 first (tests).
    BuiltinTimbres(const BuiltinPitch& pitch, const BuiltinSpectra& spectra);

    const BuiltinPitch& pitch() const { return pitch_; }
    const HarmonicSpectrum& Spectrum(int number) const {
        return spectra_[static_cast<std::size_t>(number - 1)];
    }

    // The kListedBuiltins closest to the wave, closest first: ranked by the
    // log-spectral distance each carries (the number shown), ties to the
    // lower number.
    // The wave may be of any width (WaveHarmonics).
    std::array<BuiltinChoice, kListedBuiltins> Closest(std::span<const std::int8_t> samples) const;

  private:
    BuiltinPitch pitch_;
    BuiltinSpectra spectra_{};
    // Each built-in's NormalisedLevelsDb, made once for every wave's ranking.
    std::array<LevelsDb, fmchip::kBuiltinCount> levels_{};
};

}  // namespace tembrix
