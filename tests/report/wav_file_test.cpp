// The WAV files: their headers, their length and rate, and what they sound like.
#include "wav_file.h"
#include "record_voice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "command_run.h"
#include "expected_levels.h"
#include "harmonic_distance.h"
#include "note.h"
#include "scratch_dir.h"
#include "synthetic_table.h"
#include "voice_analysis.h"
#include "wav_check.h"

namespace tembrix::report {
namespace {

namespace fs = std::filesystem;
using testing::ExpectSameHarmonics;
using testing::RenderedLevels;
using testing::StaircaseLevels;

using Samples = std::array<std::int8_t, SccVoice::kSampleCount>;

using testing::LittleEndian;

// The magnitude at one frequency over the tone's middle half, Hann-windowed
// so that nearby harmonics do not leak into it.
double Level(const std::vector<std::int16_t>& tone, double frequency) {
    const std::size_t from = tone.size() / 4;
    const std::size_t length = tone.size() / 2;
    double re = 0.0;
    double im = 0.0;
    for (std::size_t n = 0; n < length; ++n) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(n) /
                                              static_cast<double>(length));
        const double a = 2 * std::numbers::pi * frequency * static_cast<double>(n) / kWavSampleRate;
        re += w * tone[from + n] * std::cos(a);
        im += w * tone[from + n] * std::sin(a);
    }
    return std::hypot(re, im);
}

// Levels of harmonics 1..count of `frequency` in a tone, in dB below the
// strongest, measured over the tone's middle half (away from the fades).
std::vector<double> HarmonicLevels(const std::vector<std::int16_t>& tone, double frequency,
                                   int count) {
    const std::size_t from = tone.size() / 4;
    // A whole number of periods, so that the harmonics do not leak.
    const auto periods =
        static_cast<std::size_t>(static_cast<double>(tone.size()) / 2 * frequency / kWavSampleRate);
    const auto length = static_cast<std::size_t>(std::lround(periods * kWavSampleRate / frequency));
    std::vector<double> levels;
    for (int h = 1; h <= count; ++h) {
        double re = 0.0;
        double im = 0.0;
        for (std::size_t n = 0; n < length; ++n) {
            const double a =
                2 * std::numbers::pi * h * frequency * static_cast<double>(n) / kWavSampleRate;
            re += tone[from + n] * std::cos(a);
            im += tone[from + n] * std::sin(a);
        }
        levels.push_back(std::hypot(re, im));
    }
    const double top = *std::max_element(levels.begin(), levels.end());
    for (double& l : levels) {
        l = 20 * std::log10(l / top + 1e-12);
    }
    return levels;
}

Samples TestWave(int which) {
    Samples s{};
    for (int n = 0; n < 32; ++n) {
        const double t = 2 * std::numbers::pi * n / 32;
        double v = 0.0;
        switch (which) {
            case 0:
                v = n < 16 ? 127 : -128;
                break;  // square
            case 1:
                v = -128 + 255.0 * n / 31;
                break;  // saw
            default:
                v = 90 * std::sin(t) + 35 * std::sin(3 * t + 1.0);  // two sines
        }
        s[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(std::lround(v));
    }
    return s;
}

TEST(WavFile, HeaderLengthAndRate) {
    const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768};
    const std::string bytes = WavFileBytes(samples, kWavSampleRate);
    ASSERT_EQ(bytes.size(), 44u + 10u);
    testing::ExpectMonoPcmWav(bytes, 49716, 5);
    EXPECT_EQ(LittleEndian(bytes, 44 + 6, 2), 32767u);
    EXPECT_EQ(LittleEndian(bytes, 44 + 8, 2), 0x8000u);
}

TEST(WavFile, WaveToneHasTheStaircasesHarmonicsAndNothingAboveHalfTheRate) {
    for (int which = 0; which < 3; ++which) {
        const Samples s = TestWave(which);
        for (double hz : {NoteFrequency(kNoteA4), NoteFrequency(48), 1500.0}) {
            const std::vector<std::int16_t> tone = RenderWaveTone(s, hz);
            ASSERT_EQ(tone.size(), static_cast<std::size_t>(kWavSampleRate));
            EXPECT_EQ(tone.front(), 0);
            EXPECT_EQ(tone.back(), 0);
            const int count = std::min(32, static_cast<int>(kWavSampleRate / 2.0 / hz));
            ExpectSameHarmonics(HarmonicLevels(tone, hz, count), StaircaseLevels(s, count), 0.2,
                                "wave " + std::to_string(which) + " at " + std::to_string(hz));
        }
        // At 1500 Hz harmonics 17 and up lie above half the rate; a staircase
        // stepped at the sample rate would fold them back to rate - k * 1500.
        const std::vector<std::int16_t> tone = RenderWaveTone(s, 1500.0);
        const double fundamental = Level(tone, 1500.0);
        for (int k = 17; k <= 24; ++k) {
            EXPECT_LT(Level(tone, kWavSampleRate - k * 1500.0), fundamental * 1e-3)
                << "wave " << which << ", harmonic " << k;
        }
    }
}

