// Our table against records rendered by an independent cycle-accurate model of
// the chip with the same recipe.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "patch_render.h"
#include "record_voice.h"

namespace tembrix::tablegen {
namespace {

// Entry: 4-byte little-endian record index, then its 128 bins as unsigned
// 16-bit little-endian values.
constexpr std::size_t kEntryBytes = 4 + 2 * kBinsPerRecord;
// At 260 bytes an entry, these make 320,840 bytes. The count is compared exactly, so a sample of
// another size needs this number changed.
constexpr std::size_t kSampleEntries = 1234;
constexpr int kTolerance = 1;

struct ReferenceEntry {
    std::uint32_t index;
    RecordBins bins;
};

// Reads the whole file, then cuts it into entries. A file that cannot be opened gives an empty
// vector, and a last piece shorter than an entry is dropped, so the caller has to check the count.
std::vector<ReferenceEntry> ReadSample(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    std::vector<ReferenceEntry> entries;
    for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
        ReferenceEntry e{};
        for (int b = 0; b < 4; ++b) {
            // The OR relies on e starting at zero. Bytes 39 05 00 00 give 0x0539 = 1337. The cast
            // precedes the shift because a top byte of 128 or more, shifted by 24, does not fit an
            // int.
            e.index |= static_cast<std::uint32_t>(bytes[at + b]) << (8 * b);
        }
        for (int j = 0; j < kBinsPerRecord; ++j) {
            const std::size_t lo = at + 4 + 2 * j;
            e.bins[j] = static_cast<std::uint16_t>(bytes[lo] | (bytes[lo + 1] << 8));
        }
        entries.push_back(e);
    }
    return entries;
}

TEST(ReferenceSample, EveryBinWithinOne) {
    const std::vector<ReferenceEntry> sample = ReadSample(TEMBRIX_FM_REFERENCE_SAMPLE);
    ASSERT_EQ(sample.size(), kSampleEntries) << "cannot read " << TEMBRIX_FM_REFERENCE_SAMPLE;

    int largest = 0;
    int differing = 0;
    for (const auto& entry : sample) {
        // The index comes from the file, so its range is checked before it is cast and rendered.
        ASSERT_LT(entry.index, static_cast<std::uint32_t>(kPatchCount));
        const RecordBins ours = RenderRecord(static_cast<FmPatchIndex>(entry.index));
        int recordLargest = 0;
        int worstBin = 0;
        for (int j = 0; j < kBinsPerRecord; ++j) {
            const int diff = std::abs(ours[j] - entry.bins[j]);
            // The strict comparison keeps the first of several equally bad bins for the message.
            if (diff > recordLargest) {
                recordLargest = diff;
                worstBin = j;
            }
        }
        EXPECT_LE(recordLargest, kTolerance)
            << "record " << entry.index << " bin " << worstBin << ": ours " << ours[worstBin]
            << ", reference " << entry.bins[worstBin];
        largest = std::max(largest, recordLargest);
        // Counts records within the tolerance too: one that is off by 1 passes but still differs.
        differing += recordLargest > 0 ? 1 : 0;
    }
    RecordProperty("largest_bin_difference", largest);
    RecordProperty("records_differing", differing);
    std::cout << "largest bin difference " << largest << "; " << differing << " of "
              << sample.size() << " records differ at all\n";
}

}  // namespace
}  // namespace tembrix::tablegen
