#include "load_whole_file.h"

#include <algorithm>
#include <cstdint>

#include "fill_in.h"
#include "read_only_file.h"

namespace tembrix {
namespace {

// Reads the first readLength bytes of file, which holds at least that many.
std::string LoadOpenFile(ReadOnlyFile& file, std::int64_t readLength, AllocationRegistry& registry,
                         std::uint8_t** block, std::int32_t* length, std::int32_t extraBytes,
                         const TableTexts& texts) {
    *length = static_cast<std::int32_t>(static_cast<std::uint32_t>(readLength));
    const std::int32_t fileLength = *length;
    // A length or total that does not fit a 32-bit count cannot be allocated.
    const std::int64_t total = static_cast<std::int64_t>(fileLength) + extraBytes;
    const bool representable = fileLength >= 0 && extraBytes >= 0 && total <= INT32_MAX;
    const std::int32_t request = representable ? static_cast<std::int32_t>(total) : -1;
    auto* data = static_cast<std::uint8_t*>(registry.TrackedAlloc(request));
    *block = data;
    if (data == nullptr) {
        return std::string(texts.noMemory);
    }

    std::string result;
    if (file.Read(data, fileLength) != fileLength) {
        result = texts.readError;
    }
    for (std::int64_t i = fileLength; i < total; ++i) {
        data[i] = 0;
    }
    return result;
}

}  // namespace

std::string OpenForLoading(ReadOnlyFile& file, const std::string& fileName, Language language) {
    const TableTexts& texts = TableTextsFor(language);
    switch (file.Open(fileName)) {
        case ReadOnlyFile::Opened::kYes:
            return "";
        case ReadOnlyFile::Opened::kNotFound:
            return FillIn(texts.fileNotFound, {{"{file}", fileName}});
        case ReadOnlyFile::Opened::kCannotOpen:
            break;
    }
    return std::string(texts.cannotOpen);
}

std::string LoadWholeFile(const std::string& fileName, AllocationRegistry& registry,
                          std::uint8_t** block, std::int32_t* length, std::int32_t extraBytes,
                          Language language) {
    ReadOnlyFile file;
    if (std::string why = OpenForLoading(file, fileName, language); !why.empty()) {
        return why;
    }
    return LoadWholeOpenFile(file, registry, block, length, extraBytes, language);
}

std::string LoadWholeOpenFile(ReadOnlyFile& file, AllocationRegistry& registry,
                              std::uint8_t** block, std::int32_t* length, std::int32_t extraBytes,
                              Language language) {
    return LoadOpenFile(file, file.length(), registry, block, length, extraBytes,
                        TableTextsFor(language));
}

std::string LoadFileStart(const std::string& fileName, std::int64_t maxBytes,
                          AllocationRegistry& registry, std::uint8_t** block, std::int32_t* length,
                          std::int32_t extraBytes, Language language) {
    ReadOnlyFile file;
    if (std::string why = OpenForLoading(file, fileName, language); !why.empty()) {
        return why;
    }
    return LoadOpenFile(file, std::min(file.length(), maxBytes), registry, block, length,
                        extraBytes, TableTextsFor(language));
}

}  // namespace tembrix
