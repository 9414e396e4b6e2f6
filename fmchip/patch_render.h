#pragma once

#include <array>
#include <cstdint>

#include "fm_patch_index.h"
#include "fm_table.h"
#include "fm_voice.h"
#include "opll_channel.h"

// One record of fm_table1.dat: a patch rendered on the FM chip model and
// reduced to the magnitudes of its first 128 half-harmonic bins.
namespace tembrix::fmchip {

// The note every record is rendered at: F-number 256 in block 3 steps a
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
using RecordBins = std::array<std::uint16_t, kBinsPerRecord>;

// The voice's registers at the table's note, at full volume: how every record
// of both tables is rendered.
ChannelPatch PatchForVoice(const FmVoice& voice);

// The DAC levels of the settled window of any patch, from a fresh channel
// keyed on; the patch carries its own note.
DacWindow RenderWindow(const ChannelPatch& patch);

// The DAC levels of the record's window.
DacWindow RenderWindow(FmPatchIndex index);

// Bin j = |Σₙ x[n]·e^(−2πi·j·n/512)| / 512 for j = 0 … 127, x = level·128,
// rounded to the nearest integer and clamped to 16 bits. Exact integer sums
// with fixed-point twiddles make the result independent of summation order
// and identical on every machine. Uses the window's symmetries for speed.
RecordBins SpectrumBins(const DacWindow& levels);

// The same bins summed term by term; the reference SpectrumBins must equal.
RecordBins SpectrumBinsDirect(const DacWindow& levels);

// RenderWindow then SpectrumBins.
RecordBins RenderRecord(FmPatchIndex index);

}  // namespace tembrix::fmchip
