#include "wave_set.h"

#include <algorithm>
#include <cmath>

#include "synthetic_table.h"
#include "voice_text.h"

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

// Musicians draw on an editor's grid: every sample a multiple of step,
// rounded to the nearest, kept within the sample range.
WaveSamples Quantise(const WaveSamples& s, int step) {
    WaveSamples q{};
    for (int n = 0; n < kN; ++n) {
        const long v =
            s[n] >= 0 ? (s[n] + step / 2) / step * step : -((-s[n] + step / 2) / step * step);
        q[n] = Clip(v);
    }
    return q;
}

// gain/8 times the wave plus offset, clipped as an editor clips it.
WaveSamples Drive(const WaveSamples& s, int gain, int offset) {
    WaveSamples d{};
    for (int n = 0; n < kN; ++n) {
        d[n] = Clip(s[n] * gain / 8 + offset);
    }
    return d;
}

// The wave's every other sample, twice: it sounds an octave up.
WaveSamples Doubled(const WaveSamples& s) {
    WaveSamples d{};
    for (int n = 0; n < kN; ++n) {
        d[n] = s[(2 * n) % kN];
    }
    return d;
}

// A few segments, each held flat or ramped from the last level to a new
// one, as a wave is drawn with the mouse.
WaveSamples Drawn(Random& random) {
    WaveSamples s{};
    const int segments = 3 + random.Below(6);
    std::vector<int> starts = {0};
    for (int k = 1; k < segments; ++k) {
        starts.push_back(starts.back() + 1 + random.Below(std::max(1, kN / segments * 2 - 1)));
    }
    starts.push_back(kN);
    long level = random.Below(256) - 128;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        const int from = std::min(starts[k], kN);
        const int to = std::min(starts[k + 1], kN);
        const long next = random.Below(256) - 128;
        const bool ramp = random.Below(3) == 0;
        for (int n = from; n < to; ++n) {
            s[n] = Clip(ramp ? level + (next - level) * (n - from) / std::max(1, to - from) : next);
        }
        level = next;
    }
    return s;
}

// A walk of small random steps, its drift taken out so that the end meets
// the start, smoothed over three samples and scaled to the full range.
WaveSamples SoftWalk(Random& random) {
    std::array<long, kN> v{};
    long x = 0;
    for (int n = 0; n < kN; ++n) {
        v[n] = x;
        x += random.Below(49) - 24;
    }
    std::array<long, kN> smooth{};
    long peak = 1;
    for (int n = 0; n < kN; ++n) {
        const long level = v[n] - x * n / kN;
        v[n] = level;
    }
    for (int n = 0; n < kN; ++n) {
        smooth[n] = v[(n + kN - 1) % kN] + 2 * v[n] + v[(n + 1) % kN];
        peak = std::max(peak, std::abs(smooth[n]));
    }
    WaveSamples s{};
    for (int n = 0; n < kN; ++n) {
        s[n] = Clip(smooth[n] * 127 / peak);
    }
    return s;
}

// The amplitudes musicians give the harmonics of a "mixed sine": halves,
// quarters and so on of the fundamental, or anything in between.
int MusicianAmplitude(Random& random) {
    constexpr std::array<int, 6> kLevels = {127, 96, 64, 48, 32, 16};
    return random.Below(2) == 0 ? kLevels[static_cast<std::size_t>(random.Below(6))]
                                : 16 + random.Below(112);
}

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

