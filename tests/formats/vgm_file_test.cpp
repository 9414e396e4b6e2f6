// VGM files of a note: the header, the command stream of the render's
// register writes, the GD3 tag, and the writes replayed through the chip
// model at the times the file gives them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "note_writes.h"
#include "opll_voice.h"
#include "opll_voice_channel.h"
#include "vgm_file.h"

namespace tembrix {
namespace {

std::uint32_t U32(const std::string& b, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// A VGM file as a player reads it: the writes at their times at 44,100 Hz,
// the end's time, and the tag's strings.
struct VgmWrite {
    std::int64_t time = 0;
    std::uint8_t address = 0;
    std::uint8_t data = 0;
};

struct ReadVgm {
    std::uint32_t clock = 0;
    std::uint32_t totalSamples = 0;
    std::vector<VgmWrite> writes;
    std::int64_t end = -1;
    std::vector<std::u16string> tag;
    std::string why;
};

ReadVgm ReadVgmFile(const std::string& b) {
    ReadVgm vgm;
    if (b.size() < 0x40 || b.compare(0, 4, "Vgm ") != 0 || U32(b, 0x04) != b.size() - 4 ||
        U32(b, 0x08) != 0x171) {
        vgm.why = "header";
        return vgm;
    }
    vgm.clock = U32(b, 0x10);
    vgm.totalSamples = U32(b, 0x18);
    std::size_t at = 0x34 + U32(b, 0x34);
    std::int64_t time = 0;
    while (vgm.end < 0 && at < b.size()) {
        const auto command = static_cast<std::uint8_t>(b[at]);
        const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(b[at + i]); };
        if (command == 0x51) {
            vgm.writes.push_back({time, byte(1), byte(2)});
            at += 3;
        } else if (command == 0x61) {
            time += byte(1) | byte(2) << 8;
            at += 3;
        } else if (command == 0x62 || command == 0x63) {
            time += command == 0x62 ? 735 : 882;
            ++at;
        } else if ((command & 0xF0) == 0x70) {
            time += (command & 0x0F) + 1;
            ++at;
        } else if (command == 0x66) {
            vgm.end = time;
            ++at;
        } else {
            vgm.why = "command " + std::to_string(command);
            return vgm;
        }
    }
    const std::size_t gd3 = 0x14 + U32(b, 0x14);
    if (vgm.end < 0 || gd3 != at || b.compare(gd3, 4, "Gd3 ") != 0 || U32(b, gd3 + 4) != 0x100 ||
        U32(b, gd3 + 8) != b.size() - gd3 - 12) {
        vgm.why = "end or tag";
        return vgm;
    }
    std::u16string text;
    for (std::size_t i = gd3 + 12; i + 1 < b.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<std::uint8_t>(b[i]) |
                                                static_cast<std::uint8_t>(b[i + 1]) << 8);
        if (unit == 0) {
            vgm.tag.push_back(text);
            text.clear();
        } else {
            text.push_back(unit);
        }
    }
    return vgm;
}

fmchip::NotePlay Example() {
    fmchip::NotePlay play;
    play.patch = {0x22, 0x21, 0x26, 0x0E, 0xF0, 0xF0, 0x00, 0x0F};
    play.fnumber = 290;
    play.block = 4;
    play.heldSamples = 100;
    play.releasedSamples = 50;
    return play;
}

// Worked by hand: the key-on write on chip sample 34, where the render keys
// on, the eleven writes before it 3 samples apart from sample 1, the key-off
// on 137 and the end on 190; at 44,100 Hz, rounded down, 0, 3, 6, 8, 11, 14,
// 16, 19, 22, 24, 27, 30, 121 and 168.
TEST(VgmFile, WritesTheRendersRegisterWritesWithTheirWaits) {
    const std::string bytes = VgmFileBytes(
        fmchip::NoteProtocolWrites(Example()), false,
        {.track = "@v15", .system = "YM2413", .convertedBy = "tembrix-render", .notes = ""});
    const std::vector<std::uint8_t> data = {
        0x51, 0x00, 0x22, 0x72, 0x51, 0x01, 0x21, 0x72, 0x51, 0x02, 0x26,        // 00–02
        0x71, 0x51, 0x03, 0x0E, 0x72, 0x51, 0x04, 0xF0, 0x72, 0x51, 0x05, 0xF0,  // 03–05
        0x71, 0x51, 0x06, 0x00, 0x72, 0x51, 0x07, 0x0F, 0x72, 0x51, 0x0E, 0x00,  // 06, 07, 0E
        0x71, 0x51, 0x10, 0x22, 0x72, 0x51, 0x30, 0x00, 0x72, 0x51, 0x20, 0x19,  // 10, 30, key on
        0x61, 0x5B, 0x00, 0x51, 0x20, 0x09,                                      // 91, key off
        0x61, 0x2F, 0x00, 0x66,                                                  // 47, the end
    };
    ASSERT_GT(bytes.size(), 0x40 + data.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 0x40,
                                        bytes.begin() + 0x40 + static_cast<long>(data.size())),
              data);
    EXPECT_EQ(bytes.substr(0, 4), "Vgm ");
    EXPECT_EQ(U32(bytes, 0x04), bytes.size() - 4);
    EXPECT_EQ(U32(bytes, 0x08), 0x171u);
    EXPECT_EQ(U32(bytes, 0x0C), 0u);  // no SN76489
    EXPECT_EQ(U32(bytes, 0x10), 3579545u);
    EXPECT_EQ(U32(bytes, 0x14), 0x40 + data.size() - 0x14);
    EXPECT_EQ(U32(bytes, 0x18), 168u);
    EXPECT_EQ(U32(bytes, 0x1C), 0u);  // no loop
    EXPECT_EQ(U32(bytes, 0x20), 0u);
    EXPECT_EQ(U32(bytes, 0x34), 0x0Cu);
    for (std::size_t at : {0x24, 0x28, 0x2C, 0x30, 0x38, 0x3C}) {
        EXPECT_EQ(U32(bytes, at), 0u) << at;
    }

