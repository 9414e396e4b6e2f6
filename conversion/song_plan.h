#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion_record.h"
#include "language.h"
#include "opll_chip.h"

// The built-in mode's words in the output and the status: the closest
// built-ins after each voice, and the song's plan after the last one.
namespace tembrix {

// Every word of the built-in lines, the plan and its status line, one set
// per language. "custom", the instruments' names and dB are the same in
// every language.
struct BuiltinTexts {
    std::string_view builtinsLead;  // "; 内蔵: " before the closest built-ins
    // After a built-in whose sound fades while the key is held:
    // "@2 Piano 4.0 dB 減衰".
    std::string_view decays;
    std::string_view planHeading;
    std::string_view arrow;  // between a wave and what it plays in the plan
    // Why the custom voice went where it went: "{source}", "{builtin}" and
    // "{gain}" stand for the wave, its closest built-in and the gain in dB.
    // The output writes it as a comment after planReasonLead.
    std::string_view planReasonLead;
    std::string_view planReason;
    std::string_view planReasonNone;  // no custom voice came closer than a built-in
    // The status message's line: "{source}", "{voice}" and "{others}".
    std::string_view summary;
    std::string_view summaryNone;
    // A chip with fewer channels than the YM2413's nine: "{chip}" and "{count}".
    std::string_view channels;
};

inline constexpr BuiltinTexts kJapaneseBuiltinTexts{
    .builtinsLead = "; 内蔵: ",
    .decays = "減衰",
    .planHeading = "; 曲の割り当て (カスタム音色は同時に 1 つ):",
    .arrow = " → ",
    .planReasonLead = "; 理由: ",
    .planReason =
        "{source} は最も近い内蔵音色 ({builtin}) よりカスタム音色が {gain} "
        "近く、その差がいちばん大きい波形です",
    .planReasonNone =
        "どの波形も、最も近い内蔵音色がカスタム音色と同じかより近いので、"
        "カスタム音色は使いません",
    .summary = "割り当て: カスタム音色 {voice} は {source}、ほか {others} 波形は内蔵音色",
    .summaryNone = "割り当て: すべて内蔵音色 (カスタム音色より近いか同じ)",
    .channels = "{chip}: {count} チャンネル",
};

// The English comments stay ASCII, as a music text's tools may expect.
inline constexpr BuiltinTexts kEnglishBuiltinTexts{
    .builtinsLead = "; built-ins: ",
    .decays = "decays",
    .planHeading = "; song plan (one custom voice at a time):",
    .arrow = " -> ",
    .planReasonLead = "; why: ",
    .planReason =
        "{source} gains most from the custom voice: {gain} closer than its closest "
        "built-in ({builtin})",
    .planReasonNone =
        "no wave comes closer with the custom voice than with its closest built-in, "
        "so the custom voice is not used",
    .summary = "Plan: custom voice {voice} for {source}, built-ins for the other {others} waves",
    .summaryNone = "Plan: built-ins only (each as close as the custom voice or closer)",
    .channels = "{chip}: {count} channels",
};

constexpr const BuiltinTexts& BuiltinTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishBuiltinTexts : kJapaneseBuiltinTexts;
}

// "4.1 dB": one decimal, the same text in every locale.
std::string DecibelText(double db);

// A built-in of the chip as the music language selects it, with its name:
// "@6 Trumpet"; "@2 Piano 減衰" for one that fades while held.
std::string BuiltinNameText(int number, const BuiltinTexts& texts,
                            fmchip::OpllChip chip = fmchip::kDefaultChip);

// "VRC7: 6 channels" for a chip with fewer channels than the YM2413; empty
// for the others.
std::string ChipChannelsText(fmchip::OpllChip chip, const BuiltinTexts& texts);

// The choice's built-in with its distance: "@6 Trumpet 4.1 dB", "@2 Piano
// 4.0 dB 減衰".
std::string BuiltinChoiceText(const BuiltinChoice& choice, const BuiltinTexts& texts);

// The line after a voice's block: "; 内蔵: @6 Trumpet 4.1 dB, @0 Violin 4.8 dB, …"
// and CR LF; empty when the voice has no built-ins.
std::string BuiltinsLine(const ConvertedVoice& voice, const BuiltinTexts& texts);

// The custom voice for the wave whose custom voice gains most (in dB) over
// its closest built-in, the earliest on a tie; none when no gain is above 0.
// Voices without built-ins or a custom distance take no part.
SongPlan PlanSong(const std::vector<ConvertedVoice>& voices);

// The plan as comment lines (CR LF): the heading, the chip's channels where
// it has fewer ("; VRC7: 6 channels"), one line per voice in the run's order
// ("; @s3 → @6 Trumpet 4.1 dB", "; @s1 → @v16 custom 2.0 dB"), and the reason.
std::string SongPlanText(const SongPlan& plan, const std::vector<ConvertedVoice>& voices,
                         const BuiltinTexts& texts, fmchip::OpllChip chip = fmchip::kDefaultChip);

// Why the plan is as it is, in one sentence.
std::string SongPlanReason(const SongPlan& plan, const std::vector<ConvertedVoice>& voices,
                           const BuiltinTexts& texts);

// The status message's line about the plan.
std::string SongPlanSummary(const SongPlan& plan, const std::vector<ConvertedVoice>& voices,
                            const BuiltinTexts& texts);

}  // namespace tembrix
