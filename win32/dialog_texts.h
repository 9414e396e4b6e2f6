#pragma once

#include <array>
#include <string_view>

namespace tembrix::win32 {

// The dialog's own words in English, each beside the Japanese words of the
// template (tembrix.rc), which stays the original. The context menu's and the
// title's words come from the core, as the Qt dialog's do.
struct ControlText {
    std::wstring_view japanese;
    std::wstring_view english;
};

inline constexpr std::array kEnglishControlTexts = {
    ControlText{L"変換", L"Convert"},
    ControlText{L"終了", L"Exit"},
    ControlText{L"SCC音色をコピーして下さい", L"Copy the SCC voices"},
    ControlText{L"オフセット", L"Offset"},
    ControlText{L"周波数 1/2 を含める", L"Also 1/2 frequency"},
};

}  // namespace tembrix::win32
