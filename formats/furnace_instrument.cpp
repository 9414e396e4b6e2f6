/*
 * Packs an OPLL voice and its name into a Furnace instrument file and reads such a file back.
 * FurnaceInstrumentBytes writes a header of eight bytes and then two features, each a two-letter
 * code, a 16-bit length and its data; FmFeature and OperatorBytes pack the voice's bits.
 * ReadFurnaceInstrument walks the features by their lengths, and ReadFm and ReadOperator undo the
 * packing. The first fault ends the reading with its reason in why. A change to the layout has to
 * be made on both sides, or the reader refuses what the writer makes.
 */
#include "furnace_instrument.h"

#include <algorithm>
#include <array>

namespace tembrix {
namespace {

constexpr std::string_view kMagic = "FINS";
constexpr std::string_view kNameCode = "NA";
constexpr std::string_view kFmCode = "FM";

// The FM feature at version 192 (the block byte came with version 224):
//
//   byte 0   7 6 5 4 | 3 2 1 0      operators enabled (bits 4-7), count 2
//   byte 1   ALG(4)  | FB(3)        ALG: the channel's sustain bit
//   byte 2   FMS2(3) AMS(2) FMS(3)  FMS: carrier half-sine, AMS: modulator's
//   byte 3   AM2(2) 4op(1) preset(5)
//   then 8 bytes per operator, modulator first:
//   0  KSR(1) DT(3) MULT(4)    4  EGT(1) KVS(2) D2R(5)
//   1  SUS(1) TL(7)            5  SL(4) RR(4)
//   2  RS(2) VIB(1) AR(5)      6  DVB(4) SSG(4)   SSG bit 3: the EG type
//   3  AM(1) KSL(2) DR(5)      7  DAM(3) DT2(2) WS(3)
//
// Furnace's DT is a detune the OPLL lacks (0: the half-sine bits go to FMS and
// AMS); the carrier's TL is the channel's volume (0, the loudest).
constexpr int kOperatorsEnabledTwo = 0xF2;
constexpr int kOperatorBytes = 8;
// Four head bytes and two operators of eight: 20 bytes, the one size ReadFm accepts.
constexpr int kFmBytes = 4 + 2 * kOperatorBytes;
constexpr int kSsgSustained = 8;
// Shifted left by 5 it fills the KVS bits, so byte 4 of an operator is 0x40, with EGT and D2R at
// 0.
constexpr int kKeyVelocitySensitivityAuto = 2;

// Low byte first: 192 is written as C0 00. The value must fit in 16 bits.
void PutU16(std::string& out, int value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

void PutFeature(std::string& out, std::string_view code, const std::string& data) {
    out.append(code);
    // The length covers the data alone, not the four bytes of code and length.
    PutU16(out, static_cast<int>(data.size()));
    out.append(data);
}

std::array<int, kOperatorBytes> OperatorBytes(const fmchip::FmOperator& op, int totalLevel) {
    // Nothing is masked, so a field beyond its range would spill into its neighbour's bits. Key
    // scale rate 1 with multiple 3 gives 0x83; vibrato 1 with attack rate 15 gives 0x2F.
    return {
        op.keyScaleRate << 7 | op.multiple, totalLevel,
        op.vibrato << 5 | op.attackRate,    op.tremolo << 7 | op.keyScaleLevel << 5 | op.decayRate,
        kKeyVelocitySensitivityAuto << 5,   op.sustainLevel << 4 | op.releaseRate,
        op.sustained ? kSsgSustained : 0,   0,
    };
}

// Reverses OperatorBytes; false when a byte holds what the writer never puts.
bool ReadOperator(std::span<const std::uint8_t> b, fmchip::FmOperator& op, int& totalLevel) {
    op.keyScaleRate = (b[0] & 0x80) != 0;
    op.multiple = b[0] & 0x0F;
    totalLevel = b[1] & 0x7F;
    op.vibrato = (b[2] & 0x20) != 0;
    // All five bits are taken, although the voice's rates end at 15, so that 16 to 31 is seen and
    // refused below instead of being folded into range.
    op.attackRate = b[2] & 0x1F;
    op.tremolo = (b[3] & 0x80) != 0;
    op.keyScaleLevel = b[3] >> 5 & 0x03;
    op.decayRate = b[3] & 0x1F;
    op.sustainLevel = b[5] >> 4;
    op.releaseRate = b[5] & 0x0F;
    op.sustained = b[6] == kSsgSustained;
    // The fields are already stored by now, so op and totalLevel mean something only when this is
    // true. The masks pick out the bits that OperatorBytes leaves at 0.
    return (b[0] & 0x70) == 0 && (b[1] & 0x80) == 0 && (b[2] & 0xC0) == 0 && op.attackRate <= 15 &&
           op.decayRate <= 15 && b[4] == kKeyVelocitySensitivityAuto << 5 &&
           (b[6] & ~kSsgSustained) == 0 && b[7] == 0;
}

std::string FmFeature(const OpllInstrument& voice) {
    std::string data;
    // Sustain 1 with feedback 5 gives 0x15 in byte 1; half-sine set on both operators gives 0x09
    // in byte 2.
    const std::array<int, 4> head = {
        kOperatorsEnabledTwo,
        voice.sustain << 4 | voice.feedback,
        voice.modulator.halfSine << 3 | voice.carrier.halfSine,
        voice.preset,
    };
    for (int b : head) {
        data.push_back(static_cast<char>(b));
    }
    for (int b : OperatorBytes(voice.modulator, voice.totalLevel)) {
        data.push_back(static_cast<char>(b));
    }
    for (int b : OperatorBytes(voice.carrier, 0)) {
        data.push_back(static_cast<char>(b));
    }
    return data;
}

int U16At(std::span<const std::uint8_t> b, std::size_t at) {
    // The bytes widen to int before the shift, giving 0 to 65535. The caller must have checked
    // that both bytes exist.
    return b[at] | b[at + 1] << 8;
}

std::string ReadFm(std::span<const std::uint8_t> b, OpllInstrument& voice) {
    // This check comes first because the indexing and both subspans below depend on it. A refusal
    // further down can leave voice partly filled.
    if (b.size() != kFmBytes) {
        return "FM feature of " + std::to_string(b.size()) + " bytes";
    }
    if (b[0] != kOperatorsEnabledTwo) {
        return "not two enabled operators";
    }
    voice.sustain = (b[1] & 0xF0) != 0;
    voice.feedback = b[1] & 0x07;
    voice.modulator.halfSine = (b[2] & 0x08) != 0;
    voice.carrier.halfSine = (b[2] & 0x07) != 0;
    voice.preset = b[3] & 0x1F;
    int carrierVolume = 0;
    // 0xE8 spares the sustain bit and the three feedback bits, 0xF6 the two half-sine bits, 0xE0
    // the five preset bits. The carrier's volume is tested last, once ReadOperator has filled it
    // in.
    if ((b[1] & 0xE8) != 0 || (b[2] & 0xF6) != 0 || (b[3] & 0xE0) != 0 ||
        !ReadOperator(b.subspan(4, kOperatorBytes), voice.modulator, voice.totalLevel) ||
        !ReadOperator(b.subspan(4 + kOperatorBytes, kOperatorBytes), voice.carrier,
                      carrierVolume) ||
        carrierVolume != 0) {
        return "a field the OPLL lacks is set";
    }
    return "";
}

}  // namespace

std::string FurnaceInstrumentName(int outputNumber, std::string_view source) {
    // Two digits for numbers 0 to 99; without a terminating zero in the array, the string needs
    // its size.
    const char number[] = {static_cast<char>('0' + outputNumber / 10),
                           static_cast<char>('0' + outputNumber % 10)};
    return "@v" + std::string(number, sizeof number) + " " + std::string(source);
}

std::string FurnaceInstrumentFileName(int outputNumber) {
    const char number[] = {static_cast<char>('0' + outputNumber / 10),
                           static_cast<char>('0' + outputNumber % 10)};
    return "v" + std::string(number, sizeof number) + ".fui";
}

std::string FurnaceInstrumentBytes(const OpllInstrument& voice, std::string_view name) {
    std::string out(kMagic);
    PutU16(out, kFurnaceFormatVersion);
    PutU16(out, kFurnaceOpllType);
    std::string nameData(name);
    // The NUL belongs to the feature's data and its length: "v15" is stored as four bytes.
    nameData.push_back('\0');
    PutFeature(out, kNameCode, nameData);
    PutFeature(out, kFmCode, FmFeature(voice));
    return out;
}

FurnaceInstrumentFile ReadFurnaceInstrument(std::span<const std::uint8_t> bytes) {
    FurnaceInstrumentFile file;
    constexpr std::size_t kHeader = 8;
    // The size is tested first, so that the comparison and the version and type at offsets 4 and 6
    // stay inside the bytes.
    if (bytes.size() < kHeader || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        file.why = "not a Furnace instrument file";
        return file;
    }
    if (U16At(bytes, 4) != kFurnaceFormatVersion || U16At(bytes, 6) != kFurnaceOpllType) {
        file.why = "version " + std::to_string(U16At(bytes, 4)) + ", type " +
                   std::to_string(U16At(bytes, 6)) + ": not an OPLL instrument of version 192";
        return file;
    }
    bool haveName = false;
    bool haveFm = false;
    std::size_t pos = kHeader;
    while (file.why.empty() && pos < bytes.size()) {
        // Inside the loop pos is below the size, so the subtraction cannot wrap around. The same
        // form below compares the length without adding it to pos.
        if (bytes.size() - pos < 4) {
            file.why = "a feature header cut short";
            break;
        }
        const std::string_view code(reinterpret_cast<const char*>(bytes.data() + pos), 2);
        const auto length = static_cast<std::size_t>(U16At(bytes, pos + 2));
        pos += 4;
        if (bytes.size() - pos < length) {
            file.why = std::string(code) + " feature cut short";
            break;
        }
        const auto data = bytes.subspan(pos, length);
        pos += length;
        // The two features may come in either order, but a second one of the same code falls
        // through to the refusal at the end.
        if (code == kNameCode && !haveName) {
            haveName = true;
            if (data.empty() || data.back() != 0) {
                file.why = "name without its NUL";
            } else {
                // The closing NUL is dropped; data of a lone NUL gives an empty name.
                file.name.assign(data.begin(), data.end() - 1);
            }
        } else if (code == kFmCode && !haveFm) {
            haveFm = true;
            file.why = ReadFm(data, file.voice);
        } else {
            file.why = "feature " + std::string(code) + " not written by us";
        }
    }
    if (file.why.empty() && !(haveName && haveFm)) {
        // When both are missing, the name is the one reported.
        file.why = haveName ? "no FM feature" : "no name feature";
    }
    return file;
}

}  // namespace tembrix
