// The whole-voice model against renders of a die-derived model of the chip:
// every built-in instrument at three notes, random user patches across every
// field, patches whose key scale lifts their rates to the fastest, the
// built-ins of three other chips of the family, and notes keyed on again
// while their release still sounds; each chip's set as it carries it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "opll_voice.h"

namespace tembrix::fmchip {
namespace {

constexpr double kSampleRate = 3579545.0 / 72;
constexpr double kPi = 3.14159265358979323846;

struct RenderCase {
    std::string dir;
    std::string file;
    NotePlay play;
    std::vector<int> segments;  // key on, key off, key on, …
};

void PrintTo(const RenderCase& c, std::ostream* os) {
    *os << c.file;
}

// What cases.tsv holds between the file and the eight bytes.
enum class Columns {
    kNone,
    kInstrument,         // the instrument played (0: the bytes as the user patch)
    kChipAndInstrument,  // another chip's built-in: played as the user patch of its bytes
    kChipBuiltin,        // another chip's built-in: played as that chip's instrument
};

// cases.tsv: file, the columns above, eight hex bytes, F-number, block,
// volume, SUS, then the segment lengths.
std::vector<RenderCase> LoadCases(const std::string& dir, Columns columns) {
    std::ifstream in(dir + "/cases.tsv");
    std::string line;
    std::getline(in, line);  // header
    std::vector<RenderCase> cases;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        RenderCase c;
        c.dir = dir;
        fields >> c.file;
        if (columns == Columns::kChipAndInstrument || columns == Columns::kChipBuiltin) {
            std::string chip;
            int instrument = 0;
            fields >> chip >> instrument;
            if (columns == Columns::kChipBuiltin) {
                const auto known = ChipForName(chip);
                EXPECT_TRUE(known.has_value()) << chip;
                c.play.chip = known.value_or(kDefaultChip);
                c.play.instrument = instrument;
            }
        } else if (columns == Columns::kInstrument) {
            fields >> c.play.instrument;
        }
        for (auto& byte : c.play.patch) {
            int value = 0;
            fields >> std::hex >> value >> std::dec;
            byte = static_cast<std::uint8_t>(value);
        }
        int sustain = 0;
        fields >> c.play.fnumber >> c.play.block >> c.play.volume >> sustain;
        c.play.sustain = sustain != 0;
        for (int length = 0; fields >> length;) {
            c.segments.push_back(length);
        }
        cases.push_back(c);
    }
    return cases;
}

std::vector<std::int16_t> LoadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::int16_t> samples;
    for (char bytes[2]; in.read(bytes, 2);) {
        samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[0]) |
                                                    (static_cast<unsigned char>(bytes[1]) << 8)));
    }
    return samples;
}

std::ptrdiff_t FirstDifference(const std::vector<std::int16_t>& a,
                               const std::vector<std::int16_t>& b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return ia == a.end() && ib == b.end() ? -1 : ia - a.begin();
}

// Level of each 5 ms frame in dB (RMS of the DAC level; never −∞, as the DAC has no 0).
std::vector<double> FrameLevels(const std::vector<std::int16_t>& x) {
    const auto frame = static_cast<std::size_t>(std::lround(0.005 * kSampleRate));
    std::vector<double> levels;
    for (std::size_t start = 0; start + frame <= x.size(); start += frame) {
        double energy = 0;
        for (std::size_t i = start; i < start + frame; ++i) {
            energy += double(x[i]) * x[i];
        }
        levels.push_back(10 * std::log10(energy / double(frame)));
    }
    return levels;
}

// Power of each multiple of `f0` below Nyquist, averaged over Hann-windowed
// frames of [begin, end), in dB.
std::vector<double> Harmonics(const std::vector<std::int16_t>& x, std::size_t begin,
                              std::size_t end, double f0) {
    constexpr std::size_t kFrame = 4096;
    const int count = std::min(32, int(kSampleRate / 2 / f0));
    std::vector<double> power(static_cast<std::size_t>(count), 0.0);
    for (std::size_t start = begin; start + kFrame <= end; start += kFrame) {
        for (int h = 1; h <= count; ++h) {
            const double w = 2 * kPi * h * f0 / kSampleRate;
            double re = 0;
            double im = 0;
            for (std::size_t i = 0; i < kFrame; ++i) {
                const double v =
                    x[start + i] * (0.5 - 0.5 * std::cos(2 * kPi * double(i) / kFrame));
                re += v * std::cos(w * double(i));
                im += v * std::sin(w * double(i));
            }
            power[static_cast<std::size_t>(h - 1)] += re * re + im * im;
        }
    }
    std::vector<double> db;
    for (double p : power) {
        db.push_back(10 * std::log10(std::max(p, 1e-9)));
    }
    return db;
}

