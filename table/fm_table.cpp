#include "fm_table.h"

#include <algorithm>
#include <limits>
#include <new>

#include "load_whole_file.h"

namespace tembrix {
namespace {

constexpr int kFirstWeightedBin = 16;

static_assert(sizeof(EntryBounds) <= kTableFileBytes / 2, "bounds must fit the freed half");

float Reciprocal(std::uint32_t v) {
    return v == 0 ? std::numeric_limits<float>::infinity() : 1.0f / static_cast<float>(v);
}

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
    auto* bounds = new (block + kTableFileBytes / 2) EntryBounds;
    BuildEntryBounds(table, *bounds);
    table.bounds = bounds;
}

void BuildEntryBounds(const SpectrumTable& table, EntryBounds& bounds) {
    for (int e = 0; e < kPatchCount; ++e) {
        const std::uint16_t* v = table.Entry(e);
        // No window bound from a sum of 0 (or, in a damaged table, below 0).
        const std::int32_t sum = table.EntrySum[e];
        bounds.windowLow[e] = sum > 0 ? Reciprocal(static_cast<std::uint32_t>(sum)) : 0.0f;
        bounds.windowHigh[e] = sum > 0 ? Reciprocal(static_cast<std::uint32_t>(sum))
                                       : std::numeric_limits<float>::infinity();
        // A flagged entry gets an upper gain bound of -inf: it never qualifies.
        bounds.tail[e] = table.OddBinFlag[e] != 0
                             ? -std::numeric_limits<float>::infinity()
                             : Reciprocal(*std::max_element(v + EntryBounds::kHeadValues,
                                                            v + kPreparedValuesPerEntry));
        for (int i = 0; i < EntryBounds::kHeadValues; ++i) {
            bounds.head[i][e] = Reciprocal(v[i]);
        }
    }
}

std::string LoadSpectrumTable(const std::string& fileName, AllocationRegistry& registry,
                              SpectrumTable& table) {
    table.values = nullptr;
    table.bounds = nullptr;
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
    table.bounds = nullptr;
    return kTableWithoutCandidatesText;
}

}  // namespace tembrix
