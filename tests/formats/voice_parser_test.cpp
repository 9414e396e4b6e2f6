/*
 * Tests the chain that turns voice text into sample data, from two characters up to a whole text.
 * The lowest step reads two characters as one signed byte; above it a fixed-size buffer takes the
 * text, and the parser walks that buffer and fills a list of voices. The parser tests share a
 * fixture that loads a text, parses the length the load returned and hands back the voice count.
 * One buffer and one list serve all parses within a test, so results also depend on each load
 * clearing what the last one left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "voice_parser.h"
#include "voice_text.h"

namespace tembrix {
namespace {

TEST(ReadHexPair, ReadsPairsTheWayStrtolDoes) {
    struct Case {
        const char pair[3];
        int expected;
    };
    // White space and one sign may come before the digits, and reading stops at the first
    // character that is no hex digit, so "5g" gives 5 and "g0" gives 0. Two digits fill a byte
    // that is then taken as signed: 0x80 becomes -128 and 0xAB becomes 171 - 256 = -85.
    const Case cases[] = {
        {"00", 0}, {"7f", 127}, {"7F", 127}, {"80", -128}, {"ff", -1}, {"Ab", -85},
        {"5g", 5}, {"5}", 5},   {"+f", 15},  {"\t5", 5},   {"\n5", 5}, {"\v5", 5},
        {" 5", 5}, {"-1", -1},  {"-f", -15}, {"}x", 0},    {"g0", 0},  {"--", 0},
        {"+-", 0}, {" -", 0},   {"0x", 0},   {"x5", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            ReadHexPair(static_cast<std::uint8_t>(c.pair[0]), static_cast<std::uint8_t>(c.pair[1])),
            c.expected)
            << c.pair;
    }
    EXPECT_EQ(ReadHexPair(0, '5'), 0);  // NUL ends the text before the digit
    EXPECT_EQ(ReadHexPair('5', 0), 5);
    EXPECT_EQ(ReadHexPair(0xA0, '5'), 0);  // bytes above 0x7F are no white space
}

TEST(ReadHexPair, EveryByteValueComesBackFromItsTwoDigits) {
    // 200 prints as "c8", which must read back as 200 - 256 = -56.
    for (int v = 0; v < 256; ++v) {
        const std::string digits = [&] {
            char text[3];
            std::snprintf(text, sizeof text, "%02x", v);
            return std::string(text);
        }();
        EXPECT_EQ(
            ReadHexPair(static_cast<std::uint8_t>(digits[0]), static_cast<std::uint8_t>(digits[1])),
            static_cast<std::int8_t>(v));
    }
}

// The triangle's pairs as one text, each after a space.
const std::string kPairs = testing::VoiceText("", testing::TrianglePairs(), " ", "");
// One cycle in steps of 16. The peak at index 8 is 127, as 128 does not fit a signed byte, while
// the trough at index 24 does reach -128.
constexpr std::int8_t kSamples[32] = {0,   16,   32,   48,   64,  80,  96,  112, 127, 112, 96,
                                      80,  64,   48,   32,   16,  0,   -16, -32, -48, -64, -80,
                                      -96, -112, -128, -112, -96, -80, -64, -48, -32, -16};

// A voice line; the pairs come as one text, with their separators.
std::string Voice(const std::string& header = "@s3 = {", const std::string& pairs = kPairs,
                  const std::string& end = " }\r\n") {
    return testing::VoiceText(header, {pairs}, "", end);
}

// Every Load leaves the text and NUL after it, whatever the buffer held:
// a longer text before, or output written anywhere through data().
TEST(TextBuffer, EachLoadLeavesOnlyItsTextAndNulAfterIt) {
    struct Step {
        const char* what;
        std::string text;
        std::int64_t writeAt;  // -1: nothing written through data() before the load
        std::int64_t length;
    };
    const std::int64_t last = TextBuffer::kSize - 1;
    // The steps share one buffer, so their order matters: 2 bytes after 12 leave ten old ones to
    // clear, and the empty text at the end has a full buffer to clear.
    const Step steps[] = {
        {"a text", "@s1 = { 00 }", -1, 12},
        {"a shorter one", "@s", -1, 2},
        {"after output at the end", "x", last, 1},
        {"after output in the middle", "", 4096 * 3 + 5, 0},
        {"a NUL inside", std::string("ab\0cd", 5), -1, 2},
        {"the whole buffer", std::string(TextBuffer::kSize, 'z'), -1, TextBuffer::kSize},
        {"an empty text after it", "", -1, 0},
    };
    const auto buffer = std::make_unique<TextBuffer>();
    const TextBuffer& view = *buffer;
    for (const std::int64_t at : {std::int64_t{0}, std::int64_t{4096}, last}) {
        ASSERT_EQ(buffer->At(at), 0) << "a new buffer, at " << at;
    }
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.writeAt >= 0) {
            buffer->data()[step.writeAt] = 'w';
        }
        // The size is passed along, so Load is given all five bytes of "ab\0cd" and has to end the
        // text at the NUL itself, returning 2.
        const auto length = buffer->Load(
            {reinterpret_cast<const std::uint8_t*>(step.text.data()), step.text.size()});
        ASSERT_EQ(length, step.length);
        const std::uint8_t* const bytes = view.data();
        const std::string kept(reinterpret_cast<const char*>(bytes),
                               static_cast<std::size_t>(length));
        EXPECT_EQ(kept, step.text.substr(0, static_cast<std::size_t>(length)));
        // Not a byte set past the text, wherever earlier steps set them.
        EXPECT_EQ(std::find_if(bytes + length, bytes + TextBuffer::kSize,
                               [](std::uint8_t b) { return b != 0; }),
                  bytes + TextBuffer::kSize);
    }
}

// The fixture does not reset the list between parses, so entries at or past the returned count may
// hold data of a rejected voice or of an earlier text. Two tests read entry 0 after a count of 0.
class Parser : public ::testing::Test {
  protected:
    int Parse(const std::string& text) {
        const auto length =
            buffer_->Load({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        ParseVoiceText(*buffer_, length, *voices_);
        return voices_->count;
    }
    // Needs a NUL after the header's last byte, even when the header takes the full 256 bytes.
    std::string Header(int i) const {
        return reinterpret_cast<const char*>(voices_->voices[i].header.data());
    }
    bool HasTestSamples(int i) const {
        for (int n = 0; n < 32; ++n) {
            if (voices_->voices[i].samples[n] != kSamples[n]) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<TextBuffer> buffer_ = std::make_unique<TextBuffer>();
    std::unique_ptr<VoiceList> voices_ = std::make_unique<VoiceList>();
};

TEST_F(Parser, ReadsOneVoice) {
    ASSERT_EQ(Parse(Voice()), 1);
    const auto& header = voices_->voices[0].header;
    // The header runs from the "@" to the brace, both included, which makes seven bytes here; the
    // rest of the array must be zero.
    EXPECT_EQ(std::string(header.begin(), header.begin() + 7), "@s3 = {");
    for (std::size_t i = 7; i < header.size(); ++i) {
        ASSERT_EQ(header[i], 0) << i;
    }
    EXPECT_TRUE(HasTestSamples(0));
}

TEST_F(Parser, AcceptsTheLayoutsOfTheGrammar) {
    std::string compact;
    std::string spread;
    for (int i = 0; i < 32; ++i) {
        compact += testing::TrianglePairs()[i];
        spread += (i % 8 == 0 ? "\r\n  " : " ") + testing::TrianglePairs()[i];
    }
    struct Case {
        const char* what;
        std::string text;
        int count;
    };
    // The count shows where parsing gives up: a tab or a comment line ahead of a voice ends it,
    // and voices read earlier stay counted. 31 pairs are 31 * 3 = 93 characters of kPairs. After a
    // brace, 254 fillers with CR and LF make 256 bytes and the next voice is found; with one
    // filler more it is not.
    const Case cases[] = {
        {"empty text", "", 0},
        {"last line without line end", Voice("@s3 = {", kPairs, " }"), 1},
        {"pairs without separators", Voice("@s3 = {", compact, "}\n"), 1},
        {"pairs over several lines", Voice("@s3 = {", spread, "\r\n}\r\n"), 1},
        {"comment after the brace", Voice("@s3 = {", kPairs, " } ; bright\r\n") + Voice(), 2},
        {"LF line ends", Voice("@s3 = {", kPairs, "}\n") + Voice("@s4 = {", kPairs, "}\n"), 2},
        {"CR line ends", Voice("@s3 = {", kPairs, "}\r") + Voice("@s4 = {", kPairs, "}\r"), 2},
        {"blank lines between", Voice() + "\r\n\r\n  \n" + Voice(), 2},
        {"256 white-space bytes before a voice", std::string(256, ' ') + Voice(), 1},
        {"257 white-space bytes before a voice", std::string(257, ' ') + Voice(), 0},
        {"text before the first voice", "; voices\r\n" + Voice(), 0},
        {"comment line between voices", Voice() + "; next\r\n" + Voice(), 1},
        {"tab before a voice", "\t" + Voice(), 0},
        {"header spread over lines", Voice("@s3\r\n=\r\n{"), 1},
        {"31 pairs", Voice("@s3 = {", std::string(kPairs).substr(0, 93)), 0},
        {"33 pairs", Voice("@s3 = {", std::string(kPairs) + " 00"), 0},
        {"missing brace", Voice() + Voice("@s4 = {", kPairs, "\r\n"), 1},
        {"line not ended within 256 bytes",
         Voice("@s3 = {", kPairs, "}" + std::string(254, 'x') + "\r\n") + Voice(), 2},
        {"line not ended within 257 bytes",
         Voice("@s3 = {", kPairs, "}" + std::string(255, 'x') + "\r\n") + Voice(), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.text), c.count) << c.what;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_TRUE(HasTestSamples(i)) << c.what << ", voice " << i;
        }
    }
}

TEST_F(Parser, TabsBetweenPairsShiftTheReading) {
    std::string tabbed = "@s3 = {";
    for (int i = 0; i < 32; ++i) {
        tabbed += "\t" + testing::TrianglePairs()[i];
    }
    tabbed += "}\r\n";
    ASSERT_EQ(Parse(tabbed), 0);  // the shifted pairs leave no "}" where it belongs
    // Pairs "\t0", "0\t", "10", "\t2", "0\t", "30": the tab is read as white
    // space inside a pair, but it is no separator between pairs.
    const std::int8_t expected[] = {0, 0, 0x10, 2, 0, 0x30};
    // No voice was counted, yet the first entry holds these samples: they are stored before the
    // closing brace is checked.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(voices_->voices[0].samples[i], expected[i]) << i;
    }
}

// The first header is 301 bytes long, so the cut leaves 45 of its 'h's. That is fewer than the 64
// characters of 32 pairs, so no brace follows the samples and the voice is not counted.
TEST_F(Parser, AHeaderWithoutBraceIsCutAt256Bytes) {
    const std::string header = "@" + std::string(300, 'h');
    // Samples are read from byte 257 on: here, the 'h's after the header.
    ASSERT_EQ(Parse(header + "}\r\n"), 0);
    EXPECT_EQ(Header(0), header.substr(0, 256));

    const std::string exact = "@" + std::string(255, 'h');  // 256 bytes, then the pairs
    // No brace opens this voice; reaching 256 bytes ends the header just as well, and the pairs
    // may follow at once.
    ASSERT_EQ(Parse(exact + kPairs + " }\r\n"), 1);
    EXPECT_EQ(Header(0), exact);
    EXPECT_TRUE(HasTestSamples(0));
}

TEST_F(Parser, StopsAt256Voices) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += Voice("@s" + std::to_string(i) + " = {");
    }
    // Numbering starts at 0, so the last voice kept is s255, and the 44 after it are dropped.
    EXPECT_EQ(Parse(text), 256);
    EXPECT_EQ(Header(255), "@s255 = {");
}

TEST_F(Parser, AVoiceCutOffByTheBufferEndEndsTheParse) {
    // Wide voices (256 spaces before every pair) fill the buffer in ~120 voices.
    std::string voice = "@s1 = {";
    for (int i = 0; i < 32; ++i) {
        voice += std::string(256, ' ') + testing::TrianglePairs()[i];
    }
    // The size so far is 7 + 32 * 258 = 8263, so the closing space lands at index 8263 and the
    // brace at 8264.
    const std::size_t brace = voice.size() + 1;  // index of "}" within the voice
    voice += " }\r\n";
    std::string text;
    int whole = 0;  // voices whose "}" lies inside the buffer
    while (text.size() < 1200000) {
        if (text.size() + brace < static_cast<std::size_t>(TextBuffer::kSize)) {
            ++whole;
        }
        text += voice;
    }
    // With 256 or more whole voices the limit of the list would end the parse, and the count would
    // say nothing about the buffer's end.
    ASSERT_LT(whole, 256);
    EXPECT_EQ(Parse(text), whole);
    EXPECT_TRUE(HasTestSamples(whole - 1));
}

}  // namespace
}  // namespace tembrix
