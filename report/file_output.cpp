#include "file_output.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace tembrix::report {

std::string WriteFileBytes(const std::filesystem::path& file, std::string_view bytes) {
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        return file.string() + ": " + (errno != 0 ? std::strerror(errno) : "cannot open");
    }
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // Closing hands the last buffered bytes to the system, which may refuse them.
    if (out) {
        out.close();
    }
    if (out) {
        return "";
    }
    const int reason = errno;
    if (out.is_open()) {
        out.close();
    }
    std::error_code ignored;
    if (std::filesystem::is_regular_file(file, ignored)) {
        std::filesystem::remove(file, ignored);
    }
    return file.string() + ": " + (reason != 0 ? std::strerror(reason) : "write error");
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
