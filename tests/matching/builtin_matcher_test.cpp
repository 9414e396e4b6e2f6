// The built-in instruments: their renders, the closest ones to a wave, and
// runs in the built-in mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "builtin_matcher.h"
#include "conversion_run.h"
#include "fm_voice_writer.h"
#include "matcher.h"
#include "patch_render.h"
#include "record_voice.h"
#include "song_plan.h"
#include "synthetic_table.h"
#include "synthetic_table_suite.h"
#include "text_shell.h"
#include "wave_set.h"

namespace tembrix {
namespace {

using Samples = std::array<std::int8_t, SccVoice::kSampleCount>;

Samples Sine() {
    Samples s{};
    for (std::size_t n = 0; n < s.size(); ++n) {
        s[n] = static_cast<std::int8_t>(std::lround(127 * std::sin(2 * std::numbers::pi * n / 32)));
    }
    return s;
}

Samples Saw() {
    Samples s{};
    for (std::size_t n = 0; n < s.size(); ++n) {
        s[n] = static_cast<std::int8_t>(static_cast<int>(n) * 8 - 128);
    }
    return s;
}

Samples Square() {
    Samples s{};
    for (std::size_t n = 0; n < s.size(); ++n) {
        s[n] = static_cast<std::int8_t>(n < 16 ? 127 : -128);
    }
    return s;
}

// The 15 renders are the costly part: made once for every test here.
class Builtins : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { timbres_ = new BuiltinTimbres(BuiltinPitch{}); }
    static void TearDownTestSuite() {
        delete timbres_;
        timbres_ = nullptr;
    }
    static inline BuiltinTimbres* timbres_ = nullptr;
};

TEST(RepeatPeriod, IsTheCommonPeriodOfBothOperators) {
    // A4 keyed as drivers key it: a ×1 operator's period is 2^19 / (290 · 16).
    const double note = 524288.0 / (290 * 16);
    struct Case {
        const char* what;
        std::uint8_t modulator;  // register 00 (MT in the low bits)
        std::uint8_t carrier;    // register 01
        double periods;          // in note periods
    };
    const Case cases[] = {
        {"×1 under ×1", 0x21, 0x61, 1.0},
        {"×3 under ×1", 0x13, 0x01, 1.0},
        {"×½ carrier under ×1 (Synthesizer Bass)", 0x61, 0x50, 2.0},
        {"×½ under ×½", 0x00, 0x00, 2.0},
        {"×3 under ×3", 0x03, 0x03, 1.0 / 3.0},
        {"×3 under ×2", 0x03, 0x02, 1.0},
        {"code 11 is ×10, under ×5", 0x0B, 0x05, 1.0 / 5.0},
    };
    for (const Case& c : cases) {
        fmchip::PatchBytes patch{};
        patch[0] = c.modulator;
        patch[1] = c.carrier;
        EXPECT_NEAR(RepeatPeriodSamples(patch, 290, 4), c.periods * note, 1e-9) << c.what;
    }
    EXPECT_NEAR(RepeatPeriodSamples(fmchip::BuiltinPatch(13), 290, 4), 2 * note, 1e-9);
    EXPECT_EQ(RepeatPeriodSamples(fmchip::PatchBytes{}, 0, 4), 0.0);
}

TEST(HeldNoteHarmonics, MeasuresHarmonicsOfAPeriodBetweenSamples) {
    // Harmonics 1 and 3 at 2:1 and a quiet 20th, on a period that is no whole
    // number of samples, growing over the note as an attack does.
    const double period = 112.99;
    std::vector<std::int16_t> levels(kBuiltinHeldSamples);
    for (std::size_t n = 0; n < levels.size(); ++n) {
        const double t = 2 * std::numbers::pi * static_cast<double>(n) / period;
        const double grow = std::min(1.0, static_cast<double>(n) / 4000.0);
        const double x =
            grow * (160 * std::sin(t) + 80 * std::sin(3 * t + 1.0) + 2 * std::sin(20 * t));
        const long r = std::lround(x);
        // DAC levels: a step of 1 above the sound's magnitude.
        levels[n] = static_cast<std::int16_t>(r >= 0 ? r + 1 : r - 1);
    }
    const HarmonicSpectrum s = HeldNoteHarmonics(levels, period);
    const std::array<double, HarmonicSpectrum::kHarmonics> db = NormalisedLevelsDb(s);
    EXPECT_NEAR(db[0] - db[2], 20 * std::log10(2.0), 0.2);
    EXPECT_NEAR(db[0] - db[19], 20 * std::log10(80.0), 1.0);
    for (int h : {2, 4, 5, 8, 16, 30}) {
        EXPECT_LT(db[static_cast<std::size_t>(h - 1)], -38.0) << "harmonic " << h;
    }
    EXPECT_LT(s.energyAbove, 1e-4 * s.magnitude[0] * s.magnitude[0]);
}

// The spectra kept for the default note are those the notes measure now, bit
// for bit, on every chip: a change to the chip model, the built-ins or the
// measure must make them again.
TEST(StoredBuiltinSpectra, AreTheMeasuredOnesBitForBit) {
    for (const fmchip::OpllChip chip : fmchip::kOpllChips) {
        BuiltinPitch a4;
        a4.chip = chip;
        ASSERT_TRUE(IsStoredBuiltinPitch(a4));
        const BuiltinSpectra measured = MeasureBuiltinSpectra(a4);
        const BuiltinSpectra& stored = StoredBuiltinSpectra(chip);
        for (std::size_t i = 0; i < stored.size(); ++i) {
            for (std::size_t h = 0; h < stored[i].magnitude.size(); ++h) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(stored[i].magnitude[h]),
                          std::bit_cast<std::uint64_t>(measured[i].magnitude[h]))
                    << fmchip::ChipName(chip) << " built-in " << i + 1 << " harmonic " << h + 1
                    << ": " << std::hexfloat << stored[i].magnitude[h] << " stored, "
                    << measured[i].magnitude[h] << " measured";
            }
            EXPECT_EQ(std::bit_cast<std::uint64_t>(stored[i].energyAbove),
                      std::bit_cast<std::uint64_t>(measured[i].energyAbove))
                << fmchip::ChipName(chip) << " built-in " << i + 1 << " energy above harmonic 32";
        }
    }
    // The default is the YM2413's set; the others are their own.
    EXPECT_EQ(&StoredBuiltinSpectra(), &StoredBuiltinSpectra(fmchip::OpllChip::kYm2413));
    EXPECT_NE(StoredBuiltinSpectra(fmchip::OpllChip::kVrc7)[0].magnitude,
              StoredBuiltinSpectra()[0].magnitude);
}

