#include "voice_converter_dlg.h"

// After windows.h, which they build on.
#include <commdlg.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "clipboard_exchange.h"
#include "dialog_texts.h"
#include "furnace_files.h"
#include "report_item.h"
#include "resource.h"
#include "song_update_texts.h"
#include "wide_text.h"

namespace tembrix::win32 {
namespace {

// Commands of the mode items, one apart from the next by 16: the system menu
// keeps the low four bits of its commands for itself. Below 0xF000, where the
// system's own commands begin.
constexpr UINT kFirstModeCommand = 0x1000;
constexpr UINT kModeCommandStep = 0x10;

UINT ModeCommand(std::size_t mode) {
    return kFirstModeCommand + static_cast<UINT>(mode) * kModeCommandStep;
}

void CheckModeItems(HMENU menu, const ConversionModes& modes) {
    for (std::size_t i = 0; i < kModeDescriptions.size(); ++i) {
        const bool on = modes.*kModeDescriptions[i].flag;
        ::CheckMenuItem(menu, ModeCommand(i), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    }
}

void AppendModeItems(HMENU menu, const ConversionModes& modes, Language language) {
    for (std::size_t i = 0; i < kModeDescriptions.size(); ++i) {
        ::AppendMenuW(menu, MF_STRING, ModeCommand(i),
                      Widen(MenuText(kModeDescriptions[i], language)).c_str());
    }
    CheckModeItems(menu, modes);
}

// The page in the default browser, as the shell opens an .html file.
bool OpenInDefaultBrowser(const std::filesystem::path& page) {
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", page.wstring().c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Values above 32 mean success.
    return result > 32;
}

}  // namespace

HMENU CreateContextMenu(const ConversionModes& modes, Language language, fmchip::OpllChip chip) {
    const HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr) {
        return nullptr;
    }
    AppendModeItems(menu, modes, language);
    // Actions go below the modes: a song file updated in place, then those
    // on the last run.
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, kUpdateSongCommand,
                  Widen(SongUpdateTextsFor(language).menuItem).c_str());
    ::AppendMenuW(menu, MF_STRING, kShowReportCommand,
                  Widen(report::ReportItemTextsFor(language).showReport).c_str());
    ::AppendMenuW(menu, MF_STRING, kSaveForFurnaceCommand,
                  Widen(report::FurnaceItemTextsFor(language).saveForFurnace).c_str());
    ::AppendMenuW(menu, MF_STRING, kSaveForFamiTrackerCommand,
                  Widen(report::FamiTrackerItemTextsFor(language).saveForFamiTracker).c_str());
    // Last, apart: the chip whose built-ins the built-in mode lists.
    if (const HMENU chips = ::CreatePopupMenu(); chips != nullptr) {
        UINT checked = kFirstChipCommand;
        for (std::size_t i = 0; i < fmchip::kOpllChips.size(); ++i) {
            const UINT command = kFirstChipCommand + static_cast<UINT>(i);
            ::AppendMenuW(chips, MF_STRING, command,
                          Widen(ChipMenuText(fmchip::kOpllChips[i], language)).c_str());
            if (fmchip::kOpllChips[i] == chip) {
                checked = command;
            }
        }
        const UINT last = kFirstChipCommand + static_cast<UINT>(fmchip::kOpllChips.size()) - 1;
        ::CheckMenuRadioItem(chips, kFirstChipCommand, last, checked, MF_BYCOMMAND);
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        // The menu owns the submenu from here and destroys it with itself.
        ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(chips),
                      Widen(ChipMenuTitle(language)).c_str());
    }
    return menu;
}

void ShowControlTexts(HWND dialog, Language language) {
    if (language != Language::kEnglish) {
        return;
    }
    // By their words rather than their ids: the labels have none.
    for (HWND control = ::GetWindow(dialog, GW_CHILD); control != nullptr;
         control = ::GetWindow(control, GW_HWNDNEXT)) {
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
        for (const ControlText& words : kEnglishControlTexts) {
            if (text == words.japanese) {
                ::SetWindowTextW(control, std::wstring(words.english).c_str());
            }
        }
    }
}

