// Reading @v definitions, and the one mapping between a voice's fields and
// the chip's patch registers.
#include "fm_voice_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "conversion_record.h"
#include "fm_voice_writer.h"
#include "record_voice.h"
#include "voice_types.h"

namespace tembrix {
namespace {

// TL FB, then the modulator's and the carrier's columns.
constexpr char kFields[] =
    "10, 3, 15, 1, 2, 3, 1, 4, 1, 0, 1, 0, 1, 14, 5, 6, 7, 2, 8, 0, 1, 0, 1, 0";

// Must hold the same numbers in the same order as kFields, because the reader's output is compared
// with it. The two operators differ in each of the five on/off columns (AM is 1 and 0, VB is 0 and
// 1, and so on), so a reader that swapped modulator and carrier would fail.
fmchip::FmVoice FieldsVoice() {
    fmchip::FmVoice v;
    v.totalLevel = 10;
    v.feedback = 3;
    v.modulator = {15, 1, 2, 3, 1, 4, 1, 0, 1, 0, 1};
    v.carrier = {14, 5, 6, 7, 2, 8, 0, 1, 0, 1, 0};
    return v;
}

// One text and what reading it must give. Both lists can be filled by one text: a definition with
// a problem is left out of the numbers, while a good one after it is still read.
struct ReaderCase {
    const char* name;
    std::string text;
    // Kept as text because leading zeros count: "@v015" must come back as "015", not "15".
    std::vector<std::string> numbers;   // the definitions read, in order
    std::vector<std::string> problems;  // "line @vN: reason"
};

// A definition that is meant to be accepted has to hold the kFields values, since the test
// compares each voice it gets with FieldsVoice(). A case with other values can only expect
// problems.
std::vector<ReaderCase> Cases() {
    // A std::string, so that + joins it to the literals around it; two plain character pointers
    // can't be added.
    const std::string f = kFields;
    return {
        {"one line", "@v15 = { " + f + " }", {"15"}, {}},
        {"no blanks", "@v7={" + f + "}", {"7"}, {}},
        {"blanks instead of commas",
         "@v15 = { 10 3 15 1 2 3 1 4 1 0 1 0 1 14 5 6 7 2 8 0 1 0 1 0 }",
         {"15"},
         {}},
        {"comments and line breaks anywhere",
         "@v15 = { ; name\r\n;       TL FB\r\n        10, 3, ; level\r\n"
         "; AR DR SL RR KL MT AM VB EG KR DT\r\n  15, 1, 2, 3, 1, 4, 1, 0, 1, 0, 1,\r\n"
         "  14, 5, 6, 7, 2, 8, 0, 1, 0, 1, 0 }\r\n",
         {"15"},
         {}},
        {"header across lines", "@v15\n=\n{ " + f + " }", {"15"}, {}},
        {"digits as written", "@v015 = { " + f + " }", {"015"}, {}},
        {"other text passed over",
         "#title { \"song\" }\n@s1 = { 00 11 }\nA @v15 o4 cde ; not a definition\n@v20 = { " + f +
             " }\nA t120 l8 cdef\n",
         {"20"},
         {}},
        {"several, in order",
         "@v3 = {" + f + "}\n@v1 = {" + f + "}\n@v3 = {" + f + "}",
         {"3", "1", "3"},
         {}},
        {"too few fields",
         "@v15 = { 10, 3 }\n@v16 = {" + f + "}",
         {"16"},
         {"1 @v15: 24 fields expected, 2 found"}},
        {"too many fields",
         "@v15 = { " + f + ", 0 }",
         {},
         {"1 @v15: 24 fields expected, 25 found"}},
        {"no closing brace before the next definition",
         "@v15 = { " + f + "\n@v16 = { " + f + " }",
         {"16"},
         {"1 @v15: no closing brace"}},
        {"no closing brace at the end", "x\n@v15 = { " + f, {}, {"2 @v15: no closing brace"}},
        {"TL out of range on its own line",
         "@v15 = {\n64, 3, 15, 1, 2, 3, 1, 4, 1, 0, 1, 0, 1, 14, 5, 6, 7, 2, 8, 0, 1, 0, 1, 0 }",
         {},
         {"2 @v15: TL is 64, outside 0 to 63"}},
        {"every field out of range is named",
         "@v9 = { 10, 8, 15, 1, 2, 3, 4, 4, 1, 0, 1, 0, 1,\n"
         "16, 5, 6, 7, 2, 8, 0, 1, 0, 1, 2 }",
         {},
         {"1 @v9: FB is 8, outside 0 to 7", "1 @v9: modulator KL is 4, outside 0 to 3",
          "2 @v9: carrier AR is 16, outside 0 to 15", "2 @v9: carrier DT is 2, outside 0 to 1"}},
        {"a huge number",
         "@v1 = { 99999999999999999999, 3, 15, 1, 2, 3, 1, 4, 1, 0, 1, 0, 1, "
         "14, 5, 6, 7, 2, 8, 0, 1, 0, 1, 0 }",
         {},
         {"1 @v1: TL is 99999999999999999999, outside 0 to 63"}},
        {"not a number",
         "@v1 = { -1, 3, 15, 1, 2, 3, 1, 4, 1, 0, 1, 0, 1, "
         "14, 5, 6, 7, 2, 8, 0, 1, 0, x, 0 }",
         {},
         {"1 @v1: TL: \"-1\" is not a number", "1 @v1: carrier KR: \"x\" is not a number"}},
        // As the whole-text scan reads a song: commented-out voices are none.
        {"a commented-out definition",
         ";@v16 = { 0, 0, 0 }\n  ; @v17 = { " + f + " }\n@v16 = { " + f + " }",
         {"16"},
         {}},
        {"a commented-out block over lines",
         "; @v16 = { 10, 3,\n;   15, 1, 2 ; old\n; }\n@v18 = {\n" + f + " }",
         {"18"},
         {}},
        {"nothing", "", {}, {}},
    };
}

// The case's name, not its bytes, in GoogleTest's messages.
void PrintTo(const ReaderCase& c, std::ostream* out) {
    *out << c.name;
}

// Empty on purpose: it ties TEST_P to the ReaderCase parameter and shares nothing between cases.
class ReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderCases, ReadsWhatIsThereAndNamesEveryProblem) {
    const ReaderCase& c = GetParam();
    const FmVoiceText read = ReadFmVoices(c.text);
    std::vector<std::string> numbers;
    // The loop checks nothing when no voice was read, so a missing definition shows up in the
    // comparison of the numbers below.
    for (const FmVoiceDefinition& d : read.voices) {
        numbers.push_back(d.number);
        EXPECT_EQ(d.voice, FieldsVoice()) << d.number;
    }
    std::vector<std::string> problems;
    for (const FmVoiceProblem& p : read.problems) {
        problems.push_back(std::to_string(p.line) + " @v" + p.number + ": " + p.reason);
    }
    // Comparing whole lists checks order and repeats too: @v3, @v1, @v3 must stay three entries,
    // neither sorted nor merged.
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(problems, c.problems);
}

// GoogleTest takes only letters, digits and underscores in these names and wants them unique. "no
// blanks" becomes "no_blanks", so two case names that differ only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Texts, ReaderCases, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        // The cast matters because isalnum is undefined for a negative char.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
});

