#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_registry.h"
#include "conversion_modes.h"
#include "conversion_run.h"
#include "language.h"
#include "loaded_table.h"
#include "opll_chip.h"
#include "precise_patch_source.h"
#include "table_location.h"

namespace tembrix {

// What a dialog tells the user after an action of its context menu.
struct Notice {
    enum class Kind { kInformation, kWarning };
    Kind kind = Kind::kInformation;
    std::string text;  // UTF-8

    bool operator==(const Notice&) const = default;
};

// Everything the converter dialog keeps while the program runs, the same on
// every desktop: the chosen table (loaded at the start, released by the exit
// button), the precise set (read when a run first asks for it), the modes,
// the converter with its offset and its last run, and the window title. A
// dialog wires its controls to this object and shows what it returns.
class ConverterSession {
  public:
    // The window's caption, before the words of the modes that are on.
    static constexpr std::string_view kCaption = "Tembrix";

    // The table is loaded into a block recorded in registry. language is that
    // of every text the session gives; modes are on from the start.
    ConverterSession(AllocationRegistry& registry, TableChoice table,
                     Language language = Language::kJapanese, ConversionModes modes = {});
    ConverterSession(const ConverterSession&) = delete;
    ConverterSession& operator=(const ConverterSession&) = delete;
    ~ConverterSession();

    // Loads and prepares the table: "" on success, else the one warning that
    // covers every cause (the loader's own reason is not shown; only a search
    // that found nothing adds where it looked).
    std::string LoadTable();
    // Whether the start loaded the table (still so after the exit button).
    bool tableLoaded() const { return tableLoaded_; }
    // Whether a run can match: the table is loaded and not yet released.
    bool canConvert() const { return table_.loaded(); }

    // A press of the convert button: a run over shell. Nothing without a table.
    void Convert(ConversionShell& shell);
    // Files dropped onto the window (VoiceConverter::ConvertFiles), each read
    // up to the text buffer's size: "" or why they were not converted.
    std::string ConvertFiles(ConversionShell& shell, const std::vector<std::string>& names);
    // The exit button: every block in the registry is released, the table's
    // among them; no run matches afterwards.
    void ReleaseAllBlocks();

    const ConversionModes& modes() const { return modes_; }
    void SetModes(const ConversionModes& modes) { modes_ = modes; }
    // The mode of kModeDescriptions[index] turned on or off.
    void SetMode(std::size_t index, bool on);
    void ToggleMode(std::size_t index);
    // The chip whose built-ins the built-in mode lists (the YM2413 unless
    // chosen from the context menu's chip submenu).
    fmchip::OpllChip chip() const { return chip_; }
    void SetChip(fmchip::OpllChip chip);
    // The window title: the caption, then the words of the modes that are on
    // and the name of a chip other than the YM2413 ("Tembrix — 全体・内蔵",
    // "Tembrix — Whole file, Built-ins, VRC7").
    std::string Title() const;

    Language language() const { return language_; }
    // The offset the dialog's box starts with.
    std::int32_t offset() const { return converter_.offset(); }
    const ConversionRecord& lastRun() const { return converter_.lastRun(); }

    // The context menu's report item: the last run that converted, written
    // as a page into folder (made when missing) and handed to open.
    using PageOpener = std::function<bool(const std::filesystem::path& page)>;
    Notice ShowReport(const std::filesystem::path& folder, const PageOpener& open);
    // The context menu's Furnace item: the last run's instruments, written
    // into the folder that chooseFolder gives. Nothing to say when the user
    // chose no folder (an empty path).
    using FolderChooser = std::function<std::filesystem::path()>;
    std::optional<Notice> SaveForFurnace(const FolderChooser& chooseFolder);
    // The FamiTracker item: the same for the last run's VRC7 instruments.
    std::optional<Notice> SaveForFamiTracker(const FolderChooser& chooseFolder);

    // The context menu's update item: the song file that chooseSong gives,
    // updated in place with the session's modes, the host's half-frequency
    // option and its offset box (auto, or the number it holds). Nothing to
    // say when the user chose no file or there is no table.
    using SongChooser = std::function<std::filesystem::path()>;
    std::optional<Notice> UpdateSongFile(ConversionShell& host, const SongChooser& chooseSong);

  private:
    using InstrumentWriter = std::string (*)(const ConversionRecord& record,
                                             const std::filesystem::path& dir,
                                             std::size_t& written);
    std::optional<Notice> SaveInstruments(const FolderChooser& chooseFolder,
                                          InstrumentWriter write);

    const TableChoice tableChoice_;
    const Language language_;
    LoadedTable table_;
    PrecisePatchSource precise_;
    VoiceConverter converter_;
    ConversionModes modes_;
    fmchip::OpllChip chip_ = fmchip::kDefaultChip;
    bool tableLoaded_ = false;
};

// The modes that a program's arguments (UTF-8, the program's name left out)
// turn on by their command-line options; other arguments are passed over.
ConversionModes ModesFromArguments(const std::vector<std::string>& arguments);

}  // namespace tembrix
