#include "loaded_table.h"

namespace tembrix {

LoadedTable::LoadedTable(AllocationRegistry& registry)
    : registry_(registry), view_(std::make_unique<SpectrumTable>()) {}

LoadedTable::~LoadedTable() {
    Unload();
}

std::string LoadedTable::Load(const std::string& fileName, Language language) {
    Unload();
    return LoadSpectrumTable(fileName, registry_, *view_, language);
}

void LoadedTable::Unload() {
    // The prepared values begin the block.
    registry_.Release(view_->values);
    view_->values = nullptr;
    view_->bounds = nullptr;
}

void LoadedTable::ReleaseAllBlocks() {
    registry_.TrackedAlloc(0);
    view_->values = nullptr;
    view_->bounds = nullptr;
}

}  // namespace tembrix
