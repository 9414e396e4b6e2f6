// What the reference renders show least: key scaling of rate and level, the
// sustain level, release with and without SUS, the two oscillators, and the
// built-in instruments. Expected figures come from the chip's documented
// rates and tables, not from the model's own code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "opll_envelope.h"
#include "opll_operator.h"
#include "opll_voice.h"
#include "opll_voice_channel.h"

namespace tembrix::fmchip {
namespace {

// Samples an envelope takes, after an instant attack, to decay from 0 to
// `target` at decay rate `dr`.
int DecaySamples(int dr, int sustainLevel, bool keyScaleRate, int fnumber, int block, int target) {
    EgRates rates;
    rates.attack = 15;
    rates.decay = dr;
    rates.sustainLevel = sustainLevel;
    rates.sustained = true;
    rates.keyScaleRate = keyScaleRate;
    Envelope envelope(true);
    envelope.KeyOn();
    std::uint32_t counter = 0;
    while (envelope.Level() != 0) {
        envelope.Update(rates, 0, fnumber, block, counter++);
    }
    const std::uint32_t start = counter;
    while (envelope.Level() < target && counter < start + 1000000) {
        envelope.Update(rates, 0, fnumber, block, counter++);
    }
    return static_cast<int>(counter - start);
}

// Average samples per step at a decay rate: 2^(14 − k), a quarter fewer per unit of m.
double SamplesPerStep(int rate) {
    return std::ldexp(1.0, 14 - rate / 4) * 4.0 / (4 + rate % 4);
}

TEST(OpllEnvelope, RateScalesWithBlockAndFNumberTopBit) {
    struct Case {
        int rate, fnumber, block;
        bool ksr;
        int effective;
    };
    constexpr Case kCases[] = {
        {8, 300, 7, true, 47},                                                    // 4·8 + 15
        {8, 300, 7, false, 35},                                                   // 4·8 + 15 >> 2
        {8, 100, 0, true, 32},  {11, 100, 1, false, 44}, {15, 511, 7, true, 63},  // capped
        {15, 100, 7, true, 62},  // 74: capped at 60 + its low two bits
        {14, 100, 6, true, 60},  // 68
        {0, 511, 7, true, 0},    // rate 0 holds
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(EffectiveRate(c.rate, c.fnumber, c.block, c.ksr), c.effective)
            << "R " << c.rate << " F " << c.fnumber << " B " << c.block << " KSR " << c.ksr;
    }
}

// From 0 to the floor of SL 15 (level 120) takes 952 samples at rate 44; at
// block 7, KSR makes a decay 8 times as fast.
TEST(OpllEnvelope, DecayTimeAndKeyScaleRateAtAHighBlock) {
    EXPECT_NEAR(DecaySamples(11, 15, false, 100, 1, 120), 952, 8);
    const int scaled = DecaySamples(8, 15, true, 300, 7, 120);
    const int plain = DecaySamples(8, 15, false, 300, 7, 120);
    EXPECT_NEAR(scaled, 120 * SamplesPerStep(47), SamplesPerStep(47));
    EXPECT_NEAR(plain, 120 * SamplesPerStep(35), SamplesPerStep(35));
}

// The decay stops exactly on 8·SL, and the sustained type holds it there,
// also at fast rates, where SL 0 leaves the level at 0.
TEST(OpllEnvelope, DecayStopsExactlyOnTheSustainLevel) {
    struct Case {
        int dr, fnumber, block;
        bool ksr;
    };
    // Effective decay rates 50 and 53 step one unit at a time; 63 steps by 2
    // from 0, so its level stays even.
    constexpr Case kCases[] = {{12, 290, 4, false}, {11, 290, 4, true}, {15, 290, 7, true}};
    for (const auto& c : kCases) {
        for (int sl = 0; sl < 16; ++sl) {
            EgRates rates;
            rates.attack = 15;
            rates.decay = c.dr;
            rates.sustainLevel = sl;
            rates.sustained = true;
            rates.keyScaleRate = c.ksr;
            Envelope envelope(true);
            envelope.KeyOn();
            for (std::uint32_t counter = 0; counter < 4000; ++counter) {
                envelope.Update(rates, 0, c.fnumber, c.block, counter);
            }
            EXPECT_EQ(envelope.Level(), 8 * sl) << "DR " << c.dr << " SL " << sl;
            EXPECT_EQ(envelope.State(), EgState::kSustain) << "DR " << c.dr << " SL " << sl;
        }
    }
}

// Rates 48–63 over whole cycles of their pattern (16 samples): one unit per
// 2^(14 − k) samples, m = 1, 2, 3 giving 5/4, 6/4, 7/4 as many, and 2 units a
// sample at k = 15, from whichever sample the count starts.
TEST(OpllEnvelope, FastDecayRatesStepAtTheirAverage) {
    constexpr std::uint32_t kCycle = 16;
    for (int rate = 48; rate <= 63; ++rate) {
        const int k = rate / 4;
        const int m = rate % 4;
        const int expected = k == 15 ? 2 * int(kCycle) : (int(kCycle) >> (14 - k)) * (4 + m) / 4;
        for (std::uint32_t start = 0; start < kCycle; ++start) {
            int units = 0;
            for (std::uint32_t counter = start; counter < start + 4 * kCycle; ++counter) {
                units += DecayIncrement(rate, counter);
            }
            EXPECT_EQ(units, 4 * expected) << "rate " << rate << " from " << start;
        }
    }
}

// A carrier that reaches 0 at once and holds there; the modulator never
// starts (AR 0), so the channel is the carrier alone.
PatchBytes HeldCarrier(bool sustainedType, int releaseRate, int keyScaleLevel) {
    return {0x01, static_cast<std::uint8_t>(sustainedType ? 0x21 : 0x01),
            0x3F, static_cast<std::uint8_t>(keyScaleLevel << 6),
            0x00, 0xF0,
            0x00, static_cast<std::uint8_t>(releaseRate)};
}

// Key-off to silence (the level passes 124): the carrier releases at rate 5
// with SUS, at RR for the sustained type and at rate 7 for the decaying type.
TEST(OpllVoice, ReleaseRateWithAndWithoutSus) {
    struct Case {
        const char* name;
        bool sustainedType;
        int rr;
        bool sus;
        int releaseRate;
    };
    constexpr Case kCases[] = {
        {"SUS", true, 10, true, 5},
        {"sustained type", true, 10, false, 10},
        {"decaying type", false, 1, false, 7},
    };
    constexpr int kHeld = 1000;
    for (const auto& c : kCases) {
        NotePlay play;
        play.patch = HeldCarrier(c.sustainedType, c.rr, 0);
        play.sustain = c.sus;
        play.heldSamples = kHeld;
        play.releasedSamples = 60000;
        const auto out = RenderNote(play);
        const auto last = std::find_if(out.rbegin(), out.rend(), [](int v) { return v != 1; });
        const double released = double(out.rend() - last - kHeld);
        const int rate = EffectiveRate(c.releaseRate, play.fnumber, play.block, false);
        EXPECT_NEAR(released, 124 * SamplesPerStep(rate), 2 * SamplesPerStep(rate)) << c.name;
    }
}

double Rms(const std::vector<std::int16_t>& x, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < x.size(); ++i) {
        sum += double(x[i]) * x[i];
    }
    return std::sqrt(sum / double(x.size() - from));
}

// RMS of a full-level sine through the DAC at an attenuation, over every phase.
double SineRms(int attenuation) {
    double sum = 0;
    for (int phase = 0; phase < 1024; ++phase) {
        const int level = DacLevel(OperatorOutput(phase, attenuation, false));
        sum += double(level) * level;
    }
    return std::sqrt(sum / 1024);
}

// Key scale level: KSL_TABLE[F >> 5] − 8·(8 − B) in 0.75 dB steps at KSL 3,
// half that at KSL 2, a quarter at KSL 1, nothing below zero.
TEST(OpllVoice, KeyScaleLevelAtSeveralFNumbers) {
    struct Case {
        int fnumber, block, ksl;
        int units;  // attenuation, 0.375 dB each
    };
    constexpr Case kCases[] = {
        {290, 4, 3, 52}, {290, 4, 2, 26}, {290, 4, 1, 13}, {172, 6, 3, 70},
        {384, 5, 2, 37}, {100, 2, 3, 0},  {257, 1, 3, 0},
    };
    for (const auto& c : kCases) {
        NotePlay play;
        play.fnumber = c.fnumber;
        play.block = c.block;
        play.heldSamples = 8192;
        play.patch = HeldCarrier(true, 0, 0);
        const double plain = Rms(RenderNote(play), 100);
        play.patch = HeldCarrier(true, 0, c.ksl);
        const double scaled = Rms(RenderNote(play), 100);
        // One unit is 0.38 dB; the DAC's rounding is in the expected figure.
        EXPECT_NEAR(20 * std::log10(plain / scaled), 20 * std::log10(SineRms(0) / SineRms(c.units)),
                    0.1)
            << "F " << c.fnumber << " B " << c.block << " KSL " << c.ksl;
    }
}

// Tremolo: a triangle 0 … 13 units over 13,440 samples (3.7 Hz, 4.9 dB).
// Vibrato: steps 0 … 7 every 1024 samples (6.1 Hz), at most g >> 7 (13.5 cents).
TEST(OpllLfo, PeriodsAndDepths) {
    int lowest = 99;
    int highest = -1;
    for (std::uint32_t c = 0; c < 13440; ++c) {
        ASSERT_EQ(TremoloLevel(c + 13440), TremoloLevel(c)) << c;
        lowest = std::min(lowest, TremoloLevel(c));
        highest = std::max(highest, TremoloLevel(c));
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 13);
    for (std::uint32_t c = 0; c < 8192; ++c) {
        ASSERT_EQ(VibratoStep(c + 8192), VibratoStep(c)) << c;
    }
    EXPECT_EQ(VibratoStep(1024 * 3 - 3), 3);
    const auto cents = [](int step) {
        return 1200 * std::log2(double(VibratoIncrement(384, 4, 1, step)) /
                                VibratoIncrement(384, 4, 1, 0));
    };
    EXPECT_NEAR(cents(2), 13.5, 0.1);
    EXPECT_NEAR(cents(6), -13.6, 0.1);
    EXPECT_NEAR(cents(1), 6.8, 0.1);
    EXPECT_EQ(cents(4), 0.0);

    // In a held note with AM the level follows the triangle: 13 units deep.
    NotePlay play;
    play.patch = HeldCarrier(true, 0, 0);
    play.patch[1] |= 0x80;
    play.heldSamples = 13440;
    const auto out = RenderNote(play);
    std::vector<double> levels;
    for (std::size_t start = 0; start + 448 <= out.size(); start += 448) {
        levels.push_back(Rms(
            std::vector<std::int16_t>(out.begin() + long(start), out.begin() + long(start + 448)),
            0));
    }
    const auto [quiet, loud] = std::minmax_element(levels.begin() + 1, levels.end());
    EXPECT_NEAR(20 * std::log10(*loud / *quiet), 13 * 0.3763, 0.4);
}

TEST(OpllBuiltins, NamesAndBytesAndTheSameSoundAsTheirBytes) {
    EXPECT_EQ(BuiltinName(1), "Violin");
    EXPECT_EQ(BuiltinName(13), "Synthesizer Bass");
    EXPECT_EQ(BuiltinName(15), "Electric Guitar");
    EXPECT_EQ(BuiltinPatch(3), (PatchBytes{0x13, 0x01, 0x99, 0x00, 0xF2, 0xC4, 0x11, 0x23}));
    EXPECT_EQ(BuiltinName(0), "");
    EXPECT_EQ(BuiltinName(16), "");
    EXPECT_EQ(BuiltinPatch(16), PatchBytes{});
    for (int i = 1; i <= kBuiltinCount; ++i) {
        NotePlay builtin;
        builtin.instrument = i;
        builtin.heldSamples = 3000;
        builtin.releasedSamples = 1000;
        NotePlay user = builtin;
        user.instrument = 0;
        user.patch = BuiltinPatch(i);
        EXPECT_EQ(RenderNote(builtin), RenderNote(user)) << BuiltinName(i);
    }
}

}  // namespace
}  // namespace tembrix::fmchip