std::vector<NamedWave> MakeMusicianWaveSet() {
    std::vector<NamedWave> set;
    auto add = [&set](const char* family, const WaveSamples& s) { set.push_back({family, s}); };
    Random random(20261217);

    // "Mixed sine": 2-5 of the first eight harmonics, in phase or not; the
    // fundamental is not always the loudest.
    for (int i = 0; i < 40; ++i) {
        std::vector<Partial> partials = {{1, MusicianAmplitude(random), 0}};
        const int count = 1 + random.Below(4);
        const bool inPhase = random.Below(2) == 0;
        for (int k = 0; k < count; ++k) {
            partials.push_back(
                {2 + random.Below(7), MusicianAmplitude(random), inPhase ? 0 : random.Below(32)});
        }
        add("mixed sine", Quantise(Additive(partials), 1 + random.Below(2) * 7));
    }
    // One cycle of a played sound: harmonics falling off from a formant
    // peak, at random phases, as a sample cut to 32 points gives them.
    for (int i = 0; i < 30; ++i) {
        const int peak = 1 + random.Below(6);
        const int fall = 2 + random.Below(4);  // in 8ths of the level per harmonic
        std::vector<Partial> partials;
        for (int h = 1; h <= 12; ++h) {
            int level = 127;
            for (int d = std::abs(h - peak); d > 0; --d) {
                level = level * (8 - fall) / 8;
            }
            partials.push_back({h, level * (48 + random.Below(81)) / 128, random.Below(32)});
        }
        add("sampled", Quantise(Additive(partials), 1 + random.Below(2) * 7));
    }
    // Bass: the first three or four harmonics strong, often driven into the rails.
    for (int i = 0; i < 30; ++i) {
        std::vector<Partial> partials = {{1, 127, 0},
                                         {2, 40 + random.Below(88), random.Below(32)},
                                         {3, 20 + random.Below(80), random.Below(32)}};
        if (random.Below(2) == 0) {
            partials.push_back({4, random.Below(64), random.Below(32)});
        }
        add("bass", Drive(Additive(partials), 8 + random.Below(9), 0));
    }
    // Drawn on a 16- or 32-level grid: plateaus, steps and a few ramps.
    for (int i = 0; i < 40; ++i) {
        add("drawn", Quantise(Drawn(random), random.Below(2) == 0 ? 16 : 8));
    }
    // A common shape with an offset, turned up until it clips.
    const std::vector<WaveSamples> shapes = {Additive({{1, 127, 0}}), Saw(127, 32, false),
                                             Triangle(16, 127), Triangle(8, 127),
                                             Additive({{1, 127, 0}, {2, 64, 0}})};
    for (int i = 0; i < 30; ++i) {
        const WaveSamples& shape = shapes[static_cast<std::size_t>(random.Below(5))];
        add("offset and clipped", Drive(shape, 8 + random.Below(17), random.Below(121) - 60));
    }
    // Pulse widths at the levels musicians type, some with a sloped edge.
    constexpr std::array<std::array<int, 2>, 4> kLevels = {
        {{127, -128}, {127, 0}, {96, -96}, {112, -64}}};
    for (int i = 0; i < 24; ++i) {
        const auto& level = kLevels[static_cast<std::size_t>(i % 4)];
        WaveSamples s = Pulse(2 + random.Below(15), level[0], level[1]);
        if (random.Below(3) == 0) {
            s = Mix(s, Pulse(1 + random.Below(16), level[0], level[1]), 5);
        }
        add("pulse width", s);
    }
    // Saw and triangle blended, with a few harmonics at random phases.
    for (int i = 0; i < 30; ++i) {
        const WaveSamples blend = Mix(Saw(127, 32, random.Below(2) == 0),
                                      Triangle(4 + random.Below(25), 127), 1 + random.Below(7));
        const int count = 1 + random.Below(3);
        std::vector<Partial> partials;
        partials.reserve(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) {
            partials.push_back({2 + random.Below(8), 127, random.Below(32)});
        }
        add("blend", Mix(blend, Additive(partials), 5 + random.Below(3)));
    }
    for (int i = 0; i < 20; ++i) {
        add("soft walk", Quantise(SoftWalk(random), 1 + random.Below(2) * 7));
    }
    // An octave up: any of the above kinds drawn twice in 32 samples.
    for (int i = 0; i < 40; ++i) {
        const std::size_t from =
            static_cast<std::size_t>(random.Below(static_cast<int>(set.size())));
        add("octave", Doubled(set[from].samples));
    }
    return set;
}

std::vector<NamedWave> HalfOf(const std::vector<NamedWave>& waves, int part) {
    std::vector<NamedWave> half;
    for (std::size_t i = static_cast<std::size_t>(part); i < waves.size(); i += 2) {
        half.push_back(waves[i]);
    }
    return half;
}

std::string WaveSetVoiceText(int count) {
    std::string text;
    const auto waves = MakeWaveSet();
    for (int v = 0; v < count; ++v) {
        text += SampleVoiceText(v, waves[static_cast<std::size_t>(v * 7) % waves.size()].samples);
    }
    return text;
}

}  // namespace tembrix::testing