std::filesystem::path DefaultReportFolder() {
    PWSTR folder = nullptr;
    std::filesystem::path base;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) {
        base = folder;
    } else {
        // A profile without local application data: the temporary folder.
        std::error_code ignored;
        base = std::filesystem::temp_directory_path(ignored);
    }
    ::CoTaskMemFree(folder);
    return base / Widen(report::kReportFolder);
}

std::wstring ApplicationTitle() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // cut short: try a larger buffer
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: "Tembrix.v2.exe" is titled "Tembrix.v2".
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

CVoiceConverterDlg::CVoiceConverterDlg(ConverterSession& session, std::wstring title)
    : session_(session), title_(std::move(title)) {}

CVoiceConverterDlg::~CVoiceConverterDlg() = default;

INT_PTR CVoiceConverterDlg::DoModal(HINSTANCE instance) {
    SetIcons(instance);
    return ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_TEMBRIX_DIALOG), nullptr, DialogProc,
                             reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CVoiceConverterDlg::DialogProc(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    // The object travels as the dialog's creation parameter and then as its
    // user data, both integers to the system.
    // NOLINTBEGIN(performance-no-int-to-ptr)
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CVoiceConverterDlg*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->window_ = window;
        return dialog->OnInitDialog();
    }
    auto* dialog = reinterpret_cast<CVoiceConverterDlg*>(::GetWindowLongPtrW(window, DWLP_USER));
    // NOLINTEND(performance-no-int-to-ptr)
    return dialog != nullptr ? dialog->HandleMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CVoiceConverterDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            return ToggleMode(static_cast<UINT>(wParam & 0xFFF0)) ? TRUE : FALSE;
        case WM_CONTEXTMENU:
            OnContextMenu(lParam);
            return TRUE;
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) {
                OnCommand(LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));  // NOLINT(performance-no-int-to-ptr)
            return TRUE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(bigIcon_);
        default:
            return FALSE;
    }
}

BOOL CVoiceConverterDlg::OnInitDialog() {
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    ShowControlTexts(window_, session_.language());
    ::SetDlgItemTextW(window_, IDC_OFFSET, std::to_wstring(session_.offset()).c_str());
    AddModesToSystemMenu();
    ShowModes();
    // Centred first, so that a warning appears where the dialog would have.
    CentreOnScreen();
    if (const std::string warning = session_.LoadTable(); !warning.empty()) {
        ::MessageBoxW(window_, Widen(warning).c_str(), title_.c_str(), MB_OK | MB_ICONWARNING);
        ::EndDialog(window_, kIdOk);
        return TRUE;
    }
    // Files dropped onto the window are converted like a copied text.
    ::DragAcceptFiles(window_, TRUE);
    // TRUE: the focus goes to the first tab stop, the convert button.
    return TRUE;
}

void CVoiceConverterDlg::OnCommand(int id) {
    switch (id) {
        case IDC_CONVERT:
            OnConvert();
            break;
        case IDC_EXIT:
            OnExit();
            break;
        case kShowReportCommand:
            OnShowReport();
            break;
        // Enter outside a push button, and Escape or the close box.
        case IDOK:
        case IDCANCEL:
            ::EndDialog(window_, id);
            break;
        default:
            break;
    }
}

void CVoiceConverterDlg::OnConvert() {
    // Only a table that is loaded and not yet released can be matched against.
    if (!session_.canConvert()) {
        return;
    }
    // The run holds the thread: no message moves the cursor back until it ends.
    waitCursor_.Show();
    session_.Convert(*this);
    waitCursor_.Restore();
}

void CVoiceConverterDlg::OnExit() {
    session_.ReleaseAllBlocks();
    ::EndDialog(window_, kIdOk);
}

