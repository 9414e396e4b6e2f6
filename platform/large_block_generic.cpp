/*
 * Takes large blocks from the ordinary C++ heap, where a failed allocation gives null instead of
 * an exception.
 */
#include <cstring>
#include <new>

#include "large_block.h"

namespace tembrix {

void* AllocateLargeBlock(std::size_t bytes) {
    return ::operator new(bytes, std::nothrow);
}

void* AllocateZeroedLargeBlock(std::size_t bytes) {
    void* block = AllocateLargeBlock(bytes);
    if (block != nullptr) {
        // Heap memory may hold old bytes, so all of it is written.
        std::memset(block, 0, bytes);
    }
    return block;
}

void FreeLargeBlock(void* block) {
    ::operator delete(block);
}

}  // namespace tembrix
