#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tembrix::report {

// Writes bytes to file, replacing what it held. Returns "" on success, else
// "FILE: reason". When the write fails a regular file is removed again, so
// that nothing half written stays behind; a device (such as /dev/full) is left
// alone.
std::string WriteFileBytes(const std::filesystem::path& file, std::string_view bytes);

// Creates folder when it is missing (its parent must exist). Returns "" when
// the folder is there, else "FOLDER: reason".
std::string EnsureFolder(const std::filesystem::path& folder);

}  // namespace tembrix::report
