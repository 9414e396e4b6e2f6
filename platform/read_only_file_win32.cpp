#include <windows.h>

#include <algorithm>
#include <string>

#include "read_only_file.h"
#include "wide_text.h"

namespace tembrix {
namespace {

HANDLE AsHandle(std::intptr_t handle) {
    // The handle is kept as an integer so that the header stays free of
    // platform types.
    return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ != -1) {
        ::CloseHandle(AsHandle(handle_));
    }
}

ReadOnlyFile::Opened ReadOnlyFile::Open(const std::string& name) {
    // Bytes as they are: no C runtime, no text mode in between.
    const HANDLE file = ::CreateFileW(Widen(name).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Opened::kNotFound
                                                                              : Opened::kCannotOpen;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    // Devices and pipes open too but are no files to read whole; folders do
    // not open at all without backup semantics.
    LARGE_INTEGER size{};
    if (::GetFileType(file) != FILE_TYPE_DISK || ::GetFileSizeEx(file, &size) == 0) {
        return Opened::kCannotOpen;
    }
    length_ = size.QuadPart;
    return Opened::kYes;
}

std::int64_t ReadOnlyFile::Read(std::uint8_t* into, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        // One ReadFile call moves at most 4 GiB - 1 bytes.
        constexpr std::int64_t kMostAtOnce = 1 << 30;
        const auto want = static_cast<DWORD>(std::min(count - done, kMostAtOnce));
        DWORD got = 0;
        if (::ReadFile(AsHandle(handle_), into + done, want, &got, nullptr) == 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

}  // namespace tembrix