TEST(WavFile, FmToneHasTheVoicesRenderedHarmonics) {
    struct Case {
        FmPatchIndex index;
        bool half;
    };
    // A sine-like voice, bright ones with and without feedback, a half-sine
    // modulator, and a half-frequency voice.
    const Case cases[] = {{MakePatchIndex(1, 40, 0, 0), false},
                          {MakePatchIndex(2, 16, 0, 0), false},
                          {MakePatchIndex(1, 20, 5, 0), false},
                          {MakePatchIndex(3, 28, 2, 1), false},
                          {MakePatchIndex(0, 24, 3, 0), true}};
    // The table's note: F-number 256 in block 3 (a half-frequency voice sounds
    // an octave lower).
    const double tableNote = 2048 * kChipSampleRate / 524288.0;
    for (const Case& c : cases) {
        ConvertedVoice voice;
        voice.fields = VoiceForRecord(c.index);
        voice.halfFrequency = c.half;
        const std::vector<double> want = RenderedLevels(voice, 24);
        const std::string name = "patch " + std::to_string(c.index);

        // At the table's note the file holds the very waveform the spectrum
        // was taken from.
        const double hz = c.half ? tableNote / 2 : tableNote;
        const std::vector<std::int16_t> tone = RenderFmTone(voice, hz);
        ASSERT_EQ(tone.size(), static_cast<std::size_t>(kWavSampleRate));
        ExpectSameHarmonics(HarmonicLevels(tone, hz, 24), want, 0.2, name + " at its note");

        // At other notes feedback changes the timbre, as it does on the chip;
        // without feedback only the aliasing differs.
        if (PatchFeedback(c.index) == 0) {
            for (int note : {kNoteA4, 57}) {
                // The chip plays the nearest F-number: measure at its pitch.
                const ChipPitch p = ChipPitchFor(NoteFrequency(note));
                const double played = p.fnumber * std::exp2(p.block) * kChipSampleRate / 524288.0;
                ExpectSameHarmonics(
                    HarmonicLevels(RenderFmTone(voice, NoteFrequency(note)), played, 24), want, 1.0,
                    name + " at note " + std::to_string(note));
            }
        }
    }
}

TEST(WavFile, TonesShareOneLoudness) {
    ConvertedVoice voice;
    voice.samples = TestWave(1);
    voice.fields = VoiceForRecord(MakePatchIndex(1, 30, 4, 0));
    for (const auto& tone : {RenderWaveTone(voice.samples, 440.0), RenderFmTone(voice, 440.0)}) {
        double squares = 0.0;
        for (std::size_t n = tone.size() / 4; n < tone.size() * 3 / 4; ++n) {
            squares += static_cast<double>(tone[n]) * tone[n];
        }
        EXPECT_NEAR(std::sqrt(squares / (static_cast<double>(tone.size()) / 2)) / 32767.0, kToneRms,
                    0.005);
    }
}

// The chip's DAC levels as its output capacitor passes them: silence (±1)
// at zero, then an RC high-pass with its corner at 10 Hz.
std::vector<double> ThroughCapacitor(const std::vector<std::int16_t>& levels) {
    const double rc = 1.0 / (2.0 * std::numbers::pi * 10.0);
    const double dt = 1.0 / kWavSampleRate;
    std::vector<double> out(levels.size());
    double in = 0.0;
    double y = 0.0;
    for (std::size_t n = 0; n < levels.size(); ++n) {
        const double x = levels[n] > 0 ? levels[n] - 1 : levels[n] + 1;
        y = rc / (rc + dt) * (y + x - in);
        in = x;
        out[n] = y;
    }
    return out;
}

// The built-in's tone is the model's note, held 0.5 s and released, through
// the chip's output capacitor, at the common level: sample for sample in
// proportion to the coupled levels.
TEST(WavFile, BuiltinToneIsTheModelsHeldAndReleasedNote) {
    for (const int number : {1, 3, 13}) {
        const BuiltinPitch pitch{290, 4, "A4"};
        const std::vector<std::int16_t> tone = RenderBuiltinTone(number, pitch);
        const std::vector<std::int16_t> levels =
            RenderBuiltinNote(number, pitch, kToneSamples - kBuiltinHeldSamples);
        ASSERT_EQ(tone.size(), static_cast<std::size_t>(kToneSamples));
        ASSERT_EQ(levels.size(), tone.size());
        // With the scale from one sample well inside the note, every sample
        // away from the fades must follow.
        const std::vector<double> sound = ThroughCapacitor(levels);
        double scale = 0.0;
        for (std::size_t n = 2000; n < 4000 && scale == 0.0; ++n) {
            if (std::abs(sound[n]) > 40) {
                scale = tone[n] / sound[n];
            }
        }
        ASSERT_GT(scale, 0.0) << number;
        for (std::size_t n = kFadeSamples; n + kFadeSamples < tone.size(); n += 7) {
            const double expected = scale * sound[n];
            EXPECT_NEAR(tone[n], expected, 2.0 + 0.02 * std::abs(expected))
                << number << " at " << n;
        }
    }
}

