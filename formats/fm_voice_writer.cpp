/*
 * Lays out a voice as a text block of fixed-width fields, in a caller's buffer or in a new string.
 * The overload taking a patch index builds the comment and looks up the voice, then goes the same
 * way as the others, through WriteBlock and its BlockWriter. Each call returns the position behind
 * its block, which is the start for the next one; TerminateOutputText comes after the last.
 */
#include "fm_voice_writer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "record_voice.h"

namespace tembrix {
namespace {

// Columns of an operator line; the names line up over the number fields.
constexpr std::string_view kLevelHeading = ";       TL FB\r\n";
constexpr std::string_view kOperatorHeading = "; AR DR SL RR KL MT AM VB EG KR DT\r\n";

// Advances a position in a buffer it does not own by exactly what it writes. It does not look at
// the buffer's end, so the room must be there beforehand.
class BlockWriter {
  public:
    BlockWriter(std::uint8_t* out, std::int64_t pos) : out_(out), pos_(pos) {}

    void Text(std::string_view text) {
        for (char c : text) {
            out_[pos_++] = static_cast<std::uint8_t>(c);
        }
    }
    // Three bytes: tens digit (space below 10), units digit, comma.
    void Field(int value) {
        // Holds for 0 to 99: 7 becomes " 7," and 12 becomes "12,". The constant width keeps the
        // numbers under their headings and the block size predictable.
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

// The block into out, which has room for it.
std::int64_t WriteBlock(std::uint8_t* out, std::int64_t pos, int outputNumber,
                        const fmchip::FmVoice& voice, std::string_view comment,
                        std::string_view afterBlock) {
    BlockWriter w(out, pos);
    // Always two digits: 3 gives "@v03". The array has no terminating zero, so its size is passed
    // along below.
    const char name[] = {'@', 'v', static_cast<char>('0' + outputNumber / 10),
                         static_cast<char>('0' + outputNumber % 10)};
    w.Text(std::string_view(name, sizeof name));
    w.Text(" = { ;");
    w.Text(comment);
    w.Text("\r\n");

    w.Text(kLevelHeading);
    w.Text("        ");
    w.Field(voice.totalLevel);
    w.Field(voice.feedback);
    w.Text("\r\n");

    w.Text(kOperatorHeading);
    w.Text("  ");
    for (const fmchip::FmColumn& column : fmchip::kOperatorColumns) {
        w.Field(voice.modulator.*column.field);
    }
    // The modulator's last comma stays, because the carrier's fields continue the same list.
    w.Text("\r\n  ");
    for (const fmchip::FmColumn& column : fmchip::kOperatorColumns) {
        w.Field(voice.carrier.*column.field);
    }
    // No field follows the carrier's last one, so its comma becomes a space before the brace.
    w.ReplaceLast(' ');
    w.Text("}\r\n");
    w.Text(afterBlock);
    w.Text("\r\n");
    return w.pos();
}

}  // namespace

std::int64_t WriteFmVoiceBlock(TextBuffer& out, std::int64_t pos, int outputNumber,
                               const fmchip::FmVoice& voice, std::string_view comment,
                               std::string_view afterBlock) {
    return WriteBlock(out.data(), pos, outputNumber, voice, comment, afterBlock);
}

std::int64_t WriteFmVoiceBlock(TextBuffer& out, std::int64_t pos, int outputNumber,
                               FmPatchIndex index, int halfFrequency, std::string_view sourceName,
                               std::string_view afterBlock) {
    std::string comment;
    if (!sourceName.empty()) {
        // The leading space is needed because WriteBlock puts the comment directly behind the ";".
        comment.append(" ").append(sourceName);
    }
    if (halfFrequency) {
        comment.append(kHalfFrequencyWords);
    }
    return WriteFmVoiceBlock(out, pos, outputNumber, VoiceForRecord(index), comment, afterBlock);
}

std::string TenthsText(double value) {
    // Integer arithmetic: no locale's decimal comma, the same text everywhere.
    const long long tenths = std::llround(std::max(0.0, value) * 10.0);
    // 4.25 becomes 43 tenths, as llround rounds halves away from zero, and prints "4.3". Negative
    // values print "0.0".
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string PreciseComment(double logSpectralDb) {
    return " precise " + TenthsText(logSpectralDb) + " dB";
}

std::string FmVoiceBlockString(int outputNumber, const fmchip::FmVoice& voice,
                               std::string_view comment, std::string_view afterBlock) {
    // The comment and the lines after the block are the parts whose length varies.
    std::string text(
        static_cast<std::size_t>(kPlainBlockBytes) + comment.size() + afterBlock.size(), '\0');
    // Only the comment and afterBlock vary in length, so the string already has the room
    // WriteBlock needs. The resize then follows the returned end.
    const std::int64_t end = WriteBlock(reinterpret_cast<std::uint8_t*>(text.data()), 0,
                                        outputNumber, voice, comment, afterBlock);
    text.resize(static_cast<std::size_t>(end));
    return text;
}

// The returned size counts the NUL, so a block written from that position would lie behind the
// text's end.
std::int64_t TerminateOutputText(TextBuffer& out, std::int64_t pos) {
    out.data()[pos] = 0;
    return pos + 1;
}

}  // namespace tembrix
