/*
 * Turns a run's voices into 16-bit mono WAV files: one of the wave, one of the FM voice and, for a
 * voice with built-ins, one of the first of these. Each kind of tone is rendered as doubles in its
 * own way, by summing harmonics, by stepping the chip model, or by filtering a played note. All
 * three then pass through one finishing step that sets the same RMS level and fades the ends, so
 * that the files can be compared by ear. WriteVoiceWavs drives this voice by voice and hands back
 * the first failure as text.
 */
#include "wav_file.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <system_error>

#include "file_output.h"
#include "note.h"
#include "opll_channel.h"
#include "patch_render.h"
#include "voice_analysis.h"

namespace tembrix::report {
namespace {

constexpr int kWavHeaderBytes = 44;
constexpr double kFullScale = 32767.0;

// Appends the low `bytes` bytes of value, least significant first, whatever the machine's own byte
// order: 0x1234 in two bytes goes out as 34 12.
void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Scales a tone to the common RMS level, fades its ends and rounds it. A
// steady tone loses its mean; a note that starts and ends in silence comes
// without an offset already (CapacitorCoupled).
enum class Offset { kRemoveMean, kNone };
// The mean goes before the RMS is taken, since an inaudible offset would otherwise count as
// loudness and make the tone come out quieter.
std::vector<std::int16_t> Finish(std::vector<double> x, Offset offset = Offset::kRemoveMean) {
    double mean = 0.0;
    if (offset == Offset::kRemoveMean) {
        for (double v : x) {
            mean += v;
        }
        mean /= static_cast<double>(x.size());
    }
    double squares = 0.0;
    for (double& v : x) {
        v -= mean;
        squares += v * v;
    }
    const double rms = std::sqrt(squares / static_cast<double>(x.size()));
    // A silent tone has no level to scale from; a gain of 0 keeps it silent instead of dividing by
    // zero.
    const double gain = rms > 0.0 ? kToneRms * kFullScale / rms : 0.0;
    std::vector<std::int16_t> out(x.size());
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        double v = x[i] * gain;
        const std::size_t edge = std::min(i, n - 1 - i);
        // A raised cosine over kFadeSamples at both ends: the gain is 0 on the very first and last
        // sample, one half midway and 1 from kFadeSamples on, so the tone neither starts nor stops
        // with a click.
        if (edge < static_cast<std::size_t>(kFadeSamples)) {
            const double t = static_cast<double>(edge) / kFadeSamples;
            v *= 0.5 - 0.5 * std::cos(std::numbers::pi * t);
        }
        // The RMS is fixed but the peaks are not, so a spiky tone can exceed the range. Clamping
        // has to come before the narrowing to 16 bits, where a larger value would wrap round.
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -kFullScale, kFullScale)));
    }
    return out;
}

// Drops, rather than replaces, whatever is not an ASCII letter, digit, hyphen or underscore. The
// result can be empty, and different texts can give the same one, so callers put the index in
// front.
std::string FileSafe(std::string_view text) {
    std::string out;
    for (char c : text) {
        const bool safe = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                          (c >= 'a' && c <= 'z') || c == '-' || c == '_';
        if (safe) {
            out += c;
        }
    }
    return out;
}

// Counts from 1 and pads to three digits so that names sort in run order: index 0 gives "001-",
// index 41 "042-", index 999 "1000-". The size test keeps the unsigned subtraction from wrapping
// on longer numbers.
std::string IndexPrefix(std::size_t index) {
    std::string number = std::to_string(index + 1);
    return std::string(number.size() < 3 ? 3 - number.size() : 0, '0') + number + "-";
}

}  // namespace

