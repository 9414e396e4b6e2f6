#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "read_only_file.h"

namespace tembrix {

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

ReadOnlyFile::Opened ReadOnlyFile::Open(const std::string& name) {
    // Without O_NONBLOCK a FIFO of that name would hold the open until some
    // other program writes to it; reads of regular files do not block anyway.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? Opened::kNotFound : Opened::kCannotOpen;
    }
    handle_ = fd;
    struct stat info {};
    // Directories, FIFOs and devices open on this platform but are no files to
    // read whole.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return Opened::kCannotOpen;
    }
    length_ = info.st_size;
    return Opened::kYes;
}

std::int64_t ReadOnlyFile::Read(std::uint8_t* into, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::read(static_cast<int>(handle_), into + done, static_cast<std::size_t>(count - done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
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
