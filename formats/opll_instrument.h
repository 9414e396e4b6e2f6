#pragma once

#include "fm_voice.h"

namespace tembrix {

// A whole two-operator voice as written out: the custom voice's fields, or a
// built-in instrument by number with the fields it stands for.
struct OpllInstrument : fmchip::FmVoice {
    static constexpr int kCustom = 0;
    int preset = kCustom;  // 0: the custom voice; 1 … 15: a built-in instrument
    bool sustain = false;  // the channel's sustain bit (key-off release at rate 5)

    // The custom voice a text block writes for fields.
    static OpllInstrument FromVoiceFields(const fmchip::FmVoice& fields);
    bool operator==(const OpllInstrument&) const = default;
};

}  // namespace tembrix
