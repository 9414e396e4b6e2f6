#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <system_error>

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

// The tests' stand-in for a full disk: with TEMBRIX_TEST_WRITE_ERROR=ENOSPC
// in the environment, every fresh file's write fails as on a full disk, after
// its temporary file was made, so that what follows a failed write can be
// checked on any disk.
bool DiskFullForTests() {
    const char* error = std::getenv("TEMBRIX_TEST_WRITE_ERROR");  // NOLINT(concurrency-mt-unsafe)
    return error != nullptr && std::string_view(error) == "ENOSPC";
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

// The descriptor of this process that file names through the system's
// folders of descriptors (/dev/stdout leads to /proc/self/fd/1, /dev/fd to
// /proc/self/fd): such a name cannot be replaced, and opening it anew would
// start a regular file over again, so the descriptor itself is written to.
// -1 for such a name whose descriptor is not open.
std::optional<int> OwnDescriptor(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path own = std::filesystem::canonical("/proc/self/fd", error);
    if (error) {
        return std::nullopt;
    }
    const std::filesystem::path thread = std::filesystem::canonical("/proc/thread-self/fd", error);
    std::filesystem::path current = file;
    // Followed link by link, as many as the system itself would follow.
    constexpr int kMostLinks = 40;
    for (int link = 0; link <= kMostLinks; ++link) {
        const std::filesystem::path parent = std::filesystem::canonical(
            current.has_parent_path() ? current.parent_path() : ".", error);
        if (error) {
            return std::nullopt;
        }
        if (parent == own || (!thread.empty() && parent == thread)) {
            const std::string name = current.filename().string();
            int fd = -1;
            const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), fd);
            // A descriptor that is not open is still no name to replace.
            if (ec != std::errc() || end != name.data() + name.size() ||
                ::fcntl(fd, F_GETFD) == -1) {
                return -1;
            }
            return fd;
        }
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return std::nullopt;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) {
            return std::nullopt;
        }
        current = target.is_absolute() ? target : parent / target;
    }
    return std::nullopt;
}

// A new file beside file under a name no one else uses, created with mode
// (less the umask): its descriptor, or -1 with errno set.
int CreateTemporary(const std::filesystem::path& file, mode_t mode,
                    std::filesystem::path& temporary) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kAttempts = 16;
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name(kTemporaryPrefix);
        for (std::size_t i = 0; i < kTemporaryRandomLength; ++i) {
            name += kLetters[pick(random)];
        }
        temporary = file;
        temporary.replace_filename(name);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Gives the new file the replaced one's owner, group and mode (in that order:
// a change of owner clears the set-user-ID bit); 0 or the errno value.
int KeepOwnerAndMode(int fd, const struct stat& replaced) {
    struct stat fresh {};
    if (::fstat(fd, &fresh) != 0) {
        return errno;
    }
    if ((fresh.st_uid != replaced.st_uid || fresh.st_gid != replaced.st_gid) &&
        ::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        return errno;
    }
    return ::fchmod(fd, replaced.st_mode & 07777) != 0 ? errno : 0;
}

}  // namespace

FreshFileOutcome WriteFreshFile(const std::filesystem::path& file, std::string_view bytes) {
    FreshFileOutcome outcome;
    outcome.subject = file;
    if (const std::optional<int> fd = OwnDescriptor(file)) {
        outcome.error = *fd >= 0 ? WriteAll(*fd, bytes) : EBADF;
        return outcome;
    }
    struct stat named {};
    const bool exists = ::lstat(file.c_str(), &named) == 0;
    struct stat target {};
    const bool leads = exists && ::stat(file.c_str(), &target) == 0;
    // Said before anything is created, as opening such a name to write says.
    if (leads && S_ISFIFO(target.st_mode)) {
        outcome.refusal = FreshFileOutcome::Refusal::kNamedPipe;
        return outcome;
    }
    if (leads && S_ISDIR(target.st_mode)) {
        if (S_ISLNK(named.st_mode)) {
            outcome.refusal = FreshFileOutcome::Refusal::kLinkToFolder;
        } else {
            outcome.error = EISDIR;
        }
        return outcome;
    }
    if (leads && (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode))) {
        outcome.error = WriteInPlace(file, bytes);
        return outcome;
    }
    // A planted link is replaced, so only a file itself has an owner to keep.
    const bool replacing = exists && S_ISREG(named.st_mode);
    if (replacing && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
        outcome.error = errno;
        return outcome;
    }
    std::filesystem::path temporary;
    // Nobody may read more of the new content than of the old, even before
    // the mode is set.
    const int fd = CreateTemporary(file, replacing ? (named.st_mode & 0777) : 0666, temporary);
    if (fd < 0) {
        outcome.error = errno;
        // The folder refused the new file: it is the folder that needs
        // another mode, not the file.
        if (outcome.error == EACCES || outcome.error == EPERM || outcome.error == EROFS) {
            outcome.subject = file.has_parent_path() ? file.parent_path() : ".";
        }
        return outcome;
    }
    int error = replacing ? KeepOwnerAndMode(fd, named) : 0;
    if (error == 0) {
        error = DiskFullForTests() ? ENOSPC : WriteAll(fd, bytes);
    }
    error = CloseAfter(fd, error);
    if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
    }
    outcome.error = error;
    return outcome;
}

}  // namespace tembrix
