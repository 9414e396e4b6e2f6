#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "builtin_matcher.h"
#include "conversion_modes.h"
#include "fm_patch_index.h"
#include "fm_voice.h"
#include "harmonic_distance.h"
#include "language.h"
#include "voice_types.h"
#include "whole_text_scanner.h"

namespace tembrix {

// One voice as a run converted it.
struct ConvertedVoice {
    std::string source;  // "@s" and the digits of the voice number, as written
    std::array<std::int8_t, SccVoice::kSampleCount> samples{};
    // A wave file's wave not 32 steps wide, at its own width (samples then
    // stays 0); empty for every 32-step wave.
    std::vector<std::int8_t> anyWidth{};
    int outputNumber = 0;
    // As written and played: a conversion chooses the operators' MT and DT,
    // TL and FB; the envelope is fmchip::HeldVoice()'s for every voice.
    fmchip::FmVoice fields = fmchip::HeldVoice();
    // Chosen by the half-frequency search: the voice sounds an octave below
    // the wave's pitch, its harmonic k at bin k of the record.
    bool halfFrequency = false;
    // Precise mode: how far the chosen patch's spectrum lies from the wave's.
    std::optional<SpectralDistance> preciseDistance;
    // With the built-ins searched: the closest ones, closest first, and the
    // log-spectral distance of this voice's own patch (as rendered for the
    // table) on the same scale.
    std::vector<BuiltinChoice> builtins;
    std::optional<double> customDb;

    // The wave's samples at its own width, whatever it is.
    std::span<const std::int8_t> Steps() const {
        return anyWidth.empty() ? std::span<const std::int8_t>(samples)
                                : std::span<const std::int8_t>(anyWidth);
    }
};

// The song's voices on a chip with one custom voice at a time: the custom
// voice goes to the wave whose custom voice gains most over its closest
// built-in; every other wave plays its closest built-in.
struct SongPlan {
    // The wave given the custom voice, by its place in the run's voices;
    // none when no custom voice comes closer than its closest built-in.
    std::optional<std::size_t> custom;
    bool operator==(const SongPlan&) const = default;
};

// Whole-text mode: a converted voice whose output number an earlier one of the
// run already has.
struct SharedOutputNumber {
    int line = 0;  // of this voice's "@"
    std::string source;
    int earlierLine = 0;
    std::string earlierSource;
    int outputNumber = 0;
    bool operator==(const SharedOutputNumber&) const = default;
};

// Whole-text mode: a converted voice whose output number the text already
// defines with "@v".
struct DefinedNumberClash {
    int line = 0;  // of the converted voice's "@"
    std::string source;
    int definedLine = 0;  // of the first "@v" with that number
    int outputNumber = 0;
    bool operator==(const DefinedNumberClash&) const = default;
};

// What the last run did, for whoever wants to show it in more detail than the
// status message (a report, a test). Empty voices when the run failed.
struct ConversionRecord {
    ConversionModes modes;
    std::vector<ConvertedVoice> voices;
    // Definitions that the whole-text mode found but did not convert.
    std::vector<SkippedDefinition> skipped;
    // Converted voices that share their output number with an earlier one.
    std::vector<SharedOutputNumber> sharedNumbers;
    // Converted voices whose output number the text already defines.
    std::vector<DefinedNumberClash> definedNumbers;
    // The offset the run chose itself, when asked to.
    std::optional<int> chosenOffset;
    // The whole-text mode's text filled the buffer: whatever followed was
    // not read.
    bool textCut = false;
    // The note the built-ins were heard at (built-in mode).
    BuiltinPitch builtinPitch;
    // Whole-text and built-in mode together.
    std::optional<SongPlan> plan;
    std::string status;
    bool converted = false;
    // The language of status and of whatever is made from the record (the
    // report).
    Language language = Language::kJapanese;
};

}  // namespace tembrix
