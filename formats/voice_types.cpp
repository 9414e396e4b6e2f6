/*
 * Keeps the conversion's text in one zeroed large block, taken by the constructor and freed by the
 * destructor, and strips a byte-order mark. Load uses unclearedEnd_ to clear just the part that an
 * earlier use may have left behind.
 */
#include "voice_types.h"

#include <algorithm>
#include <new>

#include "large_block.h"

namespace tembrix {

TextBuffer::TextBuffer() : bytes_(static_cast<std::uint8_t*>(AllocateZeroedLargeBlock(kSize))) {
    if (bytes_ == nullptr) {
        throw std::bad_alloc();
    }
}

TextBuffer::~TextBuffer() {
    FreeLargeBlock(bytes_);
}

std::int64_t TextBuffer::Load(std::span<const std::uint8_t> text) {
    const std::size_t limit = std::min(text.size(), static_cast<std::size_t>(kSize));
    std::size_t length = 0;
    while (length < limit && text[length] != 0) {
        bytes_[length] = text[length];
        ++length;
    }
    // The bytes past the text that an earlier text or output may have set.
    const auto end = static_cast<std::size_t>(unclearedEnd_);
    // After a 100-byte text, a 10-byte one clears only bytes 10 to 99; a longer one has already
    // overwritten them.
    if (length < end) {
        std::fill(bytes_ + length, bytes_ + end, std::uint8_t{0});
    }
    unclearedEnd_ = static_cast<std::int64_t>(length);
    return unclearedEnd_;
}

std::span<const std::uint8_t> WithoutByteOrderMark(std::span<const std::uint8_t> text) {
    const bool marked =
        text.size() >= kByteOrderMarkSize && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF;
    return marked ? text.subspan(kByteOrderMarkSize) : text;
}

}  // namespace tembrix
