#pragma once

#include <array>
#include <string_view>

#include "opll_channel.h"
#include "opll_voice.h"

// An FM voice as the voice text writes it (`@vN = { TL,FB / AR,DR,SL,RR,KL,MT,
// AM,VB,EG,KR,DT` for the modulator, then the carrier `}`) and the one mapping
// between those fields and the chip's registers.
namespace tembrix::fmchip {

// One operator's columns, in the order the text writes them.
struct FmOperator {
    int attackRate = 0;     // AR 0–15
    int decayRate = 0;      // DR 0–15
    int sustainLevel = 0;   // SL 0–15, 3 dB steps
    int releaseRate = 0;    // RR 0–15
    int keyScaleLevel = 0;  // KL 0–3
    int multiple = 0;       // MT 0–15
    int tremolo = 0;        // AM 0–1
    int vibrato = 0;        // VB 0–1
    int sustained = 0;      // EG 0–1: 1 holds the level at SL while the key is on
    int keyScaleRate = 0;   // KR 0–1
    int halfSine = 0;       // DT 0–1: the negative half of the wave silenced

    bool operator==(const FmOperator&) const = default;
};

// A whole voice. The carrier has no TL: the channel's volume takes its place.
struct FmVoice {
    int totalLevel = 0;  // TL 0–63 of the modulator, 0.75 dB steps
    int feedback = 0;    // FB 0–7
    FmOperator modulator;
    FmOperator carrier;

    // Registers 00–07 (layout below); a field keeps only its register bits.
    //   00/01  AM VB EG KR | MT          modulator / carrier
    //   02     KL(m) | TL
    //   03     KL(c) | – | DT(c) | DT(m) | FB
    //   04/05  AR | DR                   modulator / carrier
    //   06/07  SL | RR                   modulator / carrier
    PatchBytes ToPatchBytes() const;
    static FmVoice FromPatchBytes(const PatchBytes& bytes);
    // The registers the steady channel model varies, at full volume: the
    // operators' MT and DT, TL and FB. The model assumes the envelope of
    // HeldVoice().
    ChannelPatch ToChannelPatch(int fnumber, int block) const;

    bool operator==(const FmVoice&) const = default;
};

// The envelope every converted voice shares, around a plain sine (TL 0,
// FB 0, both operators at MT 1 with the full sine): full level from key-on
// (AR 15, DR 0) and held while the key is on (the sustained EG type), the
// carrier silenced at once at key-off (RR 15).
FmVoice HeldVoice();

// A column of the text: its heading, its largest value and its field.
struct FmColumn {
    std::string_view name;
    int max;
    int FmOperator::*field;
};

inline constexpr FmColumn kTotalLevelColumn{"TL", 63, nullptr};
inline constexpr FmColumn kFeedbackColumn{"FB", 7, nullptr};
inline constexpr std::array<FmColumn, 11> kOperatorColumns = {{
    {"AR", 15, &FmOperator::attackRate},
    {"DR", 15, &FmOperator::decayRate},
    {"SL", 15, &FmOperator::sustainLevel},
    {"RR", 15, &FmOperator::releaseRate},
    {"KL", 3, &FmOperator::keyScaleLevel},
    {"MT", 15, &FmOperator::multiple},
    {"AM", 1, &FmOperator::tremolo},
    {"VB", 1, &FmOperator::vibrato},
    {"EG", 1, &FmOperator::sustained},
    {"KR", 1, &FmOperator::keyScaleRate},
    {"DT", 1, &FmOperator::halfSine},
}};
// TL, FB, then the modulator's and the carrier's columns.
inline constexpr int kVoiceFieldCount = 2 + 2 * static_cast<int>(kOperatorColumns.size());

}  // namespace tembrix::fmchip
