/*
 * Runs one two-operator melody channel sample by sample. The constructor and SetPatch work out the
 * levels that depend only on the registers. Step applies pending key changes and phase restarts,
 * refreshes the phase increments when the vibrato step moves, and computes the modulator first
 * because its output shifts the carrier's phase on the same sample. Phases and envelopes advance
 * after the output is formed, so their new values are heard on the next call. Step expects one
 * call per chip sample, with a counter that rises by one.
 */
#include "opll_voice_channel.h"

#include <algorithm>

#include "opll_operator.h"

namespace tembrix::fmchip {
namespace {

// Key scale level by the F-number's top four bits, in 0.75 dB units at
// block 8 (the scale drops 8 units an octave below).
constexpr std::array<int, 16> kKeyScaleLevel = {0,  32, 40, 45, 48, 51, 53, 55,
                                                56, 58, 59, 60, 61, 62, 63, 64};
constexpr int kKeyScaleOctave = 8;  // units per block below block 8
constexpr int kAccumulatorMask = (1 << Opll::kAccumulatorBits) - 1;
constexpr int kPhaseMask = (1 << Opll::kPhaseBits) - 1;
constexpr int kTremoloCycle = 2 * Lfo::kTremoloTop;  // steps up and down
constexpr int kCarrierResetDelay = 1;  // after a damp, the carrier's phase restarts a sample later
constexpr int kModulatorResetDelay = 2;  // and the modulator's one more sample later (measured)

// Attenuation units of key scale level KSL (0–3) for a note.
int KeyScaleAttenuation(int keyScaleLevel, int fnumber, int block) {
    if (keyScaleLevel == 0) {
        return 0;
    }
    // Low notes would go negative, so the level is held at 0. F-number 290 in block 4 reads entry
    // 9, giving 58 − 32 = 26; doubled to 52, it ends as 52 for KSL 3, 26 for KSL 2 and 13 for KSL
    // 1.
    const int level = kKeyScaleLevel[static_cast<std::size_t>((fnumber >> 5) & 0xF)] -
                      kKeyScaleOctave * (8 - block);
    return (2 * std::max(0, level)) >> (3 - keyScaleLevel);
}

// Key scale level and waveform stay at their defaults here, because those bits sit in bytes 2 and
// 3 beside unrelated fields; DecodePatch fills them in afterwards.
VoiceOperator DecodeOperator(std::uint8_t flags, std::uint8_t attackDecay,
                             std::uint8_t sustainRelease) {
    VoiceOperator op;
    op.tremolo = (flags & 0x80) != 0;
    op.vibrato = (flags & 0x40) != 0;
    op.rates.sustained = (flags & 0x20) != 0;
    op.rates.keyScaleRate = (flags & 0x10) != 0;
    op.multipleCode = flags & 0x0F;
    op.rates.attack = attackDecay >> 4;
    op.rates.decay = attackDecay & 0x0F;
    op.rates.sustainLevel = sustainRelease >> 4;
    op.rates.release = sustainRelease & 0x0F;
    return op;
}

}  // namespace

VoicePatch DecodePatch(const std::array<std::uint8_t, 8>& bytes) {
    VoicePatch patch;
    patch.modulator = DecodeOperator(bytes[0], bytes[4], bytes[6]);
    patch.carrier = DecodeOperator(bytes[1], bytes[5], bytes[7]);
    patch.modulator.keyScaleLevel = bytes[2] >> 6;
    patch.totalLevel = bytes[2] & 0x3F;
    patch.carrier.keyScaleLevel = bytes[3] >> 6;
    patch.carrier.halfSine = (bytes[3] & 0x10) != 0;
    patch.modulator.halfSine = (bytes[3] & 0x08) != 0;
    patch.feedback = bytes[3] & 0x07;
    return patch;
}

int TremoloLevel(std::uint32_t counter) {
    // A full cycle is 210 steps of 64 samples, 13440 in all. Counter 6718 plus the lead of 2 gives
    // step 105, the top, and 105 >> 3 = 13; step 106 folds back to 104.
    const int step = static_cast<int>(((counter + Lfo::kTremoloLead) / Lfo::kTremoloStepSamples) %
                                      kTremoloCycle);
    const int level = step <= Lfo::kTremoloTop ? step : kTremoloCycle - step;
    return level >> Lfo::kTremoloShift;
}

int VibratoStep(std::uint32_t counter) {
    return static_cast<int>(((counter + Lfo::kVibratoLead) / Lfo::kVibratoStepSamples) & 7U);
}

int VibratoIncrement(int fnumber, int block, int multipleCode, int vibratoStep) {
    // Vibrato moves the doubled F-number before the block shift, so the swing grows with the
    // octave. F-number 290, block 4 and code 1 give 580, raised to 584 on step 2: 584 · 16 / 2 =
    // 4672 against 4640 without vibrato. Below F-number 64 both shifts give 0 and the pitch stays
    // put.
    int doubled = 2 * (fnumber & Opll::kFNumberMask);  // 10 bits
    switch (vibratoStep) {
        case 1:
        case 3:
            doubled += doubled >> 8;
            break;
        case 2:
            doubled += doubled >> 7;
            break;
        case 5:
        case 7:
            doubled -= doubled >> 8;
            break;
        case 6:
            doubled -= doubled >> 7;
            break;
        default:  // 0 and 4: the note itself
            break;
    }
    const int base = (doubled << (block & Opll::kBlockMask)) >> 1;
    return (base *
            kDoubledMultiple[static_cast<std::size_t>(multipleCode & Opll::kMultipleMask)]) >>
           1;
}

VoiceChannel::VoiceChannel(const VoicePatch& patch, int fnumber, int block, int volume,
                           bool sustain)
    : patch_(patch),
      fnumber_(fnumber & Opll::kFNumberMask),
      block_(block & Opll::kBlockMask),
      volume_(volume & Opll::kVolumeMask),
      sustain_(sustain) {
    // The slots start with no fixed attenuation, so the levels must be set before the first Step;
    // the increments can wait for it, since vibratoStep_ starts at −1.
    SetLevels();
}

void VoiceChannel::SetLevels() {
    modulator_.fixedAttenuation =
        Opll::kTotalLevelStep * (patch_.totalLevel & Opll::kTotalLevelMask) +
        KeyScaleAttenuation(patch_.modulator.keyScaleLevel, fnumber_, block_);
    carrier_.fixedAttenuation = Opll::kVolumeStep * volume_ +
                                KeyScaleAttenuation(patch_.carrier.keyScaleLevel, fnumber_, block_);
}

void VoiceChannel::SetPatch(const VoicePatch& patch) {
    patch_ = patch;
    SetLevels();
    // The multiples and vibrato may have changed: the increments are worked
    // out again on the coming sample.
    vibratoStep_ = -1;
}

bool VoiceChannel::CarrierSilent() const {
    return carrier_.envelope.Level() >= Eg::kMaxLevel;
}

void VoiceChannel::SetKey(bool on) {
    // Only a request is stored. A second call before the next Step overwrites the first, so just
    // the last key state takes effect.
    carrier_.keyPending = true;
    carrier_.keyOn = on;
}

void VoiceChannel::ApplyKey(Slot& slot, bool on) {
    if (!on) {
        slot.envelope.KeyOff();
    } else if (slot.envelope.KeyOn()) {
        // When KeyOn returns false the phase runs on, and its restart is left to the end of a damp
        // in Step.
        slot.accumulator = 0;
    }
}

void VoiceChannel::UpdateIncrements(int vibratoStep) {
    vibratoStep_ = vibratoStep;
    modulator_.increment = VibratoIncrement(fnumber_, block_, patch_.modulator.multipleCode,
                                            patch_.modulator.vibrato ? vibratoStep : 0);
    carrier_.increment = VibratoIncrement(fnumber_, block_, patch_.carrier.multipleCode,
                                          patch_.carrier.vibrato ? vibratoStep : 0);
}

int VoiceChannel::Attenuation(const Slot& slot, const VoiceOperator& op, int tremolo) const {
    const int total = slot.envelope.Level() + slot.fixedAttenuation + (op.tremolo ? tremolo : 0);
    return std::min(total, Opll::kMaxAttenuation);
}

int VoiceChannel::Step(std::uint32_t counter) {
    // The modulator takes a key change one sample after the carrier.
    if (modulator_.keyPending) {
        modulator_.keyPending = false;
        ApplyKey(modulator_, modulator_.keyOn);
    }
    // This block must follow the modulator's: run first, it would raise the modulator's request in
    // time for this same sample and lose the one-sample lag.
    if (carrier_.keyPending) {
        carrier_.keyPending = false;
        ApplyKey(carrier_, carrier_.keyOn);
        modulator_.keyPending = true;
        modulator_.keyOn = carrier_.keyOn;
    }
    // Counts set at the end of one Step are first decremented on the next, so 1 clears the
    // carrier's phase there and 2 clears the modulator's a call later, before the phases are read.
    for (Slot* slot : {&carrier_, &modulator_}) {
        if (slot->resetIn > 0 && --slot->resetIn == 0) {
            slot->accumulator = 0;
        }
    }
    const int vibratoStep = VibratoStep(counter);
    if (vibratoStep != vibratoStep_) {
        UpdateIncrements(vibratoStep);
    }
    const int tremolo = TremoloLevel(counter);

    // A silent operator (level 127) outputs exactly 0.
    int modulatorOut = 0;
    if (modulator_.envelope.Level() < Eg::kMaxLevel) {
        const int offset =
            FeedbackOffset(previousModulator_, beforePreviousModulator_, patch_.feedback);
        const int phase = (PhaseOf(modulator_.accumulator) + offset) & kPhaseMask;
        modulatorOut = OperatorOutput(phase, Attenuation(modulator_, patch_.modulator, tremolo),
                                      patch_.modulator.halfSine);
    }
    int carrierOut = 0;
    if (carrier_.envelope.Level() < Eg::kMaxLevel && !carrierMuted_) {
        const int modulation = modulatorOut << Opll::kModulationShift;
        const int phase = (PhaseOf(carrier_.accumulator) + modulation) & kPhaseMask;
        carrierOut = OperatorOutput(phase, Attenuation(carrier_, patch_.carrier, tremolo),
                                    patch_.carrier.halfSine);
    }
    // Cleared before the envelope update below, which may set it again for the next sample.
    carrierMuted_ = false;
    // A silent modulator enters the history as 0, so old feedback is gone after two samples.
    beforePreviousModulator_ = previousModulator_;
    previousModulator_ = modulatorOut;
    carrier_.accumulator = (carrier_.accumulator + carrier_.increment) & kAccumulatorMask;
    modulator_.accumulator = (modulator_.accumulator + modulator_.increment) & kAccumulatorMask;

    // The carrier releases at the SUS rate, at RR (sustained EG type) or at
    // the decaying type's rate; the modulator's level holds from key-off.
    const EgRates& carrierRates = patch_.carrier.rates;
    const int carrierRelease = sustain_                 ? Eg::kSusReleaseRate
                               : carrierRates.sustained ? carrierRates.release
                                                        : Eg::kDecayingReleaseRate;
    if (carrier_.envelope.Update(carrierRates, carrierRelease, fnumber_, block_, counter)) {
        // A damp has ended: both phases restart, and the carrier is silent
        // for one sample.
        carrierMuted_ = true;
        carrier_.resetIn = kCarrierResetDelay;
        modulator_.resetIn = kModulatorResetDelay;
    }
    modulator_.envelope.Update(patch_.modulator.rates, 0, fnumber_, block_, counter);
    return DacLevel(carrierOut);
}

}  // namespace tembrix::fmchip
