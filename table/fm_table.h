#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "allocation_registry.h"
#include "fm_patch_index.h"
#include "language.h"

namespace tembrix {

// The table's file name, wherever it is looked for, named or made.
inline constexpr char kTableFileName[] = "fm_table1.dat";

// fm_table1.dat: 16384 records (one per FmPatchIndex, in index order) of 128
// unsigned 16-bit little-endian magnitudes. Bin j lies at j/2 times the note's
// frequency: bin 0 is the constant part, bin 2k harmonic k.
inline constexpr int kBinsPerRecord = 128;
inline constexpr int kPreparedValuesPerEntry = 64;
inline constexpr std::int32_t kTableFileBytes = kPatchCount * kBinsPerRecord * 2;

// Per-entry reciprocals for the matcher's quick candidate test, one array per
// kind so that the test runs over many entries at once. With them the matcher
// bounds the gains at which an entry could still beat the best so far without
// reading its values. Preparation builds them in the half of the loaded block
// that packing frees.
struct EntryBounds {
    static constexpr int kHeadValues = 8;       // values compared with measured bins
    std::array<float, kPatchCount> windowLow;   // 1/EntrySum; 0 for a sum of 0
    std::array<float, kPatchCount> windowHigh;  // 1/EntrySum; +inf for a sum of 0
    // 1/max(values 8..63); +inf when all are 0; -inf for a flagged entry
    std::array<float, kPatchCount> tail;
    std::array<std::array<float, kPatchCount>, kHeadValues> head;  // 1/value i; +inf for 0
};

// The prepared block: the packed values (half the file's size), then the
// entry bounds. Loading prepares straight into such a block while it reads.
inline constexpr std::int32_t kPreparedValueBytes = kTableFileBytes / 2;
inline constexpr std::int32_t kPreparedBlockBytes =
    kPreparedValueBytes + static_cast<std::int32_t>(sizeof(EntryBounds));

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
    // Derived from the above; rebuild with BuildEntryBounds after any change.
    const EntryBounds* bounds = nullptr;

    const std::uint16_t* Entry(int e) const { return values + e * kPreparedValuesPerEntry; }
};

// A table that holds no values, for a converter that never matches (its text
// has no voice): constant, so it costs no memory until it is read.
const SpectrumTable& UnloadedSpectrumTable();

void BuildEntryBounds(const SpectrumTable& table, EntryBounds& bounds);

// Computes sums and flags, weights and packs the 16384 records of the block in
// place. The block must hold at least kTableFileBytes bytes; it ends up laid
// out as a prepared block.
void PrepareSpectrumTable(std::uint8_t* block, SpectrumTable& table);

// The start-up sequence: load fileName, check it, prepare it. Returns "" on
// success, otherwise the loader's text (LoadWholeFile) or a refusal
// (TableTexts: tableTooShort, tableWithoutCandidates), in language; the table then stays unprepared
// (values null). A whole table is read a slice at a time and prepared straight into one block of
// kPreparedBlockBytes from the registry, so that only the final layout takes
// fresh memory; any other file is loaded whole, as LoadWholeFile does.
std::string LoadSpectrumTable(const std::string& fileName, AllocationRegistry& registry,
                              SpectrumTable& table, Language language = Language::kJapanese);

// LoadSpectrumTable's checks alone, for a run that may need no table: the
// same text for the same file, but nothing is prepared or kept. A whole
// table is still read through, so that a file that cannot be read is
// refused as loading refuses it; only the preparation is left out.
std::string CheckSpectrumTable(const std::string& fileName,
                               Language language = Language::kJapanese);

}  // namespace tembrix
