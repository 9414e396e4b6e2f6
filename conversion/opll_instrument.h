#pragma once

#include "conversion_record.h"

namespace tembrix {

// One operator with every field the chip gives it, in the text's column
// order (AR DR SL RR KL MT AM VB EG KR DT).
struct OpllOperator {
    int attackRate = 15;        // AR, 0 … 15
    int decayRate = 0;          // DR, 0 … 15
    int sustainLevel = 0;       // SL, 0 … 15
    int releaseRate = 0;        // RR, 0 … 15
    int keyScaleLevel = 0;      // KL, 0 … 3
    int multiple = 1;           // MT, 0 … 15
    bool tremolo = false;       // AM
    bool vibrato = false;       // VB
    bool sustained = true;      // EG: the level holds at SL while the key is on
    bool keyScaleRate = false;  // KR
    bool halfSine = false;      // DT: the waveform's negative half silenced

    bool operator==(const OpllOperator&) const = default;
};

// A whole two-operator voice as written out: the custom voice's fields, or a
// built-in instrument by number with the fields it stands for.
struct OpllInstrument {
    static constexpr int kCustom = 0;
    int preset = kCustom;  // 0: the custom voice; 1 … 15: a built-in instrument
    int totalLevel = 0;    // modulator TL, 0 … 63
    int feedback = 0;      // FB, 0 … 7
    bool sustain = false;  // the channel's sustain bit (key-off release at rate 5)
    OpllOperator modulator;
    OpllOperator carrier{.releaseRate = 15};

    // The voice a text block writes for fields: the envelope and the other
    // columns fixed, the carrier released at once.
    static OpllInstrument FromVoiceFields(const FmVoiceFields& fields);
    bool operator==(const OpllInstrument&) const = default;
};

// The instrument that a converted voice is written as.
OpllInstrument InstrumentForVoice(const ConvertedVoice& voice);

}  // namespace tembrix
