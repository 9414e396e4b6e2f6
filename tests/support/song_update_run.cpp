#include "song_update_run.h"

#include <memory>
#include <span>
#include <vector>

#include "voice_types.h"
#include "whole_text_scanner.h"

namespace tembrix::testing {

ConversionRecord StandInWholeTextRun(std::string_view song, bool builtin, Language language,
                                     fmchip::OpllChip chip) {
    ConversionRecord run;
    run.language = language;
    run.builtinPitch.chip = chip;
    run.modes.wholeText = true;
    run.modes.builtin = builtin;
    const auto text = std::make_unique<TextBuffer>();
    const std::int64_t length = text->Load(
        WithoutByteOrderMark({reinterpret_cast<const std::uint8_t*>(song.data()), song.size()}));
    const auto voices = std::make_unique<VoiceList>();
    std::vector<SkippedDefinition> skipped;
    ScanWholeText(*text, length, *voices, skipped);
    for (int v = 0; v < voices->count; ++v) {
        const SccVoice& scanned = voices->voices[static_cast<std::size_t>(v)];
        ConvertedVoice voice;
        voice.source = {'@', static_cast<char>(scanned.header[1])};
        for (std::size_t i = 2; scanned.header[i] >= '0' && scanned.header[i] <= '9'; ++i) {
            voice.source.push_back(static_cast<char>(scanned.header[i]));
        }
        voice.samples = scanned.samples;
        const auto first = static_cast<std::uint8_t>(scanned.samples[0]);
        const auto second = static_cast<std::uint8_t>(scanned.samples[1]);
        voice.fields.totalLevel = first & 63;
        voice.fields.feedback = second & 7;
        voice.fields.modulator.multiple = (second >> 4) & 15;
        if (builtin) {
            voice.builtins = {{1 + first % 15, 2.0 + (second & 15) * 0.5},
                              {1 + (first + 4) % 15, 9.0}};
            voice.customDb = 1.0 + (first & 15) * 0.5;
        }
        run.voices.push_back(voice);
    }
    run.converted = !run.voices.empty();
    return run;
}

}  // namespace tembrix::testing
