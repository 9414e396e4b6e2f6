#include "file_output.h"

#include "replace_file.h"

namespace tembrix::report {

std::string WriteFileBytes(const std::filesystem::path& file, std::string_view bytes) {
    const FreshFileOutcome outcome = WriteFreshFile(file, bytes);
    return outcome.written() ? "" : outcome.subject.string() + ": " + FreshFileReason(outcome);
}

void RemoveStaleTemporariesBeside(const std::filesystem::path& file) {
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

}  // namespace tembrix::report
