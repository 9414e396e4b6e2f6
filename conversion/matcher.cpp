#include "matcher.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// The candidate test runs over many entries at once: let the compiler build it
// for the wider vector units too, chosen when the program starts. The choice
// rides on ELF's indirect functions, which Windows programs do not have.
#if defined(__x86_64__) && defined(__ELF__) && (!defined(__clang__) || __clang_major__ >= 14)
#define TEMBRIX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TEMBRIX_VECTOR_CLONES
#endif

namespace tembrix {
namespace {

// 2π to fourteen significant digits. The spectra are defined with this value,
// not with the full-precision one: bins on a rounding edge depend on it.
constexpr double kTwoPi = 6.2831853071796;

constexpr int kHead = EntryBounds::kHeadValues;
constexpr int kBlock = 64;               // entries tested together before scoring
constexpr int kMultipleCodes = 16;       // entries e with e % 16 == 0 have MT 0
constexpr int kHighestLowerStep = 253;   // where the lower window scan ends at the latest
constexpr int kLowestUpperStep = 2;      // where the upper window scan ends at the latest
constexpr std::int32_t kMaxGain = 7922;  // G[255]

// cos and sin of the accumulated angles of every bin. The angles do not depend
// on the waveform, so they are taken once; each is still the sum of repeated
// additions of the step, whose rounding is part of the result.
struct Twiddles {
    static constexpr int kSamples = SccVoice::kSampleCount;
    std::array<std::array<double, kSamples>, kMeasuredBins> cosFine, sinFine, cosHarm, sinHarm;

    Twiddles() {
        Fill(64, cosFine, sinFine);
        Fill(32, cosHarm, sinHarm);
    }
    static void Fill(double divisor, std::array<std::array<double, kSamples>, kMeasuredBins>& c,
                     std::array<std::array<double, kSamples>, kMeasuredBins>& s) {
        for (int k = 0; k < kMeasuredBins; ++k) {
            const double step = k * kTwoPi / divisor;
            double angle = 0.0;  // accumulated, not recomputed as n·step
            for (int n = 0; n < kSamples; ++n) {
                c[k][n] = std::cos(angle);
                s[k][n] = std::sin(angle);
                angle = angle + step;
            }
        }
    }
};

const Twiddles& TwiddleTable() {
    static const Twiddles twiddles;
    return twiddles;
}

std::int32_t MeasureBin(const std::array<double, SccVoice::kSampleCount>& x, int k,
                        const std::array<double, SccVoice::kSampleCount>& cosines,
                        const std::array<double, SccVoice::kSampleCount>& sines) {
    double re = 0.0;
    double im = 0.0;
    for (int n = 0; n < SccVoice::kSampleCount; ++n) {
        re = re + cosines[n] * x[n];
        im = im + sines[n] * x[n];
    }
    double magnitude = std::sqrt(re * re + im * im) / 32;
    if (k == 0) {
        magnitude /= 2;
    }
    return static_cast<std::int32_t>(magnitude);
}

// The ladder and its inverse: the first step whose gain reaches a value.
struct LadderIndex {
    GainLadder ladder = BuildGainLadder();
    std::array<std::uint16_t, kMaxGain + 2> firstStepAtLeast{};

    LadderIndex() {
        int step = 0;
        for (std::int32_t gain = 0; gain <= kMaxGain + 1; ++gain) {
            while (step < kGainSteps && ladder.G[step] < gain) {
                ++step;
            }
            firstStepAtLeast[gain] = static_cast<std::uint16_t>(step);
        }
    }
    // Steps whose gain may lie in [low, high]; both may be out of range.
    int FirstStep(float low) const {
        const float g = std::floor(low);
        return g <= 0 ? 0 : g > kMaxGain ? kGainSteps : firstStepAtLeast[static_cast<int>(g)];
    }
    int LastStep(float high) const {
        const float g = std::ceil(high);
        return g < 0           ? -1
               : g >= kMaxGain ? kGainSteps - 1
                               : firstStepAtLeast[static_cast<int>(g) + 1] - 1;
    }
};

const LadderIndex& Ladder() {
    static const LadderIndex index;
    return index;
}

// Largest a with a³ below bound: no compared bin may miss its target by more
// than 8·a (and a little) if an entry is still to win. -1 when nothing can.
std::int64_t CubeRootBelow(std::int64_t bound) {
    constexpr std::int64_t kCap = 1 << 16;  // beyond any possible difference
    if (bound <= 0) {
        return -1;
    }
    if (bound > kCap * kCap * kCap) {
        return kCap;
    }
    auto a = static_cast<std::int64_t>(std::cbrt(static_cast<double>(bound)));
    while (a > 0 && a * a * a >= bound) {
        --a;
    }
    while ((a + 1) * (a + 1) * (a + 1) < bound) {
        ++a;
    }
    return a;
}

struct Best {
    std::int64_t error = std::numeric_limits<std::int64_t>::max();
    int index = 0;
    int halfFrequency = 0;
};

// The gains of steps 253 and 2: an entry's window reaches at least that high
// (lower scan stopped at 253) or that low (upper scan stopped at 2).
constexpr float kLowestTopGain = 7400.0f;
constexpr float kHighestBottomGain = 2.0f;

// One of the two searches: its target, its total, and the gain bounds that an
// entry must meet to beat the current best.
struct Search {
    const std::array<std::int32_t, kSpectrumBins>* target;
    std::int32_t total;
    int flag;
    int strongest = 1;  // the head value compared with the largest target

