#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "voice_types.h"

namespace tembrix::win32 {

// The Windows clipboard as the conversion run uses it. The text travels as
// CF_UNICODETEXT, which Windows offers and accepts on every locale (and from
// which it makes CF_TEXT for older programs); inside, the text is UTF-8.

// The system calls that the exchange makes, each replaceable so that a test
// can make it fail.
struct ClipboardCalls {
    decltype(&::OpenClipboard) open = ::OpenClipboard;
    decltype(&::GetClipboardData) get = ::GetClipboardData;
    decltype(&::GlobalLock) lock = ::GlobalLock;
    decltype(&::GlobalAlloc) alloc = ::GlobalAlloc;
    decltype(&::EmptyClipboard) empty = ::EmptyClipboard;
    decltype(&::SetClipboardData) set = ::SetClipboardData;
};

// Clears buffer, then copies the clipboard's text into it, up to its first
// NUL and at most TextBuffer::kSize bytes of UTF-8. Returns the length, or
// nothing when the clipboard is held open by another window, holds no text,
// or its text cannot be locked (the buffer is cleared all the same).
std::optional<std::int64_t> ReadClipboardText(HWND owner, TextBuffer& buffer,
                                              const ClipboardCalls& calls = {});

// Replaces the clipboard's contents with the first size - 1 bytes of buffer
// (size counts the output's NUL). False when no block could be had, the
// clipboard could not be opened or emptied, or it did not take the block;
// the clipboard is then as it was, except after a failed take (empty).
bool WriteClipboardText(HWND owner, const TextBuffer& buffer, std::int64_t size,
                        const ClipboardCalls& calls = {});

}  // namespace tembrix::win32
