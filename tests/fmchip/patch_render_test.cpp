// Rendering a table record and reducing it to its bins.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "patch_render.h"
#include "record_voice.h"

namespace tembrix::fmchip {
namespace {

struct NamedWindow {
    std::string name;
    DacWindow levels;
};

DacWindow Filled(int (*level)(int n)) {
    DacWindow w{};
    for (int n = 0; n < kWindowSamples; ++n) {
        w[n] = level(n);
    }
    return w;
}

// Rendered records and extreme synthetic windows.
std::vector<NamedWindow> SampleWindows() {
    std::vector<NamedWindow> windows = {
        {"all +256", Filled([](int) { return 256; })},
        {"alternating ±256", Filled([](int n) { return n % 2 == 0 ? 256 : -256; })},
        {"ramp", Filled([](int n) { return n % 513 - 256 + (n >= 256 ? 1 : 0); })},
        {"scrambled", Filled([](int n) { return (n * 7919 + 13) % 513 - 256; })},
    };
    for (int index = 0; index < kPatchCount; index += 97) {
        windows.push_back({"record " + std::to_string(index),
                           RenderRecordWindow(static_cast<FmPatchIndex>(index))});
    }
    return windows;
}

TEST(PatchSpectrum, FoldedSumsEqualDirectSumsExactly) {
    for (const auto& w : SampleWindows()) {
        ASSERT_EQ(SpectrumBins(w.levels), SpectrumBinsDirect(w.levels)) << w.name;
    }
}

// Only the even bins, when asked: the same values, the odd ones 0.
TEST(PatchSpectrum, EvenBinsAreThoseOfTheFullSpectrum) {
    for (const auto& w : SampleWindows()) {
        const WindowBins all = SpectrumBins(w.levels);
        const WindowBins even = SpectrumBins(w.levels, 2);
        for (int j = 0; j < kWindowBins; ++j) {
            ASSERT_EQ(even[j], j % 2 == 0 ? all[j] : 0) << w.name << " bin " << j;
        }
    }
}

// The window after a full settle of 4096 samples, step by step.
DacWindow FullySettledWindow(const ChannelPatch& patch) {
    Channel channel(patch);
    for (int n = 0; n < kSettleSamples; ++n) {
        channel.Step();
    }
    DacWindow levels{};
    for (int& level : levels) {
        level = DacLevel(channel.Step().carrier);
    }
    return levels;
}

// RenderWindow stops settling once the channel repeats a window; the window
// is the fully settled one for every patch, the chaotic strong feedbacks and
// notes whose phases never repeat within a window included.
TEST(PatchRender, WindowIsTheFullySettledOne) {
    for (int index = 0; index < kPatchCount; index += 37) {
        const ChannelPatch patch = PatchForVoice(VoiceForRecord(static_cast<FmPatchIndex>(index)));
        ASSERT_EQ(RenderWindow(patch), FullySettledWindow(patch)) << "record " << index;
    }
    for (int fb = 5; fb <= 7; ++fb) {
        for (int tl = 0; tl <= 13; ++tl) {
            const ChannelPatch patch = PatchForVoice(VoiceForRecord(MakePatchIndex(1, tl, fb, 0)));
            ASSERT_EQ(RenderWindow(patch), FullySettledWindow(patch))
                << "FB " << fb << " TL " << tl;
        }
    }
    ChannelPatch odd = PatchForVoice(VoiceForRecord(MakePatchIndex(3, 20, 4, 1)));
    odd.fnumber = 289;
    ASSERT_EQ(RenderWindow(odd), FullySettledWindow(odd)) << "F-number 289";
}

TEST(PatchSpectrum, ConstantWindowHasOnlyTheConstantBin) {
    for (int level : {1, -1, 256, -256}) {
        DacWindow w{};
        w.fill(level);
        const RecordBins bins = SpectrumBins(w);
        EXPECT_EQ(bins[0], std::abs(level) * kSignalScale) << level;
        EXPECT_TRUE(std::all_of(bins.begin() + 1, bins.end(), [](int b) { return b == 0; }))
            << level;
    }
}

// A carrier alone at full level: amplitude 32768 gives bin 2 (the note) at
// 16384, less the DAC's quantisation; no DC, no half-harmonics, and every
// overtone below 0.2 % of full scale.
TEST(PatchSpectrum, FullLevelCarrierSineSitsInBinTwo) {
    const int increment = fmchip::PhaseIncrement(kNoteFNumber, kNoteBlock, 1);
    DacWindow w{};
    int accumulator = 0;
    for (int& level : w) {
        level = fmchip::DacLevel(fmchip::OperatorOutput(fmchip::PhaseOf(accumulator), 0, false));
        accumulator = (accumulator + increment) & ((1 << fmchip::Opll::kAccumulatorBits) - 1);
    }
    const RecordBins bins = SpectrumBins(w);
    EXPECT_NEAR(bins[2], 16384, 16);
    for (int j = 0; j < kBinsPerRecord; ++j) {
        if (j != 2) {
            EXPECT_LE(bins[j], 32) << "bin " << j;
        }
        if (j % 2 == 1 || j == 0) {
            EXPECT_EQ(bins[j], 0) << "bin " << j;
        }
    }
}

// MT codes 11, 13 and 15 repeat the multiples of 10, 12 and 14, so their
// windows are the same sample for sample.
TEST(PatchSpectrum, DuplicateMultipleCodesRenderTheSame) {
    for (int dt = 0; dt <= 1; ++dt) {
        for (int fb = 0; fb <= 7; ++fb) {
            for (int tl : {0, 14, 40, 63}) {
                for (int mt : {11, 13, 15}) {
                    ASSERT_EQ(RenderRecordWindow(MakePatchIndex(mt, tl, fb, dt)),
                              RenderRecordWindow(MakePatchIndex(mt - 1, tl, fb, dt)))
                        << "MT " << mt << " TL " << tl << " FB " << fb << " DT " << dt;
                }
            }
        }
    }
    // The comparison sees the multiple at all.
    EXPECT_NE(RenderRecordWindow(MakePatchIndex(10, 0, 0, 0)),
              RenderRecordWindow(MakePatchIndex(12, 0, 0, 0)));
}

}  // namespace
}  // namespace tembrix::fmchip
