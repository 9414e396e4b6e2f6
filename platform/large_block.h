#pragma once

#include <cstddef>

namespace tembrix {

// Memory for the program's few large, long-lived blocks: the table's and the
// text buffer. Fresh memory costs the system a fault for every page at its
// first touch, which dominates a short program's start; where the system
// offers large pages, these blocks take them and cost a few faults instead of
// hundreds. The contents are not set. One implementation per platform:
// large_block_posix.cpp, large_block_generic.cpp.
void* AllocateLargeBlock(std::size_t bytes);  // null when there is no memory
void FreeLargeBlock(void* block);             // null is allowed

}  // namespace tembrix
