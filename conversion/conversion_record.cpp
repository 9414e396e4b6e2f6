#include "conversion_record.h"

namespace tembrix {

FmVoiceFields FmVoiceFields::FromIndex(FmPatchIndex index) {
    FmVoiceFields f;
    f.totalLevel = PatchTotalLevel(index);
    f.feedback = PatchFeedback(index);
    f.modulatorMultiple = PatchMultiple(index);
    f.modulatorHalfSine = PatchHalfSine(index) != 0;
    return f;
}

fmchip::FmVoice FmVoiceFields::Voice() const {
    fmchip::FmVoice voice;
    voice.totalLevel = totalLevel;
    voice.feedback = feedback;
    // AR 15 and the sustained EG type with DR 0: full level from key-on, held.
    voice.modulator.attackRate = 15;
    voice.modulator.sustained = 1;
    voice.modulator.multiple = modulatorMultiple;
    voice.modulator.halfSine = modulatorHalfSine ? 1 : 0;
    voice.carrier = voice.modulator;
    voice.carrier.releaseRate = 15;
    voice.carrier.multiple = carrierMultiple;
    voice.carrier.halfSine = carrierHalfSine ? 1 : 0;
    return voice;
}

}  // namespace tembrix
