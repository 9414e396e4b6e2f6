#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tembrix::report {

// Writes bytes to file, replacing what it held. Returns "" on success, else
// "FILE: reason" (or "FOLDER: reason" when no file could be made in its
// folder). The file is written fresh (WriteFreshFile): nothing half written
// is ever seen under its name, a failed write leaves it as it was, and a
// symbolic link at the name is replaced, not written through. A device (such
// as /dev/full) and the process's own descriptors (/dev/stdout, /dev/fd/N)
// are written to as they are; a FIFO and a link to a folder are refused.
std::string WriteFileBytes(const std::filesystem::path& file, std::string_view bytes);

// Clears the folder of file of the temporary files that killed runs left
// there, as a run does once for each folder it writes into.
void RemoveStaleTemporariesBeside(const std::filesystem::path& file);

// Creates folder when it is missing (its parent must exist), and clears it of
// the temporary files that killed runs left there. Returns "" when the folder
// is there, else "FOLDER: reason".
std::string EnsureFolder(const std::filesystem::path& folder);

// The name under which a folder output writes a file called name: name
// itself the first time, then "v16-2.fui", "v16-3.fui" and so on, so no file
// of a run takes another's place; seen holds the names asked for so far.
std::string NumberedFileName(const std::string& name, std::vector<std::string>& seen);

}  // namespace tembrix::report