void CVoiceConverterDlg::AddModesToSystemMenu() {
    const HMENU menu = ::GetSystemMenu(window_, FALSE);
    if (menu == nullptr) {
        return;
    }
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendModeItems(menu, session_.modes(), session_.language());
}

void CVoiceConverterDlg::OnContextMenu(LPARAM where) {
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    // From the keyboard (Shift+F10, the Menu key) the menu opens at the
    // focused control.
    if (where == -1) {
        RECT control{};
        ::GetWindowRect(::GetFocus() != nullptr ? ::GetFocus() : window_, &control);
        at = {control.left, control.bottom};
    }
    const HMENU menu = CreateContextMenu(session_.modes(), session_.language(), session_.chip());
    if (menu == nullptr) {
        return;
    }
    // From the keyboard the menu starts on its first item, ready for Enter.
    if (where == -1) {
        ::PostMessageW(window_, WM_KEYDOWN, VK_DOWN, 0);
    }
    const UINT command = static_cast<UINT>(::TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr));
    ::DestroyMenu(menu);
    if (command >= kFirstChipCommand && command < kFirstChipCommand + fmchip::kOpllChips.size()) {
        session_.SetChip(fmchip::kOpllChips[command - kFirstChipCommand]);
        ShowModes();
    } else if (command == kSaveForFurnaceCommand) {
        OnSaveForFurnace();
    } else if (command == kSaveForFamiTrackerCommand) {
        OnSaveForFamiTracker();
    } else if (command == kUpdateSongCommand) {
        OnUpdateSong();
    } else if (!ToggleMode(command) && command == kShowReportCommand) {
        OnShowReport();
    }
}

void CVoiceConverterDlg::OnDropFiles(HDROP drop) {
    std::vector<std::string> names;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        names.push_back(Narrow(name));
    }
    ::DragFinish(drop);
    if (!session_.canConvert() || names.empty()) {
        return;
    }
    waitCursor_.Show();
    const std::string why = session_.ConvertFiles(*this, names);
    waitCursor_.Restore();
    if (!why.empty()) {
        ::MessageBoxW(window_, Widen(why).c_str(), title_.c_str(), MB_OK | MB_ICONWARNING);
    }
}

void CVoiceConverterDlg::OnSaveForFurnace() {
    SaveInstruments(&ConverterSession::SaveForFurnace,
                    report::FurnaceItemTextsFor(session_.language()).saveForFurnace);
}

void CVoiceConverterDlg::OnSaveForFamiTracker() {
    SaveInstruments(&ConverterSession::SaveForFamiTracker,
                    report::FamiTrackerItemTextsFor(session_.language()).saveForFamiTracker);
}

void CVoiceConverterDlg::SaveInstruments(InstrumentSaver save, std::string_view title) {
    const std::optional<Notice> notice = (session_.*save)([this, title] {
        // The folder browser's newer look needs COM on this thread.
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const std::wstring prompt = Widen(title);
        BROWSEINFOW info{};
        info.hwndOwner = window_;
        info.lpszTitle = prompt.c_str();
        info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        std::wstring folder;
        if (PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info); chosen != nullptr) {
            std::wstring path(MAX_PATH, L'\0');
            if (::SHGetPathFromIDListW(chosen, path.data()) != FALSE) {
                folder = path.c_str();
            }
            ::CoTaskMemFree(chosen);
        }
        if (SUCCEEDED(com)) {
            ::CoUninitialize();
        }
        return std::filesystem::path(folder);
    });
    if (notice) {
        ShowNotice(*notice);
    }
}

