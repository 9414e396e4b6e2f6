#pragma once

#include <array>
#include <cstdint>

namespace tembrix {

// Records the long-lived memory blocks of the program so that one call can
// release them all. A count of 0 is the release: every recorded block is freed,
// the most recently recorded first.
class AllocationRegistry {
  public:
    static constexpr int kCapacity = 256;

    AllocationRegistry() = default;
    AllocationRegistry(const AllocationRegistry&) = delete;
    AllocationRegistry& operator=(const AllocationRegistry&) = delete;
    ~AllocationRegistry() { TrackedAlloc(0); }

    // byteCount > 0: a new block, not zero-filled, recorded in the next slot;
    // null when the allocation fails (still recorded, as an empty slot).
    // byteCount < 0 cannot be allocated and is recorded as a failure.
    // byteCount == 0: releases everything and returns null.
    // A request beyond the capacity is refused with null and not recorded.
    void* TrackedAlloc(std::int32_t byteCount);

    // Frees one recorded block and forgets it, for an owner that is done
    // with it before the rest; the others keep their order. A block that is
    // not recorded (already released, or null) is left alone.
    void Release(const void* block);

    int count() const { return count_; }
    void* slot(int i) const { return slots_[static_cast<std::size_t>(i)]; }

  private:
    std::array<void*, kCapacity> slots_{};
    int count_ = 0;
};

}  // namespace tembrix
