#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tembrix {

// What stopped a fresh file: the errno value of the step that failed, or a
// name that is refused before anything is written; subject is the name the
// problem concerns (the file, or its folder when no file could be made there).
struct FreshFileOutcome {
    enum class Refusal {
        kNone,
        kNamedPipe,     // a FIFO in a folder: written to, it would wait for a reader
        kLinkToFolder,  // a symbolic link the user named that leads to a folder
    };
    int error = 0;
    Refusal refusal = Refusal::kNone;
    std::filesystem::path subject;

    bool written() const { return error == 0 && refusal == Refusal::kNone; }
};

// Gives file the content bytes as a fresh file: the bytes go into a new file
// in the same folder, which is then renamed over file. Whoever opens file
// meanwhile finds its old content or the new, never a part, and a symbolic
// link planted at file's name is replaced, its target left alone. A file that
// is replaced keeps its owner, group and mode; one the running user may not
// write is refused, as writing it would be, and so is one whose owner cannot
// be kept. Standard output and error, the process's own descriptors
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N) and devices are written in place,
// whatever they lead to. On failure file is as it was, and no temporary file
// stays behind.
FreshFileOutcome WriteFreshFile(const std::filesystem::path& file, std::string_view bytes);

// Why outcome's file was not written, in the words of the system's reasons.
std::string FreshFileReason(const FreshFileOutcome& outcome);

// The temporary files of WriteFreshFile are named ".tembrix-" and six
// letters or digits, short enough beside any name the folder takes.
inline constexpr std::string_view kTemporaryPrefix = ".tembrix-";
inline constexpr std::size_t kTemporaryRandomLength = 6;

// Removes from folder the temporary files that a run killed while writing
// left behind: those of WriteFreshFile's pattern older than ten minutes,
// which no running write still uses. Errors are ignored: nothing depends on it.
void RemoveStaleTemporaries(const std::filesystem::path& folder);

}  // namespace tembrix
