#pragma once

#include <array>
#include <cstdint>

#include "fm_voice.h"
#include "opll_channel.h"

// A patch rendered on the FM chip model at one note and reduced to the
// magnitudes of its first 128 half-harmonic bins: how the spectrum tables'
// records and the report's voices are made.
namespace tembrix::fmchip {

// The note every patch is rendered at: F-number 256 in block 3 steps a
// multiple-1 operator by 2048 a sample, one period every 256 samples.
inline constexpr int kNoteFNumber = 256;
inline constexpr int kNoteBlock = 3;
// Samples after key-on left to settle before the window; every non-chaotic
// patch has reached its periodic state by then.
inline constexpr int kSettleSamples = 4096;
// Two note periods: every modulator multiple is a multiple of ½, so the
// settled output repeats exactly within the window.
inline constexpr int kWindowSamples = 512;
// A DAC level (±1 … ±256) times this is the signal: a full-level sine has
// amplitude 32768.
inline constexpr int kSignalScale = 128;

using DacWindow = std::array<int, kWindowSamples>;
// Bins 0 … 127: half-harmonics up to the 64th harmonic of the note.
inline constexpr int kWindowBins = 128;
using WindowBins = std::array<std::uint16_t, kWindowBins>;

// The voice's registers at the note above, at full volume.
ChannelPatch PatchForVoice(const FmVoice& voice);

// The DAC levels of the settled window of any patch, from a fresh channel
// keyed on; the patch carries its own note.
DacWindow RenderWindow(const ChannelPatch& patch);

// Bin j = |Σₙ x[n]·e^(−2πi·j·n/512)| / 512 for j = 0 … 127, x = level·128,
// rounded to the nearest integer and clamped to 16 bits. Exact integer sums
// with fixed-point twiddles make the result independent of summation order
// and identical on every machine. Uses the window's symmetries for speed.
// With binStep 2 only the even bins (the note's whole harmonics) are worked
// out and the odd ones left 0, in half the time.
WindowBins SpectrumBins(const DacWindow& levels, int binStep = 1);

// The same bins summed term by term; the reference SpectrumBins must equal.
WindowBins SpectrumBinsDirect(const DacWindow& levels);

}  // namespace tembrix::fmchip
