#include "wide_patch_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "table_texts.h"

namespace tembrix {
namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'T', 'B', 'X', 'W', 'I', 'D', 'E', '1'};
constexpr int kHighestMultipleCode = 15;

std::uint32_t Fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint32_t hash = 2166136261u;
    for (std::uint8_t b : bytes) {
        hash = (hash ^ b) * 16777619u;
    }
    return hash;
}

std::uint32_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
}

std::uint32_t Read32(const std::uint8_t* p) {
    return Read16(p) | Read16(p + 2) << 16;
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

bool ValidFamily(const std::uint8_t* entry) {
    return entry[0] >= 1 && entry[0] <= kHighestMultipleCode && entry[1] >= 1 &&
           entry[1] <= kHighestMultipleCode && entry[2] <= 1 && entry[3] == 0;
}

// A usable record repeats with the note's period, so its odd bins (between
// the harmonics) are exactly 0, and it sounds: some harmonic is not 0.
bool ValidUsableRecord(const WidePatchView& view, int record) {
    bool sounds = false;
    for (int j = 1; j < kWideBins; ++j) {
        const bool zero = view.Bin(record, j) == 0;
        if (j % 2 == 1 && !zero) {
            return false;
        }
        sounds = sounds || (j % 2 == 0 && !zero);
    }
    return sounds;
}

}  // namespace

std::int64_t WideSetFileBytes(int familyCount) {
    const std::int64_t records = static_cast<std::int64_t>(familyCount) * kWideRecordsPerFamily;
    return kWideHeaderBytes + familyCount * kWideFamilyBytes + records + records * kWideBins * 2;
}

std::string WideSetFileBeside(const std::string& tableFile) {
    return std::filesystem::path(tableFile).replace_filename(kWideSetFileName).string();
}

std::vector<std::uint8_t> EncodeWidePatchSet(const WidePatchSet& set) {
    const int familyCount = static_cast<int>(set.families.size());
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    out.reserve(static_cast<std::size_t>(WideSetFileBytes(familyCount)));
    Put16(out, static_cast<std::uint32_t>(familyCount));
    Put16(out, 0);
    Put16(out, 0);  // checksum, filled in below
    Put16(out, 0);
    for (const WideFamily& f : set.families) {
        out.push_back(static_cast<std::uint8_t>(f.modulatorMultiple));
        out.push_back(static_cast<std::uint8_t>(f.carrierMultiple));
        out.push_back(f.carrierHalfSine ? 1 : 0);
        out.push_back(0);
    }
    out.insert(out.end(), set.excluded.begin(), set.excluded.end());
    for (std::uint16_t bin : set.bins) {
        Put16(out, bin);
    }
    const std::uint32_t sum = Fnv1a(std::span<const std::uint8_t>(out).subspan(kWideHeaderBytes));
    constexpr std::size_t kChecksumAt = 12;
    for (std::size_t i = 0; i < 4; ++i) {
        out[kChecksumAt + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    }
    return out;
}

std::string DecodeWidePatchSet(std::span<const std::uint8_t> image, WidePatchView& view,
                               Language language) {
    const TableTexts& texts = TableTextsFor(language);
    view = WidePatchView{};
    if (image.size() < kWideHeaderBytes) {
        return std::string(texts.wideSize);
    }
    if (!std::equal(kMagic.begin(), kMagic.end(), image.begin()) || Read16(&image[10]) != 0) {
        return std::string(texts.wideFormat);
    }
    const int familyCount = static_cast<int>(Read16(&image[8]));
    if (familyCount < 1 || familyCount > kMaxWideFamilies) {
        return std::string(texts.wideFormat);
    }
    if (static_cast<std::int64_t>(image.size()) != WideSetFileBytes(familyCount)) {
        return std::string(texts.wideSize);
    }
    if (Fnv1a(image.subspan(kWideHeaderBytes)) != Read32(&image[12])) {
        return std::string(texts.wideDamaged);
    }

    WidePatchView read;
    std::size_t at = kWideHeaderBytes;
    for (int f = 0; f < familyCount; ++f, at += kWideFamilyBytes) {
        const std::uint8_t* p = &image[at];
        if (!ValidFamily(p)) {
            return std::string(texts.wideValues);
        }
        const WideFamily family{p[0], p[1], p[2] != 0};
        // The same patches twice would only slow the search down.
        if (std::find(read.families.begin(), read.families.end(), family) != read.families.end()) {
            return std::string(texts.wideValues);
        }
        read.families.push_back(family);
    }
    const auto records = static_cast<std::size_t>(familyCount) * kWideRecordsPerFamily;
    read.excluded = image.subspan(at, records);
    read.binBytes = image.subspan(at + records);
    for (std::size_t r = 0; r < records; ++r) {
        const std::uint8_t flag = read.excluded[r];
        if (flag > 1 || (flag == 0 && !ValidUsableRecord(read, static_cast<int>(r)))) {
            return std::string(texts.wideValues);
        }
    }
    view = std::move(read);
    return "";
}

}  // namespace tembrix