// A missing or empty list would leave its suite without a case.
TEST(ReferenceRenderSets, ListTheirRenders) {
    for (const char* dir : {TEMBRIX_OPLL_VOICES, TEMBRIX_OPLL_VOICES_KSR, TEMBRIX_OPLL_FAMILY,
                            TEMBRIX_OPLL_VOICES_REKEY}) {
        EXPECT_FALSE(LoadCases(dir, Columns::kNone).empty()) << dir;
    }
}

class ReferenceRender : public testing::TestWithParam<RenderCase> {};

// Every render of the sets, sample for sample: attack, decay, sustain,
// release, key scaling, tremolo and vibrato with the chip's own timing, up to
// the fastest rates.
TEST_P(ReferenceRender, MatchesSampleForSample) {
    const RenderCase& c = GetParam();
    const auto expected = LoadRaw(c.dir + "/" + c.file);
    ASSERT_FALSE(expected.empty()) << c.file;
    NotePlay play = c.play;
    play.heldSamples = c.segments.at(0);
    play.releasedSamples = c.segments.at(1);
    const auto rendered = RenderNote(play);
    ASSERT_EQ(rendered.size(), expected.size()) << c.file;
    const std::ptrdiff_t first = FirstDifference(rendered, expected);
    if (first >= 0) {
        const auto i = static_cast<std::size_t>(first);
        ADD_FAILURE() << c.file << ": first differing sample " << first << " of " << expected.size()
                      << " (key-off at " << play.heldSamples << "): rendered " << rendered[i]
                      << ", expected " << expected[i];
    }
}

