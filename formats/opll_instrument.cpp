/*
 * Copies voice fields into the base part, leaving preset and sustain at their defaults.
 */
#include "opll_instrument.h"

namespace tembrix {

OpllInstrument OpllInstrument::FromVoiceFields(const fmchip::FmVoice& fields) {
    OpllInstrument voice;
    static_cast<fmchip::FmVoice&>(voice) = fields;
    return voice;
}

}  // namespace tembrix
