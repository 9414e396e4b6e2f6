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
// The same with every byte 0. Where the system hands out zeroed pages, no
// page is touched: a block that is only read, or only partly written, costs
// no faults for the rest.
void* AllocateZeroedLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* block);  // either kind; null is allowed

}  // namespace tembrix