void CVoiceConverterDlg::OnUpdateSong() {
    const std::optional<Notice> notice = session_.UpdateSongFile(*this, [this] {
        const std::wstring title = Widen(SongUpdateTextsFor(session_.language()).menuItem);
        std::wstring file(MAX_PATH, L'\0');
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = window_;
        dialog.lpstrFile = file.data();
        dialog.nMaxFile = static_cast<DWORD>(file.size());
        dialog.lpstrTitle = title.c_str();
        dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
        if (::GetOpenFileNameW(&dialog) == FALSE) {
            return std::filesystem::path();
        }
        return std::filesystem::path(file.c_str());
    });
    if (notice) {
        ShowNotice(*notice);
    }
}

void CVoiceConverterDlg::OnShowReport() {
    waitCursor_.Show();
    const Notice notice = session_.ShowReport(
        reportPlace_.folder.empty() ? DefaultReportFolder() : reportPlace_.folder,
        [this](const std::filesystem::path& page) {
            return reportPlace_.open ? reportPlace_.open(page) : OpenInDefaultBrowser(page);
        });
    waitCursor_.Restore();
    ShowNotice(notice);
}

void CVoiceConverterDlg::ShowNotice(const Notice& notice) {
    const UINT icon = notice.kind == Notice::Kind::kWarning ? MB_ICONWARNING : MB_ICONINFORMATION;
    ::MessageBoxW(window_, Widen(notice.text).c_str(), title_.c_str(), MB_OK | icon);
}

bool CVoiceConverterDlg::ToggleMode(UINT command) {
    for (std::size_t i = 0; i < kModeDescriptions.size(); ++i) {
        if (command == ModeCommand(i)) {
            session_.ToggleMode(i);
            ShowModes();
            return true;
        }
    }
    return false;
}

void CVoiceConverterDlg::ShowModes() {
    if (const HMENU menu = ::GetSystemMenu(window_, FALSE); menu != nullptr) {
        CheckModeItems(menu, session_.modes());
    }
    ::SetWindowTextW(window_, Widen(session_.Title()).c_str());
}

void CVoiceConverterDlg::SetIcons(HINSTANCE instance) {
    // Shared icons from the resources: the system keeps them, nobody frees them.
    auto load = [instance](int width, int height) {
        return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME),
                                               IMAGE_ICON, width, height, LR_SHARED));
    };
    bigIcon_ = load(::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
    smallIcon_ = load(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON));
}

void CVoiceConverterDlg::CentreOnScreen() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    RECT frame{};
    if (::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor) == 0 ||
        ::GetWindowRect(window_, &frame) == 0) {
        return;
    }
    const RECT& work = monitor.rcWork;
    const int x = work.left + (work.right - work.left - (frame.right - frame.left)) / 2;
    const int y = work.top + (work.bottom - work.top - (frame.bottom - frame.top)) / 2;
    ::SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CVoiceConverterDlg::ReadHalfFrequencyOption() {
    return ::IsDlgButtonChecked(window_, IDC_HALF_FREQUENCY) != BST_UNCHECKED;
}

std::string CVoiceConverterDlg::ReadOffsetText() {
    const HWND edit = ::GetDlgItem(window_, IDC_OFFSET);
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
}

std::optional<std::int64_t> CVoiceConverterDlg::ReadClipboardText(TextBuffer& buffer) {
    return win32::ReadClipboardText(window_, buffer);
}

bool CVoiceConverterDlg::WriteClipboardText(const TextBuffer& buffer, std::int64_t size) {
    return win32::WriteClipboardText(window_, buffer, size);
}

void CVoiceConverterDlg::ShowStatusMessage(const std::string& text) {
    waitCursor_.Restore();
    ::MessageBoxW(window_, Widen(text).c_str(), title_.c_str(), MB_OK);
}

void WaitCursor::Show() {
    if (!shown_) {
        constexpr int kWaitCursorId = 32514;  // IDC_WAIT, in its wide form
        previous_ = ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(kWaitCursorId)));
        shown_ = true;
    }
}

void WaitCursor::Restore() {
    if (shown_) {
        ::SetCursor(previous_);
        previous_ = nullptr;
        shown_ = false;
    }
}

}  // namespace tembrix::win32
