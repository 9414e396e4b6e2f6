#include "table_location.h"

#include <filesystem>
#include <system_error>

namespace tembrix {

std::string FindTableFile(const std::string& dataDirectory) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(kTableFileName, ec)) {
        return kTableFileName;
    }
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = exe.parent_path() / kTableFileName;
        if (fs::exists(beside, ec)) {
            return beside.string();
        }
    }
    const fs::path installed = fs::path(dataDirectory) / kTableFileName;
    if (fs::exists(installed, ec)) {
        return installed.string();
    }
    return kTableFileName;
}

}  // namespace tembrix
