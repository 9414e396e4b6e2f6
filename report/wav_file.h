#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "conversion_record.h"

// Each voice as sound files for a music program: the wave as the SCC plays it
// and the FM voice as our chip model plays it, one second each at one note.
namespace tembrix::report {

// The chip's own rate (3.579545 MHz / 72 = 49,715.9 Hz, rounded): the FM
// voice is the model's output sample for sample, with nothing resampled.
inline constexpr int kWavSampleRate = 49716;
inline constexpr int kToneSamples = kWavSampleRate;  // one second
// Both tones are brought to this RMS level (-18 dBFS), which leaves room for
// peaks 18 dB above it; a short raised-cosine fade starts and ends them.
inline constexpr double kToneRms = 0.125;
inline constexpr int kFadeSamples = kWavSampleRate / 200;  // 5 ms

// A 16-bit mono PCM WAV file.
std::string WavFileBytes(std::span<const std::int16_t> samples, int rate);

// The wave (of any width) at `frequency`: every harmonic of the staircase
// below half the sample rate, so nothing aliases.
std::vector<std::int16_t> RenderWaveTone(std::span<const std::int8_t> samples, double frequency);

// The FM voice keyed at the F-number and block closest to `frequency` (an
// octave higher for a half-frequency voice, which sounds an octave lower),
// settled, with its DC offset removed.
std::vector<std::int16_t> RenderFmTone(const ConvertedVoice& voice, double frequency);

// The corner of the chip's output capacitor, which takes the DAC's offset
// away: a first-order high-pass at about 10 Hz.
inline constexpr double kOutputCornerHz = 10.0;

// A note's DAC levels (±1 … ±256, a silent channel's ±1 as zero) through the
// output capacitor, from a silent start: the offset a half-sine carrier's
// tone carries goes while it sounds, and the silence after it is zero, not
// shifted by the note's mean.
std::vector<double> CapacitorCoupled(std::span<const std::int16_t> levels);

// A built-in's note (RenderBuiltinNote) as a one-second tone: held 0.5 s,
// released for the rest, coupled as the chip's output is
// (CapacitorCoupled), brought to the tones' common level.
std::vector<std::int16_t> RenderBuiltinTone(int number, const BuiltinPitch& pitch);

// The files' names for voice `index` of a run: "001-s16-scc.wav",
// "001-v31-fm.wav" and, in built-in mode, "001-v31-builtin.wav", with only
// letters, digits, '-' and '_' from the source.
std::string WaveFileName(std::size_t index, const ConvertedVoice& voice);
std::string FmFileName(std::size_t index, const ConvertedVoice& voice);
std::string BuiltinFileName(std::size_t index, const ConvertedVoice& voice);

// Writes both files of every voice into dir, which is created when missing
// (its parent must exist), and a voice's closest built-in as a third file
// when the run found them (at the run's built-in note). Returns "" on
// success, else a text naming the file or folder and the reason.
std::string WriteVoiceWavs(const ConversionRecord& record, const std::filesystem::path& dir,
                           double frequency);

}  // namespace tembrix::report
