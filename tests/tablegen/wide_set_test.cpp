// The wider patch set: what its records sound like and which are excluded.
// The file tembrix-make-table --wide writes is in make_table_cli_test.cpp.
#include <gtest/gtest.h>

#include <cstddef>

#include "opll_operator.h"
#include "patch_render.h"
#include "record_voice.h"
#include "wide_set.h"

namespace tembrix::tablegen {
namespace {

// Carrier MT 2 over modulator MT 1 is, sample for sample, the half-frequency
// table patch (modulator MT 0) played an octave up: the same voice at the
// wave's own pitch.
TEST(WideSet, CarrierTwoIsTheHalfFrequencyPatchAnOctaveUp) {
    const WideFamily family{1, 2, false};
    for (int r = 0; r < kWideRecordsPerFamily; ++r) {
        fmchip::ChannelPatch half = fmchip::PatchForVoice(VoiceForRecord(
            MakePatchIndex(0, WideTotalLevel(r), WideFeedback(r), WideModulatorHalfSine(r))));
        half.block = fmchip::kNoteBlock + 1;  // twice the frequency
        ASSERT_EQ(fmchip::RenderWindow(half),
                  fmchip::RenderWindow(fmchip::PatchForVoice(VoiceForWideRecord(family, r))))
            << "record " << r;
    }
}

// Only records whose feedback loop never settles are excluded: strong
// feedback on a loud full-sine modulator. The same modulator settles or not
// whatever the carrier.
TEST(WideSet, ExcludesExactlyTheRecordsThatDoNotRepeat) {
    const WidePatchSet set = BuildWideSet();
    int excluded = 0;
    for (int i = 0; i < kWideRecordCount; ++i) {
        const WideFamily& family =
            kWideFamilies[static_cast<std::size_t>(i / kWideRecordsPerFamily)];
        const int r = i % kWideRecordsPerFamily;
        const fmchip::DacWindow window =
            fmchip::RenderWindow(fmchip::PatchForVoice(VoiceForWideRecord(family, r)));
        bool repeats = true;
        for (int n = 0; n < fmchip::kWindowSamples / 2; ++n) {
            repeats = repeats && window[n] == window[n + fmchip::kWindowSamples / 2];
        }
        const bool isExcluded = set.excluded[static_cast<std::size_t>(i)] != 0;
        if (!repeats) {
            EXPECT_TRUE(isExcluded) << "record " << i;
        }
        if (isExcluded) {
            ++excluded;
            EXPECT_GE(WideFeedback(r), 6) << "record " << i;
            EXPECT_EQ(WideModulatorHalfSine(r), 0) << "record " << i;
            EXPECT_LE(WideTotalLevel(r), 13) << "record " << i;
        }
        for (std::size_t f = 0; f < kWideFamilies.size(); ++f) {
            if (kWideFamilies[f].modulatorMultiple == family.modulatorMultiple) {
                EXPECT_EQ(set.excluded[f * kWideRecordsPerFamily + r], set.excluded[i]);
            }
        }
    }
    EXPECT_GT(excluded, 0);
    EXPECT_LT(excluded, kWideRecordCount / 50);
}

}  // namespace
}  // namespace tembrix::tablegen
