/*
 * Turns the distances a conversion run measured for each voice, to built-in instruments and to its
 * own custom sound, into a plan for the song and the words that show it. PlanSong picks at most
 * one voice for the custom sound; SongPlanText, SongPlanReason and SongPlanSummary put that choice
 * into words. They must get the same voices vector the plan was made from, since the plan names
 * its voice by index. The wording comes in as a BuiltinTexts, so the logic is the same for both
 * languages.
 */
#include "song_plan.h"

#include <algorithm>

#include "fill_in.h"
#include "fm_voice_writer.h"
#include "opll_voice.h"

namespace tembrix {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Both parts are needed to work out a gain: callers read builtins.front() and *customDb without
// asking again once this has passed.
bool TakesPart(const ConvertedVoice& voice) {
    return !voice.builtins.empty() && voice.customDb.has_value();
}

// "@v16": the custom voice's number as the block names it.
std::string CustomName(const ConvertedVoice& voice) {
    return "@v" + std::string(voice.outputNumber < 10 ? "0" : "") +
           std::to_string(voice.outputNumber);
}

}  // namespace

std::string DecibelText(double db) {
    return TenthsText(db) + " dB";
}

namespace {

// "@6 Trumpet": the music language selects built-in 1–15 as @0–@14.
std::string BuiltinSelection(int number, fmchip::OpllChip chip) {
    return "@" + std::to_string(number - 1) + " " + std::string(fmchip::BuiltinName(number, chip));
}

// " 減衰" after a built-in that fades while held, else nothing.
std::string DecayMark(int number, fmchip::OpllChip chip, const BuiltinTexts& texts) {
    return fmchip::BuiltinDecays(number, chip) ? " " + std::string(texts.decays) : "";
}

}  // namespace

std::string BuiltinNameText(int number, const BuiltinTexts& texts, fmchip::OpllChip chip) {
    return BuiltinSelection(number, chip) + DecayMark(number, chip, texts);
}

std::string ChipChannelsText(fmchip::OpllChip chip, const BuiltinTexts& texts) {
    // The test is for at least as many channels as the default chip, so the default chip itself
    // gets no text, and SongPlanText then leaves the line out.
    if (fmchip::MelodyChannels(chip) >= fmchip::MelodyChannels(fmchip::kDefaultChip)) {
        return "";
    }
    return FillIn(texts.channels, {{"{chip}", std::string(fmchip::ChipName(chip))},
                                   {"{count}", std::to_string(fmchip::MelodyChannels(chip))}});
}

std::string BuiltinChoiceText(const BuiltinChoice& choice, const BuiltinTexts& texts) {
    return BuiltinSelection(choice.number, choice.chip) + " " + DecibelText(choice.logSpectralDb) +
           DecayMark(choice.number, choice.chip, texts);
}

std::string BuiltinsLine(const ConvertedVoice& voice, const BuiltinTexts& texts) {
    if (voice.builtins.empty()) {
        return "";
    }
    std::string line(texts.builtinsLead);
    for (std::size_t i = 0; i < voice.builtins.size(); ++i) {
        line += (i == 0 ? "" : ", ") + BuiltinChoiceText(voice.builtins[i], texts);
    }
    return line + std::string(kLineEnd);
}

SongPlan PlanSong(const std::vector<ConvertedVoice>& voices) {
    SongPlan plan;
    double bestGain = 0.0;
    for (std::size_t v = 0; v < voices.size(); ++v) {
        if (!TakesPart(voices[v])) {
            continue;
        }
        // The first built-in is taken as the closest. With 4.1 dB there and 2.0 dB for the custom
        // voice the gain is 2.1 dB; a custom voice further away gives a negative gain and cannot
        // win.
        const double gain = voices[v].builtins.front().logSpectralDb - *voices[v].customDb;
        if (gain > bestGain) {
            bestGain = gain;
            plan.custom = v;
        }
    }
    return plan;
}

std::string SongPlanText(const SongPlan& plan, const std::vector<ConvertedVoice>& voices,
                         const BuiltinTexts& texts, fmchip::OpllChip chip) {
    std::string out = std::string(texts.planHeading) + std::string(kLineEnd);
    if (const std::string channels = ChipChannelsText(chip, texts); !channels.empty()) {
        out += "; " + channels + std::string(kLineEnd);
    }
    for (std::size_t v = 0; v < voices.size(); ++v) {
        const ConvertedVoice& voice = voices[v];
        if (!TakesPart(voice)) {
            continue;
        }
        out += "; " + voice.source + std::string(texts.arrow);
        // An empty plan.custom equals no index, so without a custom voice each line names a
        // built-in.
        if (plan.custom == v) {
            out += CustomName(voice) + " custom " + DecibelText(*voice.customDb);
        } else {
            out += BuiltinChoiceText(voice.builtins.front(), texts);
        }
        out += kLineEnd;
    }
    return out + std::string(texts.planReasonLead) + SongPlanReason(plan, voices, texts) +
           std::string(kLineEnd);
}

std::string SongPlanReason(const SongPlan& plan, const std::vector<ConvertedVoice>& voices,
                           const BuiltinTexts& texts) {
    if (!plan.custom) {
        return std::string(texts.planReasonNone);
    }
    // PlanSong sets only an index whose voice passed TakesPart, so front() and *customDb can be
    // read here.
    const ConvertedVoice& chosen = voices[*plan.custom];
    const BuiltinChoice& closest = chosen.builtins.front();
    // The wave's name is the user's and may hold braces: it goes in last.
    return FillIn(texts.planReason,
                  {{"{builtin}", BuiltinChoiceText(closest, texts)},
                   {"{gain}", DecibelText(closest.logSpectralDb - *chosen.customDb)},
                   {"{source}", chosen.source}});
}

std::string SongPlanSummary(const SongPlan& plan, const std::vector<ConvertedVoice>& voices,
                            const BuiltinTexts& texts) {
    if (!plan.custom) {
        return std::string(texts.summaryNone);
    }
    // The chosen voice passes TakesPart too, so it is taken off: with four voices taking part the
    // text names 3 others. Voices that take no part are not counted.
    const auto others = std::count_if(voices.begin(), voices.end(), TakesPart) - 1;
    const ConvertedVoice& chosen = voices[*plan.custom];
    return FillIn(texts.summary, {{"{voice}", CustomName(chosen)},
                                  {"{others}", std::to_string(others)},
                                  {"{source}", chosen.source}});
}

}  // namespace tembrix
