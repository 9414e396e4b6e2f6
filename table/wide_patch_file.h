#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "language.h"

// fm_wide1.dat: FM patches beyond fm_table1.dat, whose carrier is not the
// fixed one. Families of 1024 records; within a family, record r holds the
// modulator's TL = r mod 64, FB = (r / 64) mod 8 and half-sine = r / 512,
// rendered at the same note, settle time and window as fm_table1.dat.
//
//   offset 0   "TBXWIDE1"
//          8   u16 family count F (1 … kMaxWideFamilies)
//         10   u16 zero
//         12   u32 FNV-1a of every byte from offset 16 to the end
//         16   F × 4 bytes: modulator MT, carrier MT, carrier half-sine, zero
//              F × 1024 bytes: 0 for a usable record, 1 for one that never
//              settles into the note's period (chaotic feedback)
//              F × 1024 × 128 u16 bins, as in fm_table1.dat
//
// Every number is little-endian.
namespace tembrix {

inline constexpr char kWideSetFileName[] = "fm_wide1.dat";
inline constexpr int kWideRecordsPerFamily = 1024;
inline constexpr int kMaxWideFamilies = 32;
inline constexpr int kWideHeaderBytes = 16;
inline constexpr int kWideFamilyBytes = 4;
inline constexpr int kWideBins = 128;

struct WideFamily {
    int modulatorMultiple = 1;  // MT code, 1 … 15
    int carrierMultiple = 1;    // MT code, 1 … 15
    bool carrierHalfSine = false;
    bool operator==(const WideFamily&) const = default;
};

constexpr int WideTotalLevel(int record) {
    return record & 63;
}
constexpr int WideFeedback(int record) {
    return (record >> 6) & 7;
}
constexpr int WideModulatorHalfSine(int record) {
    return (record >> 9) & 1;
}

// The file's content, record r of family f at f·1024 + r.
struct WidePatchSet {
    std::vector<WideFamily> families;
    std::vector<std::uint8_t> excluded;  // 1: never chosen
    std::vector<std::uint16_t> bins;     // kWideBins per record
};

// A decoded file image, read in place: valid while the image lives.
struct WidePatchView {
    std::vector<WideFamily> families;
    std::span<const std::uint8_t> excluded;
    std::span<const std::uint8_t> binBytes;  // little-endian, kWideBins per record

    int recordCount() const { return static_cast<int>(excluded.size()); }
    std::uint16_t Bin(int record, int j) const {
        const std::size_t at = (static_cast<std::size_t>(record) * kWideBins + j) * 2;
        return static_cast<std::uint16_t>(binBytes[at] | (binBytes[at + 1] << 8));
    }
};

std::int64_t WideSetFileBytes(int familyCount);

// The wide set belongs with its table: fm_wide1.dat in the table file's folder.
std::string WideSetFileBeside(const std::string& tableFile);

// The file image of set (header and checksum included).
std::vector<std::uint8_t> EncodeWidePatchSet(const WidePatchSet& set);

// Checks every part of a file image and points view into it. Returns "" when
// the image is sound, otherwise what is wrong with it in language (TableTexts'
// wide refusals; view is then empty).
std::string DecodeWidePatchSet(std::span<const std::uint8_t> image, WidePatchView& view,
                               Language language = Language::kJapanese);

}  // namespace tembrix
