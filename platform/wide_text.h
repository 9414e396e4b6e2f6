#pragma once

#include <string>
#include <string_view>

namespace tembrix {

// Windows speaks UTF-16; the conversion and its messages are UTF-8 (the
// voice text itself is ASCII). Invalid sequences become U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace tembrix
