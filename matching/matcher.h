#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "fm_table.h"
#include "voice_types.h"

namespace tembrix {

inline constexpr int kGainSteps = 256;
inline constexpr int kSpectrumBins = 128;
// Bins 0..15 of a waveform's spectra are measured; the rest stay 0.
inline constexpr int kMeasuredBins = 16;

// Step g scales a table value by G[g] / 4096; G runs from 0 up to 7922 and
// passes 1.0 between steps 235 (4036) and 236 (4172).
struct GainLadder {
    std::array<std::int32_t, kGainSteps> G{};
};
GainLadder BuildGainLadder();

// The two magnitude spectra of one waveform, on the same 16-bit scale as the
// table. Totals include bin 0; bin 0 itself is already cleared.
struct WaveformSpectra {
    // Bin k at k/2 times the fundamental: harmonics and the points between them.
    std::array<std::int32_t, kSpectrumBins> fine{};
    // Bin k at harmonic k.
    std::array<std::int32_t, kSpectrumBins> harmonic{};
    std::int32_t fineTotal = 0;
    std::int32_t harmonicTotal = 0;
};
// Cost of one compared bin: the table value scaled by gain/4096, minus the
// target, floor-divided by 8, cubed in magnitude. A value slightly below its
// target costs more than one slightly above it.
inline std::int64_t BinCost(std::uint16_t value, std::int32_t gain, std::int32_t target) {
    const std::int32_t scaled = (static_cast<std::int32_t>(value) * gain) >> 12;
    const std::int32_t d = (scaled - target) >> 3;
    const std::int32_t a = d < 0 ? -d : d;
    return static_cast<std::int64_t>(a * a) * a;
}

// The gain steps lo..hi at which an entry with this sum is tried against a
// spectrum with this total: where sum·G/4096 lies between about half the total
// (widened one step down) and about twice it; lo = hi = 0 when they cross.
struct GainSteps {
    int lo;
    int hi;
    bool operator==(const GainSteps&) const = default;
};
GainSteps GainWindow(std::int64_t entrySum, std::int32_t total);

WaveformSpectra MeasureWaveform(const std::array<std::int8_t, SccVoice::kSampleCount>& samples);

// The same spectra of a wave of any width N, from its own samples on the same
// scale: fine bin k at k/2 times the fundamental over one period, harmonic
// bin k from the N-point transform. Bins above the wave's highest harmonic
// (N/2, rounded down) stay 0. A 32-sample wave gives the spectra above.
WaveformSpectra MeasureWaveform(std::span<const std::int8_t> samples);

// Chooses the patch whose scaled spectrum lies closest to the waveform's (a
// wave of any width, measured by MeasureWaveform):
// the ordinary search over entries with MT != 0 against the fine spectrum,
// and, with halfFrequency, the entries with MT == 0 against the harmonic one.
// Ties go to the lowest index. The table must be prepared (values, sums,
// flags and bounds).
MatchResult MatchWaveform(std::span<const std::int8_t> samples, bool halfFrequency,
                          const SpectrumTable& table);

// The builds of the matcher's candidate test: the portable one, compiled for
// every processor, and on x86-64 one for AVX2. All give the same results;
// MatchWaveform above takes the fastest that the processor runs.
enum class MatcherPath { kPortable, kAvx2 };

std::vector<MatcherPath> CompiledMatcherPaths();  // the portable path first
bool ProcessorRuns(MatcherPath path);             // compiled here and runnable
MatcherPath FastestMatcherPath();
const char* MatcherPathName(MatcherPath path);  // "portable", "avx2"

// MatchWaveform on a given path, which the processor must run.
MatchResult MatchWaveform(std::span<const std::int8_t> samples, bool halfFrequency,
                          const SpectrumTable& table, MatcherPath path);

}  // namespace tembrix
