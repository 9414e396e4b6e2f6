#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fm_table.h"
#include "precise_matcher.h"
#include "wide_patch_file.h"

namespace tembrix::testing {

// Raw file records: 16384 × 128 bins, in record order.
using RawRecords = std::vector<std::uint16_t>;

// A deterministic table with plausible FM-like spectra: harmonics spaced by
// the modulator's multiple, brightness falling with TL, a few entries whose
// odd bins dominate. The same seed gives the same table on every machine.
RawRecords MakeSyntheticRecords(std::uint64_t seed = 1);

// The file image of records: little-endian, no header.
std::vector<std::uint8_t> ToFileBytes(const RawRecords& records);

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A table prepared in memory; owns its block.
class PreparedTable {
  public:
    explicit PreparedTable(const RawRecords& records);
    const SpectrumTable& table() const { return *table_; }
    SpectrumTable& table() { return *table_; }
    // Rebuilds what the matcher derives from values and sums after a change.
    void Refresh();

  private:
    std::vector<std::uint8_t> block_;
    std::unique_ptr<SpectrumTable> table_;
};

// A table set entry by entry, in the form the matcher reads.
class FixtureTable {
  public:
    FixtureTable();
    void Set(int e, const std::vector<std::uint16_t>& values, std::int32_t sum, int flag = 0);
    void SetAllSums(std::int32_t sum) { table_->EntrySum.fill(sum); }
    void Flag(int e) { table_->OddBinFlag[e] = 1; }
    std::uint16_t* Values(int e) { return values_.data() + e * kPreparedValuesPerEntry; }
    SpectrumTable& Raw() { return *table_; }
    // The table with what the matcher derives from it brought up to date.
    const SpectrumTable& table();

  private:
    std::vector<std::uint16_t> values_;
    std::unique_ptr<SpectrumTable> table_;
    std::unique_ptr<EntryBounds> bounds_;
};

// Deterministic pseudo-random numbers (splitmix64).
// A wide patch set of plausible records: harmonics only (the bins between
// them 0), falling with the harmonic's number; one record in 64 excluded.
WidePatchSet MakeSyntheticWideSet(int familyCount = 2, std::uint64_t seed = 3);

// The precise set of the synthetic table and wide set.
std::unique_ptr<PrecisePatchSet> MakeSyntheticPreciseSet();

class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

  private:
    std::uint64_t state_;
};

}  // namespace tembrix::testing