std::string WavFileBytes(std::span<const std::int16_t> samples, int rate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(kWavHeaderBytes + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own tag and size field, 8 bytes: two samples make 4 data bytes,
    // a size of 40 and a file of 48.
    PutLe(out, dataBytes + kWavHeaderBytes - 8, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);  // the PCM format block's size
    PutLe(out, 1, 2);   // PCM
    PutLe(out, 1, 2);   // mono
    PutLe(out, static_cast<std::uint32_t>(rate), 4);
    PutLe(out, static_cast<std::uint32_t>(rate) * 2, 4);  // bytes a second
    PutLe(out, 2, 2);                                     // bytes a frame
    PutLe(out, 16, 2);                                    // bits a sample
    out += "data";
    PutLe(out, dataBytes, 4);
    for (std::int16_t s : samples) {
        PutLe(out, static_cast<std::uint16_t>(s), 2);
    }
    return out;
}

// Needs at least one step and a frequency above 0, as it divides by both.
std::vector<std::int16_t> RenderWaveTone(std::span<const std::int8_t> samples, double frequency) {
    const int steps = static_cast<int>(samples.size());
    // Harmonics up to half the sample rate. Higher ones would fold back as false tones, which is
    // why the staircase is not sampled directly.
    const int count = static_cast<int>(std::floor(kWavSampleRate / 2.0 / frequency));
    // The staircase's Fourier series: harmonic k is the wave's DFT bin k
    // (repeating every `steps`) times the hold's sinc, delayed by half a step.
    std::vector<std::complex<double>> dft(static_cast<std::size_t>(steps));
    for (int k = 0; k < steps; ++k) {
        for (int n = 0; n < steps; ++n) {
            dft[static_cast<std::size_t>(k)] +=
                static_cast<double>(samples[static_cast<std::size_t>(n)]) *
                std::polar(1.0, -2 * std::numbers::pi * k * n / steps);
        }
    }
    std::vector<std::complex<double>> series(static_cast<std::size_t>(count) + 1);
    // Harmonic 0 is left out: the hold's sinc would divide by zero there, and Finish takes the
    // mean away anyway.
    for (int k = 1; k <= count; ++k) {
        const double x = std::numbers::pi * k / steps;
        series[static_cast<std::size_t>(k)] =
            dft[static_cast<std::size_t>(k % steps)] * std::polar(std::sin(x) / x / steps, -x);
    }
    // Each sample sums the harmonics by stepping a phasor round k times its
    // phase. Four samples go together: their phasors are independent, so
    // the steps overlap instead of waiting on each other.
    constexpr int kLanes = 4;
    static_assert(kToneSamples % kLanes == 0);
    std::vector<double> tone(kToneSamples);
    for (int first = 0; first < kToneSamples; first += kLanes) {
        std::array<double, kLanes> stepRe{};
        std::array<double, kLanes> stepIm{};
        std::array<double, kLanes> re{};
        std::array<double, kLanes> im{};
        std::array<double, kLanes> sum{};
        for (int l = 0; l < kLanes; ++l) {
            const double cycles = frequency * (first + l) / kWavSampleRate;
            // Whole cycles change no harmonic's phase, so 2.25 cycles count as 0.25; the small
            // angle keeps its precision late in the tone.
            const double angle = 2 * std::numbers::pi * (cycles - std::floor(cycles));
            stepRe[l] = std::cos(angle);
            stepIm[l] = std::sin(angle);
            re[l] = 1.0;
        }
        for (int k = 1; k <= count; ++k) {
            // Twice the real part stands for harmonic k together with its mirror at -k, the two
            // being conjugates for a real wave.
            const double cRe = 2.0 * series[static_cast<std::size_t>(k)].real();
            const double cIm = 2.0 * series[static_cast<std::size_t>(k)].imag();
            for (int l = 0; l < kLanes; ++l) {
                // The phasor starts at 1 and turns before it is added, so at pass k it stands at k
                // times the angle. The new real part waits in nextRe because the imaginary part
                // still needs the old one.
                const double nextRe = re[l] * stepRe[l] - im[l] * stepIm[l];
                im[l] = re[l] * stepIm[l] + im[l] * stepRe[l];
                re[l] = nextRe;
                sum[l] += cRe * re[l] - cIm * im[l];
            }
        }
        std::copy(sum.begin(), sum.end(), tone.begin() + first);
    }
    return Finish(std::move(tone));
}

std::vector<std::int16_t> RenderFmTone(const ConvertedVoice& voice, double frequency) {
    fmchip::ChannelPatch patch = fmchip::PatchForVoice(voice.fields);
    // A half-frequency voice sounds an octave below its key, so it is keyed an octave up to meet
    // the wave's pitch.
    const ChipPitch pitch = ChipPitchFor(voice.halfFrequency ? 2 * frequency : frequency);
    patch.fnumber = pitch.fnumber;
    patch.block = pitch.block;
    fmchip::Channel channel(patch);
    // These samples are thrown away, so that the tone starts from the settled sound.
    for (int n = 0; n < fmchip::kSettleSamples; ++n) {
        channel.Step();
    }
    std::vector<double> tone(kToneSamples);
    for (double& v : tone) {
        v = fmchip::DacLevel(channel.Step().carrier);
    }
    return Finish(std::move(tone));
}

std::vector<double> CapacitorCoupled(std::span<const std::int16_t> levels) {
    // y[n] = a (y[n-1] + x[n] - x[n-1]), the RC high-pass at the chip's rate.
    const double rc = 1.0 / (2.0 * std::numbers::pi * kOutputCornerHz);
    const double a = rc / (rc + 1.0 / kWavSampleRate);
    std::vector<double> out(levels.size());
    double previousIn = 0.0;
    double previousOut = 0.0;
    for (std::size_t n = 0; n < levels.size(); ++n) {
        // A silent channel's steady ±1 is no sound.
        const int d = levels[n];
        const double in = d > 0 ? d - 1 : d + 1;
        previousOut = a * (previousOut + in - previousIn);
        previousIn = in;
        out[n] = previousOut;
    }
    return out;
}

std::vector<std::int16_t> RenderBuiltinTone(int number, const BuiltinPitch& pitch) {
    const std::vector<std::int16_t> levels =
        RenderBuiltinNote(number, pitch, kToneSamples - kBuiltinHeldSamples);
    // Taking the mean off here would lift the silent tail to a constant level, which the closing
    // fade would make audible.
    return Finish(CapacitorCoupled(levels), Offset::kNone);
}

std::string WaveFileName(std::size_t index, const ConvertedVoice& voice) {
    return IndexPrefix(index) + FileSafe(voice.source) + "-scc.wav";
}

std::string FmFileName(std::size_t index, const ConvertedVoice& voice) {
    return IndexPrefix(index) + "v" + std::to_string(voice.outputNumber) + "-fm.wav";
}

std::string BuiltinFileName(std::size_t index, const ConvertedVoice& voice) {
    return IndexPrefix(index) + "v" + std::to_string(voice.outputNumber) + "-builtin.wav";
}

// Stops at the first failure and returns its text; files already written stay. A run without
// voices still gets its folder and returns "".
std::string WriteVoiceWavs(const ConversionRecord& record, const std::filesystem::path& dir,
                           double frequency) {
    if (std::string why = EnsureFolder(dir); !why.empty()) {
        return why;
    }
    // Each voice's names hold its place in the run, so they differ; the
    // folder outputs' one rule keeps it so whatever the names become.
    std::vector<std::string> seen;
    const auto write = [&](const std::string& name, const std::vector<std::int16_t>& tone) {
        return WriteFileBytes(dir / NumberedFileName(name, seen),
                              WavFileBytes(tone, kWavSampleRate));
    };
    for (std::size_t i = 0; i < record.voices.size(); ++i) {
        const ConvertedVoice& voice = record.voices[i];
        std::string why = write(WaveFileName(i, voice), RenderWaveTone(voice.Steps(), frequency));
        if (why.empty()) {
            why = write(FmFileName(i, voice), RenderFmTone(voice, frequency));
        }
        // A voice without built-ins gets no third file; front() on an empty list would be
        // undefined.
        if (why.empty() && !voice.builtins.empty()) {
            why = write(BuiltinFileName(i, voice),
                        RenderBuiltinTone(voice.builtins.front().number, record.builtinPitch));
        }
        if (!why.empty()) {
            return why;
        }
    }
    return "";
}

}  // namespace tembrix::report
