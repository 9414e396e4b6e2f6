// Tembrix.exe: converts the wavetable voices on the clipboard into FM voices.
#include <windows.h>

#include "allocation_registry.h"
#include "table_location.h"
#include "voice_converter_dlg.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    tembrix::AllocationRegistry registry;
    tembrix::win32::CVoiceConverterDlg dialog(registry,
                                              tembrix::FindTableFile(TEMBRIX_DATA_DIR),
                                              tembrix::win32::ApplicationTitle());
    dialog.DoModal(instance);
    // How the dialog was closed does not matter; a missing table does.
    return dialog.tableLoaded() ? 0 : 1;
}
