#include "allocation_registry.h"

#include <new>

namespace tembrix {

void* AllocationRegistry::TrackedAlloc(std::int32_t byteCount) {
    if (byteCount == 0) {
        while (count_ > 0) {
            --count_;
            ::operator delete(slots_[static_cast<std::size_t>(count_)]);
            slots_[static_cast<std::size_t>(count_)] = nullptr;
        }
        return nullptr;
    }
    if (count_ >= kCapacity) {
        return nullptr;
    }
    // Raw storage from operator new: the table is later viewed as 16-bit values,
    // which this kind of storage allows without aliasing trouble.
    void* block =
        byteCount > 0 ? ::operator new(static_cast<std::size_t>(byteCount), std::nothrow) : nullptr;
    slots_[static_cast<std::size_t>(count_)] = block;
    ++count_;
    return block;
}

}  // namespace tembrix