std::string CaseName(const testing::TestParamInfo<RenderCase>& info) {
    std::string name = info.param.file.substr(0, info.param.file.find('.'));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(OpllVoices, ReferenceRender,
                         testing::ValuesIn(LoadCases(TEMBRIX_OPLL_VOICES, Columns::kInstrument)),
                         CaseName);

// User patches with KSR at every block, F-numbers from both halves of the
// range, decay rates 8–15 and low sustain levels: effective rates up to 63.
INSTANTIATE_TEST_SUITE_P(OpllVoicesKsr, ReferenceRender,
                         testing::ValuesIn(LoadCases(TEMBRIX_OPLL_VOICES_KSR,
                                                     Columns::kInstrument)),
                         CaseName);

// The VRC7's, YMF281's and YM2423's built-ins at A4: their eight bytes play
// as the user patch does.
INSTANTIATE_TEST_SUITE_P(OpllFamily, ReferenceRender,
                         testing::ValuesIn(LoadCases(TEMBRIX_OPLL_FAMILY,
                                                     Columns::kChipAndInstrument)),
                         CaseName);

// The same renders played as each chip's own instrument n: the chip model
// carries every chip's set.
INSTANTIATE_TEST_SUITE_P(OpllFamilyBuiltins, ReferenceRender,
                         testing::ValuesIn(LoadCases(TEMBRIX_OPLL_FAMILY, Columns::kChipBuiltin)),
                         CaseName);

// What the reference renders list as each built-in's eight bytes is what the
// model's set holds.
TEST(ChipBuiltins, HoldTheBytesTheRendersList) {
    const auto cases = LoadCases(TEMBRIX_OPLL_FAMILY, Columns::kChipBuiltin);
    ASSERT_EQ(cases.size(), std::size_t{3 * kBuiltinCount});
    for (const RenderCase& c : cases) {
        EXPECT_EQ(BuiltinPatch(c.play.instrument, c.play.chip), c.play.patch) << c.file;
    }
}

// On every chip, built-in n sounds as its eight bytes written as the custom
// voice, and the sets differ where the chips do.
TEST(ChipBuiltins, EachPlaysAsItsBytesAsTheCustomVoice) {
    for (OpllChip chip : kOpllChips) {
        for (int number = 1; number <= kBuiltinCount; ++number) {
            NotePlay builtin;
            builtin.chip = chip;
            builtin.instrument = number;
            builtin.heldSamples = 12000;
            builtin.releasedSamples = 4000;
            NotePlay custom = builtin;
            custom.instrument = 0;
            custom.patch = BuiltinPatch(number, chip);
            EXPECT_EQ(RenderNote(builtin), RenderNote(custom))
                << ChipName(chip) << " instrument " << number;
        }
    }
    EXPECT_EQ(BuiltinPatch(1), BuiltinPatch(1, OpllChip::kYm2413));
    EXPECT_NE(BuiltinPatch(1, OpllChip::kVrc7), BuiltinPatch(1));
    EXPECT_NE(BuiltinPatch(1, OpllChip::kYmf281), BuiltinPatch(1, OpllChip::kYm2423));
}

TEST(ChipBuiltins, NamesAndDecayPerChip) {
    struct Case {
        OpllChip chip;
        int number;
        std::string_view name;
        bool decays;
    };
    constexpr Case kCases[] = {
        {OpllChip::kYm2413, 1, "Violin", false},
        {OpllChip::kYm2413, 13, "Synthesizer Bass", true},
        {OpllChip::kVrc7, 1, "Bell", false},
        {OpllChip::kVrc7, 6, "Rattling Bell", true},
        {OpllChip::kYmf281, 14, "Tom Tom II", false},
        {OpllChip::kYmf281, 11, "Bass", true},
        {OpllChip::kYm2423, 13, "Electric Guitar 2", false},
        {OpllChip::kYm2423, 10, "Synth Brass", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(BuiltinName(c.number, c.chip), c.name) << ChipName(c.chip) << " " << c.number;
        EXPECT_EQ(BuiltinDecays(c.number, c.chip), c.decays) << c.name;
    }
    EXPECT_EQ(BuiltinName(0, OpllChip::kVrc7), "");
    EXPECT_EQ(BuiltinPatch(16, OpllChip::kYm2423), PatchBytes{});
}

TEST(Chips, NamesChannelsAndRhythm) {
    struct Case {
        OpllChip chip;
        std::string_view name;
        std::string_view optionName;
        int channels;
        bool rhythm;
    };
    constexpr Case kCases[] = {
        {OpllChip::kYm2413, "YM2413", "ym2413", 9, true},
        {OpllChip::kVrc7, "VRC7", "vrc7", 6, false},
        {OpllChip::kYmf281, "YMF281", "ymf281", 9, true},
        {OpllChip::kYm2423, "YM2423", "ym2423", 9, true},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ChipName(c.chip), c.name);
        EXPECT_EQ(ChipOptionName(c.chip), c.optionName);
        EXPECT_EQ(ChipForName(c.optionName), c.chip);
        EXPECT_EQ(ChipForName(c.name), c.chip);
        EXPECT_EQ(MelodyChannels(c.chip), c.channels);
        EXPECT_EQ(HasRhythm(c.chip), c.rhythm);
    }
    for (std::string_view unknown : {"", "ym241", "vrc77", "opll", "ym2413 "}) {
        EXPECT_FALSE(ChipForName(unknown).has_value()) << unknown;
    }
    EXPECT_EQ(kDefaultChip, OpllChip::kYm2413);
}

class RekeyRender : public testing::TestWithParam<RenderCase> {};

// A key-on while the release still sounds: the damp silences the operators
// before the attack. The first note is exact; the re-attack is exact or
// within 0.25 dB in every 5 ms frame and in every audible harmonic of the
// second held note.
TEST_P(RekeyRender, DampsThenAttacksAgain) {
    const RenderCase& c = GetParam();
    const auto expected = LoadRaw(c.dir + "/" + c.file);
    const auto rendered = RenderKeySegments(c.play, c.segments);
    ASSERT_EQ(rendered.size(), expected.size());
    const std::size_t secondKeyOn = std::size_t(c.segments.at(0) + c.segments.at(1));
    const std::ptrdiff_t first = FirstDifference(rendered, expected);
    EXPECT_TRUE(first < 0 || first >= std::ptrdiff_t(secondKeyOn)) << "differs at " << first;

    const auto levels = FrameLevels(rendered);
    const auto expectedLevels = FrameLevels(expected);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        ASSERT_NEAR(levels[i], expectedLevels[i], 0.25) << "5 ms frame " << i;
    }
    // Half the note's frequency: built-ins may repeat at that.
    const double f0 = c.play.fnumber * std::ldexp(kSampleRate, c.play.block - 19) / 2;
    const auto harmonics = Harmonics(rendered, secondKeyOn, rendered.size(), f0);
    const auto expectedHarmonics = Harmonics(expected, secondKeyOn, expected.size(), f0);
    const double strongest = *std::max_element(expectedHarmonics.begin(), expectedHarmonics.end());
    for (std::size_t h = 0; h < harmonics.size(); ++h) {
        if (expectedHarmonics[h] > strongest - 40) {
            EXPECT_NEAR(harmonics[h], expectedHarmonics[h], 0.25) << "multiple " << h + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OpllVoices, RekeyRender,
                         testing::ValuesIn(LoadCases(TEMBRIX_OPLL_VOICES_REKEY, Columns::kNone)),
                         CaseName);

}  // namespace
}  // namespace tembrix::fmchip
