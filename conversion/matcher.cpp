#include "matcher.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "matcher_constants.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

// The block search (the candidate test over many entries at once, and the
// scoring of the entries left) is built a second time on x86-64, for AVX2,
// which runs where the processor has it. Both builds are plain functions, so
// tests can run each of them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TEMBRIX_MATCHER_AVX2 1
#define TEMBRIX_INLINE [[gnu::always_inline]] inline
// Everything a path's block search calls is compiled into it, for its processor.
#define TEMBRIX_FLATTEN [[gnu::flatten]]
#else
#define TEMBRIX_MATCHER_AVX2 0
#define TEMBRIX_INLINE inline
#define TEMBRIX_FLATTEN
#endif

namespace tembrix {
namespace {

constexpr int kHead = EntryBounds::kHeadValues;
constexpr int kBlock = 64;               // entries tested together before scoring
constexpr int kMultipleCodes = 16;       // entries e with e % 16 == 0 have MT 0
constexpr int kHighestLowerStep = 253;   // where the lower window scan ends at the latest
constexpr int kLowestUpperStep = 2;      // where the upper window scan ends at the latest
constexpr std::int32_t kMaxGain = 7922;  // G[255]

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

// floor and ceil of a float as integers, for the values the gain bounds take
// (infinities and all); plain comparisons and truncation, exact everywhere.
constexpr bool FloorAtMost(float x, int n) {
    return x < static_cast<float>(n + 1);
}
constexpr int CeilOf(float x) {  // for -1 < x < 2^31
    const int t = static_cast<int>(x);
    return static_cast<float>(t) < x ? t + 1 : t;
}

// The ladder and its inverse: the first step whose gain reaches a value.
struct LadderIndex {
    std::array<std::int32_t, kGainSteps> G = matcher_constants::kGain;
    std::array<std::uint16_t, kMaxGain + 2> firstStepAtLeast{};

