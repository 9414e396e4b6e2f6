#include "file_output.h"

#include <cstring>

#include "replace_file.h"

namespace tembrix::report {

std::string WriteFileBytes(const std::filesystem::path& file, std::string_view bytes) {
    const int error = WriteFreshFile(file, bytes);
    return error == 0 ? "" : file.string() + ": " + std::strerror(error);
}

std::string EnsureFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directory(folder, error);
        if (error) {
            return folder.string() + ": " + error.message();
        }
    }
    return "";
}

}  // namespace tembrix::report
