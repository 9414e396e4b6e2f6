#pragma once

#include <memory>
#include <string>

#include "allocation_registry.h"
#include "fm_table.h"

namespace tembrix {

// The program's spectrum table: the one owner of the prepared view that the
// matcher reads and of the block behind it. The block is recorded in the
// registry like any other, so that the registry's release takes it too; this
// type frees it when it is done with it (a new load, its own end) and forgets
// the view in the same step, so no pointer into a freed block survives.
class LoadedTable {
  public:
    explicit LoadedTable(AllocationRegistry& registry);
    LoadedTable(const LoadedTable&) = delete;
    LoadedTable& operator=(const LoadedTable&) = delete;
    ~LoadedTable();

    // Loads and prepares fileName (LoadSpectrumTable): "" on success, else
    // the reason, with the table left unloaded. A table loaded before is
    // freed first. A failed load's block stays with the registry, as the
    // loader leaves it.
    std::string Load(const std::string& fileName, Language language = Language::kJapanese);

    // Releases every block recorded in the registry, the table's among them;
    // the table is unloaded afterwards.
    void ReleaseAllBlocks();

    bool loaded() const { return view_->values != nullptr; }
    // The matcher's view, at the same address for the owner's whole life; it
    // holds no values while the table is not loaded.
    const SpectrumTable& view() const { return *view_; }

  private:
    void Unload();

    AllocationRegistry& registry_;
    std::unique_ptr<SpectrumTable> view_;
};

}  // namespace tembrix
