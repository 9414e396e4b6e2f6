#include <windows.h>

#include <cerrno>
#include <random>
#include <string>

#include "replace_file.h"

namespace tembrix {
namespace {

// The C runtime's number for a system error, for messages in its words.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        default:
            return EIO;
    }
}

// A new file beside file under a name no one else uses, or
// INVALID_HANDLE_VALUE with the system's error left for GetLastError.
HANDLE CreateTemporary(const std::filesystem::path& file, std::filesystem::path& temporary) {
    constexpr int kAttempts = 16;
    std::random_device random;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = file;
        temporary.replace_filename(L"." + file.filename().wstring() + L".tmp" +
                                   std::to_wstring(random()));
        const HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) {
            return handle;
        }
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

int WriteFreshFile(const std::filesystem::path& file, std::string_view bytes) {
    // Said before anything is created, as other systems say it.
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return EISDIR;
    }
    std::filesystem::path temporary;
    const HANDLE handle = CreateTemporary(file, temporary);
    if (handle == INVALID_HANDLE_VALUE) {
        return ErrnoOf(::GetLastError());
    }
    DWORD error = 0;
    while (error == 0 && !bytes.empty()) {
        constexpr std::size_t kMaxChunk = 1U << 30U;
        const auto chunk = static_cast<DWORD>(bytes.size() < kMaxChunk ? bytes.size() : kMaxChunk);
        DWORD written = 0;
        if (::WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0) {
            error = ::GetLastError();
        }
        bytes.remove_prefix(written);
    }
    if (::CloseHandle(handle) == 0 && error == 0) {
        error = ::GetLastError();
    }
    // The link or file at the name is replaced, never written through.
    if (error == 0 &&
        ::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        error = ::GetLastError();
    }
    if (error != 0) {
        ::DeleteFileW(temporary.c_str());
        return ErrnoOf(error);
    }
    return 0;
}

}  // namespace tembrix
