// Loads and prepares arbitrary table files, then matches a few waveforms
// against whatever the preparation accepted.
//
// The first byte picks the file's length, the rest is its content, repeated
// to that length (zeros when there is none):
//   0: the content as it is          4: a whole table plus 0-65535 bytes
//   1: a whole table                 5: a whole table less 1-65536 bytes
//   2: one byte short                6: empty
//   3: one record short              7: 0 to 8 MiB - 1 bytes
// Lengths of forms 4, 5 and 7 come from the bytes after the first. The top
// bits of the first byte give the extra bytes asked of the loader (0-31).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fm_table.h"
#include "fuzz_check.h"
#include "load_whole_file.h"
#include "matcher.h"
#include "memory_file.h"

namespace {

using namespace tembrix;

struct Input {
    std::size_t length = 0;
    std::int32_t extraBytes = 0;
    std::vector<std::uint8_t> file;
};

std::uint32_t TakeBytes(const std::uint8_t*& data, std::size_t& size, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count && size > 0; ++i, ++data, --size) {
        value = value << 8 | *data;
    }
    return value;
}

Input Decode(const std::uint8_t* data, std::size_t size) {
    Input in;
    const std::size_t whole = static_cast<std::size_t>(kTableFileBytes);
    const std::uint8_t form = size > 0 ? data[0] : 6;
    if (size > 0) {
        ++data;
        --size;
    }
    in.extraBytes = form >> 3;
    switch (form & 7) {
        case 0:
            in.length = size;
            break;
        case 1:
            in.length = whole;
            break;
        case 2:
            in.length = whole - 1;
            break;
        case 3:
            in.length = whole - 2 * kBinsPerRecord;
            break;
        case 4:
            in.length = whole + TakeBytes(data, size, 2);
            break;
        case 5:
            in.length = whole - 1 - TakeBytes(data, size, 2);
            break;
        case 6:
            in.length = 0;
            break;
        default:
            in.length = TakeBytes(data, size, 3) & 0x7FFFFF;
            break;
    }
    in.file.resize(in.length);
    if (size > 0 && in.length > 0) {
        // Repeat the content by doubling what is already there.
        std::size_t filled = std::min(size, in.length);
        std::memcpy(in.file.data(), data, filled);
        while (filled < in.length) {
            const std::size_t n = std::min(filled, in.length - filled);
            std::memcpy(in.file.data() + filled, in.file.data(), n);
            filled += n;
        }
    }
    return in;
}

std::uint16_t Bin(const std::vector<std::uint8_t>& file, int record, int j) {
    const std::size_t at = (static_cast<std::size_t>(record) * kBinsPerRecord + j) * 2;
    return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
}

void CheckLoad(const Input& in, const std::string& path) {
    AllocationRegistry registry;
    std::uint8_t* block = nullptr;
    std::int32_t length = -1;
    const std::string result = LoadWholeFile(path, registry, &block, &length, in.extraBytes);
    FUZZ_CHECK(length == static_cast<std::int32_t>(in.length), "length %d", length);
    if (in.length + static_cast<std::size_t>(in.extraBytes) == 0) {
        FUZZ_CHECK(result == kJapaneseTableTexts.noMemory && block == nullptr, "%s",
                   result.c_str());
        return;
    }
    FUZZ_CHECK(result.empty() && block != nullptr, "%s", result.c_str());
    FUZZ_CHECK(registry.count() == 1, "%d blocks", registry.count());
    FUZZ_CHECK(in.length == 0 || std::memcmp(block, in.file.data(), in.length) == 0,
               "the block differs from the file");
    for (std::int32_t i = 0; i < in.extraBytes; ++i) {
        FUZZ_CHECK(block[in.length + static_cast<std::size_t>(i)] == 0, "extra byte %d", i);
    }
}

