#include "table_location.h"

#include <filesystem>
#include <system_error>

namespace tembrix {

std::string FindTableFile(const std::string& dataDirectory) {
    return FindDataFile(kTableFileName, dataDirectory);
}

std::string FindDataFile(const std::string& fileName, const std::string& dataDirectory) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(fileName, ec)) {
        return fileName;
    }
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = exe.parent_path() / fileName;
        if (fs::exists(beside, ec)) {
            return beside.string();
        }
    }
    const fs::path installed = fs::path(dataDirectory) / fileName;
    if (fs::exists(installed, ec)) {
        return installed.string();
    }
    return fileName;
}

}  // namespace tembrix
