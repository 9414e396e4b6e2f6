#pragma once

#include <cstdint>

// The YM2413's envelope generator for one operator: its level over time, one
// update per output sample. The timing of every step was measured on renders
// of a die-derived model of the chip; the comments say where a rule is a
// measurement rather than a documented fact.
namespace tembrix::fmchip {

struct Eg {
    static constexpr int kMaxLevel = 127;      // 7-bit level; 127 is silence, 0 loudest
    static constexpr int kNearSilence = 124;   // from here on a level counts as silent
    static constexpr int kMaxRate = 63;        // effective rates are 6 bits
    static constexpr int kDampRate = 12;       // silences a sounding operator before a re-attack
    static constexpr int kSusReleaseRate = 5;  // carrier release with the channel's SUS bit
    static constexpr int kDecayingReleaseRate = 7;  // carrier release of the decaying EG type
    static constexpr int kAttackShift = 4;        // an attack step takes ⌈(E + 1)·n / 16⌉ off
    static constexpr int kSustainLevelShift = 3;  // SL counts in 3 dB units: E >> 3
    // Attacks and the fastest decays read the counter 3 samples ahead (measured).
    static constexpr int kCounterLead = 3;
    static constexpr int kBurstSamples = 4;  // a slow attack tick lasts 4 samples (measured)
};

enum class EgState : std::uint8_t { kOff, kDamp, kAttack, kDecay, kSustain, kRelease };

// Effective 6-bit rate from a 4-bit rate register R and the channel's key
// scale: 4·R + key scale; R = 0 is no change at all. Past 63 the rate's top
// four bits stop at 15 and its low two bits stay those of the sum (60–63).
//
//   key scale (KSR = 1)   3 2 1   0
//                        [block][F-number bit 8]      KSR = 0: that >> 2
constexpr int EffectiveRate(int rate, int fnumber, int block, bool keyScaleRate) {
    if (rate == 0) {
        return 0;
    }
    const int keyScale = ((block & 0x7) << 1) | ((fnumber >> 8) & 0x1);
    const int scaled = 4 * rate + (keyScaleRate ? keyScale : keyScale >> 2);
    return scaled <= Eg::kMaxRate ? scaled : (Eg::kMaxRate & ~3) | (scaled & 3);
}

// Units a decaying level grows by on the sample numbered `counter` since the
// chip's reset (0, 1 or 2).
int DecayIncrement(int rate, std::uint32_t counter);

// Multiple n of the attack step ⌈(E + 1)·n / 16⌉ on that sample (0 … 8).
// Rate 60–63 is handled by the caller: the level jumps to 0.
int AttackMultiple(int rate, std::uint32_t counter);

// What the envelope's registers hold for one operator.
struct EgRates {
    int attack = 0;             // AR
    int decay = 0;              // DR
    int sustainLevel = 0;       // SL
    int release = 0;            // RR
    bool sustained = false;     // EG type 1: holds at SL while the key is on
    bool keyScaleRate = false;  // KSR
};

// One operator's envelope. Update() runs once at the end of every sample.
class Envelope {
  public:
    // An instant attack after a damp reaches 0 one sample later on the
    // modulator than on the carrier (measured; the two slots sit at different
    // points of the chip's cycle).
    explicit Envelope(bool carrier) : carrier_(carrier) {}

    int Level() const { return level_; }
    EgState State() const { return state_; }

    // Key on: attack at once from near silence, otherwise the damp first.
    // Returns true when the attack starts (the operator's phase restarts).
    bool KeyOn();
    // Key off: the release starts after the next update.
    void KeyOff();

    // `releaseRate` is the rate register the release uses (see the channel).
    // Returns true when a damp has just ended in an attack.
    bool Update(const EgRates& rates, int releaseRate, int fnumber, int block,
                std::uint32_t counter);

  private:
    // One update in the current state.
    bool Step(const EgRates& rates, int releaseRate, int fnumber, int block, std::uint32_t counter);

    bool carrier_;
    int level_ = Eg::kMaxLevel;
    EgState state_ = EgState::kOff;
    bool attackStarting_ = false;  // the first update of an attack leaves the level
    bool releasePending_ = false;  // key-off: the release starts after the next update
};

}  // namespace tembrix::fmchip
