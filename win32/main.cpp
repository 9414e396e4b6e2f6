// Tembrix.exe: converts the wavetable voices on the clipboard into FM voices.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <memory>

#include "allocation_registry.h"
#include "language.h"
#include "table_location.h"
#include "voice_converter_dlg.h"

namespace {

struct LocalFreer {
    void operator()(wchar_t** block) const { ::LocalFree(block); }
};

// The modes named on the command line, for instance "Tembrix.exe --whole-text".
tembrix::ConversionModes ModesFromCommandLine() {
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalFreer> args(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (!args || count < 1) {
        return {};
    }
    return tembrix::win32::ModesFromArguments(count - 1, args.get() + 1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    tembrix::AllocationRegistry registry;
    tembrix::win32::CVoiceConverterDlg dialog(
        registry, tembrix::ChooseTable(tembrix::TableLocations::ForThisProgram()),
        tembrix::win32::ApplicationTitle(), ModesFromCommandLine(),
        tembrix::ChooseLanguage(tembrix::ReadLanguageSettings()));
    dialog.DoModal(instance);
    // How the dialog was closed does not matter; a missing table does.
    return dialog.tableLoaded() ? 0 : 1;
}