// Another chip's timbres are its stored set, and its choices name that chip.
TEST(StoredBuiltinSpectra, AnotherChipRanksItsOwnSet) {
    BuiltinPitch vrc7;
    vrc7.chip = fmchip::OpllChip::kVrc7;
    const BuiltinTimbres timbres(vrc7);
    for (int number = 1; number <= fmchip::kBuiltinCount; ++number) {
        EXPECT_EQ(timbres.Spectrum(number).magnitude,
                  StoredBuiltinSpectra(fmchip::OpllChip::kVrc7)[std::size_t(number - 1)].magnitude);
    }
    std::array<std::int8_t, SccVoice::kSampleCount> saw{};
    for (std::size_t i = 0; i < saw.size(); ++i) {
        saw[i] = static_cast<std::int8_t>(-128 + 8 * int(i));
    }
    for (const BuiltinChoice& choice : timbres.Closest(saw)) {
        EXPECT_EQ(choice.chip, fmchip::OpllChip::kVrc7);
    }
    EXPECT_EQ(BuiltinTimbres(BuiltinPitch{}).Closest(saw)[0].chip, fmchip::OpllChip::kYm2413);
}

// Another note is measured, not taken from the default note's store.
TEST(StoredBuiltinSpectra, AnotherNoteIsMeasured) {
    const BuiltinPitch a5{290, 5, "A5"};
    EXPECT_FALSE(IsStoredBuiltinPitch(a5));
    const BuiltinTimbres timbres(a5);
    const BuiltinSpectra measured = MeasureBuiltinSpectra(a5);
    for (int number = 1; number <= fmchip::kBuiltinCount; ++number) {
        EXPECT_EQ(timbres.Spectrum(number).magnitude,
                  measured[static_cast<std::size_t>(number - 1)].magnitude)
            << number;
    }
    EXPECT_NE(timbres.Spectrum(1).magnitude, StoredBuiltinSpectra()[0].magnitude);
}