// No built-in's tone keeps an offset: where the chip falls silent after the
// release, the tone is silent too once the capacitor has settled (0.2 s,
// more than twelve of its time constants), whatever the note's mean was.
TEST(WavFile, BuiltinTonesAreSilentWhereTheChipIs) {
    const BuiltinPitch pitch{290, 4, "A4"};
    const auto settle = static_cast<std::size_t>(kWavSampleRate / 5);
    int checked = 0;
    for (int number = 1; number <= fmchip::kBuiltinCount; ++number) {
        const std::vector<std::int16_t> tone = RenderBuiltinTone(number, pitch);
        const std::vector<std::int16_t> levels =
            RenderBuiltinNote(number, pitch, kToneSamples - kBuiltinHeldSamples);
        std::size_t silentFrom = levels.size();
        while (silentFrom > 0 && std::abs(levels[silentFrom - 1]) <= 1) {
            --silentFrom;
        }
        const std::size_t end = tone.size() - kFadeSamples;
        if (silentFrom + settle >= end) {
            continue;  // still sounding at the end
        }
        ++checked;
        for (std::size_t n = silentFrom + settle; n < end; ++n) {
            ASSERT_EQ(tone[n], 0) << number << " at " << n;
        }
    }
    EXPECT_GT(checked, 3);
}

TEST(WavFile, WritesTwoFilesPerVoiceOrSaysWhyNot) {
    const testing::ScratchDir scratch("tembrix-wav");
    const fs::path& dir = scratch.path();
    ConversionRecord record;
    for (int v = 0; v < 2; ++v) {
        ConvertedVoice voice;
        voice.source = v == 0 ? "@s7" : "@s\"/../x";
        voice.outputNumber = 22 + v;
        voice.samples = TestWave(v);
        record.voices.push_back(voice);
    }
    EXPECT_EQ(WaveFileName(0, record.voices[0]), "001-s7-scc.wav");
    EXPECT_EQ(FmFileName(0, record.voices[0]), "001-v22-fm.wav");
    EXPECT_EQ(WaveFileName(1, record.voices[1]), "002-sx-scc.wav");
    EXPECT_EQ(FmFileName(1, record.voices[1]), "002-v23-fm.wav");

    const fs::path out = dir / "wavs";  // created
    ASSERT_EQ(WriteVoiceWavs(record, out, 440.0), "");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) {
        names.push_back(entry.path().filename().string());
        EXPECT_EQ(entry.file_size(), 44u + 2u * kWavSampleRate) << names.back();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"001-s7-scc.wav", "001-v22-fm.wav", "002-sx-scc.wav",
                                               "002-v23-fm.wav"}));
    EXPECT_EQ(testing::ReadWholeFile(out / "001-s7-scc.wav"),
              WavFileBytes(RenderWaveTone(record.voices[0].samples, 440.0), kWavSampleRate));

    // With the built-ins: the closest one as a third file, at the run's note.
    record.builtinPitch = {172, 3, "E3"};
    record.voices[0].builtins = {{7, 4.1}, {1, 4.8}, {10, 5.2}};
    record.voices[1].builtins = {{13, 4.1}, {1, 4.8}, {10, 5.2}};
    EXPECT_EQ(BuiltinFileName(0, record.voices[0]), "001-v22-builtin.wav");
    const fs::path withBuiltins = dir / "builtins";
    ASSERT_EQ(WriteVoiceWavs(record, withBuiltins, 440.0), "");
    names.clear();
    for (const auto& entry : fs::directory_iterator(withBuiltins)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"001-s7-scc.wav", "001-v22-builtin.wav",
                                               "001-v22-fm.wav", "002-sx-scc.wav",
                                               "002-v23-builtin.wav", "002-v23-fm.wav"}));
    EXPECT_EQ(testing::ReadWholeFile(withBuiltins / "002-v23-builtin.wav"),
              WavFileBytes(RenderBuiltinTone(13, record.builtinPitch), kWavSampleRate));

    const fs::path deep = dir / "missing" / "wavs";
    EXPECT_EQ(WriteVoiceWavs(record, deep, 440.0), deep.string() + ": No such file or directory");
    testing::WriteFile((dir / "file").string(), {});
    EXPECT_EQ(WriteVoiceWavs(record, dir / "file", 440.0),
              (dir / "file").string() + ": File exists");
}

}  // namespace
}  // namespace tembrix::report
