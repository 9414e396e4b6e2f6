#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "allocation_registry.h"
#include "language.h"
#include "wide_patch_file.h"

namespace tembrix {

// fm_table1.dat and fm_wide1.dat as precise matching reads them: each read
// only as far as it is used and checked, both held in one registry of their
// own and freed with it, once the set has been built from them.
class PreciseSetFiles {
  public:
    // Reads both files. The wide set is read even when the table failed, so
    // that a missing wide set is named too. The reasons are in language.
    PreciseSetFiles(std::string tableFile, const std::string& wideFile,
                    Language language = Language::kJapanese);

    const std::string& tableFile() const { return tableFile_; }
    // "" for a sound file; otherwise tableWhy as the table's loader words it
    // (as the default mode reports it), wideWhy named after its file.
    const std::string& tableWhy() const { return tableWhy_; }
    const std::string& wideWhy() const { return wideWhy_; }
    bool sound() const { return tableWhy_.empty() && wideWhy_.empty(); }

    // The table's records and the decoded wide set, read in place: valid
    // while this object lives, and only when both files are sound.
    std::span<const std::uint8_t> table() const { return table_; }
    const WidePatchView& wide() const { return wide_; }

  private:
    std::string tableFile_;
    std::unique_ptr<AllocationRegistry> registry_;
    std::span<const std::uint8_t> table_;
    WidePatchView wide_;
    std::string tableWhy_;
    std::string wideWhy_;
};

// Reads the files when called, so that their owner can put the reading off
// until the set is first needed.
using PreciseSetReader = std::function<PreciseSetFiles()>;
PreciseSetReader ReadPreciseSetLater(std::string tableFile, std::string wideFile,
                                     Language language = Language::kJapanese);

// Why the precise set cannot be had, as one text: tableWhy named after the
// table's file, then wideWhy on a line of its own; "" when neither failed.
std::string PreciseSetFailure(const std::string& tableFile, const std::string& tableWhy,
                              const std::string& wideWhy);

}  // namespace tembrix
