/*
 * Reads a file or standard input into memory, slice by slice, and words any failure for the user.
 * Bytes that arrived before a read error stay in the buffer, and input beyond the limit is left
 * unread without an error.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "process_io.h"

namespace tembrix {

std::string ReadFileBytes(const std::string& name, std::size_t limit,
                          std::vector<std::uint8_t>& bytes) {
    bool namedPipe = false;
    std::FILE* file = name == "-" ? stdin : OpenFileToRead(name, namedPipe);
    bytes.clear();
    if (namedPipe) {
        return name + ": a named pipe (FIFO) is not read; only standard input may be a pipe";
    }
    if (file == nullptr) {
        return name + ": " + std::strerror(errno);
    }
    // The bytes grow with the input, from a page on, so a short or empty
    // file costs little memory and few fresh pages.
    constexpr std::size_t kFirstSlice = 4 * 1024;
    constexpr std::size_t kSlice = 64 * 1024;
    // Cleared so that a stale value is not reported; EIO stands in when a failed read sets none.
    errno = 0;
    bool more = true;
    while (more && bytes.size() < limit) {
        const std::size_t have = bytes.size();
        // Each slice matches what is already held, within bounds: 4, 4, 8, 16, 32, 64, 64 KiB, cut
        // to what the limit leaves.
        const std::size_t want = std::min(std::clamp(have, kFirstSlice, kSlice), limit - have);
        bytes.resize(have + want);
        const std::size_t got = std::fread(bytes.data() + have, 1, want, file);
        bytes.resize(have + got);
        // A short count means the end or an error; ferror tells them apart below.
        more = got == want;
    }
    std::string why;
    if (std::ferror(file) != 0) {
        why = (name == "-" ? "standard input" : name) + ": " +
              std::strerror(errno != 0 ? errno : EIO);
    }
    if (file != stdin) {
        std::fclose(file);
    }
    return why;
}

}  // namespace tembrix
