#include <new>

#include "large_block.h"

namespace tembrix {

void* AllocateLargeBlock(std::size_t bytes) {
    return ::operator new(bytes, std::nothrow);
}

void FreeLargeBlock(void* block) {
    ::operator delete(block);
}

}  // namespace tembrix
