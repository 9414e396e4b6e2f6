#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "language.h"

// The command-line programs' arguments, parsed by CLI11 and its complaints
// put in our words: each usage error names the argument and the problem.
namespace tembrix::arguments {

// An option that takes a value, and the value's name in the help and in
// errors ("--offset", "TEXT").
struct ValueName {
    std::string_view option;
    std::string_view value;
};

// A parser that leaves the help text and the errors to the program: CLI11's
// own help flag is off, and unknown options come back to be named.
void PrepareApp(CLI::App& app);

// A flag that takes no value ("--half=1" is a usage error).
CLI::Option* AddFlag(CLI::App& app, const std::string& name, bool& flag);

// Parses args (without the program's name) with app, set up by PrepareApp.
// Returns "" when every argument was taken, else the first problem: an
// unknown option, a missing value, a value given to a flag (in language), or
// what CLI11 says.
std::string Parse(CLI::App& app, const std::vector<std::string>& args,
                  const std::vector<ValueName>& values, Language language);

}  // namespace tembrix::arguments
