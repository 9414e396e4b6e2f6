#include "fm_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "load_whole_file.h"
#include "read_only_file.h"
#include "table_texts.h"

namespace tembrix {
namespace {

constexpr int kFirstWeightedBin = 16;

static_assert(sizeof(EntryBounds) <= kTableFileBytes / 2, "bounds must fit the freed half");
static_assert(kPreparedValueBytes % alignof(EntryBounds) == 0);

float Reciprocal(std::uint32_t v) {
    return v == 0 ? std::numeric_limits<float>::infinity() : 1.0f / static_cast<float>(v);
}

// Only big-endian hosts need it: little-endian ones copy the record as it is.
[[maybe_unused]] std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::int32_t kRecordBytes = kBinsPerRecord * 2;

// A record's bins in pairs: bin 2k in the low half of pair[k], bin 2k + 1 in
// the high half, so that every loop walks one array with unit stride.
using BinPairs = std::array<std::uint32_t, kPreparedValuesPerEntry>;

BinPairs ReadBinPairs(const std::uint8_t* record) {
    BinPairs pair;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(pair.data(), record, sizeof pair);
    } else {
        for (int k = 0; k < kPreparedValuesPerEntry; ++k) {
            pair[k] = ReadLe16(record + 4 * k) | std::uint32_t{ReadLe16(record + 4 * k + 2)} << 16;
        }
    }
    return pair;
}

struct RecordSums {
    std::int32_t all;      // every bin
    bool oddBinsOutweigh;  // the odd bins outweigh the even ones (bin 0 left out)
};

RecordSums SumRecord(const BinPairs& pair) {
    std::int32_t evenFrom0 = 0;  // bins 0, 2, ..., 126
    std::int32_t odd = 0;        // bins 1, 3, ..., 127
    for (int k = 0; k < kPreparedValuesPerEntry; ++k) {
        evenFrom0 += static_cast<std::int32_t>(pair[k] & 0xFFFF);
        odd += static_cast<std::int32_t>(pair[k] >> 16);
    }
    const std::int32_t even = evenFrom0 - static_cast<std::int32_t>(pair[0] & 0xFFFF);
    return {evenFrom0 + odd, 16 * odd > even};
}

// Sum, flag and packed values of record r, read from its file bytes. All bins
// are read before any value is written, so the packed values may overlay the
// record's own bytes. Written as plain loops over whole records, which the
// compiler turns into vector code.
void PrepareRecord(const std::uint8_t* record, int r, std::uint16_t* packed, SpectrumTable& table) {
    const BinPairs pair = ReadBinPairs(record);
    const RecordSums sums = SumRecord(pair);
    table.OddBinFlag[r] = sums.oddBinsOutweigh ? 1 : 0;
    table.EntrySum[r] = sums.all;

    // Only the even bins are kept. Upper bins weigh more: the factor
    // (2j - 16) / 16 grows by 1/8 a bin.
    std::uint16_t* out = packed + static_cast<std::ptrdiff_t>(r) * kPreparedValuesPerEntry;
    for (int k = 0; k < kPreparedValuesPerEntry; ++k) {
        const int j = 2 * k;
        const auto v = static_cast<std::int32_t>(pair[k] & 0xFFFF);
        const std::int32_t weighted = j < kFirstWeightedBin ? v : v * (2 * j - 16) / 16;
        out[k] = static_cast<std::uint16_t>(std::min(weighted, 65535));
    }
}

// With every record packed at the start of block: the bounds after them.
void FinishPreparation(std::uint8_t* block, SpectrumTable& table) {
    table.values = reinterpret_cast<const std::uint16_t*>(block);
    auto* bounds = new (block + kPreparedValueBytes) EntryBounds;
    BuildEntryBounds(table, *bounds);
    table.bounds = bounds;
}

// The ordinary search must always have a candidate, or no patch is chosen.
bool HasOrdinaryCandidate(const SpectrumTable& table) {
    for (int e = 0; e < kPatchCount; ++e) {
        if (PatchMultiple(static_cast<FmPatchIndex>(e)) != 0 && table.OddBinFlag[e] == 0) {
            return true;
        }
    }
    return false;
}

// Reads the 16384 records of an opened whole table a slice at a time, each
// slice into the same small buffer, and hands each record to use(record, r);
// false when the file could not be read.
template <typename Use>
bool ReadEachRecord(ReadOnlyFile& file, Use use) {
    constexpr int kRecordsPerSlice = 256;  // 64 KiB: few reads, and it stays in cache
    static_assert(kPatchCount % kRecordsPerSlice == 0);
    std::array<std::uint8_t, kRecordsPerSlice * kRecordBytes> slice;
    for (int first = 0; first < kPatchCount; first += kRecordsPerSlice) {
        const auto size = static_cast<std::int64_t>(slice.size());
        if (file.Read(slice.data(), size) != size) {
            return false;
        }
        for (int i = 0; i < kRecordsPerSlice; ++i) {
            use(slice.data() + static_cast<std::ptrdiff_t>(i) * kRecordBytes, first + i);
        }
    }
    return true;
}

// Reads the records of an opened whole table and prepares them into block.
bool ReadAndPrepare(ReadOnlyFile& file, std::uint8_t* block, SpectrumTable& table) {
    auto* packed = reinterpret_cast<std::uint16_t*>(block);
    if (!ReadEachRecord(file, [&](const std::uint8_t* record, int r) {
            PrepareRecord(record, r, packed, table);
        })) {
        return false;
    }
    FinishPreparation(block, table);
    return true;
}

// The first checks of both loaders: "" with file open on a whole table,
// else the refusal. A shorter file is loaded whole into registry all the
// same, so that every outcome (texts, the block left in the registry) is
// the loader's.
std::string OpenWholeTable(ReadOnlyFile& file, const std::string& fileName,
                           AllocationRegistry& registry, Language language) {
    if (std::string why = OpenForLoading(file, fileName, language); !why.empty()) {
        return why;
    }
    // The length as the loader sees it, cut to 32 bits.
    const auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(file.length()));
    if (length >= kTableFileBytes) {
        return "";
    }
    std::uint8_t* block = nullptr;
    std::int32_t loaded = 0;
    const std::string result = LoadWholeOpenFile(file, registry, &block, &loaded, 0, language);
    // The matcher reads every one of the 16384 records: a shorter file
    // would send it past the end of the block.
    return result.empty() ? std::string(TableTextsFor(language).tableTooShort) : result;
}

}  // namespace

