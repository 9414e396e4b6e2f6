#include "spectrum_table.h"

#include "load_whole_file.h"

namespace tembrix {
namespace {

constexpr int kFirstWeightedBin = 16;

std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

void PrepareSpectrumTable(std::uint8_t* block, SpectrumTable& table) {
    // Record r's packed values go to byte 128·r, below its own bytes at 256·r,
    // so packing in increasing r never overwrites a record not yet read.
    auto* packed = reinterpret_cast<std::uint16_t*>(block);
    for (int r = 0; r < kPatchCount; ++r) {
        std::array<std::int32_t, kBinsPerRecord> bin{};
        const std::uint8_t* record = block + static_cast<std::ptrdiff_t>(r) * kBinsPerRecord * 2;
        for (int j = 0; j < kBinsPerRecord; ++j) {
            bin[j] = ReadLe16(record + 2 * j);
        }

        std::int32_t sum = 0;
        std::int32_t even = 0;  // bins 2, 4, ..., 126
        std::int32_t odd = 0;   // bins 1, 3, ..., 127
        for (int j = 0; j < kBinsPerRecord; ++j) {
            sum += bin[j];
            if (j % 2 == 1) {
                odd += bin[j];
            } else if (j > 0) {
                even += bin[j];
            }
        }
        table.OddBinFlag[r] = 16 * odd > even ? 1 : 0;
        table.EntrySum[r] = sum;

        // Upper bins weigh more: the factor (2j - 16) / 16 grows by 1/8 a bin.
        for (int j = kFirstWeightedBin; j < kBinsPerRecord; ++j) {
            const std::int32_t weighted = bin[j] * (2 * j - 16) / 16;
            bin[j] = weighted > 65535 ? 65535 : weighted;
        }
        for (int k = 0; k < kPreparedValuesPerEntry; ++k) {
            packed[r * kPreparedValuesPerEntry + k] = static_cast<std::uint16_t>(bin[2 * k]);
        }
    }
    table.values = packed;
}

std::string LoadSpectrumTable(const std::string& fileName, AllocationRegistry& registry,
                              SpectrumTable& table) {
    table.values = nullptr;
    std::uint8_t* block = nullptr;
    std::int32_t length = 0;
    std::string result = LoadWholeFile(fileName, registry, &block, &length, 0);
    if (!result.empty()) {
        return result;
    }
    // The matcher reads every one of the 16384 records: a shorter file would
    // send it past the end of the block.
    if (length < kTableFileBytes) {
        return kTableTooShortText;
    }
    PrepareSpectrumTable(block, table);
    // The ordinary search must always have a candidate, or no patch is chosen.
    for (int e = 0; e < kPatchCount; ++e) {
        if (PatchMultiple(static_cast<FmPatchIndex>(e)) != 0 && table.OddBinFlag[e] == 0) {
            return "";
        }
    }
    table.values = nullptr;
    return kTableWithoutCandidatesText;
}

}  // namespace tembrix
