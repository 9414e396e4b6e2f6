#include "load_whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdint>
#ifdef _WIN32
#include <io.h>
#include <filesystem>
#else
#include <unistd.h>
#endif

namespace tembrix {
namespace {

#ifdef _WIN32
// The name is UTF-8: the wide call reaches every path, whatever the ANSI code
// page. Binary mode, or the C runtime would stop at Ctrl-Z and fold CR LF.
int OpenForReading(const std::string& fileName) {
    const std::filesystem::path path(std::u8string(fileName.begin(), fileName.end()));
    return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}
#else
// Without O_NONBLOCK a FIFO of that name would hold the open until some
// other program writes to it; reads of regular files do not block anyway.
int OpenForReading(const std::string& fileName) {
    return ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}
#endif

// Closes the descriptor on every path out of the loader.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// Reads until count bytes have arrived, the file ends, or the system reports an
// error; returns the number of bytes read, or -1 on error.
std::int64_t ReadFully(int fd, std::uint8_t* into, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, into + done, static_cast<std::size_t>(count - done));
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

}  // namespace

std::string LoadWholeFile(const std::string& fileName, AllocationRegistry& registry,
                          std::uint8_t** block, std::int32_t* length, std::int32_t extraBytes) {
    FileHandle file(OpenForReading(fileName));
    if (file.get() < 0) {
        if (errno == ENOENT) {
            return fileName + kFileNotFoundSuffix;
        }
        return kCannotOpenText;
    }
    struct stat info {};
    // Directories, FIFOs and devices open on this platform but are no files to
    // read whole: their length says nothing about their content.
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return kCannotOpenText;
    }

    *length = static_cast<std::int32_t>(static_cast<std::uint32_t>(info.st_size));
    const std::int32_t fileLength = *length;
    // A length or total that does not fit a 32-bit count cannot be allocated.
    const std::int64_t total = static_cast<std::int64_t>(fileLength) + extraBytes;
    const bool representable = fileLength >= 0 && extraBytes >= 0 && total <= INT32_MAX;
    const std::int32_t request = representable ? static_cast<std::int32_t>(total) : -1;
    auto* data = static_cast<std::uint8_t*>(registry.TrackedAlloc(request));
    *block = data;
    if (data == nullptr) {
        return kNoMemoryText;
    }

    std::string result;
    if (ReadFully(file.get(), data, fileLength) != fileLength) {
        result = kReadErrorText;
    }
    for (std::int64_t i = fileLength; i < total; ++i) {
        data[i] = 0;
    }
    return result;
}

}  // namespace tembrix
