#pragma once

#include <cstdint>
#include <string>

namespace tembrix {

// A regular file opened for reading, closed with the object. The platform's
// file calls live in one file per platform, chosen by the build:
// read_only_file_posix.cpp, read_only_file_win32.cpp.
class ReadOnlyFile {
  public:
    enum class Opened { kYes, kNotFound, kCannotOpen };

    ReadOnlyFile() = default;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // Opens name (UTF-8) for reading only, never creating it. Anything but a
    // regular file (a directory, a FIFO, a device) cannot be opened: its
    // length says nothing about its content.
    Opened Open(const std::string& name);

    // The file's length in bytes when it was opened.
    std::int64_t length() const { return length_; }

    // Reads until count bytes have arrived, the file ends, or the system
    // reports an error; returns the number of bytes read, or -1 on error.
    std::int64_t Read(std::uint8_t* into, std::int64_t count);

  private:
    std::intptr_t handle_ = -1;
    std::int64_t length_ = 0;
};

}  // namespace tembrix
