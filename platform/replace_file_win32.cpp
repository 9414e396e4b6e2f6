#include <windows.h>

#include <cerrno>
#include <random>
#include <string>
#include <string_view>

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
    static constexpr std::wstring_view kLetters =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kAttempts = 16;
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::wstring name(kTemporaryPrefix.begin(), kTemporaryPrefix.end());
        for (std::size_t i = 0; i < kTemporaryRandomLength; ++i) {
            name += kLetters[pick(random)];
        }
        temporary = file;
        temporary.replace_filename(name);
        const HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) {
            return handle;
        }
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

FreshFileOutcome WriteFreshFile(const std::filesystem::path& file, std::string_view bytes) {
    FreshFileOutcome outcome;
    outcome.subject = file;
    // Said before anything is created, as other systems say it.
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            outcome.error = EISDIR;
        } else {
            outcome.refusal = FreshFileOutcome::Refusal::kLinkToFolder;
        }
        return outcome;
    }
    std::filesystem::path temporary;
    const HANDLE handle = CreateTemporary(file, temporary);
    if (handle == INVALID_HANDLE_VALUE) {
        outcome.error = ErrnoOf(::GetLastError());
        // The folder refused the new file: it is the folder that needs
        // other rights, not the file.
        if (outcome.error == EACCES) {
            outcome.subject =
                file.has_parent_path() ? file.parent_path() : std::filesystem::path(L".");
        }
        return outcome;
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
        outcome.error = ErrnoOf(error);
    }
    return outcome;
}

}  // namespace tembrix
