#include "matcher.h"

#include <cmath>
#include <limits>

namespace tembrix {
namespace {

// 2π to fourteen significant digits. The spectra are defined with this value,
// not with the full-precision one: bins on a rounding edge depend on it.
constexpr double kTwoPi = 6.2831853071796;

std::int32_t MeasureBin(const std::array<double, SccVoice::kSampleCount>& x, int k,
                        double divisor) {
    const double step = k * kTwoPi / divisor;
    double re = 0.0;
    double im = 0.0;
    // The angle is accumulated, not recomputed as n·step: the rounding of
    // this sum is part of the result.
    double angle = 0.0;
    for (double sample : x) {
        re = re + std::cos(angle) * sample;
        im = im + std::sin(angle) * sample;
        angle = angle + step;
    }
    double magnitude = std::sqrt(re * re + im * im) / 32;
    if (k == 0) {
        magnitude /= 2;
    }
    return static_cast<std::int32_t>(magnitude);
}

// Scores entry `values` at gain steps lo..hi against target y, replacing the
// best when an error is strictly smaller.
struct Best {
    std::int64_t error = std::numeric_limits<std::int64_t>::max();
    int index = 0;
    int halfFrequency = 0;
};

void ScoreEntry(const SpectrumTable& table, int e, const GainLadder& ladder,
                const std::array<std::int32_t, kSpectrumBins>& y, std::int32_t total, int flag,
                Best& best) {
    const std::int64_t sum = table.EntrySum[e];
    const auto& G = ladder.G;

    // The gain window: where sum·G/4096 lies between about half the target's
    // total and about twice it, widened downward by one step.
    int lo = 0;
    while (lo < 254 && ((sum * G[lo]) >> 11) <= total) {
        ++lo;
    }
    lo = lo > 0 ? lo - 1 : 0;
    int hi = 255;
    while (hi > 2 && ((sum * G[hi]) >> 13) >= total) {
        --hi;
    }
    if (lo > hi) {
        lo = 0;
        hi = 0;
    }

    const std::uint16_t* v = table.Entry(e);
    for (int g = lo; g <= hi; ++g) {
        std::int64_t error = 0;
        for (int i = 0; i < kPreparedValuesPerEntry; ++i) {
            error += BinCost(v[i], G[g], y[2 * i]);
            if (error > best.error) {
                break;  // errors only grow: this step cannot win any more
            }
        }
        if (error < best.error) {
            best.error = error;
            best.index = e;
            best.halfFrequency = flag;
        }
    }
}

}  // namespace

GainLadder BuildGainLadder() {
    GainLadder ladder;
    ladder.G[0] = 0;
    for (int r = 1; r < kGainSteps; ++r) {
        ladder.G[r] = static_cast<std::int32_t>(std::pow(1.0357, r) + r - 0.5);
    }
    return ladder;
}

WaveformSpectra MeasureWaveform(const std::array<std::int8_t, SccVoice::kSampleCount>& samples) {
    std::array<double, SccVoice::kSampleCount> x{};
    for (std::size_t n = 0; n < x.size(); ++n) {
        x[n] = samples[n] * 256.0;
    }
    WaveformSpectra s;
    for (int k = 0; k < kMeasuredBins; ++k) {
        s.fine[k] = MeasureBin(x, k, 64);
        s.harmonic[k] = MeasureBin(x, k, 32);
    }
    for (int k = 0; k < kSpectrumBins; ++k) {
        s.fineTotal += s.fine[k];
        s.harmonicTotal += s.harmonic[k];
    }
    // The constant part counts toward the totals only, never toward an error.
    s.fine[0] = 0;
    s.harmonic[0] = 0;
    return s;
}

MatchResult MatchWaveform(const std::array<std::int8_t, SccVoice::kSampleCount>& samples,
                          bool halfFrequency, const SpectrumTable& table) {
    const WaveformSpectra s = MeasureWaveform(samples);
    const GainLadder ladder = BuildGainLadder();
    Best best;
    for (int e = 0; e < kPatchCount; ++e) {
        if (table.OddBinFlag[e] != 0) {
            continue;
        }
        if (PatchMultiple(static_cast<FmPatchIndex>(e)) != 0) {
            ScoreEntry(table, e, ladder, s.fine, s.fineTotal, 0, best);
        } else if (halfFrequency) {
            ScoreEntry(table, e, ladder, s.harmonic, s.harmonicTotal, 1, best);
        }
    }
    return {static_cast<FmPatchIndex>(best.index), best.halfFrequency};
}

}  // namespace tembrix