void PrepareSpectrumTable(std::uint8_t* block, SpectrumTable& table) {
    // Record r's packed values go to byte 128·r, below its own bytes at 256·r,
    // so packing in increasing r never overwrites a record not yet read.
    auto* packed = reinterpret_cast<std::uint16_t*>(block);
    for (int r = 0; r < kPatchCount; ++r) {
        PrepareRecord(block + static_cast<std::ptrdiff_t>(r) * kRecordBytes, r, packed, table);
    }
    FinishPreparation(block, table);
}

const SpectrumTable& UnloadedSpectrumTable() {
    static const SpectrumTable kUnloaded;
    return kUnloaded;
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
                              SpectrumTable& table, Language language) {
    const TableTexts& texts = TableTextsFor(language);
    table.values = nullptr;
    table.bounds = nullptr;
    ReadOnlyFile file;
    if (std::string why = OpenWholeTable(file, fileName, registry, language); !why.empty()) {
        return why;
    }
    // Only the first kTableFileBytes are used; the rest is never read.
    auto* block = static_cast<std::uint8_t*>(registry.TrackedAlloc(kPreparedBlockBytes));
    if (block == nullptr) {
        return std::string(texts.noMemory);
    }
    if (!ReadAndPrepare(file, block, table)) {
        table.values = nullptr;
        table.bounds = nullptr;
        return std::string(texts.readError);
    }
    if (HasOrdinaryCandidate(table)) {
        return "";
    }
    table.values = nullptr;
    table.bounds = nullptr;
    return std::string(texts.tableWithoutCandidates);
}

std::string CheckSpectrumTable(const std::string& fileName, Language language) {
    const TableTexts& texts = TableTextsFor(language);
    // Whatever a refused file leaves in it is freed on return.
    AllocationRegistry registry;
    ReadOnlyFile file;
    if (std::string why = OpenWholeTable(file, fileName, registry, language); !why.empty()) {
        return why;
    }
    // The block that preparing takes, taken and given back untouched, so that
    // a lack of memory is told now, as loading tells it.
    if (registry.TrackedAlloc(kPreparedBlockBytes) == nullptr) {
        return std::string(texts.noMemory);
    }
    registry.TrackedAlloc(0);
    // Read through, as loading reads, but only until an ordinary candidate
    // turns up is any record looked at.
    bool candidate = false;
    if (!ReadEachRecord(file, [&](const std::uint8_t* record, int r) {
            candidate = candidate || (PatchMultiple(static_cast<FmPatchIndex>(r)) != 0 &&
                                      !SumRecord(ReadBinPairs(record)).oddBinsOutweigh);
        })) {
        return std::string(texts.readError);
    }
    return candidate ? "" : std::string(texts.tableWithoutCandidates);
}

}  // namespace tembrix
