#include "voice_types.h"

#include <algorithm>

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

}  // namespace tembrix
