/*
 * Fills message patterns by literal search, one listed name after another.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace tembrix {

// pattern with each "{name}" replaced by its value.
inline std::string FillIn(std::string_view pattern,
                          std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string text(pattern);
    for (const auto& [name, value] : values) {
        // The search resumes past the inserted value, so a value that contains its own name cannot
        // loop forever.
        for (std::size_t at = text.find(name); at != std::string::npos;
             at = text.find(name, at + value.size())) {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

}  // namespace tembrix
