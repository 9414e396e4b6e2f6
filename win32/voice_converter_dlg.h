#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "conversion_modes.h"
#include "conversion_run.h"
#include "converter_session.h"
#include "language.h"

namespace tembrix::win32 {

// The hourglass while a conversion runs; the cursor from before comes back
// when the run reports or ends.
class WaitCursor {
  public:
    void Show();
    void Restore();

  private:
    HCURSOR previous_ = nullptr;
    bool shown_ = false;
};

// The one window, a thin object over dialog template 102: the dialog manager
// creates and lays out the controls and gives Tab, Enter and Escape; this
// object wires them to a session and hands a conversion run its options, the
// clipboard and a message box.
class CVoiceConverterDlg : public ConversionShell {
  public:
    // The values the dialog ends with.
    static constexpr INT_PTR kIdOk = IDOK;
    static constexpr INT_PTR kIdCancel = IDCANCEL;

    // title captions every message box. The dialog speaks the session's
    // language: the template's Japanese words are replaced at the start
    // under English.
    CVoiceConverterDlg(ConverterSession& session, std::wstring title);
    CVoiceConverterDlg(const CVoiceConverterDlg&) = delete;
    CVoiceConverterDlg& operator=(const CVoiceConverterDlg&) = delete;
    ~CVoiceConverterDlg() override;

    // Runs the dialog modally from the program's resources; returns what it
    // ended with, or -1 when it could not be created.
    INT_PTR DoModal(HINSTANCE instance);

    // Where the context menu's report item writes the last run's page, and
    // what opens it: by default the user's local application data folder and
    // the default browser. Tests put both elsewhere.
    struct ReportPlace {
        std::filesystem::path folder;
        std::function<bool(const std::filesystem::path& page)> open;
    };
    void SetReportPlace(ReportPlace place) { reportPlace_ = std::move(place); }

    // What a conversion run asks of the window.
    bool ReadHalfFrequencyOption() override;
    ConversionModes ReadModes() override { return session_.modes(); }
    std::string ReadOffsetText() override;
    std::optional<std::int64_t> ReadClipboardText(TextBuffer& buffer) override;
    bool WriteClipboardText(const TextBuffer& buffer, std::int64_t size) override;
    void ShowStatusMessage(const std::string& text) override;

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    BOOL OnInitDialog();
    void OnCommand(int id);
    void OnConvert();
    void OnExit();
    void SetIcons(HINSTANCE instance);
    // The modes: checkable items in the system menu and in a context menu,
    // and named in the window title while on.
    void AddModesToSystemMenu();
    void OnContextMenu(LPARAM where);
    // Files dropped onto the window, converted as a copy would be.
    void OnDropFiles(HDROP drop);
    // The context menu's item: the last run's Furnace instruments into a
    // folder the user picks.
    void OnSaveForFurnace();
    // The FamiTracker item: the same for the last run's VRC7 instruments.
    void OnSaveForFamiTracker();
    // Asks for a folder (the browser titled title) and saves the last run's
    // instruments there with save, then says how it went.
    using InstrumentSaver =
        std::optional<Notice> (ConverterSession::*)(const ConverterSession::FolderChooser&);
    void SaveInstruments(InstrumentSaver save, std::string_view title);
    void OnUpdateSong();
    // The context menu's report item: the last run's page, written and opened.
    void OnShowReport();
    bool ToggleMode(UINT command);
    void ShowModes();
    void ShowNotice(const Notice& notice);
    void CentreOnScreen();

    ConverterSession& session_;
    const std::wstring title_;
    HWND window_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    WaitCursor waitCursor_;
    ReportPlace reportPlace_;
};

// The context menu's command that shows the last run's report; the dialog
// also takes it as a WM_COMMAND.
inline constexpr UINT kShowReportCommand = 0x1800;
// The context menu's command that saves the last run's Furnace instruments.
inline constexpr UINT kSaveForFurnaceCommand = 0x2000;
// The context menu's command that saves the last run's FamiTracker instruments.
inline constexpr UINT kSaveForFamiTrackerCommand = 0x2400;

// The context menu's chip submenu: chip i of fmchip::kOpllChips is this
// command plus i.
inline constexpr UINT kFirstChipCommand = 0x2800;

// The context menu's command that updates a song file the user chooses.
inline constexpr UINT kUpdateSongCommand = 0x2C00;

// The dialog's context menu in language: the modes, checked as on, then the
// song file's update, the report, Furnace and FamiTracker items, then the chip submenu with chip
// checked.
HMENU CreateContextMenu(const ConversionModes& modes, Language language = Language::kJapanese,
                        fmchip::OpllChip chip = fmchip::kDefaultChip);

// Replaces the texts of dialog's controls that are the template's Japanese
// words with their English ones (kEnglishControlTexts) under English.
void ShowControlTexts(HWND dialog, Language language);

// The folder the report goes into by default: tembrix in the user's local
// application data (as a cache, it is rewritten each time), or in the
// temporary folder when Windows does not say where that is.
std::filesystem::path DefaultReportFolder();

// The application title: the program file's name without its extension.
std::wstring ApplicationTitle();

}  // namespace tembrix::win32