    const ReadVgm read = ReadVgmFile(bytes);
    ASSERT_EQ(read.why, "");
    const std::vector<std::u16string> tag = {
        u"@v15", u"@v15", u"", u"", u"YM2413", u"YM2413", u"", u"", u"", u"tembrix-render", u""};
    EXPECT_EQ(read.tag, tag);
}

TEST(VgmFile, MarksTheVrc7AndWritesTheTagInUtf16) {
    const std::string bytes = VgmFileBytes(
        fmchip::NoteProtocolWrites(Example()), true,
        {.track = "@v15 のこぎり 🎹 \xFF", .system = "", .convertedBy = "", .notes = "A4"});
    EXPECT_EQ(U32(bytes, 0x10), 0x80369E99u);
    const ReadVgm read = ReadVgmFile(bytes);
    ASSERT_EQ(read.why, "");
    ASSERT_EQ(read.tag.size(), 11u);
    EXPECT_EQ(read.tag[0], u"@v15 のこぎり \xD83C\xDFB9 \xFFFD");
    EXPECT_EQ(read.tag[1], read.tag[0]);
    EXPECT_EQ(read.tag[10], u"A4");
    EXPECT_EQ(VgmNameForWav("v15.wav"), "v15.vgm");
    EXPECT_EQ(VgmNameForWav("v15-2.wav"), "v15-2.vgm");
    EXPECT_EQ(VgmNameForWav("builtin-04-clarinet.wav"), "builtin-04-clarinet.vgm");
}

// The chip sample on which a write at VGM sample t lands: the first at or
// after it.
int ChipSampleForVgm(std::int64_t t) {
    return static_cast<int>((t * 3579545 + 72 * 44100 - 1) / (72 * 44100));
}

