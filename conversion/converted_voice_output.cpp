/*
 * Turns one converted voice into its output forms: an FM voice text block, or the bytes of a
 * Furnace or FamiTracker instrument, all drawn from the same voice fields and output number.
 */
#include "converted_voice_output.h"

#include "fm_voice_writer.h"
#include "song_plan.h"

namespace tembrix {

std::string NameLineComment(const ConvertedVoice& voice, bool nameSource) {
    std::string comment;
    if (nameSource) {
        comment.append(" ").append(voice.source);
    }
    // The distance wins over the half-frequency words, so a voice with both shows only the
    // distance; with neither and no source name the comment stays empty.
    if (voice.preciseDistance) {
        comment += PreciseComment(voice.preciseDistance->logSpectralDb);
    } else if (voice.halfFrequency) {
        comment.append(kHalfFrequencyWords);
    }
    return comment;
}

// Only the built-ins line depends on language; the name line's comment is built without it.
std::string FmVoiceBlockText(const ConvertedVoice& voice, bool nameSource, Language language) {
    return FmVoiceBlockString(voice.outputNumber, voice.fields, NameLineComment(voice, nameSource),
                              BuiltinsLine(voice, BuiltinTextsFor(language)));
}

OpllInstrument InstrumentForVoice(const ConvertedVoice& voice) {
    return OpllInstrument::FromVoiceFields(voice.fields);
}

std::string FurnaceInstrumentBytes(const ConvertedVoice& voice) {
    return FurnaceInstrumentBytes(InstrumentForVoice(voice),
                                  FurnaceInstrumentName(voice.outputNumber, voice.source));
}

// Takes the patch bytes straight from the fields, without an OpllInstrument, but shares the
// Furnace naming so both exports name a voice alike.
std::string FamiTrackerInstrumentBytes(const ConvertedVoice& voice) {
    return FamiTrackerInstrumentBytes(voice.fields.ToPatchBytes(),
                                      FurnaceInstrumentName(voice.outputNumber, voice.source));
}

}  // namespace tembrix