// Whether some entry of the ordinary search (MT != 0) has odd bins that do
// not outweigh its even ones, from the file's bytes alone.
bool HasCandidate(const std::vector<std::uint8_t>& file) {
    for (int r = 0; r < kPatchCount; ++r) {
        if (PatchMultiple(static_cast<FmPatchIndex>(r)) == 0) {
            continue;
        }
        std::int64_t even = 0;
        std::int64_t odd = 0;
        for (int j = 1; j < kBinsPerRecord; ++j) {
            (j % 2 == 0 ? even : odd) += Bin(file, r, j);
        }
        if (16 * odd <= even) {
            return true;
        }
    }
    return false;
}

void CheckPrepared(const Input& in, const SpectrumTable& table) {
    for (int r = 0; r < kPatchCount; ++r) {
        std::int64_t sum = 0;
        for (int j = 0; j < kBinsPerRecord; ++j) {
            sum += Bin(in.file, r, j);
        }
        FUZZ_CHECK(table.EntrySum[r] == sum, "sum of record %d", r);
        FUZZ_CHECK(table.OddBinFlag[r] == 0 || table.OddBinFlag[r] == 1, "flag of record %d", r);
        for (int k = 0; k < kPreparedValuesPerEntry; ++k) {
            // Bins from 16 on are weighted by (2j - 16) / 16, that is (4k - 16) / 16.
            const std::int64_t bin = Bin(in.file, r, 2 * k);
            const std::int64_t weighted =
                k < 8 ? bin : std::min<std::int64_t>(65535, bin * (4 * k - 16) / 16);
            FUZZ_CHECK(table.Entry(r)[k] == weighted, "value %d of record %d", k, r);
        }
    }
}

void CheckMatches(const SpectrumTable& table) {
    std::array<std::array<std::int8_t, SccVoice::kSampleCount>, 3> waves{};
    for (int i = 0; i < SccVoice::kSampleCount; ++i) {
        waves[0][i] = static_cast<std::int8_t>(std::lround(127 * std::sin(i * 0.19634954084936)));
        waves[1][i] = static_cast<std::int8_t>(i < 16 ? 127 : -128);
        waves[2][i] = static_cast<std::int8_t>(i * 8 - 128);
    }
    for (const auto& wave : waves) {
        for (bool half : {false, true}) {
            const MatchResult match = MatchWaveform(wave, half, table);
            FUZZ_CHECK(match.index < kPatchCount, "index %d", match.index);
            FUZZ_CHECK(table.OddBinFlag[match.index] == 0, "chose flagged entry %d", match.index);
            const bool halfEntry = PatchMultiple(match.index) == 0;
            FUZZ_CHECK(match.halfFrequency == (halfEntry ? 1 : 0), "flag of entry %d", match.index);
            FUZZ_CHECK(half || !halfEntry, "entry %d without the option", match.index);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input in = Decode(data, size);
    const MemoryFile file("fm_table1.dat", in.file);
    CheckLoad(in, file.path());

    AllocationRegistry registry;
    SpectrumTable table;
    const std::string result = LoadSpectrumTable(file.path(), registry, table);
    const bool whole = in.length >= static_cast<std::size_t>(kTableFileBytes);
    if (in.length == 0) {
        FUZZ_CHECK(result == kJapaneseTableTexts.noMemory, "%s", result.c_str());
    } else if (!whole) {
        FUZZ_CHECK(result == kJapaneseTableTexts.tableTooShort, "%s", result.c_str());
    } else {
        const bool candidate = HasCandidate(in.file);
        FUZZ_CHECK(
            result == (candidate ? std::string_view() : kJapaneseTableTexts.tableWithoutCandidates),
            "%s (candidate: %d)", result.c_str(), candidate);
    }
    FUZZ_CHECK((table.values != nullptr) == result.empty(), "prepared yet refused, or not");
    if (result.empty()) {
        CheckPrepared(in, table);
        CheckMatches(table);
    }
    return 0;
}
