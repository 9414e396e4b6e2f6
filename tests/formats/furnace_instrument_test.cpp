// Furnace instrument files: the bytes, every field read back, and the same
// voice as the text writes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "converted_voice_output.h"
#include "fm_voice_writer.h"
#include "furnace_instrument.h"
#include "record_voice.h"

namespace tembrix {
namespace {

// A view without a copy, so the string must outlive it. A temporary passed inside a call lasts
// until that full expression ends, which is long enough for the reader to run.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// @v15 from @s0: TL 38, FB 6, modulator MT 2 and half-sine, carrier MT 1.
ConvertedVoice ExampleVoice() {
    ConvertedVoice voice;
    voice.source = "@s0";
    voice.outputNumber = 15;
    // The arguments are MT 2, TL 38, FB 6 and DT 1, in that order.
    voice.fields = VoiceForRecord(MakePatchIndex(2, 38, 6, 1));
    return voice;
}

TEST(FurnaceInstrument, WritesTheExampleByteForByte) {
    // Two-byte numbers have the low byte first. After "FINS" come version 192 and type 13, then
    // "NA" with 9 bytes, "@v15 @s0" and its NUL, then "FM" with 20 bytes: 4 shared ones and 8 for
    // each operator. That is 45 in all, and the offsets used by the tests below follow from it.
    const std::vector<std::uint8_t> expected = {
        0x46, 0x49, 0x4E, 0x53, 0xC0, 0x00, 0x0D, 0x00, 0x4E, 0x41, 0x09, 0x00, 0x40, 0x76, 0x31,
        0x35, 0x20, 0x40, 0x73, 0x30, 0x00, 0x46, 0x4D, 0x14, 0x00, 0xF2, 0x06, 0x08, 0x00, 0x02,
        0x26, 0x0F, 0x00, 0x40, 0x00, 0x08, 0x00, 0x01, 0x00, 0x0F, 0x00, 0x40, 0x0F, 0x08, 0x00,
    };
    const std::string bytes = FurnaceInstrumentBytes(ExampleVoice());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(FurnaceInstrumentFileName(15), "v15.fui");
    // The number is padded to two digits in the file name, as it is in the instrument's name
    // below.
    EXPECT_EQ(FurnaceInstrumentFileName(0), "v00.fui");
    EXPECT_EQ(FurnaceInstrumentName(7, "saw.fuw"), "@v07 saw.fuw");
}

// Each case changes the example in one place: the byte it lands in, and the
// whole voice read back.
TEST(FurnaceInstrument, ReadsEveryFieldBack) {
    // The FM feature's data starts at 25 in the example; the modulator's
    // bytes at 29, the carrier's at 37.
    constexpr std::size_t kFm = 25;
    constexpr std::size_t kMod = 29;
    constexpr std::size_t kCar = 37;
    // The offset counts from the start of the file, and the byte is the full new value there,
    // including bits of neighbouring fields that keep their value.
    struct Case {
        const char* what;
        std::function<void(OpllInstrument&)> change;
        std::size_t at;
        std::uint8_t byte;
    };
    // Fields that share a byte show as added bits. Sustain adds 0x10 to feedback 6 and gives 0x16,
    // and KSR adds 0x80 to MULT 2 and gives 0x82. Carrier AM, KSL 2 and DR 15 are 0x80 + 0x40 +
    // 0x0F = 0xCF.
    const Case cases[] = {
        {"feedback 7", [](OpllInstrument& v) { v.feedback = 7; }, kFm + 1, 0x07},
        {"sustain", [](OpllInstrument& v) { v.sustain = true; }, kFm + 1, 0x16},
        {"carrier half-sine", [](OpllInstrument& v) { v.carrier.halfSine = true; }, kFm + 2, 0x09},
        {"modulator full sine", [](OpllInstrument& v) { v.modulator.halfSine = false; }, kFm + 2,
         0x00},
        {"built-in 15", [](OpllInstrument& v) { v.preset = 15; }, kFm + 3, 0x0F},
        {"MULT 15", [](OpllInstrument& v) { v.modulator.multiple = 15; }, kMod, 0x0F},
        {"KSR", [](OpllInstrument& v) { v.modulator.keyScaleRate = true; }, kMod, 0x82},
        {"TL 63", [](OpllInstrument& v) { v.totalLevel = 63; }, kMod + 1, 0x3F},
        {"VIB", [](OpllInstrument& v) { v.modulator.vibrato = true; }, kMod + 2, 0x2F},
        {"AR 3", [](OpllInstrument& v) { v.modulator.attackRate = 3; }, kMod + 2, 0x03},
        {"AM", [](OpllInstrument& v) { v.modulator.tremolo = true; }, kMod + 3, 0x80},
        {"KSL 3", [](OpllInstrument& v) { v.modulator.keyScaleLevel = 3; }, kMod + 3, 0x60},
        {"DR 9", [](OpllInstrument& v) { v.modulator.decayRate = 9; }, kMod + 3, 0x09},
        {"SL 12 RR 5",
         [](OpllInstrument& v) {
             v.modulator.sustainLevel = 12;
             v.modulator.releaseRate = 5;
         },
         kMod + 5, 0xC5},
        {"EG percussive", [](OpllInstrument& v) { v.modulator.sustained = false; }, kMod + 6, 0x00},
        {"carrier MULT 15", [](OpllInstrument& v) { v.carrier.multiple = 15; }, kCar, 0x0F},
        {"carrier KSR", [](OpllInstrument& v) { v.carrier.keyScaleRate = true; }, kCar, 0x81},
        {"carrier VIB", [](OpllInstrument& v) { v.carrier.vibrato = true; }, kCar + 2, 0x2F},
        {"carrier AM KSL 2 DR 15",
         [](OpllInstrument& v) {
             v.carrier.tremolo = true;
             v.carrier.keyScaleLevel = 2;
             v.carrier.decayRate = 15;
         },
         kCar + 3, 0xCF},
        {"carrier SL 15 RR 0",
         [](OpllInstrument& v) {
             v.carrier.sustainLevel = 15;
             v.carrier.releaseRate = 0;
         },
         kCar + 5, 0xF0},
        {"carrier EG percussive", [](OpllInstrument& v) { v.carrier.sustained = false; }, kCar + 6,
         0x00},
    };
    const ConvertedVoice example = ExampleVoice();
    // Has to be the name the one-argument form builds for the example; otherwise the header bytes
    // would differ from the unchanged file in every case.
    const std::string name = FurnaceInstrumentName(example.outputNumber, example.source);
    const std::string unchanged = FurnaceInstrumentBytes(example);
    for (const Case& c : cases) {
        // Made afresh for each case, so that one change doesn't carry over into the next.
        OpllInstrument voice = InstrumentForVoice(example);
        c.change(voice);
        const std::string bytes = FurnaceInstrumentBytes(voice, name);
        // ASSERT, because the loop below indexes the unchanged file by the length of the new one.
        ASSERT_EQ(bytes.size(), unchanged.size()) << c.what;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Bytes away from the changed offset must equal the example's, which catches a field
            // that spills into a neighbour. The casts bring plain char and uint8_t to one type, as
            // a char such as 0xF2 may be negative.
            const auto expected = static_cast<std::uint8_t>(i == c.at ? c.byte : unchanged[i]);
            EXPECT_EQ(static_cast<std::uint8_t>(bytes[i]), expected) << c.what << " byte " << i;
        }
        const FurnaceInstrumentFile read = ReadFurnaceInstrument(Bytes(bytes));
        // An empty reason means the file was accepted. It is checked first so that a refusal is
        // reported with its cause.
        EXPECT_EQ(read.why, "") << c.what;
        EXPECT_EQ(read.name, name) << c.what;
        EXPECT_EQ(read.voice, voice) << c.what;
    }
}

TEST(FurnaceInstrument, ReaderRefusesWhatTheWriterNeverWrites) {
    const std::string good = FurnaceInstrumentBytes(ExampleVoice());
    // One damaged copy of a good file: it is cut to the size, then the byte is set, so the offset
    // must lie below the size.
    struct Case {
        std::size_t at;
        char byte;
        std::size_t size;  // the file cut to this size
        const char* why;
    };
    // The first eleven rows spoil one byte of a whole file. The last four cut it and write back
    // the 'F' that already stands at 0, so the length is the only fault: 44 loses the last data
    // byte, 23 ends between "FM" and its length, 21 ends after the name, and 8 ends after the
    // type.
    const Case cases[] = {
        {0, 'X', good.size(), "not a Furnace instrument file"},
        {4, '\xE0', good.size(), "version 224, type 13: not an OPLL instrument of version 192"},
        {6, 1, good.size(), "version 192, type 1: not an OPLL instrument of version 192"},
        {20, 'x', good.size(), "name without its NUL"},
        {21, 'X', good.size(), "feature XM not written by us"},
        {23, 19, good.size(), "FM feature of 19 bytes"},
        {25, '\xF4', good.size(), "not two enabled operators"},
        {29, 0x12, good.size(), "a field the OPLL lacks is set"},  // Furnace's DT
        {38, 5, good.size(), "a field the OPLL lacks is set"},     // carrier TL
        {33, 0, good.size(), "a field the OPLL lacks is set"},     // KVS
        {44, 1, good.size(), "a field the OPLL lacks is set"},     // WS
        {0, 'F', 44, "FM feature cut short"},
        {0, 'F', 23, "a feature header cut short"},
        {0, 'F', 21, "no FM feature"},
        {0, 'F', 8, "no name feature"},
    };
    for (const Case& c : cases) {
        std::string bytes = good.substr(0, c.size);
        bytes[c.at] = c.byte;
        // The reader gives one reason for a file, so each row needs a fault that is met before any
        // other.
        EXPECT_EQ(ReadFurnaceInstrument(Bytes(bytes)).why, c.why) << c.at << " " << c.size;
    }
}

// The columns of a text block: TL FB, then 11 per operator.
std::vector<int> TextColumns(const fmchip::FmVoice& fields) {
    // Reads the numbers back with a small parser of its own, so the comparison doesn't depend on
    // ReadFmVoices. The result has 2 + 11 + 11 = 24 entries.
    static const auto buffer = std::make_unique<TextBuffer>();  // 1 MiB: made once
    const std::int64_t end = WriteFmVoiceBlock(*buffer, 0, 15, fields, "");
    std::string text(reinterpret_cast<const char*>(buffer->data()), static_cast<std::size_t>(end));
    std::vector<int> columns;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Leaves the three lines of numbers. getline drops the \n but keeps the \r, so the empty
        // line at the end of a block arrives as a lone \r.
        if (line.empty() || line[0] == ';' || line[0] == '@' || line[0] == '\r') {
            continue;
        }
        // Commas and the closing brace would stop >>, and a blank can't be relied on after a
        // comma, as in "0,15". The \r at the line's end counts as white space and does no harm.
        for (char& c : line) {
            c = c == ',' || c == '}' ? ' ' : c;
        }
        std::istringstream numbers(line);
        for (int n = 0; numbers >> n;) {
            columns.push_back(n);
        }
    }
    return columns;
}

