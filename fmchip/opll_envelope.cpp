#include "opll_envelope.h"

#include <algorithm>
#include <array>

namespace tembrix::fmchip {
namespace {

// Step patterns, one unsigned 8-bit mask per rate fraction m = rate & 3:
// bit i set means tick i of each cycle of eight ticks steps. Each unit of m
// gives a quarter more steps (4, 5, 6, 7 of 8).
constexpr std::array<std::uint8_t, 4> kStepPattern = {0xAA, 0xBA, 0xEE, 0xFE};
// Decay rates 48–51 tick on their own pattern (measured on the renders for
// m = 1–3; m = 0 never occurs there, the even ticks are assumed).
constexpr std::array<std::uint8_t, 4> kRate12StepPattern = {0x55, 0xD5, 0xDD, 0xDF};
// Fast rates, same layout: bit i set doubles the step of tick i (0, 2, 4, 6 of 8).
constexpr std::array<std::uint8_t, 4> kDoubledPattern = {0x00, 0x11, 0x55, 0x77};

constexpr int kPatternTickShift = 2;  // fast rates move along their pattern every 4 samples

constexpr int kTicksPerCycle = 8;
constexpr int kSlowestShift = 13;  // a rate-k tick comes every 2^(13 − k) samples
constexpr int kRateShift = 2;      // rate k = effective rate >> 2, fraction m = its low bits

constexpr bool Bit(std::uint8_t mask, std::uint32_t index) {
    return ((mask >> (index % kTicksPerCycle)) & 1U) != 0;
}

}  // namespace

int DecayIncrement(int rate, std::uint32_t counter) {
    const int k = rate >> kRateShift;
    const int m = rate & 3;
    const auto fraction = static_cast<std::size_t>(m);
    switch (k) {
        case 0:
            return 0;
        case 12:  // ticks on even samples
            return (counter & 1U) == 0 && Bit(kRate12StepPattern[fraction], counter >> 1) ? 1 : 0;
        case 13:  // a tick on every sample, one sample ahead (measured)
            return Bit(kStepPattern[fraction], counter + 1) ? 1 : 0;
        case 14:  // one or two on every sample, the pattern read like an attack's
            return Bit(kDoubledPattern[fraction], (counter + Eg::kCounterLead) >> kPatternTickShift)
                       ? 2
                       : 1;
        case 15:
            return 2;
        default: {
            const int shift = kSlowestShift - k;
            const std::uint32_t mask = (1U << shift) - 1;
            return (counter & mask) == 0 && Bit(kStepPattern[fraction], counter >> shift) ? 1 : 0;
        }
    }
}

int AttackMultiple(int rate, std::uint32_t counter) {
    const int k = rate >> kRateShift;
    const auto fraction = static_cast<std::size_t>(rate & 3);
    const std::uint32_t ahead = counter + Eg::kCounterLead;
    if (k == 0) {
        return 0;
    }
    if (k <= 11) {
        // Four times a decay's speed: each tick is a burst of 4 samples.
        const int shift = kSlowestShift - k;
        const std::uint32_t mask = (1U << shift) - 1;
        const bool inBurst = (ahead & mask) < static_cast<std::uint32_t>(Eg::kBurstSamples);
        return inBurst && Bit(kStepPattern[fraction], ahead >> shift) ? 1 : 0;
    }
    // Rates 48–59: a step on every sample, 1, 2 or 4 sixteenths, doubled by the pattern.
    const int base = 1 << (k - 12);
    return Bit(kDoubledPattern[fraction], ahead >> kPatternTickShift) ? 2 * base : base;
}

bool Envelope::KeyOn() {
    attackStarting_ = true;
    if (state_ == EgState::kOff || level_ >= Eg::kNearSilence) {
        state_ = EgState::kAttack;
        return true;
    }
    state_ = EgState::kDamp;
    return false;
}

void Envelope::KeyOff() {
    if (state_ != EgState::kOff) {
        state_ = EgState::kRelease;
    }
}

bool Envelope::Update(const EgRates& rates, int releaseRate, int fnumber, int block,
                      std::uint32_t counter) {
    const int before = level_;
    const int beforePrevious = previousLevel_;
    previousLevel_ = before;
    const auto rateOf = [&](int r) { return EffectiveRate(r, fnumber, block, rates.keyScaleRate); };

    switch (state_) {
        case EgState::kOff:
            return false;
        case EgState::kAttack: {
            const bool starting = attackStarting_;
            attackStarting_ = false;
            const int rate = rateOf(rates.attack);
            if (rate >> kRateShift == 15) {
                level_ = 0;
            } else if (!starting) {
                // ⌈(E + 1)·n / 16⌉, the attack's exponential curve.
                const int step =
                    ((level_ + 1) * AttackMultiple(rate, counter) + 15) >> Eg::kAttackShift;
                level_ = std::max(0, level_ - step);
            }
            // The state follows the level one sample late (measured).
            if (before == 0) {
                state_ = EgState::kDecay;
            }
            return false;
        }
        default:
            break;
    }

    int rate = 0;
    switch (state_) {
        case EgState::kDamp:
            rate = rateOf(Eg::kDampRate);
            break;
        case EgState::kDecay:
            rate = rateOf(rates.decay);
            break;
        case EgState::kSustain:
            rate = rates.sustained ? 0 : rateOf(rates.release);
            break;
        default:  // release
            rate = rateOf(releaseRate);
            break;
    }
    const int increment = DecayIncrement(rate, counter);
    level_ = std::min(Eg::kMaxLevel, level_ + increment);

    if (state_ == EgState::kDamp) {
        if (level_ < Eg::kNearSilence) {
            return false;
        }
        // The attack takes over at once; an instant attack reaches 0 on this
        // update for the carrier, on the next for the modulator (measured).
        state_ = EgState::kAttack;
        attackStarting_ = true;
        if (carrier_ && rateOf(rates.attack) >> kRateShift == 15) {
            level_ = 0;
        }
        return true;
    }
    // Near silence becomes silence: at once on a sample without a step,
    // otherwise one sample later (measured).
    if ((increment == 0 && before >= Eg::kNearSilence) || beforePrevious >= Eg::kNearSilence) {
        level_ = Eg::kMaxLevel;
    }
    if (state_ == EgState::kDecay && level_ >> Eg::kSustainLevelShift == rates.sustainLevel) {
        state_ = EgState::kSustain;
    }
    return false;
}

}  // namespace tembrix::fmchip
