#pragma once

#include <string>

#include "conversion_record.h"
#include "famitracker_instrument.h"
#include "furnace_instrument.h"
#include "language.h"
#include "opll_instrument.h"

// What a converted voice is written as: its name line's comment, its whole
// block with the built-ins' line, and its instrument for the instrument files.
namespace tembrix {

// The name line's comment of a converted voice as the run writes it: the
// source name when sources are named, then the precise distance or the
// half-frequency words.
std::string NameLineComment(const ConvertedVoice& voice, bool nameSource);

// The voice's definition as the run writes it (seven CR LF lines, the
// built-ins' line, in language, when it has one, and the blank line after them).
std::string FmVoiceBlockText(const ConvertedVoice& voice, bool nameSource,
                             Language language = Language::kJapanese);

// The instrument that a converted voice is written as.
OpllInstrument InstrumentForVoice(const ConvertedVoice& voice);

// The voice's Furnace instrument file, named after its header and source.
std::string FurnaceInstrumentBytes(const ConvertedVoice& voice);

// The voice's FamiTracker instrument file (a VRC7 custom voice), named as its
// Furnace instrument is.
std::string FamiTrackerInstrumentBytes(const ConvertedVoice& voice);

}  // namespace tembrix
