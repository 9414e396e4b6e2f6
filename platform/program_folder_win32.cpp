#include <windows.h>

#include <string>

#include "program_folder.h"

namespace tembrix {

std::filesystem::path ProgramFolder() {
    // The wide call: a narrow one would give the path in the ANSI code page.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0) {
            return {};
        }
        if (got < buffer.size()) {
            buffer.resize(got);
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);  // cut short: try a larger buffer
    }
}

}  // namespace tembrix
