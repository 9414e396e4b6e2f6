#include "synthetic_table.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace tembrix::testing {

std::uint64_t Random::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

RawRecords MakeSyntheticRecords(std::uint64_t seed) {
    // Twice the multiple of each MT code: harmonic spacing in half-harmonic bins.
    constexpr int kDoubleMultiple[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
    Random random(seed);
    RawRecords records(static_cast<std::size_t>(kPatchCount) * kBinsPerRecord, 0);
    for (int r = 0; r < kPatchCount; ++r) {
        std::uint16_t* bins = &records[static_cast<std::size_t>(r) * kBinsPerRecord];
        const int spacing = kDoubleMultiple[PatchMultiple(static_cast<FmPatchIndex>(r))];
        const int level = 63 - PatchTotalLevel(static_cast<FmPatchIndex>(r));  // brightness
        const int feedback = PatchFeedback(static_cast<FmPatchIndex>(r));
        // The carrier's fundamental, then sidebands around it.
        bins[2] = static_cast<std::uint16_t>(20000 + random.Below(12000));
        for (int j = 3; j < kBinsPerRecord; ++j) {
            const int distance = (j - 2) % spacing == 0 ? (j - 2) / spacing : -1;
            if (distance > 0 && j % 2 == 0) {
                const int fall = 1 + distance * (80 - level) / 16 + feedback;
                bins[j] = static_cast<std::uint16_t>((18000 + random.Below(8000)) / fall);
            } else if (j % 2 == 1) {
                bins[j] = static_cast<std::uint16_t>(random.Below(8));
            }
        }
        if (random.Below(50) == 0) {  // odd bins dominate: a flagged entry
            for (int j = 1; j < kBinsPerRecord; j += 2) {
                bins[j] = static_cast<std::uint16_t>(1000 + random.Below(1000));
            }
        }
        bins[0] = static_cast<std::uint16_t>(random.Below(200));
    }
    return records;
}

WidePatchSet MakeSyntheticWideSet(int familyCount, std::uint64_t seed) {
    Random random(seed);
    WidePatchSet set;
    for (int f = 0; f < familyCount; ++f) {
        set.families.push_back({1 + f % 15, 2 + f / 15, f % 2 == 1});
    }
    const int records = familyCount * kWideRecordsPerFamily;
    for (int r = 0; r < records; ++r) {
        set.excluded.push_back(random.Below(64) == 0 ? 1 : 0);
        const int fall = 1 + random.Below(12);
        for (int j = 0; j < kWideBins; ++j) {
            const int h = j / 2;
            set.bins.push_back(j % 2 == 1 ? 0
                               : h == 0   ? static_cast<std::uint16_t>(random.Below(100))
                                          : static_cast<std::uint16_t>((1 + random.Below(30000)) /
                                                                     (1 + h * fall / 4)));
        }
    }
    return set;
}

std::unique_ptr<PrecisePatchSet> MakeSyntheticPreciseSet() {
    const std::vector<std::uint8_t> table = ToFileBytes(MakeSyntheticRecords());
    const std::vector<std::uint8_t> image = EncodeWidePatchSet(MakeSyntheticWideSet());
    WidePatchView wide;
    if (!DecodeWidePatchSet(image, wide).empty()) {
        throw std::logic_error("the synthetic wide set does not decode");
    }
    return std::make_unique<PrecisePatchSet>(table, wide);
}

std::vector<std::uint8_t> ToFileBytes(const RawRecords& records) {
    std::vector<std::uint8_t> bytes(records.size() * 2);
    for (std::size_t i = 0; i < records.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(records[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(records[i] >> 8);
    }
    return bytes;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

PreparedTable::PreparedTable(const RawRecords& records)
    : block_(ToFileBytes(records)), table_(std::make_unique<SpectrumTable>()) {
    if (block_.size() < static_cast<std::size_t>(kTableFileBytes)) {
        throw std::invalid_argument("a table needs 16384 full records");
    }
    PrepareSpectrumTable(block_.data(), *table_);
}

void PreparedTable::Refresh() {
    BuildEntryBounds(*table_, *const_cast<EntryBounds*>(table_->bounds));
}

}  // namespace tembrix::testing

namespace tembrix::testing {

FixtureTable::FixtureTable()
    : values_(static_cast<std::size_t>(kPatchCount) * kPreparedValuesPerEntry, 0),
      table_(std::make_unique<SpectrumTable>()),
      bounds_(std::make_unique<EntryBounds>()) {
    table_->values = values_.data();
    table_->bounds = bounds_.get();
}

void FixtureTable::Set(int e, const std::vector<std::uint16_t>& values, std::int32_t sum,
                       int flag) {
    std::copy(values.begin(), values.end(), Values(e));
    table_->EntrySum[e] = sum;
    table_->OddBinFlag[e] = flag;
}

const SpectrumTable& FixtureTable::table() {
    BuildEntryBounds(*table_, *bounds_);
    return *table_;
}

}  // namespace tembrix::testing
