// The wider patch set: what its records sound like, which are excluded, and
// the file tembrix-make-table --wide writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "make_table_cli.h"
#include "opll_operator.h"
#include "patch_render.h"
#include "scratch_dir.h"
#include "wide_set.h"

namespace tembrix::tablegen {
namespace {

// Carrier MT 2 over modulator MT 1 is, sample for sample, the half-frequency
// table patch (modulator MT 0) played an octave up: the same voice at the
// wave's own pitch.
TEST(WideSet, CarrierTwoIsTheHalfFrequencyPatchAnOctaveUp) {
    const WideFamily family{1, 2, false};
    for (int r = 0; r < kWideRecordsPerFamily; ++r) {
        // TL, FB and the modulator's waveform are taken from r on both sides, so that only the
        // multiples and the block differ between the two patches.
        fmchip::ChannelPatch half = fmchip::PatchForVoice(fmchip::VoiceForRecord(
            MakePatchIndex(0, WideTotalLevel(r), WideFeedback(r), WideModulatorHalfSine(r))));
        // One block up doubles both operators' frequencies: modulator MT 0, a half, becomes 1, and
        // the table's carrier MT 1 becomes 2, which are the family's own multiples.
        half.block = fmchip::kNoteBlock + 1;  // twice the frequency
        ASSERT_EQ(
            fmchip::RenderWindow(half),
            fmchip::RenderWindow(fmchip::PatchForVoice(fmchip::VoiceForWideRecord(family, r))))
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
        // Records lie family after family, so the quotient of i picks the family and the remainder
        // r the modulator settings within it.
        const WideFamily& family =
            kWideFamilies[static_cast<std::size_t>(i / kWideRecordsPerFamily)];
        const int r = i % kWideRecordsPerFamily;
        const fmchip::DacWindow window =
            fmchip::RenderWindow(fmchip::PatchForVoice(fmchip::VoiceForWideRecord(family, r)));
        // A settled voice plays the same levels in both halves of the window. One differing sample
        // is enough to make the record count as not repeating.
        bool repeats = true;
        for (int n = 0; n < fmchip::kWindowSamples / 2; ++n) {
            repeats = repeats && window[n] == window[n + fmchip::kWindowSamples / 2];
        }
        const bool isExcluded = set.excluded[static_cast<std::size_t>(i)] != 0;
        // Checked in one direction: a window whose halves differ must be excluded, while an
        // excluded record has to lie within the FB, waveform and TL limits below.
        if (!repeats) {
            EXPECT_TRUE(isExcluded) << "record " << i;
        }
        if (isExcluded) {
            ++excluded;
            EXPECT_GE(WideFeedback(r), 6) << "record " << i;
            EXPECT_EQ(WideModulatorHalfSine(r), 0) << "record " << i;
            EXPECT_LE(WideTotalLevel(r), 13) << "record " << i;
        }
        // The flag for the same r must agree in every family that shares this modulator multiple,
        // whatever its carrier. Otherwise one modulator setting would be present under one carrier
        // and absent under another.
        for (std::size_t f = 0; f < kWideFamilies.size(); ++f) {
            if (kWideFamilies[f].modulatorMultiple == family.modulatorMultiple) {
                EXPECT_EQ(set.excluded[f * kWideRecordsPerFamily + r], set.excluded[i]);
            }
        }
    }
    // Guards both ends: with no exclusions the limits above would never have been exercised, and
    // exclusions have to stay below a fiftieth of the set.
    EXPECT_GT(excluded, 0);
    EXPECT_LT(excluded, kWideRecordCount / 50);
}

// Runs the command in process with string streams, so that the exit code, the printed record and
// the error text can each be checked. Record 1000 is 512·1 + 64·7 + 40, which gives the DT 1, FB 7
// and TL 40 of the header.
TEST(WideSet, MakeTablePrintsAWideRecordAndRefusesOnesBeyondTheSet) {
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunMakeTable({"--wide", "--record", "1000"}, out, err), kExitDone) << err.str();
    std::istringstream lines(out.str());
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "wide record 1000: MT 2 TL 40 FB 7 DT 1, carrier MT 2 DT 0");
    const fmchip::RecordBins expected = RenderWideRecord(kWideFamilies[0], 1000).bins;
    for (int row = 0; row < kBinsPerRecord / 16; ++row) {
        int first = -1;
        char colon = 0;
        lines >> first >> colon;
        // This has to stop the test on a mismatch, since the number read from the output is used
        // next as an index into the expected bins.
        ASSERT_EQ(first, row * 16);
        for (int j = first; j < first + 16; ++j) {
            int value = -1;
            lines >> value;
            EXPECT_EQ(value, expected[j]) << "bin " << j;
        }
    }

    // An excluded record (modulator MT 1, TL 1, FB 6) says so.
    std::ostringstream chaotic;
    // The options come in the other order here, and the exit code is still the one for success: an
    // excluded record is printed with a remark, not refused.
    ASSERT_EQ(RunMakeTable({"--record", "1409", "--wide"}, chaotic, err), kExitDone);
    EXPECT_NE(chaotic.str().find("excluded"), std::string::npos) << chaotic.str();

    std::ostringstream none;
    std::ostringstream why;
    // The count itself is the first number past the end, so this pins the upper limit exactly.
    const std::string beyond = std::to_string(kWideRecordCount);
    EXPECT_EQ(RunMakeTable({"--wide", "--record", beyond}, none, why), kExitUsage);
    EXPECT_EQ(none.str(), "");
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix; text after the first line is left open.
    EXPECT_EQ(
        why.str().rfind("tembrix-make-table: with --wide, record must be a number from 0 to " +
                            std::to_string(kWideRecordCount - 1) + ", not '" + beyond + "'\n",
                        0),
        0u)
        << why.str();
}

TEST(WideSet, MakeTableWritesTheSetThatLoads) {
    const tembrix::testing::ScratchDir scratch;
    const std::string path = scratch.File("fm_wide1.dat");
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunMakeTable({"--wide", path}, out, err), kExitDone) << err.str();
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    WidePatchView view;
    // An empty string means that the file was decoded. Anything else ends the test before the view
    // is read.
    ASSERT_EQ(DecodeWidePatchSet(bytes, view), "");
    EXPECT_EQ(view.families, std::vector<WideFamily>(kWideFamilies.begin(), kWideFamilies.end()));
    // The first and last records catch a shifted or shortened file, and 777 lies inside the first
    // family. Each is rendered afresh and must match bin for bin.
    for (int i : {0, 777, kWideRecordCount - 1}) {
        const fmchip::RecordBins bins =
            RenderWideRecord(kWideFamilies[static_cast<std::size_t>(i / kWideRecordsPerFamily)],
                             i % kWideRecordsPerFamily)
                .bins;
        for (int j = 0; j < kBinsPerRecord; ++j) {
            EXPECT_EQ(view.Bin(i, j), bins[j]);
        }
    }
}

}  // namespace
}  // namespace tembrix::tablegen
