#include "opll_envelope.h"

#include <algorithm>
#include <array>

namespace tembrix::fmchip {
namespace {

// Step patterns, one unsigned 8-bit mask per rate fraction m = rate & 3:
// bit i set means tick i of each cycle of eight ticks steps. Each unit of m
// gives a quarter more steps (4, 5, 6, 7 of 8).
constexpr std::array<std::uint8_t, 4> kStepPattern = {0xAA, 0xBA, 0xEE, 0xFE};
// Rates 48–63, same layout: on a tick whose bit is set the operator steps as
// at the next rate k + 1 (0, 2, 4, 6 of 8 ticks, again a quarter more per m).
constexpr std::array<std::uint8_t, 4> kDoubledPattern = {0x00, 0x11, 0x55, 0x77};

constexpr int kPatternTickShift = 2;  // fast rates move along their pattern every 4 samples

constexpr int kTicksPerCycle = 8;
constexpr int kSlowestShift = 13;     // a rate-k tick comes every 2^(13 − k) samples
constexpr int kRateShift = 2;         // rate k = effective rate >> 2, fraction m = its low bits
constexpr int kFastRate = 12;         // k from which the doubled pattern applies
constexpr int kEverySampleRate = 14;  // k whose decay steps on every sample
constexpr int kMaxRateHigh = 15;      // k: a decay grows by 2 a sample, an attack is instant

constexpr bool Bit(std::uint8_t mask, std::uint32_t index) {
    return ((mask >> (index % kTicksPerCycle)) & 1U) != 0;
}

// From rate 48 on, the pattern moves one tick every 4 samples. On a doubled
// tick a decay at k = 12, 13 or 14 steps as at k + 1 and an attack's step
// doubles, which gives m its quarter more (measured on the renders' decays
// at every k and m).
bool DoubledTick(int rate, std::uint32_t counter) {
    return Bit(kDoubledPattern[static_cast<std::size_t>(rate & 3)],
               (counter + Eg::kCounterLead) >> kPatternTickShift);
}

}  // namespace

int DecayIncrement(int rate, std::uint32_t counter) {
    int k = rate >> kRateShift;
    if (k == 0) {
        return 0;
    }
    if (k < kFastRate) {
        const int shift = kSlowestShift - k;
        const std::uint32_t mask = (1U << shift) - 1;
        const std::uint8_t pattern = kStepPattern[static_cast<std::size_t>(rate & 3)];
        return (counter & mask) == 0 && Bit(pattern, counter >> shift) ? 1 : 0;
    }
    if (k < kMaxRateHigh && DoubledTick(rate, counter)) {
        ++k;
    }
    if (k == kMaxRateHigh) {
        return 2;
    }
    // One step every 4 samples at k = 12, every 2 at 13, every sample at 14.
    const std::uint32_t mask = (1U << (kEverySampleRate - k)) - 1;
    return (counter & mask) == 0 ? 1 : 0;
}

int AttackMultiple(int rate, std::uint32_t counter) {
    const int k = rate >> kRateShift;
    if (k == 0) {
        return 0;
    }
    if (k < kFastRate) {
        // Four times a decay's speed: each tick is a burst of 4 samples.
        const std::uint32_t ahead = counter + Eg::kCounterLead;
        const int shift = kSlowestShift - k;
        const std::uint32_t mask = (1U << shift) - 1;
        const bool inBurst = (ahead & mask) < static_cast<std::uint32_t>(Eg::kBurstSamples);
        const std::uint8_t pattern = kStepPattern[static_cast<std::size_t>(rate & 3)];
        return inBurst && Bit(pattern, ahead >> shift) ? 1 : 0;
    }
    // Rates 48–59: a step on every sample, 1, 2 or 4 sixteenths, twice that
    // on a doubled tick.
    const int base = 1 << (k - kFastRate);
    return DoubledTick(rate, counter) ? 2 * base : base;
}

bool Envelope::KeyOn() {
    attackStarting_ = true;
    releasePending_ = false;
    if (state_ == EgState::kOff || level_ >= Eg::kNearSilence) {
        state_ = EgState::kAttack;
        return true;
    }
    state_ = EgState::kDamp;
    return false;
}

void Envelope::KeyOff() {
    releasePending_ = state_ != EgState::kOff;
}

bool Envelope::Update(const EgRates& rates, int releaseRate, int fnumber, int block,
                      std::uint32_t counter) {
    // The sample the key goes off on still steps as the old state does; the
    // release starts on the next (measured at fast release rates).
    const bool releasing = releasePending_;
    releasePending_ = false;
    const bool attackStarted = Step(rates, releaseRate, fnumber, block, counter);
    if (releasing) {
        state_ = EgState::kRelease;
    }
    return attackStarted;
}

bool Envelope::Step(const EgRates& rates, int releaseRate, int fnumber, int block,
                    std::uint32_t counter) {
    const int before = level_;
    const auto rateOf = [&](int r) { return EffectiveRate(r, fnumber, block, rates.keyScaleRate); };

    switch (state_) {
        case EgState::kOff:
            return false;
        case EgState::kAttack: {
            const bool starting = attackStarting_;
            attackStarting_ = false;
            const int rate = rateOf(rates.attack);
            if (rate >> kRateShift == kMaxRateHigh) {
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
        case EgState::kDecay:
            // A sample that starts on the sustain level ends the decay without
            // a step, so a decay to SL 0 leaves the level at 0 (measured).
            if (before >> Eg::kSustainLevelShift == rates.sustainLevel) {
                state_ = EgState::kSustain;
                return false;
            }
            break;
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
        if (carrier_ && rateOf(rates.attack) >> kRateShift == kMaxRateHigh) {
            level_ = 0;
        }
        return true;
    }
    // Near silence becomes silence: a sample that starts at 124 or more ends
    // at 127, whatever its step (measured).
    if (before >= Eg::kNearSilence) {
        level_ = Eg::kMaxLevel;
    }
    return false;
}

}  // namespace tembrix::fmchip
