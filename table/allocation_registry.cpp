#include "allocation_registry.h"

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

}  // namespace tembrix
