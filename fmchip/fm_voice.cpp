#include "fm_voice.h"

#include <cstdint>

namespace tembrix::fmchip {
namespace {

std::uint8_t Byte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// Register 00 or 01: AM, VB, EG, KR, MT.
std::uint8_t ModeByte(const FmOperator& op) {
    return Byte((op.tremolo & 1) << 7 | (op.vibrato & 1) << 6 | (op.sustained & 1) << 5 |
                (op.keyScaleRate & 1) << 4 | (op.multiple & 0xF));
}

FmOperator FromRegisters(std::uint8_t mode, std::uint8_t rates, std::uint8_t levels, int keyScale,
                         int halfSine) {
    FmOperator op;
    op.tremolo = mode >> 7 & 1;
    op.vibrato = mode >> 6 & 1;
    op.sustained = mode >> 5 & 1;
    op.keyScaleRate = mode >> 4 & 1;
    op.multiple = mode & 0xF;
    op.attackRate = rates >> 4;
    op.decayRate = rates & 0xF;
    op.sustainLevel = levels >> 4;
    op.releaseRate = levels & 0xF;
    op.keyScaleLevel = keyScale;
    op.halfSine = halfSine;
    return op;
}

}  // namespace

PatchBytes FmVoice::ToPatchBytes() const {
    const FmOperator& m = modulator;
    const FmOperator& c = carrier;
    return {
        ModeByte(m),
        ModeByte(c),
        Byte((m.keyScaleLevel & 3) << 6 | (totalLevel & 0x3F)),
        Byte((c.keyScaleLevel & 3) << 6 | (c.halfSine & 1) << 4 | (m.halfSine & 1) << 3 |
             (feedback & 7)),
        Byte((m.attackRate & 0xF) << 4 | (m.decayRate & 0xF)),
        Byte((c.attackRate & 0xF) << 4 | (c.decayRate & 0xF)),
        Byte((m.sustainLevel & 0xF) << 4 | (m.releaseRate & 0xF)),
        Byte((c.sustainLevel & 0xF) << 4 | (c.releaseRate & 0xF)),
    };
}

FmVoice FmVoice::FromPatchBytes(const PatchBytes& bytes) {
    FmVoice voice;
    voice.totalLevel = bytes[2] & 0x3F;
    voice.feedback = bytes[3] & 7;
    voice.modulator = FromRegisters(bytes[0], bytes[4], bytes[6], bytes[2] >> 6, bytes[3] >> 3 & 1);
    voice.carrier = FromRegisters(bytes[1], bytes[5], bytes[7], bytes[3] >> 6, bytes[3] >> 4 & 1);
    return voice;
}

ChannelPatch FmVoice::ToChannelPatch(int fnumber, int block) const {
    ChannelPatch patch;
    patch.modulator = {modulator.multiple, modulator.halfSine != 0};
    patch.carrier = {carrier.multiple, carrier.halfSine != 0};
    patch.totalLevel = totalLevel;
    patch.feedback = feedback;
    patch.volume = 0;
    patch.fnumber = fnumber;
    patch.block = block;
    return patch;
}

FmVoice HeldVoice() {
    FmVoice voice;
    voice.modulator.attackRate = 15;
    voice.modulator.sustained = 1;
    voice.modulator.multiple = 1;
    voice.carrier = voice.modulator;
    voice.carrier.releaseRate = 15;
    return voice;
}

}  // namespace tembrix::fmchip