TEST(FmVoiceReader, LinesCountFromOneAtEachDefinition) {
    const std::string f = kFields;
    const FmVoiceText read = ReadFmVoices("\n\n@v1 = {" + f + "}\r\n\r\n@v2 = {\n" + f + "}");
    // ASSERT, because the lines below index both voices and would run past the end of a shorter
    // list.
    ASSERT_EQ(read.voices.size(), 2u);
    EXPECT_EQ(read.voices[0].line, 3);
    EXPECT_EQ(read.voices[1].line, 5);
}

// What the converter writes, read back, is the voice it meant.
TEST(FmVoiceReader, ReadsTheWritersBlocksBack) {
    auto out = std::make_unique<TextBuffer>();
    // The writer returns where its block ends, and that is where the next one starts.
    std::int64_t pos = 0;
    std::vector<fmchip::FmVoice> written;
    for (FmPatchIndex index : {FmPatchIndex{0}, FmPatchIndex{1234}, FmPatchIndex{8191}}) {
        fmchip::FmVoice fields = VoiceForRecord(index);
        // Table voices share one carrier with MT 1 and DT 0. Changing both here shows that the
        // carrier's columns are really read and not filled in from that fixed carrier.
        fields.carrier.multiple = 2;
        fields.carrier.halfSine = 1;
        // The size is taken before push_back, so the blocks are numbered 15, 16 and 17, and entry
        // i is @v15 plus i in the checks below.
        pos = WriteFmVoiceBlock(*out, pos, 15 + static_cast<int>(written.size()), fields,
                                " precise 1.0 dB");
        written.push_back(fields);
    }
    // The text isn't terminated here, so pos is what marks its end in the buffer.
    const FmVoiceText read = ReadFmVoices(std::string_view(
        reinterpret_cast<const char*>(out->data()), static_cast<std::size_t>(pos)));
    EXPECT_TRUE(read.problems.empty());
    ASSERT_EQ(read.voices.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(read.voices[i].number, std::to_string(15 + i));
        EXPECT_EQ(read.voices[i].voice, written[i]) << i;
    }
}