TEST_F(Builtins, PlainWavesFindTheirBuiltins) {
    struct Case {
        const char* what;
        Samples samples;
        int first;                // built-in number, 1–15
        std::array<int, 2> next;  // the other two, in either order
    };
    // A square's odd harmonics are the clarinet's, far ahead of the
    // synthesizer bass and the guitar; a saw's full row of falling harmonics
    // the synthesizer's and the brass'; a sine's lone harmonic the nearly
    // pure vibraphone and flute.
    const Case cases[] = {
        {"square", Square(), 5, {13, 2}},
        {"saw", Saw(), 10, {7, 1}},
        {"sine", Sine(), 12, {4, 2}},
    };
    for (const Case& c : cases) {
        const auto closest = timbres_->Closest(c.samples);
        EXPECT_EQ(closest[0].number, c.first) << c.what;
        for (int n : c.next) {
            EXPECT_TRUE(closest[1].number == n || closest[2].number == n)
                << c.what << ": built-in " << n << " among the three";
        }
        // Each distance is the log-spectral one between the wave and that
        // built-in's spectrum.
        for (const BuiltinChoice& choice : closest) {
            EXPECT_DOUBLE_EQ(
                choice.logSpectralDb,
                MeasureDistance(WaveHarmonics(c.samples), timbres_->Spectrum(choice.number))
                    .logSpectralDb)
                << c.what;
        }
    }
    // The square's clarinet is clearly closest: a strong lead, not a tie.
    const auto square = timbres_->Closest(Square());
    EXPECT_LT(square[0].logSpectralDb + 4.5, square[1].logSpectralDb);
}

// The order of a listing is the order of the figures it prints: each of the
// three is no farther than the next, and no built-in left out is closer
// than the last one listed.
TEST_F(Builtins, RanksByTheDistanceItShows) {
    struct Case {
        const char* what;
        std::vector<testing::NamedWave> waves;
    };
    const Case cases[] = {
        {"plain waves", {{"square", Square()}, {"saw", Saw()}, {"sine", Sine()}}},
        {"the wave set", testing::MakeWaveSet()},
        {"the musicians' waves", testing::MakeMusicianWaveSet()},
    };
    for (const Case& c : cases) {
        for (std::size_t w = 0; w < c.waves.size(); ++w) {
            const testing::NamedWave& wave = c.waves[w];
            const auto closest = timbres_->Closest(wave.samples);
            for (std::size_t r = 0; r + 1 < closest.size(); ++r) {
                EXPECT_LE(closest[r].logSpectralDb, closest[r + 1].logSpectralDb)
                    << c.what << " " << w << " (" << wave.family << "), place " << r;
            }
            const HarmonicSpectrum harmonics = WaveHarmonics(wave.samples);
            // The figure shown is the distance itself, to the last bit.
            for (const BuiltinChoice& choice : closest) {
                EXPECT_EQ(
                    choice.logSpectralDb,
                    MeasureDistance(harmonics, timbres_->Spectrum(choice.number)).logSpectralDb)
                    << c.what << " " << w << ", built-in " << choice.number;
            }
            for (int number = 1; number <= fmchip::kBuiltinCount; ++number) {
                const bool listed = std::any_of(
                    closest.begin(), closest.end(),
                    [&](const BuiltinChoice& choice) { return choice.number == number; });
                if (!listed) {
                    EXPECT_GE(MeasureDistance(harmonics, timbres_->Spectrum(number)).logSpectralDb,
                              closest.back().logSpectralDb)
                        << c.what << " " << w << " (" << wave.family << "), built-in " << number;
                }
            }
        }
    }
}

