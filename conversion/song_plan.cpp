#include "song_plan.h"

#include <algorithm>

#include "fm_voice_writer.h"

namespace tembrix {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// text with each "{name}" replaced by its value.
std::string Fill(std::string_view text,
                 std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string out(text);
    for (const auto& [name, value] : values) {
        if (const std::size_t at = out.find(name); at != std::string::npos) {
            out.replace(at, name.size(), value);
        }
    }
    return out;
}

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

std::string BuiltinChoiceText(const BuiltinChoice& choice) {
    return "@" + std::to_string(choice.number - 1) + " " +
           std::string(fmchip::BuiltinName(choice.number)) + " " +
           DecibelText(choice.logSpectralDb);
}

std::string BuiltinsLine(const ConvertedVoice& voice, const BuiltinTexts& texts) {
    if (voice.builtins.empty()) {
        return "";
    }
    std::string line(texts.builtinsLead);
    for (std::size_t i = 0; i < voice.builtins.size(); ++i) {
        line += (i == 0 ? "" : ", ") + BuiltinChoiceText(voice.builtins[i]);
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
        const double gain = voices[v].builtins.front().logSpectralDb - *voices[v].customDb;
        if (gain > bestGain) {
            bestGain = gain;
            plan.custom = v;
        }
    }
    return plan;
}

std::string SongPlanText(const SongPlan& plan, const std::vector<ConvertedVoice>& voices,
                         const BuiltinTexts& texts) {
    std::string out = std::string(texts.planHeading) + std::string(kLineEnd);
    for (std::size_t v = 0; v < voices.size(); ++v) {
        const ConvertedVoice& voice = voices[v];
        if (!TakesPart(voice)) {
            continue;
        }
        out += "; " + voice.source + std::string(texts.arrow);
        if (plan.custom == v) {
            out += CustomName(voice) + " custom " + DecibelText(*voice.customDb);
        } else {
            out += BuiltinChoiceText(voice.builtins.front());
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
    const ConvertedVoice& chosen = voices[*plan.custom];
    const BuiltinChoice& closest = chosen.builtins.front();
    return Fill(texts.planReason,
                {{"{source}", chosen.source},
                 {"{builtin}", BuiltinChoiceText(closest)},
                 {"{gain}", DecibelText(closest.logSpectralDb - *chosen.customDb)}});
}

std::string SongPlanSummary(const SongPlan& plan, const std::vector<ConvertedVoice>& voices,
                            const BuiltinTexts& texts) {
    if (!plan.custom) {
        return std::string(texts.summaryNone);
    }
    const auto others = std::count_if(voices.begin(), voices.end(), TakesPart) - 1;
    const ConvertedVoice& chosen = voices[*plan.custom];
    return Fill(texts.summary, {{"{voice}", CustomName(chosen)},
                                {"{source}", chosen.source},
                                {"{others}", std::to_string(others)}});
}

}  // namespace tembrix
