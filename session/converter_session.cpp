/*
 * Turns the choices made in the converter dialog into runs, files and messages without touching a
 * window itself: shells, choosers and the page opener arrive as parameters. All conversion goes
 * through one converter working on the loaded table, so Convert, ConvertFiles and UpdateSongFile
 * first ask canConvert. The report and instrument actions ask instead whether the converter holds
 * a converted run. Results come back as strings or notices, and an empty optional means there is
 * nothing to tell the user.
 */
#include "converter_session.h"

#include <system_error>
#include <utility>

#include "file_output.h"
#include "fill_in.h"
#include "furnace_files.h"
#include "process_io.h"
#include "report_html.h"
#include "report_item.h"
#include "song_update.h"
#include "song_update_texts.h"
#include "wide_patch_file.h"

namespace tembrix {
namespace {

// u8string gives UTF-8 on every platform, whereas string() follows the narrow system encoding on
// Windows and could fail on or lose characters of a path.
std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

Notice Information(std::string text) {
    return {Notice::Kind::kInformation, std::move(text)};
}

Notice Warning(std::string text) {
    return {Notice::Kind::kWarning, std::move(text)};
}

}  // namespace

// Members are built in the order the class declares them, and that order matters. The parameter is
// moved from at once, so precise_ takes its file from tableChoice_; converter_ receives the view
// of table_ and the address of precise_, so both are declared before it and destroyed after it.
ConverterSession::ConverterSession(AllocationRegistry& registry, TableChoice table,
                                   Language language, ConversionModes modes)
    : tableChoice_(std::move(table)),
      language_(language),
      table_(registry),
      precise_(
          ReadPreciseSetLater(tableChoice_.file, WideSetFileBeside(tableChoice_.file), language_),
          language_),
      converter_(table_.view(), &precise_),
      modes_(modes) {
    converter_.SetLanguage(language_);
}

ConverterSession::~ConverterSession() = default;

std::string ConverterSession::LoadTable() {
    if (!table_.Load(tableChoice_.file, language_).empty()) {
        return TableWarningText(tableChoice_, "", language_);
    }
    tableLoaded_ = true;
    return "";
}

void ConverterSession::Convert(ConversionShell& shell) {
    if (canConvert()) {
        converter_.RunConversion(shell);
    }
}

std::string ConverterSession::ConvertFiles(ConversionShell& shell,
                                           const std::vector<std::string>& names) {
    // An empty result also covers the case where nothing was run, so it does not by itself prove a
    // conversion.
    if (!canConvert() || names.empty()) {
        return "";
    }
    return converter_.ConvertFiles(
        shell, names, [](const std::string& name, std::vector<std::uint8_t>& bytes) {
            return ReadFileBytes(name, static_cast<std::size_t>(TextBuffer::kSize), bytes);
        });
}

void ConverterSession::ReleaseAllBlocks() {
    table_.ReleaseAllBlocks();
}

void ConverterSession::SetMode(std::size_t index, bool on) {
    // The flag is a pointer to a member of ConversionModes, so the index picks the switch through
    // the description table, and at() throws when it is out of range.
    modes_.*(kModeDescriptions.at(index).flag) = on;
}

void ConverterSession::ToggleMode(std::size_t index) {
    bool& on = modes_.*(kModeDescriptions.at(index).flag);
    on = !on;
}

// The choice lives in two places, chip_ for the title and the converter's pitch for its runs, so
// both change together here.
void ConverterSession::SetChip(fmchip::OpllChip chip) {
    chip_ = chip;
    // The built-ins are heard at the default note, as before, on this chip.
    BuiltinPitch pitch;
    pitch.chip = chip;
    converter_.SetBuiltinPitch(pitch);
}

std::string ConverterSession::Title() const {
    std::string title(kCaption);
    // The dash stands only before the first word; later words get the language's own separator.
    // With no mode on and the VRC7 chosen, the chip name takes the dash: "Tembrix — VRC7".
    std::string_view separator = " — ";
    for (const ModeDescription& mode : kModeDescriptions) {
        if (modes_.*mode.flag) {
            title.append(separator).append(TitleWord(mode, language_));
            separator = TitleWordSeparator(language_);
        }
    }
    if (chip_ != fmchip::kDefaultChip) {
        title.append(separator).append(fmchip::ChipName(chip_));
    }
    return title;
}

Notice ConverterSession::ShowReport(const std::filesystem::path& folder, const PageOpener& open) {
    const report::ReportItemTexts& texts = report::ReportItemTextsFor(language_);
    // Unlike SaveInstruments, which takes lastRun, this keeps offering the earlier converted run
    // after a later one that converted nothing.
    const ConversionRecord& run = converter_.lastConvertedRun();
    if (!run.converted) {
        return Information(std::string(texts.noRun));
    }
    // A folder that cannot be made shows as the page that cannot be written.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // Going through u8string makes the path read the name as UTF-8, not in the system's narrow
    // encoding.
    const std::filesystem::path page =
        folder / std::filesystem::path(
                     std::u8string(report::kReportFileName.begin(), report::kReportFileName.end()));
    if (const std::string why = report::WriteReport(run, page); !why.empty()) {
        return Warning(std::string(texts.notWritten) + "\n" + why);
    }
    // The page is already on disk here, so a failed opening still names it for the user to open by
    // hand.
    if (!open(page)) {
        return Warning(std::string(texts.notOpened) + "\n" + Utf8(page));
    }
    return Information(std::string(texts.written) + "\n" + Utf8(page));
}

std::optional<Notice> ConverterSession::SaveForFurnace(const FolderChooser& chooseFolder) {
    return SaveInstruments(chooseFolder, report::WriteFurnaceInstruments);
}

std::optional<Notice> ConverterSession::SaveForFamiTracker(const FolderChooser& chooseFolder) {
    return SaveInstruments(chooseFolder, report::WriteFamiTrackerInstruments);
}

std::optional<Notice> ConverterSession::SaveInstruments(const FolderChooser& chooseFolder,
                                                        InstrumentWriter write) {
    const report::FurnaceItemTexts& texts = report::FurnaceItemTextsFor(language_);
    const ConversionRecord& run = converter_.lastRun();
    // Checked before the chooser runs, so nobody picks a folder for a run that has nothing to
    // write.
    if (!run.converted) {
        return Information(std::string(report::ReportItemTextsFor(language_).noRun));
    }
    const std::filesystem::path folder = chooseFolder();
    if (folder.empty()) {
        return std::nullopt;
    }
    std::size_t written = 0;
    if (const std::string why = write(run, folder, written); !why.empty()) {
        return Warning(std::string(texts.notWritten) + "\n" + why);
    }
    return Information(FillIn(texts.saved, {{"{count}", std::to_string(written)}}) + "\n" +
                       Utf8(folder));
}

std::optional<Notice> ConverterSession::UpdateSongFile(ConversionShell& host,
                                                       const SongChooser& chooseSong) {
    if (!canConvert()) {
        return std::nullopt;
    }
    const std::filesystem::path song = chooseSong();
    if (song.empty()) {
        return std::nullopt;
    }
    const std::string name = Utf8(song);
    std::vector<std::uint8_t> bytes;
    // Read whole: a song longer than a run reads is refused, not cut.
    const auto limit = static_cast<std::size_t>(TextBuffer::kSize) + kByteOrderMarkSize;
    // Asking for one byte more than the limit keeps an overlong song distinguishable: it arrives
    // with more than limit bytes, while one that just fits has at most limit.
    if (const std::string why = ReadFileBytes(name, limit + 1, bytes); !why.empty()) {
        return Warning(why);
    }
    SongUpdateOptions options;
    // For an automatic offset, options.offset keeps its initial value.
    if (const std::string offset = host.ReadOffsetText(); !IsAutoOffsetText(offset)) {
        options.offset = ParseOffsetText(FoldFullWidthNumber(offset));
    }
    const SongUpdateOutcome outcome =
        RunSongUpdate(converter_, bytes, Utf8(song.filename()), host.ReadHalfFrequencyOption(),
                      modes_, options, language_);
    // The update exists only in memory so far, so returning here leaves the song file as it was.
    if (!outcome.failure.empty() || outcome.update.refused()) {
        return Warning(outcome.status);
    }
    // An unchanged song is not rewritten, yet still ends in the information notice with its
    // status.
    if (outcome.update.changed()) {
        if (const std::string why = report::WriteFileBytes(song, outcome.update.bytes);
            !why.empty()) {
            return Warning(std::string(SongUpdateTextsFor(language_).notWritten) + "\n" + why);
        }
    }
    return Information(name + "\n" + outcome.status);
}

ConversionModes ModesFromArguments(const std::vector<std::string>& arguments) {
    ConversionModes modes;
    for (const std::string& argument : arguments) {
        for (const ModeDescription& mode : kModeDescriptions) {
            // Options must match exactly, and repeating one is harmless because the flag is set,
            // not toggled.
            if (argument == mode.option) {
                modes.*mode.flag = true;
            }
        }
    }
    return modes;
}

}  // namespace tembrix
