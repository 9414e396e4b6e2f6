#include "opll_channel.h"

namespace tembrix::fmchip {
namespace {

// Key-on timing of a fresh chip, counted from the carrier's key-on sample n = 0.
// The carrier is silent at n = 0 and plays from n = 1 with phase n·inc. The
// modulator's accumulator is reset one sample later, at n = 1, while it is
// still silent; it plays from n = 2 with phase (n − 1)·inc, one increment
// behind the carrier.
constexpr int kCarrierStart = 1;
constexpr int kModulatorReset = 1;
constexpr int kModulatorStart = 2;

constexpr int kAccumulatorMask = (1 << Opll::kAccumulatorBits) - 1;
constexpr int kPhaseMask = (1 << Opll::kPhaseBits) - 1;

}  // namespace

Channel::Channel(const ChannelPatch& patch)
    : carrierIncrement_(PhaseIncrement(patch.fnumber, patch.block, patch.carrier.multipleCode)),
      modulatorIncrement_(PhaseIncrement(patch.fnumber, patch.block, patch.modulator.multipleCode)),
      modulatorAttenuation_(
          std::min(Opll::kTotalLevelStep * (patch.totalLevel & Opll::kTotalLevelMask),
                   Opll::kMaxAttenuation)),
      carrierAttenuation_(
          std::min(Opll::kVolumeStep * (patch.volume & Opll::kVolumeMask), Opll::kMaxAttenuation)),
      feedback_(patch.feedback & Opll::kFeedbackMask),
      modulatorHalfSine_(patch.modulator.halfSine),
      carrierHalfSine_(patch.carrier.halfSine) {}

ChannelSample Channel::Step() {
    // A silent operator outputs exactly 0, never the ones' complement −1.
    ChannelSample out;
    if (samplesSinceKeyOn_ >= kModulatorStart) {
        const int offset = FeedbackOffset(previousModulator_, beforePreviousModulator_, feedback_);
        const int phase = (PhaseOf(modulatorAccumulator_) + offset) & kPhaseMask;
        out.modulator = OperatorOutput(phase, modulatorAttenuation_, modulatorHalfSine_);
    }
    if (samplesSinceKeyOn_ >= kCarrierStart) {
        const int modulation = out.modulator << Opll::kModulationShift;
        const int phase = (PhaseOf(carrierAccumulator_) + modulation) & kPhaseMask;
        out.carrier = OperatorOutput(phase, carrierAttenuation_, carrierHalfSine_);
    }

    // The feedback memory takes in the silent samples' zeros too.
    beforePreviousModulator_ = previousModulator_;
    previousModulator_ = out.modulator;

    carrierAccumulator_ = (carrierAccumulator_ + carrierIncrement_) & kAccumulatorMask;
    if (samplesSinceKeyOn_ >= kModulatorReset) {
        modulatorAccumulator_ = (modulatorAccumulator_ + modulatorIncrement_) & kAccumulatorMask;
    }
    if (samplesSinceKeyOn_ < kModulatorStart) {
        ++samplesSinceKeyOn_;
    }
    return out;
}

}  // namespace tembrix::fmchip
