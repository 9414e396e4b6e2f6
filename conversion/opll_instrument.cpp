#include "opll_instrument.h"

namespace tembrix {

OpllInstrument OpllInstrument::FromVoiceFields(const FmVoiceFields& fields) {
    OpllInstrument voice;
    voice.totalLevel = fields.totalLevel;
    voice.feedback = fields.feedback;
    voice.modulator.multiple = fields.modulatorMultiple;
    voice.modulator.halfSine = fields.modulatorHalfSine;
    voice.carrier.multiple = fields.carrierMultiple;
    voice.carrier.halfSine = fields.carrierHalfSine;
    return voice;
}

OpllInstrument InstrumentForVoice(const ConvertedVoice& voice) {
    return OpllInstrument::FromVoiceFields(voice.fields);
}

}  // namespace tembrix
