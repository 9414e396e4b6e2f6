// Tembrix.exe: converts the wavetable voices on the clipboard into FM voices.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "allocation_registry.h"
#include "converter_session.h"
#include "language.h"
#include "table_location.h"
#include "voice_converter_dlg.h"
#include "wide_text.h"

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
    // The first is the program itself.
    std::vector<std::string> texts;
    for (int i = 1; i < count; ++i) {
        texts.push_back(tembrix::Narrow(args.get()[i]));
    }
    return tembrix::ModesFromArguments(texts);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    tembrix::AllocationRegistry registry;
    tembrix::ConverterSession session(
        registry, tembrix::ChooseTable(tembrix::TableLocations::ForThisProgram()),
        tembrix::ChooseLanguage(tembrix::ReadLanguageSettings()), ModesFromCommandLine());
    tembrix::win32::CVoiceConverterDlg dialog(session, tembrix::win32::ApplicationTitle());
    dialog.DoModal(instance);
    // How the dialog was closed does not matter; a missing table does.
    return session.tableLoaded() ? 0 : 1;
}
