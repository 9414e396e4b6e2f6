#include <windows.h>
// After windows.h, which it builds on.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <memory>

#include "process_io.h"
#include "wide_text.h"

namespace tembrix {
namespace {

struct LocalFreer {
    void operator()(wchar_t** block) const { ::LocalFree(block); }
};

}  // namespace

void PrepareStandardStreams() {
    // The C runtime's text mode would turn LF into CR LF (CR CR LF for our
    // CR LF output) and stop reading at Ctrl-Z. Windows has no SIGPIPE: a
    // write to a closed pipe fails, which the converter reports.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

std::vector<std::string> CommandLineArguments(int /*argc*/, char** /*argv*/) {
    // argv holds the arguments in the ANSI code page, which cannot spell every
    // file name: take them from the wide command line instead.
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalFreer> wide(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<std::string> args;
    for (int i = 1; wide && i < count; ++i) {
        args.push_back(Narrow(wide.get()[i]));
    }
    return args;
}

std::FILE* OpenFile(const std::string& name, const char* mode) {
    const std::wstring path = Widen(name);
    std::FILE* file = ::_wfopen(path.c_str(), Widen(mode).c_str());
    // Windows refuses to open a folder at all; name the reason as other
    // systems do when they come to read it.
    if (file == nullptr && errno == EACCES) {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
        }
    }
    return file;
}

std::FILE* OpenFileToRead(const std::string& name, bool& namedPipe) {
    // Named pipes live outside the folders here; a file name is a file.
    namedPipe = false;
    return OpenFile(name, "rb");
}

void WriteLine(std::FILE* stream, const std::string& text) {
    // A console shows UTF-8 bytes as its own code page would read them; give
    // it characters. Files and pipes get the bytes as on every platform.
    // The C runtime hands out the system's handle as an integer.
    const auto handle = reinterpret_cast<HANDLE>(  // NOLINT(performance-no-int-to-ptr)
        ::_get_osfhandle(::_fileno(stream)));
    DWORD consoleMode = 0;
    if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &consoleMode) != 0) {
        std::fflush(stream);
        const std::wstring line = Widen(text) + L"\r\n";
        DWORD written = 0;
        ::WriteConsoleW(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace tembrix
