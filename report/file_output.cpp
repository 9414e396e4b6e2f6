/*
 * Gives the report code its file handling: writing whole files, preparing folders and naming files
 * apart. Failures come back as text, with "" for success, so callers test for an empty string and
 * pass the rest on.
 */
#include "file_output.h"

#include <algorithm>

#include "replace_file.h"

namespace tembrix::report {

std::string WriteFileBytes(const std::filesystem::path& file, std::string_view bytes) {
    const FreshFileOutcome outcome = WriteFreshFile(file, bytes);
    return outcome.written() ? "" : outcome.subject.string() + ": " + FreshFileReason(outcome);
}

void RemoveStaleTemporariesBeside(const std::filesystem::path& file) {
    // A bare file name has an empty parent path, which stands for the current folder.
    RemoveStaleTemporaries(file.has_parent_path() ? file.parent_path() : ".");
}

std::string EnsureFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directory(folder, error);
        if (error) {
            return folder.string() + ": " + error.message();
        }
    }
    RemoveStaleTemporaries(folder);
    return "";
}

std::string NumberedFileName(const std::string& name, std::vector<std::string>& seen) {
    seen.push_back(name);
    // The name was added just before, so a first request counts 1 and the second "v16.fui" counts
    // 2 and becomes "v16-2.fui".
    const auto times = std::count(seen.begin(), seen.end(), name);
    if (times == 1) {
        return name;
    }
    const std::size_t dot = name.rfind('.');
    const std::size_t stem = dot == std::string::npos ? name.size() : dot;
    return name.substr(0, stem) + "-" + std::to_string(times) + name.substr(stem);
}

}  // namespace tembrix::report
