#include "allocation_registry.h"

#include <algorithm>

#include "large_block.h"

namespace tembrix {

void* AllocationRegistry::TrackedAlloc(std::int32_t byteCount) {
    if (byteCount == 0) {
        while (count_ > 0) {
            --count_;
            FreeLargeBlock(slots_[static_cast<std::size_t>(count_)]);
            slots_[static_cast<std::size_t>(count_)] = nullptr;
        }
        return nullptr;
    }
    if (count_ >= kCapacity) {
        return nullptr;
    }
    // Raw storage, later viewed as 16-bit values and as the entry bounds. The
    // table's block is the program's largest: large pages keep its first
    // touch cheap where the system has them.
    void* block = byteCount > 0 ? AllocateLargeBlock(static_cast<std::size_t>(byteCount)) : nullptr;
    slots_[static_cast<std::size_t>(count_)] = block;
    ++count_;
    return block;
}

void AllocationRegistry::Release(const void* block) {
    if (block == nullptr) {
        return;
    }
    for (int i = count_ - 1; i >= 0; --i) {
        if (slots_[static_cast<std::size_t>(i)] == block) {
            FreeLargeBlock(slots_[static_cast<std::size_t>(i)]);
            std::move(slots_.begin() + i + 1, slots_.begin() + count_, slots_.begin() + i);
            --count_;
            slots_[static_cast<std::size_t>(count_)] = nullptr;
            return;
        }
    }
}

}  // namespace tembrix
