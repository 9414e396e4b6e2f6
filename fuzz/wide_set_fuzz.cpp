// Loads arbitrary wide patch set files (fm_wide1.dat) beside a sound table,
// then matches a few waves against whatever the loader accepted.
//
// The first byte picks the file:
//   0: the rest of the input as it is
//   1: a sound set of one family, with the rest of the input written over it
//      in pieces (two bytes of offset, one of length, the bytes), and its
//      checksum made right again, so that the checks behind it are reached
//   2: the same with the checksum left as it is
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "memory_file.h"
#include "precise_matcher.h"
#include "synthetic_table.h"
#include "wide_patch_file.h"

namespace {

using namespace tembrix;

// The file's checksum, written out here again rather than taken from the
// loader: FNV-1a over everything behind the 16-byte header.
void FixChecksum(std::vector<std::uint8_t>& image) {
    if (image.size() < kWideHeaderBytes) {
        return;
    }
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = kWideHeaderBytes; i < image.size(); ++i) {
        hash = (hash ^ image[i]) * 16777619u;
    }
    for (int i = 0; i < 4; ++i) {
        image[static_cast<std::size_t>(12 + i)] = static_cast<std::uint8_t>(hash >> (8 * i));
    }
}

std::vector<std::uint8_t> Decode(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> sound =
        EncodeWidePatchSet(testing::MakeSyntheticWideSet(1));
    const std::uint8_t form = data[0] % 3;
    ++data;
    --size;
    if (form == 0) {
        return {data, data + size};
    }
    std::vector<std::uint8_t> image = sound;
    while (size >= 3) {
        const std::size_t offset =
            ((static_cast<std::size_t>(data[0]) << 8 | data[1]) * (image.size() / 65536 + 1)) %
            image.size();
        std::size_t length = data[2] % 16;
        data += 3;
        size -= 3;
        for (std::size_t at = offset; length > 0 && size > 0; --length, ++data, --size, ++at) {
            if (at < image.size()) {
                image[at] = data[0];
            }
        }
    }
    if (form == 1) {
        FixChecksum(image);
    }
    return image;
}

struct Fixture {
    MemoryFile table{"fm_table1.dat", testing::ToFileBytes(testing::MakeSyntheticRecords())};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture* fixture = new Fixture;
    if (size == 0) {
        return 0;
    }
    const std::vector<std::uint8_t> image = Decode(data, size);

    WidePatchView view;
    const std::string decoded = DecodeWidePatchSet(image, view);
    if (decoded.empty()) {
        const int families = static_cast<int>(view.families.size());
        FUZZ_CHECK(families >= 1 && families <= kMaxWideFamilies, "%d families", families);
        FUZZ_CHECK(static_cast<std::int64_t>(image.size()) == WideSetFileBytes(families),
                   "accepted %zu bytes for %d families", image.size(), families);
        FUZZ_CHECK(view.recordCount() == families * kWideRecordsPerFamily, "%d records",
                   view.recordCount());
    } else {
        FUZZ_CHECK(view.families.empty() && view.recordCount() == 0, "a refusal left a view");
    }

    const MemoryFile wide("fm_wide1.dat", image);
    std::unique_ptr<PrecisePatchSet> set;
    const std::string loaded =
        BuildPrecisePatchSet(PreciseSetFiles(fixture->table.path(), wide.path()), set);
    FUZZ_CHECK((set != nullptr) == loaded.empty(), "a set and a refusal, or neither");
    if (!decoded.empty()) {
        FUZZ_CHECK(!loaded.empty() && loaded.find(decoded) != std::string::npos,
                   "decode: %s, load: %s", decoded.c_str(), loaded.c_str());
        return 0;
    }
    FUZZ_CHECK(loaded.empty(), "%s", loaded.c_str());
    FUZZ_CHECK(set->size() > 0, "an empty set");

    std::array<std::array<std::int8_t, SccVoice::kSampleCount>, 3> waves{};
    for (int i = 0; i < SccVoice::kSampleCount; ++i) {
        waves[0][i] = static_cast<std::int8_t>(std::lround(127 * std::sin(i * 0.19634954084936)));
        waves[1][i] = static_cast<std::int8_t>(i < 16 ? 127 : -128);
        waves[2][i] = 0;
    }
    for (const auto& wave : waves) {
        const PreciseMatch match = MatchPrecisely(wave, *set);
        FUZZ_CHECK(match.candidate >= 0 && match.candidate < set->size(), "candidate %d",
                   match.candidate);
        FUZZ_CHECK(match.fields == set->Fields(match.candidate), "fields of %d", match.candidate);
        FUZZ_CHECK(
            std::isfinite(match.distance.logSpectralDb) && std::isfinite(match.distance.cosine),
            "distance of %d", match.candidate);
    }
    return 0;
}
