#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "replace_file.h"

namespace tembrix {
namespace {

// Writes all of bytes to fd; 0 or the errno value of the failed write.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Closes fd; a close that fails may have lost written bytes.
int CloseAfter(int fd, int error) {
    const int closed = ::close(fd);
    return error != 0 ? error : (closed != 0 ? errno : 0);
}

int WriteInPlace(const std::filesystem::path& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    return CloseAfter(fd, WriteAll(fd, bytes));
}

// A new file beside file under a name no one else uses: its descriptor, or -1
// with errno set.
int CreateTemporary(const std::filesystem::path& file, std::filesystem::path& temporary) {
    constexpr int kAttempts = 16;
    std::random_device random;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = file;
        temporary.replace_filename("." + file.filename().string() + ".tmp" +
                                   std::to_string(random()));
        // The mode before the umask, as for any file a program creates.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

int WriteFreshFile(const std::filesystem::path& file, std::string_view bytes) {
    struct stat existing {};
    const bool exists = ::lstat(file.c_str(), &existing) == 0;
    if (exists && (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode))) {
        return WriteInPlace(file, bytes);
    }
    // Said before anything is created, as opening a folder for writing says.
    if (exists && S_ISDIR(existing.st_mode)) {
        return EISDIR;
    }
    std::filesystem::path temporary;
    const int fd = CreateTemporary(file, temporary);
    if (fd < 0) {
        return errno;
    }
    int error = WriteAll(fd, bytes);
    // A file that is replaced keeps who may read and write it.
    if (error == 0 && exists && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0) {
        error = errno;
    }
    error = CloseAfter(fd, error);
    if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
    }
    return error;
}

}  // namespace tembrix
