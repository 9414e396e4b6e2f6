/*
 * Gives command-line tools their streams, arguments and files through POSIX calls, passing names
 * and text on as plain bytes.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "process_io.h"

namespace tembrix {

void PrepareStandardStreams() {
    std::signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    // With argc 0 both ends are argv, so the list is empty rather than starting past its end.
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

std::FILE* OpenFile(const std::string& name, const char* mode) {
    return std::fopen(name.c_str(), mode);
}

std::FILE* OpenFileToRead(const std::string& name, bool& namedPipe) {
    namedPipe = false;
    // Opened without waiting, so a FIFO is seen before anyone is waited on.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
        // errno gives no reason in this case, so callers have to look at namedPipe first.
        namedPipe = true;
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = nullptr;
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK was wanted for the open alone; cleared, later reads wait for data as stdio
    // expects.
    if (flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1) {
        file = ::fdopen(fd, "rb");
    }
    if (file == nullptr) {
        // close() may change errno, from which ReadFileBytes takes its reason.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

void WriteLine(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace tembrix
