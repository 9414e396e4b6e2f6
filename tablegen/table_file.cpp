#include "table_file.h"

#include <cstring>
#include <filesystem>

#include "fill_in.h"
#include "make_table_texts.h"
#include "patch_render.h"
#include "record_voice.h"
#include "replace_file.h"
#include "wide_set.h"

namespace tembrix::tablegen {

std::vector<std::uint8_t> BuildTableBytes() {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(kTableFileBytes));
    for (int index = 0; index < kPatchCount; ++index) {
        for (std::uint16_t bin : RenderRecord(static_cast<FmPatchIndex>(index))) {
            bytes.push_back(static_cast<std::uint8_t>(bin & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(bin >> 8));
        }
    }
    return bytes;
}

std::string WriteBuiltFile(const std::string& path,
                           const std::function<std::vector<std::uint8_t>()>& build,
                           Language language) {
    const std::vector<std::uint8_t> bytes = build();
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    RemoveStaleTemporaries(file.has_parent_path() ? file.parent_path() : ".");
    const FreshFileOutcome outcome =
        WriteFreshFile(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (outcome.written()) {
        return "";
    }
    const std::u8string subject = outcome.subject.u8string();
    return FillIn(MakeTableTextsFor(language).cannotWrite,
                  {{"{why}", FreshFileReason(outcome)},
                   {"{file}", std::string(subject.begin(), subject.end())}});
}

std::string WriteTableFile(const std::string& path, Language language) {
    return WriteBuiltFile(path, BuildTableBytes, language);
}

std::string WriteWideSetFile(const std::string& path, Language language) {
    return WriteBuiltFile(
        path, [] { return EncodeWidePatchSet(BuildWideSet()); }, language);
}

}  // namespace tembrix::tablegen
