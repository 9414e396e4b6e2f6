#include "voice_types.h"

#include <algorithm>
#include <new>

#include "large_block.h"

namespace tembrix {

std::int64_t TextBuffer::Load(std::span<const std::uint8_t> text) {
    bytes_.fill(0);
    const std::size_t limit = std::min(text.size(), static_cast<std::size_t>(kSize));
    std::size_t length = 0;
    while (length < limit && text[length] != 0) {
        bytes_[length] = text[length];
        ++length;
    }
    return static_cast<std::int64_t>(length);
}

void* TextBuffer::operator new(std::size_t size) {
    if (void* block = AllocateLargeBlock(size)) {
        return block;
    }
    throw std::bad_alloc();
}

void TextBuffer::operator delete(void* block) noexcept {
    FreeLargeBlock(block);
}

}  // namespace tembrix
