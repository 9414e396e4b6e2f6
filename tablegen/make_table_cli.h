#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "fm_table.h"
#include "language.h"

namespace tembrix::tablegen {

inline constexpr int kExitDone = 0;
inline constexpr int kExitWriteFailed = 1;
inline constexpr int kExitUsage = 2;

// The tembrix-make-table command: writes fm_table1.dat (or OUTPUT), or prints
// one record's bins with --record R. args excludes the program name. Returns
// the exit status. Its messages beyond the help are in language.
int RunMakeTable(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 Language language = Language::kEnglish);

}  // namespace tembrix::tablegen
