#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tembrix {

// What the command-line tools need from the system around them, one build of
// it per platform: names and texts are UTF-8 inside the programs, bytes pass
// through the standard streams untouched.

// Puts standard input, output and error into binary mode and makes a closed
// output pipe a failed write rather than the end of the process.
void PrepareStandardStreams();

// The arguments after the program's name, as UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// std::fopen for a UTF-8 name; mode as for std::fopen.
std::FILE* OpenFile(const std::string& name, const char* mode);

// std::fopen(name, "rb") that never waits: a named pipe (FIFO) is not opened,
// as it would wait for a writer, and sets namedPipe instead.
std::FILE* OpenFileToRead(const std::string& name, bool& namedPipe);

// Reads at most limit bytes of the file called name, or of standard input
// for "-", into bytes. Returns "" when read, else the name (or "standard
// input") with the system's reason. A named pipe is read only as standard
// input.
std::string ReadFileBytes(const std::string& name, std::size_t limit,
                          std::vector<std::uint8_t>& bytes);

// Writes text and a line end to stream (standard error or output); a console
// shows it in its own characters.
void WriteLine(std::FILE* stream, const std::string& text);

}  // namespace tembrix
