#include "program_folder.h"

#include <system_error>

#if defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cstdint>
#include <vector>
#endif

namespace tembrix {

std::filesystem::path ProgramFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
#if defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);  // asks for the size needed
    std::vector<char> buffer(size + 1, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0) {
        return {};
    }
    const fs::path exe = fs::canonical(buffer.data(), ec);
#else
    // Linux, and the BSDs that mount a Linux-compatible /proc.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
#endif
    return ec ? fs::path() : exe.parent_path();
}

}  // namespace tembrix
