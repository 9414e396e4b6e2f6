#include <sys/mman.h>

#include <cstdint>

#include "large_block.h"

namespace tembrix {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kLargePage = 2 * 1024 * 1024;  // x86-64 and arm64 with 4 KiB pages
// In front of every block: the length of its mapping. A whole cache line, so
// the block keeps the alignment of the mapping's lines.
constexpr std::size_t kHeader = 64;

std::size_t RoundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
    if (bytes > SIZE_MAX / 2) {
        return nullptr;
    }
    // Blocks of half a large page and more are given whole large pages on
    // large-page boundaries: the system can back only such ranges with them.
    const bool large = bytes + kHeader >= kLargePage / 2;
    const std::size_t length = RoundUp(bytes + kHeader, large ? kLargePage : kPage);
    const std::size_t slack = large ? kLargePage : 0;
    void* mapped =
        ::mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    auto* start = static_cast<std::uint8_t*>(mapped);
    if (large) {
        // Keep the aligned part only.
        const auto address = reinterpret_cast<std::uintptr_t>(start);
        const std::size_t head = RoundUp(address, kLargePage) - address;
        std::uint8_t* aligned = start + head;
        if (head > 0) {
            ::munmap(start, head);
        }
        if (slack - head > 0) {
            ::munmap(aligned + length, slack - head);
        }
        start = aligned;
#if defined(MADV_HUGEPAGE)
        // Only advice: without large pages the block works all the same.
        ::madvise(start, length, MADV_HUGEPAGE);
#endif
    }
    *reinterpret_cast<std::size_t*>(start) = length;
    return start + kHeader;
}

void FreeLargeBlock(void* block) {
    if (block == nullptr) {
        return;
    }
    auto* start = static_cast<std::uint8_t*>(block) - kHeader;
    ::munmap(start, *reinterpret_cast<std::size_t*>(start));
}

}  // namespace tembrix
