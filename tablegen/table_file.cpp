#include "table_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "patch_render.h"
#include "process_io.h"
#include "wide_set.h"

namespace tembrix::tablegen {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string SystemError(const std::string& path, int error) {
    return "cannot write " + path + ": " + std::strerror(error);
}

}  // namespace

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

namespace {

// Opens path first, so that a bad path fails before the bytes are computed.
std::string WriteBytesFile(const std::string& path,
                           const std::function<std::vector<std::uint8_t>()>& build) {
    std::unique_ptr<std::FILE, FileCloser> file(OpenFile(path, "wb"));
    if (!file) {
        return SystemError(path, errno);
    }
    const std::vector<std::uint8_t> bytes = build();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    const int writeError = errno;
    // fclose flushes the buffer: its failure is a write failure too.
    const bool closed = std::fclose(file.release()) == 0;
    const int closeError = errno;
    if (written && closed) {
        return "";
    }
    // A partial file must not pass for a finished one; devices such as
    // /dev/full are left alone.
    std::error_code ignored;
    const std::filesystem::path partial(std::u8string(path.begin(), path.end()));
    if (std::filesystem::is_regular_file(partial, ignored)) {
        std::filesystem::remove(partial, ignored);
    }
    return SystemError(path, written ? closeError : writeError);
}

}  // namespace

std::string WriteTableFile(const std::string& path) {
    return WriteBytesFile(path, BuildTableBytes);
}

std::string WriteWideSetFile(const std::string& path) {
    return WriteBytesFile(path, [] { return EncodeWidePatchSet(BuildWideSet()); });
}

}  // namespace tembrix::tablegen