// Every value of every register byte comes back (bit 5 of 03 holds nothing).
TEST(FmVoice, EveryRegisterByteMapsToFieldsAndBack) {
    // One register varies while the other seven stay zero. The whole array is compared, so a bit
    // that strayed into another register would fail as well.
    for (std::size_t reg = 0; reg < 8; ++reg) {
        for (int value = 0; value < 256; ++value) {
            fmchip::PatchBytes bytes{};
            // Register 3 loses bit 5 before the trip, since no field could carry it back: 0xFF is
            // tried as 0xDF.
            bytes[reg] = static_cast<std::uint8_t>(reg == 3 ? value & ~0x20 : value);
            ASSERT_EQ(fmchip::FmVoice::FromPatchBytes(bytes).ToPatchBytes(), bytes)
                << "register " << reg << " value " << value;
        }
    }
}

// Each field lands in its own bits: the layout of the register sheet.
TEST(FmVoice, FieldsLandInTheirRegisterBits) {
    const fmchip::PatchBytes bytes = FieldsVoice().ToPatchBytes();
    // The last four bytes pack two fields each, the first in the high half: 0xF1 is modulator AR
    // 15 and DR 1, 0xE5 carrier AR 14 and DR 5, 0x23 modulator SL 2 and RR 3, 0x67 carrier SL 6
    // and RR 7.
    const fmchip::PatchBytes expected = {
        0xA4,  // modulator AM 1, VB 0, EG 1, KR 0, MT 4
        0x58,  // carrier AM 0, VB 1, EG 0, KR 1, MT 8
        0x4A,  // modulator KL 1, TL 10
        0x8B,  // carrier KL 2, carrier DT 0, modulator DT 1, FB 3
        0xF1, 0xE5, 0x23, 0x67,
    };
    // Fixed bytes are needed beside the round trip above, which would still pass if two fields
    // were swapped in both directions.
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(fmchip::FmVoice::FromPatchBytes(bytes), FieldsVoice());
    // Every field at its largest value survives.
    fmchip::FmVoice top;
    top.totalLevel = fmchip::kTotalLevelColumn.max;
    top.feedback = fmchip::kFeedbackColumn.max;
    // Each column points to a member of the operator, so one loop fills both operators. A mask one
    // bit too narrow would show here, for example as TL 63 coming back as 31.
    for (const fmchip::FmColumn& column : fmchip::kOperatorColumns) {
        top.modulator.*column.field = column.max;
        top.carrier.*column.field = column.max;
    }
    EXPECT_EQ(fmchip::FmVoice::FromPatchBytes(top.ToPatchBytes()), top);
}

}  // namespace
}  // namespace tembrix
