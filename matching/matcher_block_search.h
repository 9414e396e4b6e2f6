#pragma once

// The matcher's block search, shared by the portable build in matcher.cpp and
// the AVX2 build in matcher_avx2.cpp. It is written once, over a policy that
// scores eight values (`Cost::Of`), and each unit compiles it for its own
// processor. Internal to the matcher: nothing outside conversion/ includes it.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "matcher.h"
#include "matcher_constants.h"

#if defined(__GNUC__) || defined(__clang__)
#define TEMBRIX_INLINE [[gnu::always_inline]] inline
// Everything a path's block search calls is compiled into it, for its processor.
#define TEMBRIX_FLATTEN [[gnu::flatten]]
#else
#define TEMBRIX_INLINE inline
#define TEMBRIX_FLATTEN
#endif

namespace tembrix::block_search {

inline constexpr int kHead = EntryBounds::kHeadValues;
inline constexpr int kBlock = 64;               // entries tested together before scoring
inline constexpr int kMultipleCodes = 16;       // entries e with e % 16 == 0 have MT 0
inline constexpr int kHighestLowerStep = 253;   // where the lower window scan ends at the latest
inline constexpr int kLowestUpperStep = 2;      // where the upper window scan ends at the latest
inline constexpr std::int32_t kMaxGain = 7922;  // G[255]

// floor and ceil of a float as integers, for the values the gain bounds take
// (infinities and all); plain comparisons and truncation, exact everywhere.
constexpr bool FloorAtMost(float x, int n) {
    return x < static_cast<float>(n + 1);
}
inline constexpr int CeilOf(float x) {  // for -1 < x < 2^31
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
inline constexpr LadderIndex kLadder;

inline const LadderIndex& Ladder() {
    return kLadder;
}

// Largest a with a³ below bound: no compared bin may miss its target by more
// than 8·a (and a little) if an entry is still to win. -1 when nothing can.
inline std::int64_t CubeRootBelow(std::int64_t bound) {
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
inline constexpr float kLowestTopGain = 7400.0f;
inline constexpr float kHighestBottomGain = 2.0f;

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

// The portable scoring of eight values.
struct PortableCost {
    TEMBRIX_INLINE static std::int64_t Of(const std::uint16_t* v, std::int32_t gain,
                                          const std::int32_t* y) {
        return CostOfEight(v, gain, y);
    }
};

// Exact error of entry values v at gain g against the head targets (the
// target is 0 from bin 16 on), or some value at least `bound` once the sum
// reaches it. The head bins come first: they carry the measured harmonics and
// decide most comparisons.
template <class Cost>
inline std::int64_t EntryError(const std::uint16_t* v, std::int32_t gain,
                               const std::array<std::int32_t, kHead>& head, std::int64_t bound) {
    static constexpr std::array<std::int32_t, 8> kZeroTargets{};
    std::int64_t error = Cost::Of(v, gain, head.data());
    for (int start = kHead; start < kPreparedValuesPerEntry && error < bound; start += 8) {
        error += Cost::Of(v + start, gain, kZeroTargets.data());
    }
    return error;
}

template <class Cost>
inline void ScoreEntry(const SpectrumTable& table, int e, const Search& search, float lowGain,
                       float highGain, Best& best) {
    const GainSteps window = GainWindow(table.EntrySum[e], search.total);
    const int lo = std::max(window.lo, Ladder().FirstStep(lowGain));
    const int hi = std::min(window.hi, Ladder().LastStep(highGain));
    const auto& G = Ladder().G;
    const std::uint16_t* v = table.Entry(e);
    for (int g = lo; g <= hi; ++g) {
        const std::int64_t error = EntryError<Cost>(v, G[g], search.headTarget, best.error);
        if (error < best.error) {
            best.error = error;
            best.index = e;
            best.halfFrequency = search.flag;
        }
    }
}

// Scores, in index order, the entries of one block that may still win.
template <class Cost>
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
            ScoreEntry<Cost>(table, base + k, search, low[k], high[k], best);
        }
    }
}

using SearchBlockFunction = void (*)(const SpectrumTable&, int, Search&, Search*, std::int64_t&,
                                     Best&);

// The AVX2 build of the block search, where this build has one
// (matcher_avx2.cpp), and whether the processor runs it.
struct Avx2Build {
    SearchBlockFunction search = nullptr;  // none where not compiled
    bool runs = false;
};
Avx2Build Avx2SearchBlock();

}  // namespace tembrix::block_search