    // An entry can beat the best only at gains G with
    //   max(windowLow·sum⁻¹, headLow[i]·value_i⁻¹) <= G
    //   G <= min(windowHigh·sum⁻¹, tailHigh·tailMax⁻¹, headHigh[i]·value_i⁻¹).
    float windowLow;
    float windowHigh;
    float tailHigh;
    std::array<float, kHead> headLow;
    std::array<float, kHead> headHigh;

    Search(const std::array<std::int32_t, kSpectrumBins>& y, std::int32_t t, int f)
        : target(&y), total(t), flag(f) {
        for (int i = 2; i < kHead; ++i) {
            if (y[2 * i] > y[2 * strongest]) {
                strongest = i;
            }
        }
        // The window spans sum·G/4096 from about T/2 (one step below T) to 2T.
        // A step at most doubles G, hence the lower bound (T+1)·1024/sum.
        windowLow = total > 0 ? static_cast<float>(total + 1) * 1024.0f : 0.0f;
        windowHigh = total > 0 ? static_cast<float>(total) * 8192.0f
                               : std::numeric_limits<float>::infinity();
    }

    // With a the largest miss allowed: floor((⌊v·G/4096⌋ − y)/8) in [−a, a],
    // so v·G/4096 lies in [y − 8a, y + 8a + 8).
    void Narrow(std::int64_t a) {
        const auto reach = static_cast<float>(8 * a);
        tailHigh = (reach + 8.0f) * 4096.0f;
        for (int i = 0; i < kHead; ++i) {
            const auto y = static_cast<float>((*target)[2 * i]);
            headLow[i] = (y - reach - 0.5f) * 4096.0f;  // never 0: no 0·∞
            headHigh[i] = (y + reach + 8.0f) * 4096.0f;
        }
    }

