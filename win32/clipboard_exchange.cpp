#include "clipboard_exchange.h"

#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "wide_text.h"

namespace tembrix::win32 {
namespace {

// Locks a global block for the lifetime of the object.
class LockedBlock {
  public:
    LockedBlock(HGLOBAL block, const ClipboardCalls& calls)
        : block_(block), data_(calls.lock(block)) {}
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    ~LockedBlock() {
        if (data_ != nullptr) {
            ::GlobalUnlock(block_);
        }
    }
    void* data() const { return data_; }

  private:
    HGLOBAL block_;
    void* data_;
};

// The clipboard's text up to its NUL, never past the end of its block: a
// block without a NUL ends where the block does.
std::wstring_view TextInBlock(const LockedBlock& lock, HGLOBAL block) {
    const auto* text = static_cast<const wchar_t*>(lock.data());
    const std::size_t limit = ::GlobalSize(block) / sizeof(wchar_t);
    std::size_t length = 0;
    while (length < limit && text[length] != L'\0') {
        ++length;
    }
    return {text, length};
}

}  // namespace

std::optional<std::int64_t> ReadClipboardText(HWND owner, TextBuffer& buffer,
                                              const ClipboardCalls& calls) {
    buffer.Load({});
    if (calls.open(owner) == 0) {
        return std::nullopt;
    }
    std::optional<std::int64_t> length;
    if (const HANDLE data = calls.get(CF_UNICODETEXT); data != nullptr) {
        const LockedBlock lock(data, calls);
        if (lock.data() != nullptr) {
            // Every UTF-16 unit gives at least one UTF-8 byte, so units beyond
            // the buffer's size cannot reach it; one more keeps a surrogate
            // pair at the edge whole.
            std::wstring_view text = TextInBlock(lock, data);
            text = text.substr(0, static_cast<std::size_t>(TextBuffer::kSize) + 1);
            const std::string utf8 = Narrow(text);
            length = buffer.Load(
                std::span(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()));
        }
    }
    ::CloseClipboard();
    return length;
}

bool WriteClipboardText(HWND owner, const TextBuffer& buffer, std::int64_t size,
                        const ClipboardCalls& calls) {
    if (size < 1 || size > TextBuffer::kSize) {
        return false;
    }
    const std::wstring text = Widen(std::string_view(reinterpret_cast<const char*>(buffer.data()),
                                                     static_cast<std::size_t>(size - 1)));
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL block = calls.alloc(GMEM_MOVEABLE, bytes);
    if (block == nullptr) {
        return false;
    }
    {
        const LockedBlock lock(block, calls);
        if (lock.data() == nullptr) {
            ::GlobalFree(block);
            return false;
        }
        std::memcpy(lock.data(), text.c_str(), bytes);
    }
    bool taken = false;
    if (calls.open(owner) != 0) {
        taken = calls.empty() != 0 && calls.set(CF_UNICODETEXT, block) != nullptr;
        ::CloseClipboard();
    }
    // Once taken, the block is the clipboard's.
    if (!taken) {
        ::GlobalFree(block);
    }
    return taken;
}

}  // namespace tembrix::win32
