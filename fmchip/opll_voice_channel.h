#pragma once

#include <array>
#include <cstdint>

#include "opll_envelope.h"

// One YM2413 melody channel over time: two operators with their envelopes,
// key scaling, tremolo and vibrato, driven by its patch bytes and the key.
namespace tembrix::fmchip {

// One operator's share of the eight patch registers.
struct VoiceOperator {
    bool tremolo = false;   // AM
    bool vibrato = false;   // VIB
    int multipleCode = 1;   // MT
    int keyScaleLevel = 0;  // KSL, 0–3
    bool halfSine = false;  // waveform bit
    EgRates rates;
};

// The eight patch bytes, decoded.
struct VoicePatch {
    VoiceOperator modulator;
    VoiceOperator carrier;
    int totalLevel = 0;  // modulator TL
    int feedback = 0;    // FB
};

//   00/01   7    6     5       4     3 ... 0        (00 modulator, 01 carrier)
//        [AM][VIB][EG type][KSR][    MT    ]
//   02   [ KSL mod ][      TL mod (6)      ]
//   03   [ KSL car ][ - ][DT car][DT mod][FB(3)]
//   04/05 [  AR (4)  ][  DR (4)  ]    06/07 [  SL (4)  ][  RR (4)  ]
VoicePatch DecodePatch(const std::array<std::uint8_t, 8>& bytes);

// Where the shared low-frequency oscillators stand on a sample of the chip.
struct Lfo {
    static constexpr int kTremoloStepSamples = 64;    // the tremolo counter moves every 64 samples
    static constexpr int kTremoloTop = 105;           // it climbs 0 … 105 and falls back
    static constexpr int kTremoloShift = 3;           // T = counter >> 3, 0 … 13 units
    static constexpr int kTremoloLead = 2;            // counter phase since reset (measured)
    static constexpr int kVibratoStepSamples = 1024;  // vibrato steps 0 … 7 every 1024 samples
    static constexpr int kVibratoLead = 3;            // counter phase since reset (measured)
};

// Tremolo attenuation (units) on chip sample `counter`.
int TremoloLevel(std::uint32_t counter);
// Vibrato step 0–7 on chip sample `counter`.
int VibratoStep(std::uint32_t counter);
// Phase increment with vibrato: the doubled F-number moves by g >> 8 or g >> 7.
int VibratoIncrement(int fnumber, int block, int multipleCode, int vibratoStep);

class VoiceChannel {
  public:
    VoiceChannel(const VoicePatch& patch, int fnumber, int block, int volume, bool sustain);

    // The key bit changes: the carrier sees it on the coming sample, the
    // modulator one sample later.
    void SetKey(bool on);

    // New patch registers while the note sounds, as a write of 00–07 does:
    // rates, levels, multiples, waveforms and feedback apply from the coming
    // sample; the envelopes and phases go on from where they stand.
    void SetPatch(const VoicePatch& patch);

    // The carrier's envelope is at silence: the carrier outputs 0 until the
    // key goes on again (once released, it stays there).
    bool CarrierSilent() const;

    // One output sample: the channel's DAC level (±1 … ±256). `counter` is
    // the chip's sample number since reset, which the envelope and the
    // oscillators read.
    int Step(std::uint32_t counter);

  private:
    struct Slot {
        explicit Slot(bool carrier) : envelope(carrier) {}
        Envelope envelope;
        int accumulator = 0;
        int increment = 0;
        int fixedAttenuation = 0;  // TL or volume, plus key scale level
        int resetIn = 0;           // samples until a pending phase restart, 0: none
        bool keyPending = false;
        bool keyOn = false;
    };

    void ApplyKey(Slot& slot, bool on);
    void SetLevels();
    void UpdateIncrements(int vibratoStep);
    int Attenuation(const Slot& slot, const VoiceOperator& op, int tremolo) const;

    VoicePatch patch_;
    int fnumber_;
    int block_;
    int volume_;
    bool sustain_;
    Slot modulator_{false};
    Slot carrier_{true};
    int previousModulator_ = 0;        // o_m[n−1]
    int beforePreviousModulator_ = 0;  // o_m[n−2]
    int vibratoStep_ = -1;             // increments are computed for this step
    bool carrierMuted_ = false;        // silent for the sample a damp ends on (measured)
};

}  // namespace tembrix::fmchip
