#pragma once

#include "opll_operator.h"

namespace tembrix::fmchip {

// One operator's waveform registers.
struct OperatorPatch {
    int multipleCode = 1;   // MT, 0 … 15
    bool halfSine = false;  // waveform bit: negative half silenced
};

// The registers of one two-operator melody channel that this model varies.
// Values outside a field's width keep only the field's bits, as a register
// write would.
struct ChannelPatch {
    OperatorPatch modulator;
    OperatorPatch carrier;
    int totalLevel = 0;  // modulator TL, 0 … 63 (0.75 dB steps)
    int feedback = 0;    // FB, 0 (off) … 7
    int volume = 0;      // channel volume, 0 (loudest) … 15 (3 dB steps)
    int fnumber = 0;     // 9-bit F-number
    int block = 0;       // 3-bit block
};

// Both operators' outputs in one sample.
struct ChannelSample {
    int modulator = 0;  // signed 12-bit
    int carrier = 0;    // signed 12-bit; the channel's signal
};

// One YM2413 melody channel from key-on, one sample per step at clock/72.
//
// Envelopes are not modelled: the channel assumes the patches with attack
// rate 15, decay rate 0, sustain level 0, sustained EG type and a held key, for
// which each operator's envelope jumps from silence straight to 0 attenuation
// when the operator starts, and stays there. Key scaling, tremolo and vibrato
// are off.
class Channel {
  public:
    // A fresh channel whose key goes on with the first Step().
    explicit Channel(const ChannelPatch& patch);

    // Computes the next sample: modulator first, then the carrier it drives;
    // then both accumulators advance.
    ChannelSample Step();

    // The same patch in the same state: every later sample will be the same.
    bool operator==(const Channel&) const = default;

  private:
    int carrierIncrement_;
    int modulatorIncrement_;
    int modulatorAttenuation_;
    int carrierAttenuation_;
    int feedback_;
    bool modulatorHalfSine_;
    bool carrierHalfSine_;

    int carrierAccumulator_ = 0;
    int modulatorAccumulator_ = 0;
    int previousModulator_ = 0;        // o_m[n−1]
    int beforePreviousModulator_ = 0;  // o_m[n−2]
    int samplesSinceKeyOn_ = 0;        // counts up to kModulatorStart, then stays
};

}  // namespace tembrix::fmchip
