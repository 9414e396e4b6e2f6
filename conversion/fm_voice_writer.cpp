#include "fm_voice_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "opll_instrument.h"

namespace tembrix {
namespace {

// Columns of an operator line; the names line up over the number fields.
constexpr std::string_view kLevelHeading = ";       TL FB\r\n";
constexpr std::string_view kOperatorHeading = "; AR DR SL RR KL MT AM VB EG KR DT\r\n";
constexpr int kOperatorColumns = 11;

class BlockWriter {
  public:
    BlockWriter(TextBuffer& out, std::int64_t pos) : out_(out.data()), pos_(pos) {}

    void Text(std::string_view text) {
        for (char c : text) {
            out_[pos_++] = static_cast<std::uint8_t>(c);
        }
    }
    // Three bytes: tens digit (space below 10), units digit, comma.
    void Field(int value) {
        out_[pos_++] = static_cast<std::uint8_t>(value > 9 ? '0' + value / 10 : ' ');
        out_[pos_++] = static_cast<std::uint8_t>('0' + value % 10);
        out_[pos_++] = ',';
    }
    // Replaces the comma just written.
    void ReplaceLast(char c) { out_[pos_ - 1] = static_cast<std::uint8_t>(c); }
    std::int64_t pos() const { return pos_; }

  private:
    std::uint8_t* out_;
    std::int64_t pos_;
};

// AR DR SL RR KL MT AM VB EG KR DT
std::array<int, kOperatorColumns> OperatorColumns(const OpllOperator& op) {
    return {op.attackRate,    op.decayRate,    op.sustainLevel, op.releaseRate,
            op.keyScaleLevel, op.multiple,     op.tremolo,      op.vibrato,
            op.sustained,     op.keyScaleRate, op.halfSine};
}

}  // namespace

std::int64_t WriteFmVoiceBlock(TextBuffer& out, std::int64_t pos, int outputNumber,
                               FmPatchIndex index, int halfFrequency, std::string_view sourceName) {
    std::string comment;
    if (!sourceName.empty()) {
        comment.append(" ").append(sourceName);
    }
    if (halfFrequency) {
        comment.append(" 1/2 frequency");
    }
    return WriteFmVoiceBlock(out, pos, outputNumber, FmVoiceFields::FromIndex(index), comment);
}

std::int64_t WriteFmVoiceBlock(TextBuffer& out, std::int64_t pos, int outputNumber,
                               const FmVoiceFields& fields, std::string_view comment) {
    BlockWriter w(out, pos);
    const char name[] = {'@', 'v', static_cast<char>('0' + outputNumber / 10),
                         static_cast<char>('0' + outputNumber % 10)};
    w.Text(std::string_view(name, sizeof name));
    w.Text(" = { ;");
    w.Text(comment);
    w.Text("\r\n");

    w.Text(kLevelHeading);
    w.Text("        ");
    w.Field(fields.totalLevel);
    w.Field(fields.feedback);
    w.Text("\r\n");

    // The same voice that an instrument file holds, column by column.
    const OpllInstrument voice = OpllInstrument::FromVoiceFields(fields);
    const auto modulator = OperatorColumns(voice.modulator);
    const auto carrier = OperatorColumns(voice.carrier);
    w.Text(kOperatorHeading);
    w.Text("  ");
    for (int value : modulator) {
        w.Field(value);
    }
    w.Text("\r\n  ");
    for (int value : carrier) {
        w.Field(value);
    }
    w.ReplaceLast(' ');
    w.Text("}\r\n\r\n");
    return w.pos();
}

std::string PreciseComment(double logSpectralDb) {
    // Integer arithmetic: no locale's decimal comma, the same text everywhere.
    const long long tenths = std::llround(std::max(0.0, logSpectralDb) * 10.0);
    return " precise " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::int64_t TerminateOutputText(TextBuffer& out, std::int64_t pos) {
    out.data()[pos] = 0;
    return pos + 1;
}

}  // namespace tembrix
