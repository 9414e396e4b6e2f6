#include "table_file.h"

#include <cstring>
#include <filesystem>

#include "patch_render.h"
#include "replace_file.h"
#include "wide_set.h"

namespace tembrix::tablegen {

std::vector<std::uint8_t> BuildTableBytes() {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(kTableFileBytes));
    for (int index = 0; index < kPatchCount; ++index) {
        for (std::uint16_t bin : fmchip::RenderRecord(static_cast<FmPatchIndex>(index))) {
            bytes.push_back(static_cast<std::uint8_t>(bin & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(bin >> 8));
        }
    }
    return bytes;
}

std::string WriteBuiltFile(const std::string& path,
                           const std::function<std::vector<std::uint8_t>()>& build) {
    const std::vector<std::uint8_t> bytes = build();
    const int error = WriteFreshFile(std::filesystem::path(std::u8string(path.begin(), path.end())),
                                     {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    return error == 0 ? "" : "cannot write " + path + ": " + std::strerror(error);
}

std::string WriteTableFile(const std::string& path) {
    return WriteBuiltFile(path, BuildTableBytes);
}

std::string WriteWideSetFile(const std::string& path) {
    return WriteBuiltFile(path, [] { return EncodeWidePatchSet(BuildWideSet()); });
}

}  // namespace tembrix::tablegen
