#pragma once

#include <filesystem>

namespace tembrix {

// The folder of the running program's executable, or an empty path when the
// platform cannot tell. One implementation per platform, chosen by the build:
// program_folder_posix.cpp, program_folder_win32.cpp.
std::filesystem::path ProgramFolder();

}  // namespace tembrix
