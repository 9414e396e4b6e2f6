#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "language.h"

namespace tembrix {

// Where the programs look for the table when none is named, in this order:
//   1. the current directory (the file is then opened by its plain name),
//   2. beside the program (a build tree),
//   3. the data folder relative to the program (an installation under any
//      prefix: <program's folder>/../share/tembrix),
//   4. the data folder fixed when the build was configured.
struct TableLocations {
    std::filesystem::path programFolder;    // empty: places 2 and 3 are left out
    std::filesystem::path dataFromProgram;  // relative to programFolder
    std::filesystem::path dataDirectory;

    // The running program's folder and the layout the build installs.
    static TableLocations ForThisProgram();
};

// The data folder fixed at configuration, for help texts.
std::string ConfiguredDataDirectory();

// The places to look, in order; the first is the plain file name.
std::vector<std::filesystem::path> TableCandidates(const TableLocations& where);

// The first candidate that exists as anything (a directory or a device too:
// the loader then says what is wrong with it), or nothing.
std::optional<std::filesystem::path> FindFirstExisting(
    const std::vector<std::filesystem::path>& candidates);

// The table a program is to load, and where it was looked for.
struct TableChoice {
    // A file named by the user: nothing was searched. Not explicit, so that a
    // plain name can stand wherever a choice is taken.
    TableChoice(std::string named) : file(std::move(named)) {}  // NOLINT
    TableChoice(std::string f, std::vector<std::string> places, bool wasFound)
        : file(std::move(f)), searched(std::move(places)), found(wasFound) {}

    std::string file;                   // the name to open, in UTF-8
    std::vector<std::string> searched;  // every place looked at, absolute, in order
    bool found = true;                  // false: none existed; file is the plain name
};

TableChoice ChooseTable(const TableLocations& where);

// The warning when the table cannot be loaded, in language. Its first line is
// always the same; reason (the loader's text, may be empty) follows it; when
// no table was found, every place searched and how to make the table follow.
std::string TableWarningText(const TableChoice& choice, const std::string& reason = "",
                             Language language = Language::kJapanese);

// A path as UTF-8 text, the form the loader and the messages take.
std::string PathText(const std::filesystem::path& path);

}  // namespace tembrix
