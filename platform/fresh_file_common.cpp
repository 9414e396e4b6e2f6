/*
 * Puts the outcome of a file write into words and clears abandoned temporary files out of a
 * folder. The two jobs share no state. The cleanup deletes an entry only when its name, its type
 * and its age all fit, and passes over whatever it cannot examine.
 */
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <system_error>

#include "replace_file.h"

namespace tembrix {
namespace {

// Compared as UTF-8, which every name has, whatever the system's own encoding.
bool IsTemporaryName(const std::u8string& name) {
    const std::u8string prefix(kTemporaryPrefix.begin(), kTemporaryPrefix.end());
    // The name must have exactly 9 + 6 = 15 bytes: ".tembrix-a1B2c3" fits, ".tembrix-a1B2c34" does
    // not.
    return name.size() == prefix.size() + kTemporaryRandomLength && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char8_t c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::string FreshFileReason(const FreshFileOutcome& outcome) {
    switch (outcome.refusal) {
        case FreshFileOutcome::Refusal::kNamedPipe:
            return "a named pipe (FIFO) is not written, lest it wait for a reader";
        case FreshFileOutcome::Refusal::kLinkToFolder:
            return "a symbolic link to a folder, not a file";
        case FreshFileOutcome::Refusal::kNone:
            break;
    }
    // Without a refusal, the errno value is the reason.
    return std::strerror(outcome.error);
}

void RemoveStaleTemporaries(const std::filesystem::path& folder) {
    // Far longer than any write takes, so no live temporary file goes.
    constexpr auto kStale = std::chrono::minutes(10);
    std::error_code error;
    // An empty path, as parent_path() gives for a bare file name, means the current folder.
    std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
    const auto now = std::filesystem::file_time_type::clock::now();
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        std::error_code ignored;
        // is_regular_file follows links, so is_symlink is asked as well to leave links alone.
        if (!IsTemporaryName(entry.path().filename().u8string()) ||
            !entry.is_regular_file(ignored) || entry.is_symlink(ignored)) {
            continue;
        }
        const auto written = entry.last_write_time(ignored);
        // A file whose time cannot be read stays.
        if (!ignored && now - written > kStale) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

}  // namespace tembrix
