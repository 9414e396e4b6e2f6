// The built-ins' lines of a voice and the song's plan: which voice plays
// the one custom voice, and the texts that say so.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion_record.h"
#include "opll_voice.h"
#include "song_plan.h"

namespace tembrix {
namespace {

TEST(BuiltinTexts, WriteTheInstrumentAsTheMusicLanguageSelectsIt) {
    struct Case {
        BuiltinChoice choice;
        const char* japanese;
        const char* english;
    };
    // Choices number the instruments from 1 while the music language counts from 0, so 7 is
    // written @6. Distances are rounded to one decimal: 4.14 becomes 4.1 and 4.75 becomes 4.8.
    const Case cases[] = {
        {{7, 4.14}, "@6 Trumpet 4.1 dB", "@6 Trumpet 4.1 dB"},
        {{1, 4.75}, "@0 Violin 4.8 dB", "@0 Violin 4.8 dB"},
        {{3, 4.0}, "@2 Piano 4.0 dB 減衰", "@2 Piano 4.0 dB decays"},
        {{15, 12.0}, "@14 Electric Guitar 12.0 dB 減衰", "@14 Electric Guitar 12.0 dB decays"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuiltinChoiceText(c.choice, kJapaneseBuiltinTexts), c.japanese);
        EXPECT_EQ(BuiltinChoiceText(c.choice, kEnglishBuiltinTexts), c.english);
    }
    ConvertedVoice voice;
    // A voice without built-ins gives no line at all, not a bare heading, so the caller need not
    // test for it.
    EXPECT_EQ(BuiltinsLine(voice, kJapaneseBuiltinTexts), "");
    voice.builtins = {{7, 4.14}, {1, 4.75}, {10, 5.2}};
    EXPECT_EQ(BuiltinsLine(voice, kJapaneseBuiltinTexts),
              "; 内蔵: @6 Trumpet 4.1 dB, @0 Violin 4.8 dB, @9 Synthesizer 5.2 dB\r\n");
    // The mark belongs to each instrument and not to the line: the first two decay, the Clarinet
    // does not. The line opens with a semicolon and ends in CRLF, so it can stand as a comment in
    // the song.
    voice.builtins = {{13, 2.6}, {12, 3.1}, {5, 4.4}};
    EXPECT_EQ(BuiltinsLine(voice, kEnglishBuiltinTexts),
              "; built-ins: @12 Synthesizer Bass 2.6 dB decays, @11 Vibraphone 3.1 dB decays, "
              "@4 Clarinet 4.4 dB\r\n");
}

// The built-ins whose carrier's envelope decays while the key is held, and
// only they, say so, in the name alone too.
TEST(BuiltinTexts, MarkEveryBuiltinThatFadesWhileHeld) {
    // These are the numbers counted from 1, one higher than the @ numbers beside them. The loop
    // below takes each built-in in turn, so one missing from the set must come out unmarked.
    const std::set<int> decaying = {2, 3, 11, 12, 13, 14, 15};  // @1 @2 @10 … @14
    for (int number = 1; number <= fmchip::kBuiltinCount; ++number) {
        const std::string name =
            "@" + std::to_string(number - 1) + " " + std::string(fmchip::BuiltinName(number));
        const bool decays = decaying.contains(number);
        EXPECT_EQ(fmchip::BuiltinDecays(number), decays) << name;
        EXPECT_EQ(BuiltinNameText(number, kJapaneseBuiltinTexts), decays ? name + " 減衰" : name);
        EXPECT_EQ(BuiltinNameText(number, kEnglishBuiltinTexts), decays ? name + " decays" : name);
    }
    // The numbers just outside the built-ins answer false; on the YM2413, 0 selects the custom
    // voice.
    EXPECT_FALSE(fmchip::BuiltinDecays(0));
    EXPECT_FALSE(fmchip::BuiltinDecays(16));
}

// Another chip's built-ins by its own names and decays; a chip with fewer
// channels says so in one line of the plan, right under its heading.
TEST(BuiltinTexts, NameAnotherChipsBuiltinsAndItsChannels) {
    constexpr auto kVrc7 = fmchip::OpllChip::kVrc7;
    // The chip travels in the choice: number 1, Violin in the earlier cases, is Bell here. 2.25
    // has an exact binary value and still prints as 2.3, so a tie rounds up and not to the even
    // digit as printf would commonly do.
    EXPECT_EQ(BuiltinChoiceText({1, 2.25, kVrc7}, kEnglishBuiltinTexts), "@0 Bell 2.3 dB");
    EXPECT_EQ(BuiltinChoiceText({6, 3.0, kVrc7}, kJapaneseBuiltinTexts),
              "@5 Rattling Bell 3.0 dB 減衰");
    // For a bare name the chip is an argument of its own. Number 14 decays on the default chip but
    // carries no mark on this one.
    EXPECT_EQ(BuiltinNameText(14, kEnglishBuiltinTexts, fmchip::OpllChip::kYmf281),
              "@13 Tom Tom II");
    EXPECT_EQ(ChipChannelsText(kVrc7, kJapaneseBuiltinTexts), "VRC7: 6 チャンネル");
    EXPECT_EQ(ChipChannelsText(kVrc7, kEnglishBuiltinTexts), "VRC7: 6 channels");
    // These chips give an empty text, which leaves the channel line out of the plan.
    for (fmchip::OpllChip chip :
         {fmchip::OpllChip::kYm2413, fmchip::OpllChip::kYmf281, fmchip::OpllChip::kYm2423}) {
        EXPECT_EQ(ChipChannelsText(chip, kEnglishBuiltinTexts), "") << fmchip::ChipName(chip);
    }
    ConvertedVoice voice;
    voice.source = "@s1";
    voice.outputNumber = 16;
    // The built-in is 5.0 dB away and the custom voice 1.0, so the only wave gets the custom voice
    // and is listed by its output number.
    voice.builtins = {{3, 5.0, kVrc7}};
    voice.customDb = 1.0;
    const SongPlan plan = PlanSong({voice});
    const std::string vrc7 = SongPlanText(plan, {voice}, kEnglishBuiltinTexts, kVrc7);
    // rfind from position 0 can match only at the start, so this pins the first three lines and
    // leaves the reason after them open.
    EXPECT_EQ(vrc7.rfind("; song plan (one custom voice at a time):\r\n; VRC7: 6 channels\r\n"
                         "; @s1 -> @v16 custom 1.0 dB\r\n",
                         0),
              0u)
        << vrc7;
    EXPECT_EQ(SongPlanText(plan, {voice}, kEnglishBuiltinTexts, fmchip::OpllChip::kYm2423)
                  .find("channels"),
              std::string::npos);
}

// A voice for the plan: its closest built-in and its custom voice's distance.
ConvertedVoice PlanVoice(const std::string& source, int outputNumber, int builtin, double builtinDb,
                         double customDb) {
    ConvertedVoice v;
    v.source = source;
    v.outputNumber = outputNumber;
    // The given built-in comes first as the closest, with two others 1 and 2 dB further off. The
    // voice's gain is therefore builtinDb - customDb, the value the plans below turn on.
    v.builtins = {{builtin, builtinDb}, {1, builtinDb + 1.0}, {2, builtinDb + 2.0}};
    v.customDb = customDb;
    return v;
}

TEST(SongPlan, GivesTheCustomVoiceToTheLargestGain) {
    struct Case {
        const char* what;
        std::vector<ConvertedVoice> voices;
        std::optional<std::size_t> custom;
    };
    // custom is an index into the voices, not an output number. In the first case the gains are
    // 5.5, 0.4 and 7.0, so index 2 wins although index 0 has the closest custom voice. Both gains
    // in the tie are 4.0. A gain of 0 is not enough, while 4.0 - 3.9 is.
    const Case cases[] = {
        {"largest gain, not closest custom voice",
         {PlanVoice("@s0", 15, 12, 6.5, 1.0), PlanVoice("@s1", 16, 5, 3.4, 3.0),
          PlanVoice("@s2", 17, 10, 9.0, 2.0)},
         2},
        {"a tie goes to the earlier wave",
         {PlanVoice("@s0", 15, 12, 5.0, 1.0), PlanVoice("@s1", 16, 5, 6.0, 2.0)},
         0},
        {"no custom voice beats its built-in",
         {PlanVoice("@s0", 15, 12, 3.0, 3.0), PlanVoice("@s1", 16, 5, 2.0, 4.5)},
         std::nullopt},
        {"one wave", {PlanVoice("@s7", 22, 7, 4.0, 3.9)}, 0},
        {"no waves", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlanSong(c.voices).custom, c.custom) << c.what;
    }
}

TEST(SongPlan, SaysWhichVoicePlaysWhatAndWhy) {
    // The gains are 1.14, 4.3 and 1.2, so @s1 in the middle takes the custom voice. The lines keep
    // the order of the voices, and the other two are written with their closest built-in in place
    // of an output number.
    const std::vector<ConvertedVoice> voices = {
        PlanVoice("@s3", 18, 7, 4.14, 3.0),
        PlanVoice("@s1", 16, 1, 6.3, 2.0),
        PlanVoice("@s2", 17, 10, 5.2, 4.0),
    };
    const SongPlan plan = PlanSong(voices);
    // The plan refers to its wave by index, so the texts need the same voices in the same order as
    // PlanSong was given.
    EXPECT_EQ(SongPlanText(plan, voices, kJapaneseBuiltinTexts),
              "; 曲の割り当て (カスタム音色は同時に 1 つ):\r\n"
              "; @s3 → @6 Trumpet 4.1 dB\r\n"
              "; @s1 → @v16 custom 2.0 dB\r\n"
              "; @s2 → @9 Synthesizer 5.2 dB\r\n"
              "; 理由: @s1 は最も近い内蔵音色 (@0 Violin 6.3 dB) よりカスタム音色が 4.3 dB "
              "近く、その差がいちばん大きい波形です\r\n");
    EXPECT_EQ(SongPlanSummary(plan, voices, kJapaneseBuiltinTexts),
              "割り当て: カスタム音色 @v16 は @s1、ほか 2 波形は内蔵音色");

    // The custom voice is 0.5 dB further off than the built-in, so the plan has no custom wave;
    // the reason and the summary then use sentences of their own.
    const std::vector<ConvertedVoice> served = {PlanVoice("@s0", 5, 12, 3.0, 3.5)};
    const SongPlan none = PlanSong(served);
    EXPECT_EQ(SongPlanText(none, served, kJapaneseBuiltinTexts),
              "; 曲の割り当て (カスタム音色は同時に 1 つ):\r\n"
              "; @s0 → @11 Vibraphone 3.0 dB 減衰\r\n"
              "; 理由: どの波形も、最も近い内蔵音色がカスタム音色と同じかより近いので、"
              "カスタム音色は使いません\r\n");
    EXPECT_EQ(SongPlanSummary(none, served, kJapaneseBuiltinTexts),
              "割り当て: すべて内蔵音色 (カスタム音色より近いか同じ)");
}

// A wave's name is the user's: braces in it are kept as they are, never
// taken for the plan's own places.
TEST(SongPlan, KeepsBracesInAWavesName) {
    // Each name holds a word in braces such as a sentence template might use. If the texts were
    // filled in by replacing one place after another in the growing string, "{gain}.WA" would come
    // out as "4.3.WA".
    const char* const sources[] = {"{gain}.WA", "{builtin}.fuw", "{source}.dmw", "{others}.WS",
                                   "{voice}{gain}.fuw"};
    for (const char* source : sources) {
        const std::vector<ConvertedVoice> voices = {PlanVoice(source, 16, 7, 6.3, 2.0),
                                                    PlanVoice("@s2", 17, 1, 5.2, 4.0)};
        const SongPlan plan = PlanSong(voices);
        // Gains of 4.3 and 1.2 give the custom voice to the first wave; the expected texts below
        // are built around its name, so they mean nothing if another wave is chosen.
        ASSERT_EQ(plan.custom, std::optional<std::size_t>(0)) << source;
        EXPECT_EQ(SongPlanReason(plan, voices, kEnglishBuiltinTexts),
                  std::string(source) +
                      " gains most from the custom voice: 4.3 dB closer than its closest "
                      "built-in (@6 Trumpet 6.3 dB)");
        EXPECT_EQ(SongPlanReason(plan, voices, kJapaneseBuiltinTexts),
                  std::string(source) +
                      " は最も近い内蔵音色 (@6 Trumpet 6.3 dB) よりカスタム音色が 4.3 dB "
                      "近く、その差がいちばん大きい波形です");
        EXPECT_EQ(SongPlanSummary(plan, voices, kEnglishBuiltinTexts),
                  "Plan: custom voice @v16 for " + std::string(source) +
                      ", built-ins for the other 1 waves");
    }
}

}  // namespace
}  // namespace tembrix