    // The gains [low, high] at which entry e could still win; empty when low > high.
    void Gains(const EntryBounds& b, int e, float& low, float& high) const {
        float lo = std::min(windowLow * b.windowLow[e], kLowestTopGain);
        float hi = std::max(windowHigh * b.windowHigh[e], kHighestBottomGain);
        hi = std::min(hi, tailHigh * b.tail[e]);
        for (int i = 0; i < kHead; ++i) {
            lo = std::max(lo, headLow[i] * b.head[i][e]);
            hi = std::min(hi, headHigh[i] * b.head[i][e]);
        }
        // Float rounding is far below this slack.
        low = lo * 0.9999f - 1.0f;
        high = hi * 1.0001f + 1.0f;
    }
};

// Gains() of the ordinary search for a whole block at once, one lane an
// entry, and whether each entry passes. Blocks start at multiples of 16, so
// lanes 0, 16, 32 and 48 hold the half-frequency entries: they never pass here.
TEMBRIX_VECTOR_CLONES
void BlockGains(const Search& search, const EntryBounds& b, int base,
                std::array<float, kBlock>& low, std::array<float, kBlock>& high,
                std::array<std::uint8_t, kBlock>& pass) {
    for (int k = 0; k < kBlock; ++k) {
        search.Gains(b, base + k, low[k], high[k]);
    }
    for (int k = 0; k < kBlock; ++k) {
        pass[k] = low[k] <= high[k] && k % kMultipleCodes != 0;
    }
}

// Exact error of entry values v at gain g against target y, or some value at
// least `bound` once the sum reaches it. The head bins come first: they carry
// the measured harmonics and decide most comparisons.
std::int64_t EntryError(const std::uint16_t* v, std::int32_t gain,
                        const std::array<std::int32_t, kSpectrumBins>& y, std::int64_t bound) {
    std::int64_t error = 0;
    for (int i = 0; i < kHead; ++i) {
        error += BinCost(v[i], gain, y[2 * i]);
    }
    for (int start = kHead; start < kPreparedValuesPerEntry && error < bound; start += 8) {
        for (int i = start; i < start + 8; ++i) {
            error += BinCost(v[i], gain, 0);  // the target is 0 from bin 16 on
        }
    }
    return error;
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
        if (gain <= ladder.ladder.G[kHighestLowerStep]) {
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

void ScoreEntry(const SpectrumTable& table, int e, const Search& search, float lowGain,
                float highGain, Best& best) {
    const GainSteps window = GainWindow(table.EntrySum[e], search.total);
    const int lo = std::max(window.lo, Ladder().FirstStep(lowGain));
    const int hi = std::min(window.hi, Ladder().LastStep(highGain));
    const auto& G = Ladder().ladder.G;
    const std::uint16_t* v = table.Entry(e);
    for (int g = lo; g <= hi; ++g) {
        const std::int64_t error = EntryError(v, G[g], *search.target, best.error);
        if (error < best.error) {
            best.error = error;
            best.index = e;
            best.halfFrequency = search.flag;
        }
    }
}

// An error that some entry reaches at some step of its window: a few entries
// spread over the table, each at the step where its strongest compared value
// meets its target. Anything worse can never be the result, so the search may
// start from just above it and prune from the first block on.
std::int64_t SeedError(const SpectrumTable& table, const Search& normal, const Search* half) {
    constexpr int kStride = 61;  // prime: spreads over every MT, TL, FB and DT
    const auto& G = Ladder().ladder.G;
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
        seed = std::min(seed, EntryError(v, G[g], y, seed));
    }
    return seed;
}

// Scores, in index order, the entries of one block that may still win.
void SearchBlock(const SpectrumTable& table, int base, Search& normal, Search* half,
                 std::int64_t& narrowedFor, Best& best) {
    if (best.error != narrowedFor) {
        const std::int64_t a = CubeRootBelow(best.error);
        normal.Narrow(a);
        if (half != nullptr) {
            half->Narrow(a);
        }
        narrowedFor = best.error;
    }
    std::array<float, kBlock> low;
    std::array<float, kBlock> high;
    std::array<std::uint8_t, kBlock> pass;
    BlockGains(normal, *table.bounds, base, low, high, pass);
    if (half != nullptr) {
        for (int k = 0; k < kBlock; k += kMultipleCodes) {
            half->Gains(*table.bounds, base + k, low[k], high[k]);
            pass[k] = low[k] <= high[k];
        }
    }
    // Half-frequency lanes pass only when that search runs.
    const Search& halfSearch = half != nullptr ? *half : normal;
    // Eight entries at a time: most blocks have few entries left to score.
    for (int k0 = 0; k0 < kBlock; k0 += 8) {
        std::uint64_t lanes = 0;
        std::memcpy(&lanes, &pass[k0], sizeof lanes);
        for (; lanes != 0; lanes &= lanes - 1) {
            const int k = k0 + std::countr_zero(lanes) / 8;
            const Search& search = k % kMultipleCodes == 0 ? halfSearch : normal;
            ScoreEntry(table, base + k, search, low[k], high[k], best);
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
    const Twiddles& t = TwiddleTable();
    WaveformSpectra s;
    for (int k = 0; k < kMeasuredBins; ++k) {
        s.fine[k] = MeasureBin(x, k, t.cosFine[k], t.sinFine[k]);
        s.harmonic[k] = MeasureBin(x, k, t.cosHarm[k], t.sinHarm[k]);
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

// Visits the entries in index order and replaces the best only on a strictly
// smaller error, as a plain scan of every entry and gain step would; it merely
// skips the entries and steps that provably cannot be strictly smaller.
MatchResult MatchWaveform(const std::array<std::int8_t, SccVoice::kSampleCount>& samples,
                          bool halfFrequency, const SpectrumTable& table) {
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
        SearchBlock(table, base, normal, halfFrequency ? &half : nullptr, narrowedFor, best);
    }
    return {static_cast<FmPatchIndex>(best.index), best.halfFrequency};
}

}  // namespace tembrix
