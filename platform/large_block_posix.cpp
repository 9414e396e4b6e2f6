#include <sys/mman.h>

#include <cstdint>

#include "large_block.h"

namespace tembrix {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kLargePage = 2 * 1024 * 1024;  // x86-64 and arm64 with 4 KiB pages
// Just before every block: where its mapping starts and how long it is. A
// whole cache line, so the block keeps the alignment of the mapping's lines.
constexpr std::size_t kHeader = 64;

struct Header {
    std::uint8_t* mapping;
    std::size_t length;
};
static_assert(sizeof(Header) <= kHeader);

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
    // Their header takes a small page of its own in front, so that writing it
    // does not make the system clear the block's first large page.
    const bool large = bytes + kHeader >= kLargePage / 2;
    const std::size_t front = large ? kPage : kHeader;
    // What is kept: the header's page or line and the block, in whole pages;
    // a large block's mapping has a large page more to choose its start in.
    const std::size_t kept =
        large ? front + RoundUp(bytes, kLargePage) : RoundUp(front + bytes, kPage);
    const std::size_t length = large ? kept + kLargePage : kept;
    void* mapped =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    auto* start = static_cast<std::uint8_t*>(mapped);
    std::uint8_t* block = start + front;
    if (large) {
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        const std::size_t head = RoundUp(address, kLargePage) - address;
        if (head > 0) {
            ::munmap(start, head);
        }
        start += head;
        block += head;
        if (length - head > kept) {
            ::munmap(start + kept, length - head - kept);
        }
#if defined(MADV_HUGEPAGE)
        // Only advice: without large pages the block works all the same.
        ::madvise(block, kept - front, MADV_HUGEPAGE);
#endif
    }
    *reinterpret_cast<Header*>(block - kHeader) = {start, kept};
    return block;
}

void* AllocateZeroedLargeBlock(std::size_t bytes) {
    // A fresh private mapping reads as zeros until written.
    return AllocateLargeBlock(bytes);
}

void FreeLargeBlock(void* block) {
    if (block == nullptr) {
        return;
    }
    const Header header =
        *reinterpret_cast<const Header*>(static_cast<std::uint8_t*>(block) - kHeader);
    ::munmap(header.mapping, header.length);
}

}  // namespace tembrix
