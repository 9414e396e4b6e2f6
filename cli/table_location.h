#pragma once

#include <string>

namespace tembrix {

inline constexpr char kTableFileName[] = "fm_table1.dat";

// Where the table is looked for when none is named: the current directory,
// then beside the executable (a build tree), then the installed data
// directory. Returns the first that exists, else the plain name, so that the
// loader reports it missing.
std::string FindTableFile(const std::string& dataDirectory);

}  // namespace tembrix
