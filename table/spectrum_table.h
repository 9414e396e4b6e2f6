#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "allocation_registry.h"
#include "fm_patch_index.h"

namespace tembrix {

// fm_table1.dat: 16384 records (one per FmPatchIndex, in index order) of 128
// unsigned 16-bit little-endian magnitudes. Bin j lies at j/2 times the note's
// frequency: bin 0 is the constant part, bin 2k harmonic k.
inline constexpr int kBinsPerRecord = 128;
inline constexpr int kPreparedValuesPerEntry = 64;
inline constexpr std::int32_t kTableFileBytes = kPatchCount * kBinsPerRecord * 2;

// The table as the matcher reads it. The values live in the loaded block,
// which belongs to the AllocationRegistry.
struct SpectrumTable {
    // 64 values per entry, entry after entry: value k is bin 2k, with bins from
    // 16 on weighted by (2j - 16) / 16 and clamped to 65535. Null until prepared.
    const std::uint16_t* values = nullptr;
    // Sum of the entry's 128 bins as read, before weighting.
    std::array<std::int32_t, kPatchCount> EntrySum{};
    // 1 when the odd bins outweigh the even ones: such entries are never chosen.
    std::array<std::int32_t, kPatchCount> OddBinFlag{};

    const std::uint16_t* Entry(int e) const { return values + e * kPreparedValuesPerEntry; }
};

// Computes sums and flags, weights and packs the 16384 records of the block in
// place. The block must hold at least kTableFileBytes bytes.
void PrepareSpectrumTable(std::uint8_t* block, SpectrumTable& table);

// Refusals of a table that loaded but cannot serve the matcher.
inline constexpr char kTableTooShortText[] = "ファイルのサイズが足りません";
inline constexpr char kTableWithoutCandidatesText[] = "選択できる音色がありません";

// The start-up sequence: load fileName whole, check it, prepare it. Returns ""
// on success, otherwise the loader's text or one of the refusals above; the
// table then stays unprepared (values null).
std::string LoadSpectrumTable(const std::string& fileName, AllocationRegistry& registry,
                              SpectrumTable& table);

}  // namespace tembrix
