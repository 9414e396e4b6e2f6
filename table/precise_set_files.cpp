#include "precise_set_files.h"

#include <utility>

#include "fill_in.h"
#include "fm_table.h"
#include "load_whole_file.h"
#include "table_texts.h"
#include "wide_patch_file.h"

namespace tembrix {
namespace {

std::string NameFailure(const std::string& fileName, const std::string& why) {
    // The loader's "not found" text already names the file.
    return why.rfind(fileName, 0) == 0 ? why : fileName + ": " + why;
}

}  // namespace

PreciseSetFiles::PreciseSetFiles(std::string tableFile, const std::string& wideFile,
                                 Language language)
    : tableFile_(std::move(tableFile)), registry_(std::make_unique<AllocationRegistry>()) {
    // Only the table's records are read, and no more of the wide set than
    // its largest size (a longer file is refused for its size). One spare
    // byte: an empty file must not ask the registry for 0 bytes, which would
    // be its release.
    std::uint8_t* tableBlock = nullptr;
    std::int32_t tableLength = 0;
    tableWhy_ = LoadFileStart(tableFile_, kTableFileBytes, *registry_, &tableBlock, &tableLength, 1,
                              language);
    if (tableWhy_.empty() && tableLength < kTableFileBytes) {
        tableWhy_ = TableTextsFor(language).tableTooShort;
    }
    std::uint8_t* wideBlock = nullptr;
    std::int32_t wideLength = 0;
    std::string why = LoadFileStart(wideFile, WideSetFileBytes(kMaxWideFamilies) + 1, *registry_,
                                    &wideBlock, &wideLength, 1, language);
    if (why.empty()) {
        why =
            DecodeWidePatchSet({wideBlock, static_cast<std::size_t>(wideLength)}, wide_, language);
    }
    if (!why.empty()) {
        wideWhy_ = NameFailure(wideFile, why);
        // A set never made is the usual reason: say how to make it.
        const TableTexts& t = TableTextsFor(language);
        if (why == FillIn(t.fileNotFound, {{"{file}", wideFile}})) {
            wideWhy_ += "\n" + FillIn(t.makeWide, {{"{file}", kWideSetFileName}});
        }
    }
    if (sound()) {
        table_ = {tableBlock, static_cast<std::size_t>(tableLength)};
    }
}

PreciseSetReader ReadPreciseSetLater(std::string tableFile, std::string wideFile,
                                     Language language) {
    return [tableFile = std::move(tableFile), wideFile = std::move(wideFile), language] {
        return PreciseSetFiles(tableFile, wideFile, language);
    };
}

std::string PreciseSetFailure(const std::string& tableFile, const std::string& tableWhy,
                              const std::string& wideWhy) {
    if (tableWhy.empty()) {
        return wideWhy;
    }
    return NameFailure(tableFile, tableWhy) + (wideWhy.empty() ? "" : "\n" + wideWhy);
}

}  // namespace tembrix
