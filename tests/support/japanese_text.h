/*
 * Scans UTF-8 text for Japanese characters and for names in braces. The character scan decodes one
 * code point at a time and yields a byte offset, which the yes-or-no check compares with npos. The
 * brace scan works on plain bytes and keeps repeats, so two texts can be compared by how often
 * each name occurs.
 */
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace tembrix::testing {

// The first Japanese character of UTF-8 text (kana, CJK ideographs, their
// punctuation and the full-width forms) as its place, or npos.
inline std::size_t FindJapanese(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The lead byte gives its low bits, then each following byte adds six: E3 81 82 starts as
        // 3, becomes 0xC1, then 0x3042, which lies in the kana range below.
        std::uint32_t code = length == 1   ? lead
                             : length == 2 ? lead & 0x1Fu
                             : length == 3 ? lead & 0x0Fu
                                           : lead & 0x07u;
        // The second bound stops a character cut off at the end from being read past the text.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            code = code << 6 | (static_cast<std::uint8_t>(text[i + k]) & 0x3Fu);
        }
        if ((code >= 0x3000 && code <= 0x30FF) || (code >= 0x4E00 && code <= 0x9FFF) ||
            (code >= 0xFF00 && code <= 0xFFEF)) {
            return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

inline bool ContainsJapanese(std::string_view text) {
    return FindJapanese(text) != std::string_view::npos;
}

// The "{name}" places of a text.
inline std::multiset<std::string> Placeholders(std::string_view text) {
    std::multiset<std::string> names;
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        std::size_t end = open + 1;
        while (end < text.size() &&
               ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z'))) {
            ++end;
        }
        // Only letters between the braces count, so "{}" and "{0}" are passed over.
        if (end > open + 1 && end < text.size() && text[end] == '}') {
            names.insert(std::string(text.substr(open, end - open + 1)));
        }
    }
    return names;
}

}  // namespace tembrix::testing