std::vector<int> InstrumentColumns(const OpllInstrument& v) {
    // Must list the fields in the order of the text's columns, TL FB and then AR to DT for each
    // operator, because the two lists are compared by position.
    std::vector<int> columns = {v.totalLevel, v.feedback};
    for (const fmchip::FmOperator& op : {v.modulator, v.carrier}) {
        columns.insert(columns.end(), {op.attackRate, op.decayRate, op.sustainLevel, op.releaseRate,
                                       op.keyScaleLevel, op.multiple, op.tremolo, op.vibrato,
                                       op.sustained, op.keyScaleRate, op.halfSine});
    }
    return columns;
}

// Every patch of the table, and carriers as precise mode chooses them: the
// file read back holds the numbers of the text block.
TEST(FurnaceInstrument, HoldsTheSameVoiceAsTheText) {
    std::vector<fmchip::FmVoice> voices;
    // The extra 32 are the 16 carrier multiples, each with and without half-sine.
    voices.reserve(kPatchCount + 32);
    for (int index = 0; index < kPatchCount; ++index) {
        voices.push_back(VoiceForRecord(static_cast<FmPatchIndex>(index)));
    }
    for (int mt = 0; mt <= 15; ++mt) {
        for (const bool half : {false, true}) {
            // Index 12345 is MT 9, TL 3, FB 4 and DT 1, so the modulator's side isn't zero while
            // the carrier varies.
            fmchip::FmVoice f = VoiceForRecord(12345);
            f.carrier.multiple = mt;
            f.carrier.halfSine = half ? 1 : 0;
            voices.push_back(f);
        }
    }
    for (const fmchip::FmVoice& fields : voices) {
        // The file and the text come from separate writers given the same fields, so a column
        // mixed up in one of them shows as a difference. The name "x" plays no part in the
        // comparison.
        const FurnaceInstrumentFile read = ReadFurnaceInstrument(
            Bytes(FurnaceInstrumentBytes(OpllInstrument::FromVoiceFields(fields), "x")));
        // ASSERT stops at the first voice that differs; otherwise one wrong field could be
        // reported for thousands of patches.
        ASSERT_EQ(read.why, "");
        ASSERT_EQ(InstrumentColumns(read.voice), TextColumns(fields))
            << fields.totalLevel << " " << fields.feedback << " " << fields.modulator.multiple;
    }
}

}  // namespace
}  // namespace tembrix
