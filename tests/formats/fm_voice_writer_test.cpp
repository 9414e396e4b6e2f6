/*
 * Compares the @v blocks that WriteFmVoiceBlock puts into a TextBuffer with literal text, byte for
 * byte. Blocks are chained by position: a call returns where its block ends, and the next call
 * starts there. The writer is called with a patch index and a half-frequency flag, with a source
 * name added, or with free fields and a comment, and the field form is checked against the index
 * form. Columns are padded to two characters, so a block's length depends on its name line alone,
 * and several tests rely on fixed offsets for that reason.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fm_voice_writer.h"
#include "record_voice.h"

namespace tembrix {
namespace {

// The carrier line shared by the table patches: RR 15, MT 1, EG 1. It is 38 bytes long with its
// line break.
constexpr char kCarrierLine[] = "  15, 0, 0,15, 0, 1, 0, 0, 1, 0, 0 }\r\n";

// Returns a copy, so a result stays valid when the next call overwrites the shared buffer. The
// block starts at position 0, which makes the returned end its length as well.
std::string Block(int number, FmPatchIndex index, int half) {
    static const auto buffer = std::make_unique<TextBuffer>();  // 1 MiB: made once
    const std::int64_t end = WriteFmVoiceBlock(*buffer, 0, number, index, half);
    return std::string(reinterpret_cast<const char*>(buffer->data()),
                       static_cast<std::size_t>(end));
}

TEST(WriteFmVoiceBlock, WritesTheBlockByteForByte) {
    struct Case {
        int number;
        FmPatchIndex index;
        int half;
        std::string expected;
    };
    // An index packs MT in its low 4 bits, then TL in 6, FB in 3 and DT in 1: 2 + 27 * 16 + 5 *
    // 1024 + 8192 is 13746. At 16383 all four are at their largest, 15, 63, 7 and 1.
    const Case cases[] = {
        {18, 13746, 0,  // MT 2, TL 27, FB 5, DT 1
         "@v18 = { ;\r\n"
         ";       TL FB\r\n"
         "        27, 5,\r\n"
         "; AR DR SL RR KL MT AM VB EG KR DT\r\n"
         "  15, 0, 0, 0, 0, 2, 0, 0, 1, 0, 1,\r\n" +
             std::string(kCarrierLine) + "\r\n"},
        {18, 13746, 1,
         "@v18 = { ; 1/2 frequency\r\n"
         ";       TL FB\r\n"
         "        27, 5,\r\n"
         "; AR DR SL RR KL MT AM VB EG KR DT\r\n"
         "  15, 0, 0, 0, 0, 2, 0, 0, 1, 0, 1,\r\n" +
             std::string(kCarrierLine) + "\r\n"},
        {5, 0, 0,
         "@v05 = { ;\r\n"
         ";       TL FB\r\n"
         "         0, 0,\r\n"
         "; AR DR SL RR KL MT AM VB EG KR DT\r\n"
         "  15, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,\r\n" +
             std::string(kCarrierLine) + "\r\n"},
        {99, 16383, 1,
         "@v99 = { ; 1/2 frequency\r\n"
         ";       TL FB\r\n"
         "        63, 7,\r\n"
         "; AR DR SL RR KL MT AM VB EG KR DT\r\n"
         "  15, 0, 0, 0, 0,15, 0, 0, 1, 0, 1,\r\n" +
             std::string(kCarrierLine) + "\r\n"},
        {0, MakePatchIndex(10, 9, 0, 0), 0,
         "@v00 = { ;\r\n"
         ";       TL FB\r\n"
         "         9, 0,\r\n"
         "; AR DR SL RR KL MT AM VB EG KR DT\r\n"
         "  15, 0, 0, 0, 0,10, 0, 0, 1, 0, 0,\r\n" +
             std::string(kCarrierLine) + "\r\n"},
    };
    for (const Case& c : cases) {
        const std::string block = Block(c.number, c.index, c.half);
        EXPECT_EQ(block, c.expected) << c.number << " " << c.index;
        // The plain texts above are 156 bytes long, and " 1/2 frequency" adds 14 to make 170.
        EXPECT_EQ(static_cast<std::int64_t>(block.size()),
                  c.half ? kHalfFrequencyBlockBytes : kPlainBlockBytes);
    }
}

TEST(WriteFmVoiceBlock, ThreeLinesNeverDependOnThePatch) {
    for (int index = 0; index < kPatchCount; ++index) {
        // The lowest bit of the index switches the name line between its two lengths, so the
        // offsets below are counted from the end of the block.
        const std::string block = Block(42, static_cast<FmPatchIndex>(index), index & 1);
        // The 38 bytes of the carrier line and the 2 of the empty line.
        ASSERT_EQ(block.substr(block.size() - 40), kCarrierLine + std::string("\r\n")) << index;
        ASSERT_EQ(block.substr(block.size() - 113, 36), "; AR DR SL RR KL MT AM VB EG KR DT\r\n");
    }
}

TEST(WriteFmVoiceBlock, BlocksFollowEachOtherAndTheTextEndsInOneNul) {
    auto buffer = std::make_unique<TextBuffer>();
    std::int64_t pos = 0;
    for (int i = 0; i < 256; ++i) {
        // The remainder keeps the number at two digits, and the largest index, 255 * 64 = 16320,
        // is still within the table.
        pos = WriteFmVoiceBlock(*buffer, pos, i % 100, static_cast<FmPatchIndex>(i * 64), 1);
    }
    const std::int64_t size = TerminateOutputText(*buffer, pos);
    // 256 blocks of 170 bytes are 43520, and the NUL makes one more.
    EXPECT_EQ(size, 43521);
    const std::string tail(reinterpret_cast<const char*>(buffer->data()) + size - 6, 6);
    // The length is given because the string would otherwise stop before the NUL.
    EXPECT_EQ(tail, std::string("}\r\n\r\n\0", 6));
    // The second block starts right after the first 170 bytes, with no NUL between them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data()) + 170, 4), "@v01");
}

// Precise voices: both operators' fields as chosen, and the distance in the
// name line.
TEST(WriteFmVoiceBlock, WritesAnyFieldsAndComment) {
    const auto buffer = std::make_unique<TextBuffer>();
    // Supplies the fields that aren't set below, such as AR 15 in both operators and RR 15 in the
    // carrier.
    fmchip::FmVoice fields = fmchip::HeldVoice();
    fields.totalLevel = 40;
    fields.feedback = 7;
    fields.modulator.multiple = 1;
    fields.modulator.halfSine = 1;
    fields.carrier.multiple = 12;
    fields.carrier.halfSine = 1;
    const std::int64_t end = WriteFmVoiceBlock(*buffer, 0, 31, fields, " precise 2.1 dB");
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(buffer->data()), static_cast<std::size_t>(end)),
        "@v31 = { ; precise 2.1 dB\r\n"
        ";       TL FB\r\n"
        "        40, 7,\r\n"
        "; AR DR SL RR KL MT AM VB EG KR DT\r\n"
        "  15, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1,\r\n"
        "  15, 0, 0,15, 0,12, 0, 0, 1, 0, 1 }\r\n"
        "\r\n");

    // A table patch through the fields gives the table patch's block.
    for (const FmPatchIndex index : {FmPatchIndex{0}, FmPatchIndex{13746}, FmPatchIndex{16383}}) {
        const std::int64_t n = WriteFmVoiceBlock(*buffer, 0, 7, VoiceForRecord(index), "");
        const std::string viaFields(reinterpret_cast<const char*>(buffer->data()),
                                    static_cast<std::size_t>(n));
        // An empty comment must give the same name line as a half flag of 0.
        EXPECT_EQ(viaFields, Block(7, index, 0));
    }
}

TEST(PreciseComment, GivesTheDistanceToOneDecimal) {
    // The edges of the rounding: 0.05 goes up to 0.1, 9.96 carries over to 10.0 and makes the text
    // longer, and a negative distance is written as 0.0 without a sign.
    const std::pair<double, const char*> cases[] = {
        {0.0, " precise 0.0 dB"},   {0.04, " precise 0.0 dB"},  {0.05, " precise 0.1 dB"},
        {2.14, " precise 2.1 dB"},  {9.96, " precise 10.0 dB"}, {12.345, " precise 12.3 dB"},
        {40.0, " precise 40.0 dB"}, {-0.5, " precise 0.0 dB"},
    };
    for (const auto& [distance, text] : cases) {
        EXPECT_EQ(PreciseComment(distance), text) << distance;
    }
}

TEST(FmVoiceWriter, NamesTheSourceBeforeTheHalfFrequencyWords) {
    auto out = std::make_unique<TextBuffer>();
    const std::int64_t plain = WriteFmVoiceBlock(*out, 0, 31, 0x35B2, 0, "@s16");
    // Starts where the first block ended, so half is the end of both blocks and half - plain is
    // the length of the second.
    const std::int64_t half = WriteFmVoiceBlock(*out, plain, 5, 0, 1, "@s007");
    const std::string text(reinterpret_cast<const char*>(out->data()),
                           static_cast<std::size_t>(half));
    // A source adds its own length and one blank: 5 bytes for "@s16", 6 for "@s007".
    EXPECT_EQ(plain, kPlainBlockBytes + 5);
    EXPECT_EQ(half - plain, kHalfFrequencyBlockBytes + 6);
    EXPECT_EQ(text.substr(0, 17), "@v31 = { ; @s16\r\n");
    EXPECT_EQ(text.substr(static_cast<std::size_t>(plain), 33),
              "@v05 = { ; @s007 1/2 frequency\r\n;");
}

}  // namespace
}  // namespace tembrix
