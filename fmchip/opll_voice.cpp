#include "opll_voice.h"

#include <algorithm>
#include <cstddef>

#include "opll_voice_channel.h"

namespace tembrix::fmchip {

std::vector<std::int16_t> RenderNote(const NotePlay& play) {
    return RenderKeySegments(play, {play.heldSamples, play.releasedSamples});
}

std::vector<std::int16_t> RenderKeySegments(const NotePlay& play,
                                            const std::vector<int>& segments) {
    const int instrument = play.instrument & 0xF;
    const PatchBytes bytes = instrument == 0 ? play.patch : BuiltinPatch(instrument, play.chip);
    VoiceChannel channel(DecodePatch(bytes), play.fnumber, play.block, play.volume, play.sustain);

    std::size_t total = 0;
    for (int length : segments) {
        total += static_cast<std::size_t>(std::max(0, length));
    }
    std::vector<std::int16_t> out;
    out.reserve(total);

    // Up to the key-on write, nothing sounds; the chip's counters run.
    std::uint32_t counter = 0;
    const auto run = [&](int samples, bool keep) {
        for (int i = 0; i < samples; ++i) {
            const int level = channel.Step(counter++);
            if (keep) {
                out.push_back(static_cast<std::int16_t>(level));
            }
        }
    };
    run(NoteProtocol::kOutputStart - NoteProtocol::kWriteSamples, false);
    bool keyOn = true;
    for (int length : segments) {
        // The key write: address, data, then the carrier takes the key.
        run(NoteProtocol::kKeyReachesCarrier, false);
        channel.SetKey(keyOn);
        run(NoteProtocol::kWriteSamples - NoteProtocol::kKeyReachesCarrier, false);
        run(std::max(0, length), true);
        keyOn = !keyOn;
    }
    return out;
}

}  // namespace tembrix::fmchip
