#include "matcher.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "matcher_block_search.h"
#include "matcher_constants.h"
#include "turn_fraction.h"

// The block search (the candidate test over many entries at once, and the
// scoring of the entries left) is built here for any processor and, on
// x86-64, a second time for AVX2 in matcher_avx2.cpp, which runs where the
// processor has it. Both builds are plain functions, so tests can run each.

namespace tembrix {

using namespace block_search;

namespace {

// cos and sin of the accumulated angles of every bin. The angles do not depend
// on the waveform; their values are fixed constants, so that no maths library
// of any platform takes part in a result.
using matcher_constants::kCosFine;
using matcher_constants::kCosHarmonic;
using matcher_constants::kSinFine;
using matcher_constants::kSinHarmonic;

std::int32_t MeasureBin(const std::array<double, SccVoice::kSampleCount>& x, int k,
                        const std::array<double, SccVoice::kSampleCount>& cosines,
                        const std::array<double, SccVoice::kSampleCount>& sines) {
    double re = 0.0;
    double im = 0.0;
    for (int n = 0; n < SccVoice::kSampleCount; ++n) {
        re = re + cosines[n] * x[n];
        im = im + sines[n] * x[n];
    }
    // The square root is exactly rounded everywhere (IEEE 754 requires it),
    // unlike cos, sin and pow.
    double magnitude = std::sqrt(re * re + im * im) / 32;
    if (k == 0) {
        magnitude /= 2;
    }
    return static_cast<std::int32_t>(magnitude);
}

}  // namespace

// lo is one below the first step in 0..253 where sum·G >> 11 exceeds the
// total (253 if none), hi the last step in 3..255 where sum·G >> 13 stays below
// it (2 if none). Each shifted comparison is a comparison of the product with
// a multiple of the total, so both steps come from one division each.
GainSteps GainWindow(std::int64_t sum, std::int32_t total) {
    const LadderIndex& ladder = Ladder();
    const std::int64_t above = (static_cast<std::int64_t>(total) + 1) << 11;  // sum·G >= above
    const std::int64_t below = static_cast<std::int64_t>(total) << 13;        // sum·G < below
    int first = kHighestLowerStep + 1;
    if (sum > 0) {
        const std::int64_t gain = (above + sum - 1) / sum;  // the least G that exceeds
        if (gain <= ladder.G[kHighestLowerStep]) {
            first = ladder.firstStepAtLeast[gain];
        }
    }
    int lo = std::max(first - 1, 0);
    int hi = kLowestUpperStep;
    if (sum > 0) {
        const std::int64_t gain = (below + sum - 1) / sum - 1;  // the greatest G that stays below
        hi = gain >= kMaxGain ? kGainSteps - 1
             : gain < 0       ? kLowestUpperStep
                              : std::max(ladder.firstStepAtLeast[gain + 1] - 1, kLowestUpperStep);
    } else {
        // The products are 0, or fall with the step for a damaged negative sum.
        hi = sum * kMaxGain < below ? kGainSteps - 1 : kLowestUpperStep;
    }
    if (lo > hi) {
        lo = hi = 0;
    }
    return {lo, hi};
}

namespace {

// An error that some entry reaches at some step of its window: a few entries
// spread over the table, each at the step where its strongest compared value
// meets its target. Anything worse can never be the result, so the search may
// start from just above it and prune from the first block on.
std::int64_t SeedError(const SpectrumTable& table, const Search& normal, const Search* half) {
    constexpr int kStride = 61;  // prime: spreads over every MT, TL, FB and DT
    const auto& G = Ladder().G;
    std::int64_t seed = std::numeric_limits<std::int64_t>::max();
    for (int e = 0; e < kPatchCount; e += kStride) {
        const Search* search = PatchMultiple(static_cast<FmPatchIndex>(e)) != 0 ? &normal : half;
        if (search == nullptr || table.OddBinFlag[e] != 0) {
            continue;
        }
        const auto [lo, hi] = GainWindow(table.EntrySum[e], search->total);
        const std::uint16_t* v = table.Entry(e);
        const auto& y = *search->target;
        const int strongest = search->strongest;
        int g = (lo + hi) / 2;
        if (v[strongest] > 0) {
            const std::int64_t meet =
                (static_cast<std::int64_t>(y[2 * strongest]) * 4096) / v[strongest];
            g = std::clamp<int>(
                Ladder().FirstStep(static_cast<float>(std::min<std::int64_t>(meet, kMaxGain + 1))),
                lo, hi);
        }
        seed = std::min(seed, EntryError<PortableCost>(v, G[g], search->headTarget, seed));
    }
    return seed;
}

TEMBRIX_FLATTEN void SearchBlockPortable(const SpectrumTable& table, int base, Search& normal,
                                         Search* half, std::int64_t& narrowedFor, Best& best) {
    SearchBlockBody<PortableCost>(table, base, normal, half, narrowedFor, best);
}

SearchBlockFunction SearchBlockFor(MatcherPath path) {
    const SearchBlockFunction avx2 =
        path == MatcherPath::kAvx2 ? Avx2SearchBlock().search : nullptr;
    return avx2 != nullptr ? avx2 : SearchBlockPortable;
}

}  // namespace
GainLadder BuildGainLadder() {
    return {matcher_constants::kGain};
}

WaveformSpectra MeasureWaveform(const std::array<std::int8_t, SccVoice::kSampleCount>& samples) {
    std::array<double, SccVoice::kSampleCount> x{};
    for (std::size_t n = 0; n < x.size(); ++n) {
        x[n] = samples[n] * 256.0;
    }
    WaveformSpectra s;
    for (int k = 0; k < kMeasuredBins; ++k) {
        s.fine[k] = MeasureBin(x, k, kCosFine[k], kSinFine[k]);
        s.harmonic[k] = MeasureBin(x, k, kCosHarmonic[k], kSinHarmonic[k]);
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

namespace {

// MeasureBin for a wave of any width: sample n's angle is k·n / period of a
// turn, and the sums are scaled by the width as a 32-sample wave's by 32.
std::int32_t MeasureAnyBin(std::span<const double> x, int k, int period) {
    double re = 0.0;
    double im = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const TurnCosSin turn =
            TurnFraction(static_cast<std::int64_t>(k) * static_cast<std::int64_t>(n), period);
        re = re + turn.cos * x[n];
        im = im + turn.sin * x[n];
    }
    double magnitude = std::sqrt(re * re + im * im) / static_cast<double>(x.size());
    if (k == 0) {
        magnitude /= 2;
    }
    return static_cast<std::int32_t>(magnitude);
}

}  // namespace

WaveformSpectra MeasureWaveform(std::span<const std::int8_t> samples) {
    const int width = static_cast<int>(samples.size());
    if (width == SccVoice::kSampleCount) {
        std::array<std::int8_t, SccVoice::kSampleCount> fixed{};
        std::copy(samples.begin(), samples.end(), fixed.begin());
        return MeasureWaveform(fixed);
    }
    std::vector<double> x(samples.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
        x[n] = samples[n] * 256.0;
    }
    // A wave of N samples holds harmonics up to N/2: fine bins up to twice that.
    const int highest = width / 2;
    WaveformSpectra s;
    for (int k = 0; k < kMeasuredBins; ++k) {
        if (k <= 2 * highest) {
            s.fine[k] = MeasureAnyBin(x, k, 2 * width);
        }
        if (k <= highest) {
            s.harmonic[k] = MeasureAnyBin(x, k, width);
        }
    }
    for (int k = 0; k < kSpectrumBins; ++k) {
        s.fineTotal += s.fine[k];
        s.harmonicTotal += s.harmonic[k];
    }
    s.fine[0] = 0;
    s.harmonic[0] = 0;
    return s;
}

// Visits the entries in index order and replaces the best only on a strictly
// smaller error, as a plain scan of every entry and gain step would; it merely
// skips the entries and steps that provably cannot be strictly smaller.
MatchResult MatchWaveform(std::span<const std::int8_t> samples, bool halfFrequency,
                          const SpectrumTable& table, MatcherPath path) {
    const SearchBlockFunction searchBlock = SearchBlockFor(path);
    const WaveformSpectra s = MeasureWaveform(samples);
    Search normal(s.fine, s.fineTotal, 0);
    Search half(s.harmonic, s.harmonicTotal, 1);
    Best best;
    const std::int64_t seed = SeedError(table, normal, halfFrequency ? &half : nullptr);
    if (seed < std::numeric_limits<std::int64_t>::max()) {
        // Strictly below this bound lies every error that can still win,
        // the seed's own included: the scan finds the same first best.
        best.error = seed + 1;
    }
    std::int64_t narrowedFor = -1;
    for (int base = 0; base < kPatchCount && best.error > 0; base += kBlock) {
        searchBlock(table, base, normal, halfFrequency ? &half : nullptr, narrowedFor, best);
    }
    return {static_cast<FmPatchIndex>(best.index), best.halfFrequency};
}

MatchResult MatchWaveform(std::span<const std::int8_t> samples, bool halfFrequency,
                          const SpectrumTable& table) {
    // Asked once: the processor does not change while the program runs.
    static const MatcherPath fastest = FastestMatcherPath();
    return MatchWaveform(samples, halfFrequency, table, fastest);
}

std::vector<MatcherPath> CompiledMatcherPaths() {
    if (Avx2SearchBlock().search != nullptr) {
        return {MatcherPath::kPortable, MatcherPath::kAvx2};
    }
    return {MatcherPath::kPortable};
}

bool ProcessorRuns(MatcherPath path) {
    switch (path) {
        case MatcherPath::kPortable:
            return true;
        case MatcherPath::kAvx2:
            return Avx2SearchBlock().runs;
    }
    return false;
}

MatcherPath FastestMatcherPath() {
    return ProcessorRuns(MatcherPath::kAvx2) ? MatcherPath::kAvx2 : MatcherPath::kPortable;
}

const char* MatcherPathName(MatcherPath path) {
    return path == MatcherPath::kAvx2 ? "avx2" : "portable";
}

}  // namespace tembrix
