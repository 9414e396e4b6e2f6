#pragma once

#include <algorithm>

#include "opll_tables.h"

// The stateless parts of a YM2413 operator slot: phase increment, phase to
// output, feedback and the channel's DAC level. All values are integers, as on
// the chip; right shifts of negative values round toward minus infinity.
namespace tembrix::fmchip {

// Widths and steps of the chip's operator data path.
struct Opll {
    static constexpr int kAccumulatorBits = 19;   // phase accumulator; 2^19 is one waveform cycle
    static constexpr int kPhaseBits = 10;         // top accumulator bits an operator reads
    static constexpr int kFNumberMask = 0x1FF;    // 9-bit F-number
    static constexpr int kBlockMask = 0x7;        // 3-bit block (octave)
    static constexpr int kMultipleMask = 0xF;     // 4-bit MT code
    static constexpr int kTotalLevelMask = 0x3F;  // modulator's 6-bit total level
    static constexpr int kFeedbackMask = 0x7;     // 3-bit feedback; 0 is off
    static constexpr int kVolumeMask = 0xF;       // channel's 4-bit volume; 0 is loudest
    static constexpr int kMaxAttenuation = 127;   // 7-bit attenuation, ≈0.375 dB a unit
    static constexpr int kTotalLevelStep = 2;     // attenuation units per TL step (0.75 dB)
    static constexpr int kVolumeStep = 8;         // attenuation units per volume step (3 dB)
    static constexpr int kAttenuationShift = 4;   // one attenuation unit is 16 log-sine units
    static constexpr int kMaxLogLevel = 4095;     // log level is clamped to 12 bits
    static constexpr int kFeedbackShiftBase = 8;  // feedback sum is shifted down by 8 − FB
    static constexpr int kModulationShift = 1;    // the carrier's phase moves by 2·modulator
    static constexpr int kDacShift = 3;           // the 12-bit carrier value becomes 9 DAC bits
};

// Per-sample accumulator step: ⌊F·2^B·M₂/2⌋, with M₂ twice the multiple.
// The halving only loses a bit for MT 0 with F·2^B odd.
constexpr int PhaseIncrement(int fnumber, int block, int multipleCode) {
    const int base = (fnumber & Opll::kFNumberMask) << (block & Opll::kBlockMask);
    return (base * kDoubledMultiple[multipleCode & Opll::kMultipleMask]) >> 1;
}

// The 10-bit phase an operator reads from its accumulator.
constexpr int PhaseOf(int accumulator) {
    return accumulator >> (Opll::kAccumulatorBits - Opll::kPhaseBits);
}

// Signed 12-bit output (−2043 … +2042) of an active operator at a 10-bit phase
// and a 7-bit attenuation.
//
//   phase   9      8       7 ... 0
//        [sign][mirror][  step   ]
//
// The mirror bit reads the quarter wave backwards. The negative half is the
// ones' complement of the magnitude, so it runs one lower than the positive
// half; the half-sine waveform zeroes the magnitude there, leaving −1.
constexpr int OperatorOutput(int phase, int attenuation, bool halfSine) {
    constexpr int kSignBit = 0x200;
    constexpr int kMirrorBit = 0x100;
    constexpr int kStepMask = 0xFF;
    const bool negative = (phase & kSignBit) != 0;
    const int step =
        (phase & kMirrorBit) != 0 ? kStepMask - (phase & kStepMask) : phase & kStepMask;
    const int logLevel =
        std::min(kLogSin[step] + (attenuation << Opll::kAttenuationShift), Opll::kMaxLogLevel);
    //   log level  11 ... 8     7 ... 0
    //            [ octaves ][ mantissa index ]
    int magnitude = kExponent[logLevel & 0xFF] >> (logLevel >> 8);
    if (negative && halfSine) {
        magnitude = 0;
    }
    return negative ? ~magnitude : magnitude;
}

// Phase offset the modulator feeds back to itself from its last two outputs:
// ⌊(o[n−1] + o[n−2]) / 2^(8 − FB)⌋, none for FB 0.
constexpr int FeedbackOffset(int previous, int beforePrevious, int feedback) {
    feedback &= Opll::kFeedbackMask;
    if (feedback == 0) {
        return 0;
    }
    return (previous + beforePrevious) >> (Opll::kFeedbackShiftBase - feedback);
}

// The channel's 9-bit DAC level for a carrier output: ±1 … ±256, never 0
// (a silent channel gives +1), symmetric about zero.
constexpr int DacLevel(int carrierOutput) {
    const int level = carrierOutput >> Opll::kDacShift;
    return carrierOutput >= 0 ? level + 1 : level;
}

}  // namespace tembrix::fmchip
