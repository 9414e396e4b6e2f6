#include "wave_set.h"

#include <algorithm>
#include <cmath>

#include "synthetic_table.h"

namespace tembrix::testing {
namespace {

constexpr int kN = SccVoice::kSampleCount;

std::int8_t Clip(long v) {
    return static_cast<std::int8_t>(std::clamp<long>(v, -128, 127));
}

// sin(2π·k/32)·2^14 for k = 0..8, rounded: every sine below is built from
// these, so no maths library decides a sample.
constexpr std::array<int, 9> kQuarterSine = {0,     3196,  6270,  9102, 11585,
                                             13623, 15137, 16069, 16384};

int Sine14(int k) {
    k &= kN - 1;
    if (k <= 8) {
        return kQuarterSine[static_cast<std::size_t>(k)];
    }
    if (k <= 16) {
        return kQuarterSine[static_cast<std::size_t>(16 - k)];
    }
    return -Sine14(k - 16);
}

// Sum of harmonics: amplitude (of 127) and phase (in 32ths of a cycle) each.
struct Partial {
    int harmonic;
    int amplitude;
    int phase;
};

WaveSamples Additive(const std::vector<Partial>& partials) {
    std::array<long, kN> sum{};
    long peak = 1;
    for (int n = 0; n < kN; ++n) {
        for (const Partial& p : partials) {
            sum[n] += static_cast<long>(p.amplitude) * Sine14(p.harmonic * n + p.phase);
        }
        peak = std::max(peak, std::abs(sum[n]));
    }
    WaveSamples s{};
    // Scaled so the loudest sample reaches 127, as a musician would draw it.
    for (int n = 0; n < kN; ++n) {
        s[n] = Clip(sum[n] * 127 / peak);
    }
    return s;
}

WaveSamples Saw(int amplitude, int steps, bool down) {
    WaveSamples s{};
    for (int n = 0; n < kN; ++n) {
        const int q = n * steps / kN;  // 0 .. steps-1
        const long v = -amplitude + (2L * amplitude * q) / std::max(1, steps - 1);
        s[n] = Clip(down ? -v : v);
    }
    return s;
}

WaveSamples Pulse(int width, int high, int low) {
    WaveSamples s{};
    for (int n = 0; n < kN; ++n) {
        s[n] = Clip(n < width ? high : low);
    }
    return s;
}

WaveSamples Triangle(int peakAt, int amplitude) {
    WaveSamples s{};
    for (int n = 0; n < kN; ++n) {
        long v = 0;
        if (n < peakAt) {
            v = -amplitude + 2L * amplitude * n / peakAt;
        } else {
            v = amplitude - 2L * amplitude * (n - peakAt) / (kN - peakAt);
        }
        s[n] = Clip(v);
    }
    return s;
}

WaveSamples Mix(const WaveSamples& a, const WaveSamples& b, int weightA) {
    WaveSamples s{};
    for (int n = 0; n < kN; ++n) {
        s[n] = Clip((a[n] * weightA + b[n] * (8 - weightA)) / 8);
    }
    return s;
}

WaveSamples FromHex(const char* text) {
    WaveSamples s{};
    for (int n = 0; n < kN; ++n) {
        const int v = std::stoi(std::string(text + 3 * n, 2), nullptr, 16);
        s[n] = static_cast<std::int8_t>(v > 127 ? v - 256 : v);
    }
    return s;
}

// Drawn sample by sample, in the manner of chip-music wave editors.
constexpr const char* kHandDrawn[] = {
    // organ: fundamental with a step at the octave
    "00 30 58 70 78 70 58 30 00 30 58 70 78 70 58 30 00 D0 A8 90 88 90 A8 D0 00 D0 A8 90 88 90 A8 "
    "D0",
    // bass: steep rise, slow fall
    "80 A0 C0 E0 00 20 40 60 7F 78 70 68 60 58 50 48 40 38 30 28 20 18 10 08 00 F8 F0 E8 E0 D0 C0 "
    "A0",
    // brass: clipped saw
    "90 98 A0 A8 B0 B8 C0 C8 D0 D8 E0 E8 F0 F8 00 08 10 18 20 28 30 38 40 48 50 58 60 60 60 60 60 "
    "60",
    // piano: decaying ripples
    "00 50 7F 60 20 F0 E0 F0 10 30 40 30 10 00 F0 F0 00 10 10 00 F0 E0 D0 C0 B0 A0 90 88 98 B0 D0 "
    "F0",
    // string: saw with a notch
    "7F 70 60 50 40 30 20 10 00 F0 E0 D0 C0 B0 A0 90 40 38 30 28 20 18 10 08 00 F8 F0 E8 E0 D8 D0 "
    "C8",
    // flute-like: nearly a sine, flattened top
    "00 18 30 48 58 68 70 70 70 70 68 58 48 30 18 00 E8 D0 B8 A8 98 90 90 90 90 98 A8 B8 D0 E8 F8 "
    "FC",
    // buzzy lead: two pulses
    "7F 7F 7F 7F 00 00 00 00 7F 7F 00 00 00 00 00 00 80 80 80 80 00 00 00 00 80 80 00 00 00 00 00 "
    "00",
    // hollow: octave square on a sine
    "40 60 70 78 78 70 60 40 C0 A0 90 88 88 90 A0 C0 40 60 70 78 78 70 60 40 C0 A0 90 88 88 90 A0 "
    "C0",
    // steps: a four-level staircase
    "80 80 80 80 80 80 80 80 D0 D0 D0 D0 D0 D0 D0 D0 30 30 30 30 30 30 30 30 7F 7F 7F 7F 7F 7F 7F "
    "7F",
    // reed: asymmetric pulse with slope
    "7F 7F 70 60 50 40 30 20 10 00 F0 E0 D0 C0 B0 A0 90 80 80 80 80 80 80 80 80 80 80 80 80 80 80 "
    "80",
    // bell: inharmonic-looking high partials
    "00 60 10 D0 40 7F 20 B0 F0 50 E0 90 30 70 00 A0 00 60 10 D0 40 7F 20 B0 F0 50 E0 90 30 70 00 "
    "A0",
    // soft bass: rounded square
    "20 50 68 70 70 70 70 70 70 70 70 70 68 50 20 00 E0 B0 98 90 90 90 90 90 90 90 90 90 98 B0 E0 "
    "00",
    // vocal-ish: formant ripple on a saw
    "80 98 A0 B8 C0 D8 E0 F8 00 18 20 38 40 58 60 78 7F 60 58 40 38 20 18 00 F8 E0 D8 C0 B8 A0 98 "
    "88",
    // chime: fundamental plus fifth harmonic
    "00 40 70 50 10 F0 00 30 50 30 F0 C0 B0 D0 00 00 00 00 30 50 40 10 D0 B0 C0 F0 10 20 10 E0 A0 "
    "C0",
};

}  // namespace

std::vector<NamedWave> MakeWaveSet() {
    std::vector<NamedWave> set;
    auto add = [&set](const char* family, const WaveSamples& s) { set.push_back({family, s}); };

    for (const int amplitude : {127, 96, 64}) {
        for (const int steps : {32, 16, 8}) {
            add("saw", Saw(amplitude, steps, false));
            add("saw", Saw(amplitude, steps, true));
        }
    }
    for (const int level : {127, 64}) {
        add("square", Pulse(16, level, -level - 1 + (level == 127 ? 0 : 1)));
        add("square", Pulse(16, level, 0));
    }
    for (const int width : {1, 2, 3, 4, 6, 8, 10, 12, 14, 20, 24, 28}) {
        add("pulse", Pulse(width, 127, -128));
        add("pulse", Pulse(width, 100, -20));
    }
    for (const int peak : {16, 8, 4, 24, 12, 20}) {
        add("triangle", Triangle(peak, 127));
        add("triangle", Triangle(peak, 80));
    }

    Random random(20261216);
    add("sine", Additive({{1, 127, 0}}));
    for (int i = 0; i < 48; ++i) {
        std::vector<Partial> partials = {{1, 127, random.Below(32)}};
        const int extra = 1 + random.Below(3);
        for (int k = 0; k < extra; ++k) {
            partials.push_back({2 + random.Below(6), 10 + random.Below(100), random.Below(32)});
        }
        add("few harmonics", Additive(partials));
    }

    const std::vector<WaveSamples> bases = {Saw(127, 32, false), Pulse(16, 127, -128),
                                            Triangle(16, 127),   Additive({{1, 127, 0}}),
                                            Pulse(6, 127, -128), Saw(127, 8, true)};
    for (std::size_t a = 0; a < bases.size(); ++a) {
        for (std::size_t b = a + 1; b < bases.size(); ++b) {
            add("mixture", Mix(bases[a], bases[b], 3 + random.Below(3)));
        }
    }

    for (const char* text : kHandDrawn) {
        add("hand-drawn", FromHex(text));
    }

    for (int i = 0; i < 16; ++i) {
        WaveSamples s{};
        for (auto& v : s) {
            v = static_cast<std::int8_t>(random.Below(256) - 128);
        }
        add("random", s);
    }
    // Random walks: smoother, like noise drawn by hand.
    for (int i = 0; i < 16; ++i) {
        WaveSamples s{};
        long v = 0;
        for (auto& x : s) {
            v = std::clamp<long>(v + random.Below(81) - 40, -128, 127);
            x = static_cast<std::int8_t>(v);
        }
        add("random walk", s);
    }
    return set;
}

}  // namespace tembrix::testing
