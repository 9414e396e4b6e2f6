#pragma once

#include <filesystem>
#include <string>

namespace tembrix::testing {

// What a finished command left: its exit status (-1 when it did not exit
// normally) and everything it wrote.
struct CommandOutcome {
    int status;
    std::string out;
    std::string err;
};

// Runs a shell command in dir with `input` as its standard input, through
// the files stdin, stdout and stderr in dir.
CommandOutcome RunInDirectory(const std::filesystem::path& dir, const std::string& command,
                              const std::string& input);

std::string ReadWholeFile(const std::filesystem::path& path);

// The shell command that runs the converter built at builtPath, or the one
// that TEMBRIX_CONVERT_COMMAND names (the Windows build under Wine, say).
std::string ConverterCommand(const char* builtPath);

// The same for any program: the one that the environment variable names, or
// the one built at builtPath.
std::string ProgramCommand(const char* builtPath, const char* variable);

}  // namespace tembrix::testing
