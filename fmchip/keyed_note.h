#pragma once

#include <cstdint>

#include "opll_voice.h"
#include "opll_voice_channel.h"

// One note on a freshly reset chip, one output sample at a time: what
// RenderKeySegments writes into a buffer, for a player that keys, releases
// and changes the voice while the note sounds.
namespace tembrix::fmchip {

class KeyedNote {
  public:
    // Replays NoteProtocol up to and including the key-on write: Next() then
    // gives the first output sample.
    KeyedNote(const PatchBytes& bytes, int fnumber, int block, int volume, bool sustain);
    // The same for a channel as constructed, before its first sample.
    explicit KeyedNote(const VoiceChannel& channel);

    // The channel's DAC level (±1 … ±256) for the next sample.
    int Next() { return channel_.Step(counter_++); }

    // A key write (on or off). Its own samples run without output, as the
    // render leaves them out.
    void SetKey(bool on);
    bool KeyOn() const { return keyOn_; }

    // Writes 00–07 anew while the note sounds.
    void SetPatch(const PatchBytes& bytes);

    // Released and fallen silent: every further sample is the DAC's level
    // for silence (DacLevel(0)).
    bool Finished() const { return !keyOn_ && channel_.CarrierSilent(); }

  private:
    void Run(int samples);

    VoiceChannel channel_;
    std::uint32_t counter_ = 0;  // the chip's sample number since reset
    bool keyOn_ = false;
};

}  // namespace tembrix::fmchip
