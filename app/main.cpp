// Tembrix: converts the wavetable voices on the clipboard into FM voices.
#include <QApplication>

#include "clipboard_keeper_launch.h"
#include "table_location.h"
#include "voice_converter_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TEMBRIX_VERSION));
    // The application object goes before QApplication, which on X11 then
    // offers the converted text to a clipboard manager on its way out.
    tembrix::CVoiceConverterApp app;
    const int status = app.Run(tembrix::ChooseTable(tembrix::TableLocations::ForThisProgram()),
                               tembrix::ModesFromArguments(QCoreApplication::arguments()));
    // Without a clipboard manager the converted text would end with the program.
    tembrix::HandClipboardToKeeper(
        tembrix::FindClipboardKeeper(QStringLiteral(TEMBRIX_HELPER_DIR)));
    return status;
}
