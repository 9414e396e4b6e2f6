#include "loaded_table.h"

namespace tembrix {

LoadedTable::LoadedTable(AllocationRegistry& registry)
    : registry_(registry), view_(std::make_unique<SpectrumTable>()) {}

// The block stays with the registry, which frees it when the program ends.
LoadedTable::~LoadedTable() = default;

std::string LoadedTable::Load(const std::string& fileName, Language language) {
    return LoadSpectrumTable(fileName, registry_, *view_, language);
}

void LoadedTable::ReleaseAllBlocks() {
    registry_.TrackedAlloc(0);
    view_->values = nullptr;
    view_->bounds = nullptr;
}

}  // namespace tembrix
