#include "opll_voice.h"

namespace tembrix::fmchip {

// Placeholder until the envelope model lands: the right length, all silent.
std::vector<std::int16_t> RenderNote(const NotePlay& play) {
    return std::vector<std::int16_t>(
        static_cast<std::size_t>(play.heldSamples + play.releasedSamples), 1);
}

PatchBytes BuiltinPatch(int /*number*/) {
    return {};
}

std::string_view BuiltinName(int /*number*/) {
    return "Violin";
}

}  // namespace tembrix::fmchip
