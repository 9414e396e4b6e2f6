#pragma once

#include <cstdint>
#include <vector>

#include "opll_voice.h"

// The register writes with which a note is replayed (NoteProtocol), as a log
// for players of other chips' models to repeat.
namespace tembrix::fmchip {

struct RegisterWrite {
    int sample = 0;  // the chip sample (since reset) on which the address is written
    std::uint8_t address = 0;
    std::uint8_t data = 0;
};

struct NoteWrites {
    std::vector<RegisterWrite> writes;
    int totalSamples = 0;  // to the end of the release
};

// RenderNote's note as writes: 00–07 (a built-in's bytes too), 0E, 10, 30,
// then 20 with the key on, on the sample where RenderNote's key write begins
// (kOutputStart − kWriteSamples), each write kWriteSamples after the one
// before; 20 with the key off after the held samples, and the released
// samples after that write's own.
NoteWrites NoteProtocolWrites(const NotePlay& play);

}  // namespace tembrix::fmchip
