#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tembrix::report {

// Writes bytes to file, replacing what it held. Returns "" on success, else
// "FILE: reason". The file is written fresh (WriteFreshFile): nothing half
// written is ever seen under its name, a failed write leaves it as it was,
// and a symbolic link at the name is replaced, not written through. A device
// (such as /dev/full) is written to as it is.
std::string WriteFileBytes(const std::filesystem::path& file, std::string_view bytes);

// Creates folder when it is missing (its parent must exist). Returns "" when
// the folder is there, else "FOLDER: reason".
std::string EnsureFolder(const std::filesystem::path& folder);

}  // namespace tembrix::report