// Replays a file's writes on a fresh chip's channel 0, each on the chip
// sample its time gives, a key write reaching the carrier as in the render;
// keeps what the render keeps (from each key write's end to the next).
std::vector<std::int16_t> Replay(const ReadVgm& vgm, std::vector<int>& keyWrites) {
    std::map<int, std::uint8_t> registers;
    keyWrites.clear();
    for (const VgmWrite& w : vgm.writes) {
        if (w.address == 0x20) {
            keyWrites.push_back(ChipSampleForVgm(w.time));
        } else {
            // The channel is set before its key goes on, never after.
            EXPECT_TRUE(keyWrites.empty()) << int{w.address};
            registers[w.address] = w.data;
        }
    }
    fmchip::PatchBytes patch{};
    for (std::uint8_t r = 0; r < 8; ++r) {
        patch[r] = registers[r];
    }
    const int instrument = registers[0x30] >> 4;
    const int key = vgm.writes.back().data;  // the block and F-number's bit 8 stay
    const int fnumber = registers[0x10] | (key & 1) << 8;
    fmchip::VoiceChannel channel(
        fmchip::DecodePatch(instrument == 0 ? patch : fmchip::BuiltinPatch(instrument)), fnumber,
        key >> 1 & 7, registers[0x30] & 0xF, (key & 0x20) != 0);
    std::vector<std::int16_t> out;
    const int end = ChipSampleForVgm(vgm.end);
    std::size_t next = 0;
    bool on = true;
    int keepFrom = end;
    for (int n = 0; n < end; ++n) {
        if (next < keyWrites.size() && n == keyWrites[next] + 2) {
            channel.SetKey(on);
            on = !on;
        }
        if (next < keyWrites.size() && n == keyWrites[next] + 3) {
            keepFrom = n;
            ++next;
        }
        const int level = channel.Step(static_cast<std::uint32_t>(n));
        if (n >= keepFrom && (next >= keyWrites.size() || n < keyWrites[next])) {
            out.push_back(static_cast<std::int16_t>(level));
        }
    }
    return out;
}

TEST(VgmFile, ReplayedWritesEqualARenderKeyedAtTheirTimes) {
    struct Case {
        const char* what;
        fmchip::NotePlay play;
    };
    fmchip::NotePlay builtin = Example();
    builtin.instrument = 4;
    builtin.patch = fmchip::BuiltinPatch(4);
    builtin.volume = 5;
    fmchip::NotePlay high = Example();
    high.patch = {0xD3, 0x61, 0x9B, 0xDD, 0x8A, 0x6C, 0x35, 0x27};  // AM, VIB, KSR, KSL
    high.fnumber = 0x1FF;
    high.block = 7;
    high.heldSamples = 9999;
    high.releasedSamples = 4321;
    fmchip::NotePlay held = Example();
    held.sustain = true;
    held.heldSamples = 80000;  // longer than one long wait
    held.releasedSamples = 12345;
    fmchip::NotePlay silentRelease = Example();
    silentRelease.heldSamples = 0;
    silentRelease.releasedSamples = 1;
    const Case cases[] = {
        {"example", Example()},
        {"built-in @3 at volume 5", builtin},
        {"F-number 511, block 7", high},
        {"sustained, long", held},
        {"keyed off at once", silentRelease},
    };
    for (const Case& c : cases) {
        const fmchip::NoteWrites log = fmchip::NoteProtocolWrites(c.play);
        const ReadVgm vgm = ReadVgmFile(VgmFileBytes(log, false, {}));
        ASSERT_EQ(vgm.why, "") << c.what;
        EXPECT_EQ(vgm.totalSamples, vgm.end) << c.what;
        std::vector<int> keyWrites;
        const std::vector<std::int16_t> replayed = Replay(vgm, keyWrites);
        ASSERT_EQ(keyWrites.size(), 2u) << c.what;
        // The render's key-on write stands on sample 34, and so does the
        // replay's; the key-off and the end move to where the rounding puts them.
        EXPECT_EQ(keyWrites[0], fmchip::NoteProtocol::kOutputStart - 3) << c.what;
        const int held = keyWrites[1] - keyWrites[0] - 3;
        const int released = ChipSampleForVgm(vgm.end) - keyWrites[1] - 3;
        EXPECT_LE(std::abs(held - c.play.heldSamples), 1) << c.what;
        EXPECT_LE(std::abs(released - c.play.releasedSamples), 1) << c.what;
        const std::vector<std::int16_t> rendered =
            fmchip::RenderKeySegments(c.play, {held, released});
        EXPECT_EQ(replayed, rendered) << c.what;
    }
}

}  // namespace
}  // namespace tembrix