TEST(BuiltinRanking, TiesGoToTheLowerInstrument) {
    HarmonicSpectrum plain;
    plain.magnitude[0] = 1.0;
    HarmonicSpectrum rich = plain;
    for (std::size_t h = 1; h < 8; ++h) {
        rich.magnitude[h] = 1.0 / static_cast<double>(h + 1);
    }
    struct Case {
        const char* what;
        std::vector<int> plainOnes;  // built-ins given the plain spectrum, the rest rich
        std::array<int, kListedBuiltins> expected;
    };
    const Case cases[] = {
        {"all alike", {}, {1, 2, 3}},
        {"two alike at the top", {9, 5}, {5, 9, 1}},
        {"the last ones", {15, 14, 13, 12}, {12, 13, 14}},
    };
    for (const Case& c : cases) {
        std::array<HarmonicSpectrum, fmchip::kBuiltinCount> spectra;
        spectra.fill(rich);
        for (int n : c.plainOnes) {
            spectra[static_cast<std::size_t>(n - 1)] = plain;
        }
        const BuiltinTimbres timbres(BuiltinPitch{}, spectra);
        // A sine: the plain spectrum is its own.
        const auto closest = timbres.Closest(Sine());
        for (std::size_t r = 0; r < closest.size(); ++r) {
            EXPECT_EQ(closest[r].number, c.expected[r]) << c.what << ", place " << r;
        }
    }
}

