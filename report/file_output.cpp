#include "file_output.h"

#include <cstring>

#include "replace_file.h"

namespace tembrix::report {

std::string WriteFileBytes(const std::filesystem::path& file, std::string_view bytes) {
    const int error = WriteFreshFile(file, bytes);
    return error == 0 ? "" : file.string() + ": " + std::strerror(error);
}

}  // namespace tembrix::report
