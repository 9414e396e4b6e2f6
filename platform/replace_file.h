#pragma once

#include <filesystem>
#include <string_view>

namespace tembrix {

// Gives file the content bytes as a fresh file: the bytes go into a new file
// in the same folder, which is then renamed over file. Whoever opens file
// meanwhile finds its old content or the new, never a part, and a symbolic
// link planted at file's name is replaced, its target left alone. A device or
// pipe at that name (/dev/full, a FIFO) cannot be replaced and is written to
// as it is. Returns 0, or the errno value of the step that failed; file is
// then as it was, and no temporary file stays behind.
int WriteFreshFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tembrix
