// Tembrix: converts the wavetable voices on the clipboard into FM voices.
#include <QApplication>

#include "table_location.h"
#include "voice_converter_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TEMBRIX_VERSION));
    // The application object goes before QApplication, which on X11 then
    // offers the converted text to a clipboard manager on its way out.
    tembrix::CVoiceConverterApp app;
    return app.Run(tembrix::ChooseTable(tembrix::TableLocations::ForThisProgram()));
}
