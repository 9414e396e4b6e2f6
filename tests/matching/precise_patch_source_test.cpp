// The precise patch set as a run gets it: loaded from the generated files
// when precise mode first asks, every voice written with its fields and
// distance, and without the set only precise mode refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion_run.h"
#include "conversion_texts.h"
#include "fm_voice_writer.h"
#include "precise_patch_source.h"
#include "text_shell.h"
#include "wave_set.h"

namespace tembrix {
namespace {

using testing::WaveSetVoiceText;

// Drives a VoiceConverter through a TextShell that holds the clipboard, the mode flags and the
// messages, then checks the rewritten clipboard against what the converter recorded of the run.
// One test rebuilds the expected text from that record with the same block writer, so fields,
// order and distance comments must all agree byte for byte. The other makes precise mode fail in
// two ways and then uses the same converter in the default mode. The converter takes the source by
// pointer, so each source is declared before its converter and outlives it.
TEST(PreciseRun, WritesEveryVoiceWithItsFieldsAndDistance) {
    PrecisePatchSource source(
        ReadPreciseSetLater(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET));
    AllocationRegistry registry;
    SpectrumTable table;
    ASSERT_EQ(LoadSpectrumTable(TEMBRIX_GENERATED_TABLE, registry, table), "");
    VoiceConverter converter(table, &source);

    // The second pass asks for half frequency, yet the same kind of output is expected: precise
    // mode passes over the setting, so no voice is recorded as halved.
    for (const bool half : {false, true}) {
        testing::TextShell shell;
        shell.clipboard = WaveSetVoiceText(12);
        shell.modes.precise = true;
        shell.half = half;
        converter.RunConversion(shell);
        ASSERT_EQ(shell.messages, std::vector<std::string>{"12 波形変換しました"});
        const ConversionRecord& run = converter.lastRun();
        ASSERT_EQ(run.voices.size(), 12u);

        // The output is the writer's blocks for the recorded fields, in order.
        TextBuffer expected;
        std::int64_t pos = 0;
        for (const ConvertedVoice& v : run.voices) {
            ASSERT_TRUE(v.preciseDistance.has_value());
            EXPECT_FALSE(v.halfFrequency);
            // Each call returns the offset just past its block, which is where the next one
            // starts; after the loop pos is the length of the whole text.
            pos = WriteFmVoiceBlock(expected, pos, v.outputNumber, v.fields,
                                    PreciseComment(v.preciseDistance->logSpectralDb));
        }
        EXPECT_EQ(*shell.clipboard, std::string(reinterpret_cast<const char*>(expected.data()),
                                                static_cast<std::size_t>(pos)));
        EXPECT_NE(shell.clipboard->find("@v15 = { ; precise "), std::string::npos);
    }

    // Together with whole-text mode, the name line names the source before
    // the distance.
    testing::TextShell both;
    both.clipboard = "; voices of the intro\r\n" + WaveSetVoiceText(3);
    both.modes.wholeText = true;
    both.modes.precise = true;
    converter.RunConversion(both);
    ASSERT_EQ(both.messages, std::vector<std::string>{"3 波形変換しました"});
    const ConvertedVoice& first = converter.lastRun().voices.at(0);
    ASSERT_TRUE(first.preciseDistance.has_value());
    EXPECT_EQ(both.clipboard->substr(0, both.clipboard->find('\r')),
              "@v15 = { ; @s0" + PreciseComment(first.preciseDistance->logSpectralDb));

    // The default mode is untouched by the precise source beside it.
    testing::TextShell precise;
    precise.clipboard = WaveSetVoiceText(12);
    // Copied before the conversion, so both shells start from the same input.
    testing::TextShell plain = precise;
    converter.RunConversion(precise);
    VoiceConverter withoutSource(table);
    withoutSource.RunConversion(plain);
    EXPECT_EQ(precise.clipboard, plain.clipboard);
    EXPECT_EQ(precise.clipboard->find("precise"), std::string::npos);
    EXPECT_FALSE(converter.lastRun().voices.at(0).preciseDistance.has_value());
}

TEST(PreciseRun, RefusesWithoutItsPatchSetAndLeavesTheClipboard) {
    AllocationRegistry registry;
    SpectrumTable table;
    ASSERT_EQ(LoadSpectrumTable(TEMBRIX_GENERATED_TABLE, registry, table), "");
    // A wrong path raises nothing here, as the files are read only when precise mode asks; the
    // failure arrives as the conversion's message.
    PrecisePatchSource missing(
        ReadPreciseSetLater(TEMBRIX_GENERATED_TABLE, "/nonexistent/fm_wide1.dat"));
    VoiceConverter withMissing(table, &missing);
    VoiceConverter withNone(table);
    for (VoiceConverter* converter : {&withMissing, &withNone}) {
        testing::TextShell shell;
        shell.clipboard = WaveSetVoiceText(2);
        shell.modes.precise = true;
        converter->RunConversion(shell);
        EXPECT_EQ(shell.writes, 0);
        EXPECT_EQ(*shell.clipboard, WaveSetVoiceText(2));
        ASSERT_EQ(shell.messages.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this asks that the
        // message begins with the text.
        EXPECT_EQ(
            shell.messages[0].rfind(std::string(kJapaneseConversionTexts.preciseSetUnavailable), 0),
            0u);
        EXPECT_FALSE(converter->lastRun().converted);
        if (converter == &withMissing) {
            EXPECT_NE(shell.messages[0].find("fm_wide1.datファイルが見つかりません"),
                      std::string::npos);
        }

        // The default mode still converts.
        shell.modes.precise = false;
        // The refusal leaves nothing behind: the same converter and shell now write once, and the
        // new message follows the refusal's.
        converter->RunConversion(shell);
        EXPECT_EQ(shell.writes, 1);
        EXPECT_EQ(shell.messages.back(), "2 波形変換しました");
    }
}

}  // namespace
}  // namespace tembrix
