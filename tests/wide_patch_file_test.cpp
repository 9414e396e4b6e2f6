/*
 * Turns a small wide patch set into a file image and back, and checks that DecodeWidePatchSet
 * returns an empty text for a sound image and a refusal for a damaged one. SmallSet builds the set
 * these tests start from. The damage is done either to the set before it is encoded again, to
 * reach the checks of content, or to the finished image, to reach those of size, format and
 * checksum. The last test needs no image: it looks at how the file's path follows from that of the
 * table.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "wide_patch_file.h"

namespace tembrix {
namespace {

// Two families whose every record sounds: harmonic k of record r is r + k,
// the bins between the harmonics are 0; record 5 of the second is excluded.
WidePatchSet SmallSet() {
    WidePatchSet set;
    set.families = {{1, 2, false}, {1, 1, true}};
    const int records = 2 * kWideRecordsPerFamily;
    set.excluded.assign(static_cast<std::size_t>(records), 0);
    set.excluded[kWideRecordsPerFamily + 5] = 1;
    for (int r = 0; r < records; ++r) {
        for (int j = 0; j < kWideBins; ++j) {
            // Record 3 has 11 in bin 8 and 0 in bin 9. The values change with record and bin, so
            // bins read from a neighbouring place do not match.
            set.bins.push_back(j % 2 == 0 ? static_cast<std::uint16_t>(r + j) : 0);
        }
    }
    return set;
}

TEST(WidePatchFile, ASoundImageDecodesToWhatWasEncoded) {
    const WidePatchSet set = SmallSet();
    const std::vector<std::uint8_t> image = EncodeWidePatchSet(set);
    EXPECT_EQ(static_cast<std::int64_t>(image.size()), WideSetFileBytes(2));
    WidePatchView view;
    ASSERT_EQ(DecodeWidePatchSet(image, view), "");
    EXPECT_EQ(view.families, set.families);
    ASSERT_EQ(view.recordCount(), 2 * kWideRecordsPerFamily);
    EXPECT_TRUE(std::equal(view.excluded.begin(), view.excluded.end(), set.excluded.begin()));
    // Record 1024 + 5 is the excluded one: its bins come through the image as well.
    for (int r : {0, 5, 1023, 1024 + 5, 2047}) {
        for (int j = 0; j < kWideBins; ++j) {
            EXPECT_EQ(view.Bin(r, j), set.bins[static_cast<std::size_t>(r * kWideBins + j)]);
        }
    }
}

// Every kind of damage is refused, and the view stays empty.
TEST(WidePatchFile, DamagedImagesAreRefused) {
    using Edit = std::function<void(WidePatchSet&, std::vector<std::uint8_t>&)>;
    // Edits of the set are encoded with a fresh checksum; edits of the image
    // are not.
    const auto onSet = [](const std::function<void(WidePatchSet&)>& f) -> Edit {
        return [f](WidePatchSet& s, std::vector<std::uint8_t>& image) {
            f(s);
            image = EncodeWidePatchSet(s);
        };
    };
    const auto onImage = [](const std::function<void(std::vector<std::uint8_t>&)>& f) -> Edit {
        return [f](WidePatchSet&, std::vector<std::uint8_t>& image) { f(image); };
    };
    struct Case {
        const char* name;
        Edit edit;
        const char* refusal;
    };
    // The cases show the order of the checks. 0 or 33 families no longer fit the image's length,
    // yet the format is what is refused, so the family count is judged before the length; a
    // flipped bin leaves both in order and reaches the checksum.
    const Case cases[] = {
        {"empty", onImage([](auto& i) { i.clear(); }), "ファイルのサイズが合いません"},
        {"header only", onImage([](auto& i) { i.resize(kWideHeaderBytes); }),
         "ファイルのサイズが合いません"},
        {"one byte short", onImage([](auto& i) { i.pop_back(); }), "ファイルのサイズが合いません"},
        {"one byte long", onImage([](auto& i) { i.push_back(0); }), "ファイルのサイズが合いません"},
        {"fm_table1.dat's start", onImage([](auto& i) { i[0] = 0; }), "ファイルの形式が違います"},
        {"newer format", onImage([](auto& i) { i[7] = '2'; }), "ファイルの形式が違います"},
        {"no families", onImage([](auto& i) { i[8] = 0; }), "ファイルの形式が違います"},
        {"33 families", onImage([](auto& i) { i[8] = 33; }), "ファイルの形式が違います"},
        {"reserved field", onImage([](auto& i) { i[10] = 1; }), "ファイルの形式が違います"},
        {"a flipped bin", onImage([](auto& i) { i[i.size() - 3] ^= 4; }), "ファイルが壊れています"},
        {"checksum", onImage([](auto& i) { i[12] ^= 1; }), "ファイルが壊れています"},
        {"modulator MT 0", onSet([](auto& s) { s.families[0].modulatorMultiple = 0; }),
         "ファイルの内容が不正です"},
        {"carrier MT 16", onSet([](auto& s) { s.families[1].carrierMultiple = 16; }),
         "ファイルの内容が不正です"},
        {"the same family twice", onSet([](auto& s) { s.families[1] = s.families[0]; }),
         "ファイルの内容が不正です"},
        {"flag 2", onSet([](auto& s) { s.excluded[7] = 2; }), "ファイルの内容が不正です"},
        {"a usable record between the harmonics",
         onSet([](auto& s) { s.bins[3 * kWideBins + 9] = 1; }), "ファイルの内容が不正です"},
        {"a silent usable record", onSet([](auto& s) {
             // Clears record 8 from bin 1 on and leaves the 8 in bin 0, which alone does not count
             // as sound.
             std::fill_n(s.bins.begin() + 8 * kWideBins + 1, kWideBins - 1, std::uint16_t{0});
         }),
         "ファイルの内容が不正です"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidePatchSet set = SmallSet();
        std::vector<std::uint8_t> image = EncodeWidePatchSet(set);
        c.edit(set, image);
        WidePatchView view;
        // The view starts out filled, so finding it empty afterwards shows that a refusal clears
        // it.
        view.families.resize(1);
        EXPECT_EQ(DecodeWidePatchSet(image, view), c.refusal);
        EXPECT_TRUE(view.families.empty());
        EXPECT_EQ(view.recordCount(), 0);
    }

    // An excluded record may hold anything: it is never read.
    WidePatchSet set = SmallSet();
    // The 7s also fall between the harmonics, where a usable record would be refused.
    std::fill_n(set.bins.begin() + (kWideRecordsPerFamily + 5) * kWideBins, kWideBins,
                std::uint16_t{7});
    WidePatchView view;
    EXPECT_EQ(DecodeWidePatchSet(EncodeWidePatchSet(set), view), "");
}

// Only the directory is kept; the table's own name does not matter.
TEST(WidePatchFile, LivesBesideTheTable) {
    EXPECT_EQ(WideSetFileBeside("fm_table1.dat"), "fm_wide1.dat");
    EXPECT_EQ(WideSetFileBeside("/usr/share/tembrix/fm_table1.dat"),
              "/usr/share/tembrix/fm_wide1.dat");
    EXPECT_EQ(WideSetFileBeside("tables/other.dat"), "tables/fm_wide1.dat");
}

}  // namespace
}  // namespace tembrix
