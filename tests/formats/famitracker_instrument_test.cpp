// FamiTracker instrument files: the bytes of a VRC7 custom voice, its name
// made ASCII, and every field read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converted_voice_output.h"
#include "famitracker_instrument.h"
#include "record_voice.h"

namespace tembrix {
namespace {

// Views the characters as unsigned bytes without copying them. The string must outlive the span; a
// temporary passed here lasts just to the end of the full expression, which is long enough for a
// call that reads it at once.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// @v15 from @s0: TL 38, FB 6, modulator MT 2 and half-sine, carrier MT 1,
// the registers 22 21 26 0E F0 F0 00 0F.
ConvertedVoice ExampleVoice() {
    ConvertedVoice voice;
    voice.source = "@s0";
    voice.outputNumber = 15;
    // In the register bytes TL 38 is the 0x26, and the modulator's half-sine bit with FB 6 gives 8
    // + 6 = 0x0E.
    voice.fields = VoiceForRecord(MakePatchIndex(2, 38, 6, 1));
    return voice;
}

TEST(FamiTrackerInstrument, WritesTheExampleByteForByte) {
    // The parts take 7 + 4 + 8 + 4 + 8 = 31 bytes. With this eight-byte name the length starts at
    // offset 7, the patch number at 19 and the registers at 23; the refusal test below edits bytes
    // by these offsets.
    const std::vector<std::uint8_t> expected = {
        'F',  'T',  'I',  '2',  '.',  '4',  0x03,        // magic, version, VRC7
        0x08, 0x00, 0x00, 0x00,                          // name length
        '@',  'v',  '1',  '5',  ' ',  '@',  's',  '0',   // name
        0x00, 0x00, 0x00, 0x00,                          // patch 0: custom
        0x22, 0x21, 0x26, 0x0E, 0xF0, 0xF0, 0x00, 0x0F,  // registers 00–07
    };
    const std::string bytes = FamiTrackerInstrumentBytes(ExampleVoice());
    // Copied into unsigned bytes before comparing, because a plain char may be signed and would
    // then hold 0xF0 as −16.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(FamiTrackerInstrumentFileName(15), "v15.fti");
    EXPECT_EQ(FamiTrackerInstrumentFileName(7), "v07.fti");
}

TEST(FamiTrackerInstrument, NamesAreAsciiWithQuestionMarksAndAtMost127Bytes) {
    struct Case {
        std::string given;
        std::string written;
    };
    const std::string long128(128, 'a');
    // The limit of 127 applies after the replacement: 126 letters and two kana become 128
    // characters, and the cut leaves a single question mark. Control characters and 0x7F are
    // replaced as well, while the tilde, 0x7E, stays.
    const Case cases[] = {
        {"@v15 saw.fuw", "@v15 saw.fuw"},
        {"@v15 のこぎり.fuw", "@v15 ????.fuw"},  // four characters, twelve bytes
        {"@v16 \xC3\xA9t\xC3\xA9.dmw", "@v16 ?t?.dmw"},
        {"@v17 \xF0\x9F\x8E\xB9 x", "@v17 ? x"},  // four bytes, one character
        {"@v18 \xFF\x80 x", "@v18 ?? x"},         // bytes that begin no character
        {"@v19 \xE3\x81", "@v19 ??"},             // a character cut short
        {"tab\there~\x7F", "tab?here~?"},
        {long128, std::string(127, 'a')},
        {std::string(126, 'a') + "あい", std::string(126, 'a') + "?"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FamiTrackerInstrumentName(c.given), c.written) << c.given;
        // The raw name goes to the writer, not the converted one, so this also shows that the
        // writer converts and shortens by itself and that the reader accepts a name of 127 bytes.
        const std::string bytes = FamiTrackerInstrumentBytes(fmchip::PatchBytes{}, c.given);
        const FamiTrackerInstrumentFile read = ReadFamiTrackerInstrument(Bytes(bytes));
        EXPECT_EQ(read.why, "") << c.given;
        EXPECT_EQ(read.name, c.written) << c.given;
    }
}

// Voices whose every register byte differs from the example's somewhere:
// each is read back whole, with patch 0 and its name.
TEST(FamiTrackerInstrument, ReadsEveryFieldBack) {
    struct Case {
        int outputNumber;
        const char* source;
        fmchip::FmVoice fields;
    };
    fmchip::FmVoice busy = VoiceForRecord(MakePatchIndex(15, 63, 7, 15));
    // The two operators differ in nine of their eleven values, so a mix-up between modulator and
    // carrier would show in the registers.
    busy.modulator = {1, 2, 3, 4, 3, 15, 1, 1, 0, 1, 1};
    busy.carrier = {15, 14, 13, 12, 2, 7, 1, 0, 1, 0, 1};
    fmchip::FmVoice quiet;  // every field 0
    fmchip::FmVoice carrierOnly = fmchip::HeldVoice();
    // KSL 3 fills the top two bits of register 03 and the carrier's half-sine sets bit 4, beside
    // the modulator's waveform bit and FB. A wrong shift or mask there would spoil a neighbour.
    carrierOnly.carrier.keyScaleLevel = 3;
    carrierOnly.carrier.halfSine = 1;
    carrierOnly.carrier.tremolo = 1;
    carrierOnly.carrier.vibrato = 1;
    carrierOnly.carrier.keyScaleRate = 1;
    const Case cases[] = {
        {15, "@s0", ExampleVoice().fields},
        {0, "saw.fuw", busy},
        {99, "@s255", quiet},
        {42, "パルス.dmw", carrierOnly},
    };
    for (const Case& c : cases) {
        ConvertedVoice voice;
        voice.outputNumber = c.outputNumber;
        voice.source = c.source;
        voice.fields = c.fields;
        const FamiTrackerInstrumentFile read =
            ReadFamiTrackerInstrument(Bytes(FamiTrackerInstrumentBytes(voice)));
        ASSERT_EQ(read.why, "") << c.source;
        EXPECT_EQ(read.patch, 0) << c.source;
        // The bytes are compared first and the decoded fields after them. A field lost in
        // ToPatchBytes would be missing on both sides of the first check, and only the second
        // would notice it.
        EXPECT_EQ(read.registers, c.fields.ToPatchBytes()) << c.source;
        EXPECT_EQ(fmchip::FmVoice::FromPatchBytes(read.registers), c.fields) << c.source;
        // The expected name is built from output number and source, then made ASCII, so the
        // Japanese source must come back as question marks.
        EXPECT_EQ(read.name,
                  FamiTrackerInstrumentName(FurnaceInstrumentName(c.outputNumber, c.source)));
    }
}

TEST(FamiTrackerInstrument, RefusesWhatTheWriterNeverWrites) {
    const std::string good = FamiTrackerInstrumentBytes(ExampleVoice());
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    };
    // Changes one byte in a copy and leaves the good file as it was, so the cases do not affect
    // each other.
    const auto with = [&](std::size_t at, char c) {
        std::string b = good;
        b[at] = c;
        return b;
    };
    // The expected size is 11 + name length + 12. A length of 9 asks for 32 bytes where the file
    // has 31. A length of 129 would not fit the file either, but is reported as a name too long,
    // so that check has to come first.
    const Case cases[] = {
        {"empty", "", "not a FamiTracker instrument file"},
        {"a Furnace file", "FINS\xC0\x00\x0D\x00\x00\x00\x00", "not a FamiTracker instrument file"},
        {"version 2.5", with(5, '5'), "version 2.5, type 3: not a VRC7 instrument of version 2.4"},
        {"an FDS instrument", with(6, 4),
         "version 2.4, type 4: not a VRC7 instrument of version 2.4"},
        {"a name of 129 bytes", with(7, static_cast<char>(129)), "a name of 129 bytes"},
        {"a name longer than the file", with(7, 9), "31 bytes where the name leaves 32"},
        {"a register missing", good.substr(0, good.size() - 1),
         "30 bytes where the name leaves 31"},
        {"a byte too many", good + "x", "32 bytes where the name leaves 31"},
        {"patch 16", with(19, 16), "patch 16"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadFamiTrackerInstrument(Bytes(c.bytes)).why, c.why) << c.what;
    }
    // A built-in by number is read, with the custom voice's bytes beside it.
    const FamiTrackerInstrumentFile builtin = ReadFamiTrackerInstrument(Bytes(with(19, 15)));
    EXPECT_EQ(builtin.why, "");
    EXPECT_EQ(builtin.patch, 15);
    EXPECT_EQ(builtin.registers, ExampleVoice().fields.ToPatchBytes());
}

}  // namespace
}  // namespace tembrix
