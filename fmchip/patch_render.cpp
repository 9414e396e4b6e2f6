#include "patch_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "constexpr_math.h"

namespace tembrix::fmchip {
namespace {

constexpr int kWindowMask = kWindowSamples - 1;
constexpr int kHalfWindow = kWindowSamples / 2;
constexpr int kQuarterWindow = kWindowSamples / 4;
constexpr int kMaxBin = 65535;

// Twiddles in 1.40 signed fixed point. A window sum is at most
// 512·256·2^40 = 2^57, well inside 64 bits.
constexpr int kTwiddleBits = 40;

// cos(2π·k/512) for k = 0 … 128, 1.40 fixed point, quarter wave.
constexpr std::array<std::int64_t, kQuarterWindow + 1> kQuarterCos = [] {
    std::array<std::int64_t, kQuarterWindow + 1> table{};
    for (int k = 0; k <= kQuarterWindow; ++k) {
        const double angle = k * (2 * cmath::kPi / kWindowSamples);
        table[k] =
            cmath::RoundNonNegative(cmath::Cos(angle) * static_cast<double>(1LL << kTwiddleBits));
    }
    return table;
}();
static_assert(kQuarterCos[kQuarterWindow] == 0, "cos(π/2) must be exactly 0 in the table");

// cos(2π·k/512) for k = 0 … 511, 1.40 fixed point, mirrored from the quarter
// wave so that cos(−a) = cos(a) and cos(π − a) = −cos(a) hold exactly; the
// folded sums in SpectrumBins rely on both.
constexpr std::array<std::int64_t, kWindowSamples> kCos = [] {
    std::array<std::int64_t, kWindowSamples> table{};
    for (int k = 0; k < kWindowSamples; ++k) {
        const int inHalf = k < kHalfWindow ? k : kWindowSamples - k;
        table[k] =
            inHalf <= kQuarterWindow ? kQuarterCos[inHalf] : -kQuarterCos[kHalfWindow - inHalf];
    }
    return table;
}();

// sin(2π·k/512) = cos(2π·(k − 128)/512), for any k.
constexpr std::int64_t SinAt(int k) {
    return kCos[(k - kQuarterWindow) & kWindowMask];
}
constexpr std::int64_t CosAt(int k) {
    return kCos[k & kWindowMask];
}

std::uint16_t BinValue(std::int64_t re, std::int64_t im) {
    const double r = static_cast<double>(re);
    const double i = static_cast<double>(im);
    // ·128 for the signal, /512 for the window, /2^40 for the twiddles: a power
    // of two, so the scaling itself is exact.
    const double scale = std::ldexp(1.0, 7 - 9 - kTwiddleBits);
    const double value = std::sqrt(r * r + i * i) * scale;
    return static_cast<std::uint16_t>(std::min<long long>(std::llround(value), kMaxBin));
}

}  // namespace

ChannelPatch PatchForVoice(const FmVoice& voice) {
    return voice.ToChannelPatch(kNoteFNumber, kNoteBlock);
}

DacWindow RenderWindow(const ChannelPatch& patch) {
    // The samples after key-on before the modulator sounds; a patch can repeat
    // itself from there on, so the settle's windows start there.
    constexpr int kLead = 2;
    Channel channel(patch);
    int n = 0;
    for (; n < kLead; ++n) {
        channel.Step();
    }
    // The settle runs a window at a time. A channel back in the state it had a
    // window earlier repeats that window for ever, so the window after the
    // settle is the one just made, turned to start where the settle ends; most
    // patches get there within a few windows.
    DacWindow levels{};
    for (; n + kWindowSamples <= kSettleSamples; n += kWindowSamples) {
        const Channel atStart = channel;
        DacWindow made{};
        for (int& level : made) {
            level = DacLevel(channel.Step().carrier);
        }
        if (channel == atStart) {
            for (int i = 0; i < kWindowSamples; ++i) {
                levels[i] = made[(kSettleSamples + i - n) % kWindowSamples];
            }
            return levels;
        }
    }
    for (; n < kSettleSamples; ++n) {
        channel.Step();
    }
    for (int& level : levels) {
        level = DacLevel(channel.Step().carrier);
    }
    return levels;
}

WindowBins SpectrumBinsDirect(const DacWindow& levels) {
    WindowBins bins{};
    for (int j = 0; j < kWindowBins; ++j) {
        std::int64_t re = 0;
        std::int64_t im = 0;
        for (int n = 0; n < kWindowSamples; ++n) {
            re += levels[n] * CosAt(j * n);
            im += levels[n] * SinAt(j * n);
        }
        bins[j] = BinValue(re, im);
    }
    return bins;
}

WindowBins SpectrumBins(const DacWindow& x, int binStep) {
    // Fold the samples at n, 256 − n, 256 + n and 512 − n (n = 1 … 127) onto
    // one twiddle each: cos and sin of 2πj·(512 − n)/512 are those of n, with
    // sin negated; at 256 ± n they gain the sign s = (−1)^j, sin also negated
    // at 256 − n.
    //   even[s]: x[n] + x[512−n] + s·(x[256−n] + x[256+n])   (cosine part)
    //   odd[s]:  x[n] − x[512−n] + s·(x[256+n] − x[256−n])   (sine part)
    std::array<std::array<std::int64_t, kQuarterWindow>, 2> even{};
    std::array<std::array<std::int64_t, kQuarterWindow>, 2> odd{};
    for (int n = 1; n < kQuarterWindow; ++n) {
        const std::int64_t cosOuter = x[n] + x[kWindowSamples - n];
        const std::int64_t cosInner = x[kHalfWindow - n] + x[kHalfWindow + n];
        const std::int64_t sinOuter = x[n] - x[kWindowSamples - n];
        const std::int64_t sinInner = x[kHalfWindow + n] - x[kHalfWindow - n];
        even[0][n] = cosOuter + cosInner;
        even[1][n] = cosOuter - cosInner;
        odd[0][n] = sinOuter + sinInner;
        odd[1][n] = sinOuter - sinInner;
    }

    WindowBins bins{};
    for (int j = 0; j < kWindowBins; j += binStep) {
        const int parity = j & 1;
        const int sign = parity != 0 ? -1 : 1;
        // n = 0 and 256 (no sine), n = 128 and 384.
        const std::int64_t quarterSum = x[kQuarterWindow] + sign * x[3 * kQuarterWindow];
        std::int64_t re =
            (x[0] + sign * x[kHalfWindow]) * CosAt(0) + quarterSum * CosAt(j * kQuarterWindow);
        std::int64_t im = quarterSum * SinAt(j * kQuarterWindow);
        const auto& cosTerms = even[parity];
        const auto& sinTerms = odd[parity];
        int k = 0;
        for (int n = 1; n < kQuarterWindow; ++n) {
            k = (k + j) & kWindowMask;
            re += cosTerms[n] * CosAt(k);
            im += sinTerms[n] * SinAt(k);
        }
        bins[j] = BinValue(re, im);
    }
    return bins;
}

}  // namespace tembrix::fmchip
