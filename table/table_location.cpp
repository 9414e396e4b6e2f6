#include "table_location.h"

#include <system_error>

#include "fill_in.h"
#include "fm_table.h"
#include "program_folder.h"
#include "table_texts.h"

namespace tembrix {

namespace fs = std::filesystem;

TableLocations TableLocations::ForThisProgram() {
    return {ProgramFolder(), fs::path(TEMBRIX_DATA_FROM_PROGRAM), fs::path(TEMBRIX_DATA_DIR)};
}

std::string ConfiguredDataDirectory() {
    return TEMBRIX_DATA_DIR;
}

std::vector<fs::path> TableCandidates(const TableLocations& where) {
    std::vector<fs::path> candidates = {fs::path(kTableFileName)};
    // A place met twice (the program started from its own folder, or the
    // configured folder being the relative one) is looked at once.
    auto same = [](const fs::path& a, const fs::path& b) {
        std::error_code ec;
        return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
    };
    auto add = [&](const fs::path& folder) {
        const fs::path file = (folder / kTableFileName).lexically_normal();
        for (const fs::path& known : candidates) {
            if (same(known, file)) {
                return;
            }
        }
        candidates.push_back(file);
    };
    if (!where.programFolder.empty()) {
        add(where.programFolder);
        add(where.programFolder / where.dataFromProgram);
    }
    if (!where.dataDirectory.empty()) {
        add(where.dataDirectory);
    }
    return candidates;
}

std::optional<fs::path> FindFirstExisting(const std::vector<fs::path>& candidates) {
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        if (fs::exists(candidate, ec)) {
            return candidate;
        }
    }
    return std::nullopt;
}

TableChoice ChooseTable(const TableLocations& where) {
    const std::vector<fs::path> candidates = TableCandidates(where);
    std::vector<std::string> searched;
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        const fs::path shown = fs::absolute(candidate, ec);
        searched.push_back(PathText(ec ? candidate : shown));
    }
    if (const std::optional<fs::path> found = FindFirstExisting(candidates)) {
        return {PathText(*found), std::move(searched), true};
    }
    // The plain name, so that the loader reports the file missing.
    return {kTableFileName, std::move(searched), false};
}

std::string TableWarningText(const TableChoice& choice, const std::string& reason,
                             Language language) {
    const TableTexts& texts = TableTextsFor(language);
    std::string text = FillIn(texts.notLoaded, {{"{file}", kTableFileName}});
    if (!reason.empty()) {
        text += "\n" + reason;
    }
    if (!choice.found) {
        text += "\n" + std::string(texts.lookedIn);
        for (const std::string& place : choice.searched) {
            text += "\n  " + place;
        }
        text += "\n" + FillIn(texts.makeIt, {{"{file}", kTableFileName}});
    }
    return text;
}

std::string PathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

}  // namespace tembrix