std::string ReadMusic(const std::string& name) {
    std::ifstream file(std::string(TEMBRIX_MUSIC_DIR "/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// text without its lines that start with prefix.
std::string WithoutLines(const std::string& text, const std::string& prefix) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        const std::size_t next = end == std::string::npos ? text.size() : end + 2;
        if (text.compare(at, prefix.size(), prefix) != 0) {
            out.append(text, at, next - at);
        }
        at = next;
    }
    return out;
}

class BuiltinRun : public testing::SyntheticRunSuite {
  protected:
    struct Outcome {
        std::string output;
        std::string status;
    };
    // Each run from a shell as it starts.
    Outcome Convert(const std::string& text, ConversionModes modes, bool half = false) {
        shell_ = testing::TextShell();
        shell_.modes = modes;
        shell_.half = half;
        const std::string status = RunOnce(text);
        return {shell_.clipboard.value_or(""), status};
    }
};

TEST_F(BuiltinRun, AddsOneLinePerVoiceAndChangesNothingElse) {
    const std::string music = ReadMusic("morning_forest.mml");
    const std::string voices =
        "@s1 = { 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F "
        "80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 }\r\n"
        "@s2 = { 80 88 90 98 A0 A8 B0 B8 C0 C8 D0 D8 E0 E8 F0 F8 "
        "00 08 10 18 20 28 30 38 40 48 50 58 60 68 70 78 }\r\n";
    struct Case {
        const char* what;
        std::string text;
        bool wholeText;
        bool half;
        std::size_t voices;
    };
    const Case cases[] = {
        {"default", voices, false, false, 2},
        {"half frequency", voices, false, true, 2},
        {"whole text", music, true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome plain = Convert(c.text, {.wholeText = c.wholeText}, c.half);
        ASSERT_FALSE(plain.output.empty());
        EXPECT_EQ(plain.output.find("内蔵"), std::string::npos);
        const Outcome builtin =
            Convert(c.text, {.wholeText = c.wholeText, .builtin = true}, c.half);
        const ConversionRecord& run = converter_.lastRun();
        ASSERT_EQ(run.voices.size(), c.voices);

        // Each block's closing line is followed by its built-ins, then the
        // blank line; nothing else of the blocks changes.
        std::size_t lines = 0;
        for (const ConvertedVoice& voice : run.voices) {
            const std::string line = BuiltinsLine(voice, kJapaneseBuiltinTexts);
            ASSERT_EQ(voice.builtins.size(), 3u);
            EXPECT_NE(builtin.output.find(" }\r\n" + line + "\r\n"), std::string::npos);
            lines += line.empty() ? 0 : 1;
        }
        EXPECT_EQ(lines, c.voices);
        std::string blocks = WithoutLines(builtin.output, "; 内蔵: ");
        if (c.wholeText) {
            // The plan follows the last block; without the mode there is none.
            const std::size_t plan = blocks.find("; 曲の割り当て");
            ASSERT_NE(plan, std::string::npos);
            blocks.erase(plan);
        } else {
            EXPECT_FALSE(run.plan.has_value());
        }
        EXPECT_EQ(blocks, plain.output);
        EXPECT_TRUE(builtin.status.starts_with(plain.status.substr(0, plain.status.find('\n'))));
    }
}

TEST_F(BuiltinRun, RecordsTheClosestBuiltinsAndTheCustomVoicesDistance) {
    Convert(ReadMusic("morning_forest.mml"), {.wholeText = true, .builtin = true});
    const ConversionRecord& run = converter_.lastRun();
    ASSERT_EQ(run.voices.size(), 3u);
    EXPECT_EQ(run.builtinPitch, BuiltinPitch{});
    const BuiltinTimbres timbres{BuiltinPitch{}};
    for (const ConvertedVoice& voice : run.voices) {
        SCOPED_TRACE(voice.source);
        const auto closest = timbres.Closest(voice.samples);
        EXPECT_EQ(voice.builtins, std::vector<BuiltinChoice>(closest.begin(), closest.end()));
        // The custom voice as the quality tools judge it: its patch rendered.
        const MatchResult match = MatchWaveform(voice.samples, false, prepared_->table());
        const SpectralDistance own =
            MeasureDistance(WaveHarmonics(voice.samples),
                            RecordHarmonics(RenderRecord(match.index), match.halfFrequency != 0));
        ASSERT_TRUE(voice.customDb.has_value());
        EXPECT_DOUBLE_EQ(*voice.customDb, own.logSpectralDb);
    }
    // The sine, the square and the saw of the song: the square's clarinet.
    EXPECT_EQ(run.voices[1].builtins[0].number, 5);
}

TEST_F(BuiltinRun, PlansTheSongOfAWholeText) {
    const Outcome out =
        Convert(ReadMusic("morning_forest.mml"), {.wholeText = true, .builtin = true});
    const ConversionRecord& run = converter_.lastRun();
    ASSERT_TRUE(run.plan.has_value());
    // The rule, worked out from the record: the largest gain of the custom
    // voice over the closest built-in.
    std::optional<std::size_t> expected;
    double best = 0.0;
    for (std::size_t v = 0; v < run.voices.size(); ++v) {
        const double gain = run.voices[v].builtins[0].logSpectralDb - *run.voices[v].customDb;
        if (gain > best) {
            best = gain;
            expected = v;
        }
    }
    EXPECT_EQ(run.plan->custom, expected);
    ASSERT_TRUE(expected.has_value());

    const std::string plan = out.output.substr(out.output.find("\r\n\r\n; 曲の割り当て") + 4);
    EXPECT_EQ(plan, SongPlanText(*run.plan, run.voices, kJapaneseBuiltinTexts));
    // One custom line, a built-in for every other wave.
    std::size_t custom = 0;
    std::size_t builtins = 0;
    for (const ConvertedVoice& voice : run.voices) {
        custom += plan.find("; " + voice.source + " → @v") != std::string::npos ? 1 : 0;
        builtins += plan.find("; " + voice.source + " → " +
                              BuiltinChoiceText(voice.builtins[0], kJapaneseBuiltinTexts)) !=
                            std::string::npos
                        ? 1
                        : 0;
    }
    EXPECT_EQ(custom, 1u);
    EXPECT_EQ(builtins, run.voices.size() - 1);
    // The summary follows the count; the text's own @v15 is reported after it.
    EXPECT_EQ(out.status.rfind("3 波形変換しました\n" +
                                   SongPlanSummary(*run.plan, run.voices, kJapaneseBuiltinTexts) +
                                   "\nテキストに既にある @v と重なる出力番号 1 件:",
                               0),
              0u);
}

}  // namespace
}  // namespace tembrix
