#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace tembrix::testing {

// What a finished command left: its exit status (-1 when it did not exit
// normally) and everything it wrote.
struct CommandOutcome {
    int status;
    std::string out;
    std::string err;
};

// The environments a program under test runs in, by the language it is to
// speak: every variable that gettext consults is set or unset, so that the
// tests' own environment does not count. The language is named by
// LC_MESSAGES over a C.UTF-8 LANG, which Wine reads too (its interface
// language, with the locale's data found, and UTF-8 arguments).
inline constexpr std::string_view kJapaneseEnvironment =
    "env -u LANGUAGE -u LC_ALL LC_MESSAGES=ja_JP.UTF-8 LANG=C.UTF-8";
inline constexpr std::string_view kEnglishEnvironment =
    "env -u LANGUAGE -u LC_ALL LC_MESSAGES=en_US.UTF-8 LANG=C.UTF-8";

// Each language a program speaks, as the environment that asks for it and
// the text expected in it: English, then Japanese. A test runs the same
// command in each and checks its text.
inline std::array<std::pair<std::string_view, std::string>, 2> InEachLanguage(
    std::string english, std::string japanese) {
    return {
        {{kEnglishEnvironment, std::move(english)}, {kJapaneseEnvironment, std::move(japanese)}}};
}

// Runs a shell command (a program and its arguments) in dir under
// environment, with `input` as its standard input, through the files stdin,
// stdout and stderr in dir.
CommandOutcome RunInDirectory(const std::filesystem::path& dir, const std::string& command,
                              const std::string& input,
                              std::string_view environment = kJapaneseEnvironment);

// True when the programs under test are Windows programs run by Wine (the
// commands are named by the environment): they speak the interface's
// language, which Wine takes from the locale's language, English for C.
bool TestingWindowsPrograms();

std::string ReadWholeFile(const std::filesystem::path& path);

// The shell command that runs the converter built at builtPath, or the one
// that TEMBRIX_CONVERT_COMMAND names (the Windows build under Wine, say).
std::string ConverterCommand(const char* builtPath);

// The same for any program: the one that the environment variable names, or
// the one built at builtPath.
std::string ProgramCommand(const char* builtPath, const char* variable);

}  // namespace tembrix::testing
