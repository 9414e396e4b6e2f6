#include "reference_matcher.h"

#include <limits>

namespace tembrix::testing {
namespace {

struct Best {
    std::int64_t error = std::numeric_limits<std::int64_t>::max();
    int index = 0;
    int halfFrequency = 0;
};

GainSteps ScanWindow(const GainLadder& ladder, std::int64_t sum, std::int32_t total) {
    const auto& G = ladder.G;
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
    return {lo, hi};
}

void ScoreEntry(const SpectrumTable& table, int e, const GainLadder& ladder,
                const std::array<std::int32_t, kSpectrumBins>& y, std::int32_t total, int flag,
                Best& best) {
    const auto& G = ladder.G;
    const auto [lo, hi] = ScanWindow(ladder, table.EntrySum[e], total);

    const std::uint16_t* v = table.Entry(e);
    for (int g = lo; g <= hi; ++g) {
        std::int64_t error = 0;
        for (int i = 0; i < kPreparedValuesPerEntry; ++i) {
            error += BinCost(v[i], G[g], y[2 * i]);
            if (error > best.error) {
                break;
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

GainSteps GainWindowReference(std::int64_t sum, std::int32_t total) {
    static const GainLadder ladder = BuildGainLadder();
    return ScanWindow(ladder, sum, total);
}

MatchResult MatchWaveformReference(const std::array<std::int8_t, SccVoice::kSampleCount>& samples,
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

}  // namespace tembrix::testing