    constexpr LadderIndex() {
        int step = 0;
        for (std::int32_t gain = 0; gain <= kMaxGain + 1; ++gain) {
            while (step < kGainSteps && G[step] < gain) {
                ++step;
            }
            firstStepAtLeast[gain] = static_cast<std::uint16_t>(step);
        }
    }
    // Steps whose gain may lie in [low, high]; both may be out of range.
    constexpr int FirstStep(float low) const {
        // floor(low) <= 0, floor(low) > kMaxGain, else the step of floor(low).
        return FloorAtMost(low, 0)           ? 0
               : !FloorAtMost(low, kMaxGain) ? kGainSteps
                                             : firstStepAtLeast[static_cast<int>(low)];
    }
    constexpr int LastStep(float high) const {
        // ceil(high) < 0, ceil(high) >= kMaxGain, else the step of ceil(high).
        return high <= -1.0f ? -1
               : !(high <= static_cast<float>(kMaxGain - 1))
                   ? kGainSteps - 1
                   : firstStepAtLeast[CeilOf(high) + 1] - 1;
    }
};

static_assert(matcher_constants::kGain[kGainSteps - 1] == kMaxGain);
constexpr LadderIndex kLadder;

const LadderIndex& Ladder() {
    return kLadder;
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
    // Bisection in integers: a³ < bound holds at lo and fails at hi.
    std::int64_t lo = 0;
    std::int64_t hi = kCap + 1;
    while (hi - lo > 1) {
        const std::int64_t mid = (lo + hi) / 2;
        (mid * mid * mid < bound ? lo : hi) = mid;
    }
    return lo;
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
    std::array<std::int32_t, kHead> headTarget;  // the targets of the head values, side by side

    Search(const std::array<std::int32_t, kSpectrumBins>& y, std::int32_t t, int f)
        : target(&y), total(t), flag(f) {
        for (int i = 0; i < kHead; ++i) {
            headTarget[i] = y[2 * i];
        }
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
    TEMBRIX_INLINE void Gains(const EntryBounds& b, int e, float& low, float& high) const {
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
TEMBRIX_INLINE void BlockGainsBody(const Search& search, const EntryBounds& b, int base,
                                   std::array<float, kBlock>& low, std::array<float, kBlock>& high,
                                   std::array<std::uint8_t, kBlock>& pass) {
    for (int k = 0; k < kBlock; ++k) {
        search.Gains(b, base + k, low[k], high[k]);
    }
    for (int k = 0; k < kBlock; ++k) {
        pass[k] = low[k] <= high[k] && k % kMultipleCodes != 0;
    }
}

// BinCost of eight values side by side, written so that the compiler keeps
// all eight in one vector.
TEMBRIX_INLINE std::int64_t CostOfEight(const std::uint16_t* v, std::int32_t gain,
                                        const std::int32_t* y) {
    // |d| < 2^14, so a·a fits 32 bits and a·a·a is a 32 × 32 → 64-bit
    // product, which vector units have.
    std::uint64_t sum = 0;
    for (int i = 0; i < 8; ++i) {
        const std::int32_t scaled = (static_cast<std::int32_t>(v[i]) * gain) >> 12;
        const std::int32_t d = (scaled - y[i]) >> 3;
        const auto a = static_cast<std::uint32_t>(d < 0 ? -d : d);
        sum += static_cast<std::uint64_t>(a * a) * a;
    }
    return static_cast<std::int64_t>(sum);
}

#if TEMBRIX_MATCHER_AVX2
// The same with AVX2, one lane a value: every step is the same integer
// operation, so the sum is the same to the last bit.
[[gnu::target("avx2")]] inline std::int64_t CostOfEightAvx2(const std::uint16_t* v,
                                                            std::int32_t gain,
                                                            const std::int32_t* y) {
    const __m256i values =
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
    // v·G < 65536 · 7923 fits 32 bits.
    const __m256i scaled =
        _mm256_srai_epi32(_mm256_mullo_epi32(values, _mm256_set1_epi32(gain)), 12);
    const __m256i d = _mm256_srai_epi32(
        _mm256_sub_epi32(scaled, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y))), 3);
    const __m256i a = _mm256_abs_epi32(d);
    const __m256i square = _mm256_mullo_epi32(a, a);  // below 2^28
    // 32 × 32 → 64-bit products of the even lanes, then of the odd ones.
    const __m256i even = _mm256_mul_epu32(square, a);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(square, 32), _mm256_srli_epi64(a, 32));
    const __m256i four = _mm256_add_epi64(even, odd);
    __m128i two = _mm_add_epi64(_mm256_castsi256_si128(four), _mm256_extracti128_si256(four, 1));
    two = _mm_add_epi64(two, _mm_unpackhi_epi64(two, two));
    return _mm_cvtsi128_si64(two);
}
#endif

// Exact error of entry values v at gain g against the head targets (the
// target is 0 from bin 16 on), or some value at least `bound` once the sum
// reaches it. The head bins come first: they carry the measured harmonics and
// decide most comparisons.
template <MatcherPath kPath>
inline std::int64_t Cost(const std::uint16_t* v, std::int32_t gain, const std::int32_t* y) {
#if TEMBRIX_MATCHER_AVX2
    if constexpr (kPath == MatcherPath::kAvx2) {
        return CostOfEightAvx2(v, gain, y);
    }
#endif
    return CostOfEight(v, gain, y);
}

template <MatcherPath kPath>
inline std::int64_t EntryError(const std::uint16_t* v, std::int32_t gain,
                               const std::array<std::int32_t, kHead>& head, std::int64_t bound) {
    static constexpr std::array<std::int32_t, 8> kZeroTargets{};
    std::int64_t error = Cost<kPath>(v, gain, head.data());
    for (int start = kHead; start < kPreparedValuesPerEntry && error < bound; start += 8) {
        error += Cost<kPath>(v + start, gain, kZeroTargets.data());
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

template <MatcherPath kPath>
inline void ScoreEntry(const SpectrumTable& table, int e, const Search& search, float lowGain,
                       float highGain, Best& best) {
    const GainSteps window = GainWindow(table.EntrySum[e], search.total);
    const int lo = std::max(window.lo, Ladder().FirstStep(lowGain));
    const int hi = std::min(window.hi, Ladder().LastStep(highGain));
    const auto& G = Ladder().G;
    const std::uint16_t* v = table.Entry(e);
    for (int g = lo; g <= hi; ++g) {
        const std::int64_t error = EntryError<kPath>(v, G[g], search.headTarget, best.error);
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
        seed =
            std::min(seed, EntryError<MatcherPath::kPortable>(v, G[g], search->headTarget, seed));
    }
    return seed;
}

// Scores, in index order, the entries of one block that may still win.
template <MatcherPath kPath>
inline void SearchBlockBody(const SpectrumTable& table, int base, Search& normal, Search* half,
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
    BlockGainsBody(normal, *table.bounds, base, low, high, pass);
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
            ScoreEntry<kPath>(table, base + k, search, low[k], high[k], best);
        }
    }
}

// The block search as built for each path: the whole of it, the candidate
// test and the scoring, is compiled for the path's processor.
using SearchBlockFunction = void (*)(const SpectrumTable&, int, Search&, Search*, std::int64_t&,
                                     Best&);

TEMBRIX_FLATTEN void SearchBlockPortable(const SpectrumTable& table, int base, Search& normal,
                                         Search* half, std::int64_t& narrowedFor, Best& best) {
    SearchBlockBody<MatcherPath::kPortable>(table, base, normal, half, narrowedFor, best);
}

#if TEMBRIX_MATCHER_AVX2
// AVX2 alone brings no fused multiply-add, so every product rounds as in the
// portable build; the scoring is integer arithmetic throughout.
[[gnu::target("avx2")]] TEMBRIX_FLATTEN void SearchBlockAvx2(const SpectrumTable& table, int base,
                                                             Search& normal, Search* half,
                                                             std::int64_t& narrowedFor,
                                                             Best& best) {
    SearchBlockBody<MatcherPath::kAvx2>(table, base, normal, half, narrowedFor, best);
}
#endif

SearchBlockFunction SearchBlockFor(MatcherPath path) {
#if TEMBRIX_MATCHER_AVX2
    if (path == MatcherPath::kAvx2) {
        return SearchBlockAvx2;
    }
#endif
    (void)path;
    return SearchBlockPortable;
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

// Visits the entries in index order and replaces the best only on a strictly
// smaller error, as a plain scan of every entry and gain step would; it merely
// skips the entries and steps that provably cannot be strictly smaller.
MatchResult MatchWaveform(const std::array<std::int8_t, SccVoice::kSampleCount>& samples,
                          bool halfFrequency, const SpectrumTable& table, MatcherPath path) {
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

MatchResult MatchWaveform(const std::array<std::int8_t, SccVoice::kSampleCount>& samples,
                          bool halfFrequency, const SpectrumTable& table) {
    // Asked once: the processor does not change while the program runs.
    static const MatcherPath fastest = FastestMatcherPath();
    return MatchWaveform(samples, halfFrequency, table, fastest);
}

std::vector<MatcherPath> CompiledMatcherPaths() {
#if TEMBRIX_MATCHER_AVX2
    return {MatcherPath::kPortable, MatcherPath::kAvx2};
#else
    return {MatcherPath::kPortable};
#endif
}

bool ProcessorRuns(MatcherPath path) {
    switch (path) {
        case MatcherPath::kPortable:
            return true;
        case MatcherPath::kAvx2:
#if TEMBRIX_MATCHER_AVX2
            return __builtin_cpu_supports("avx2") != 0;
#else
            return false;
#endif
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
