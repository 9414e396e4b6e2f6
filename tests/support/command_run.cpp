/*
 * Builds shell commands for programs under test, runs them and collects what they leave. A
 * non-empty environment variable replaces the built path, and the same check on two such variables
 * detects Windows runs. Each run exchanges its data through files in one directory, read back
 * after the shell returns.
 */
#include "command_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tembrix::testing {

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TestingWindowsPrograms() {
    for (const char* variable : {"TEMBRIX_CONVERT_COMMAND", "TEMBRIX_RENDER_COMMAND"}) {
        const char* other = std::getenv(variable);
        if (other != nullptr && *other != '\0') {
            return true;
        }
    }
    return false;
}

std::string ConverterCommand(const char* builtPath) {
    return ProgramCommand(builtPath, "TEMBRIX_CONVERT_COMMAND");
}

std::string ProgramCommand(const char* builtPath, const char* variable) {
    const char* other = std::getenv(variable);
    // An override goes in unquoted, so it may hold several words; the built path is quoted so that
    // spaces do not split it.
    return other != nullptr && *other != '\0' ? other : "'" + std::string(builtPath) + "'";
}

CommandOutcome RunInDirectory(const std::filesystem::path& dir, const std::string& command,
                              const std::string& input, std::string_view environment) {
    // The temporary stream closes at the end of this statement, so the input is written out before
    // the shell opens it.
    std::ofstream(dir / "stdin", std::ios::binary | std::ios::trunc) << input;
    const std::string line = "cd '" + dir.string() + "' && " + std::string(environment) + " " +
                             command + " < stdin > stdout 2> stderr";
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(dir / "stdout"),
            ReadWholeFile(dir / "stderr")};
}

}  // namespace tembrix::testing
