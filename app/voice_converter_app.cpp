#include "voice_converter_app.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include "voice_converter_dlg.h"

// The icons are compiled into the static library, whose object files are
// linked only when referenced: this reference keeps them. Outside any
// namespace, as the macro requires.
static void InitialiseResources() {
    Q_INIT_RESOURCE(tembrix);
}

namespace tembrix {

QString ApplicationTitle(const QString& executablePath) {
    // Only the last extension goes: "Tembrix.v2.exe" is titled "Tembrix.v2".
    return QFileInfo(executablePath).completeBaseName();
}

QIcon ApplicationIcon() {
    InitialiseResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 256}) {
        icon.addFile(QStringLiteral(":/tembrix/tembrix-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

ConversionModes ModesFromArguments(const QStringList& arguments) {
    ConversionModes modes;
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        for (const ModeDescription& mode : kModeDescriptions) {
            if (arguments[i] ==
                QString::fromUtf8(mode.option.data(), static_cast<qsizetype>(mode.option.size()))) {
                modes.*(mode.flag) = true;
            }
        }
    }
    return modes;
}

CVoiceConverterApp::CVoiceConverterApp() : CVoiceConverterApp(SystemLanguage()) {}

CVoiceConverterApp::CVoiceConverterApp(Language language) : language_(language) {
    QCoreApplication::setApplicationName(ApplicationTitle(QCoreApplication::applicationFilePath()));
    QGuiApplication::setWindowIcon(ApplicationIcon());
    // Lets Wayland desktops match the window with tembrix.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tembrix"));
}

int CVoiceConverterApp::Run(const TableChoice& table, const ConversionModes& modes) {
    CVoiceConverterDlg dialog(registry_, clipboard_, table, language_.language());
    dialog.SetModes(modes);
    dialog.DoModal();
    return dialog.tableLoaded() ? 0 : kExitNoTable;
}

}  // namespace tembrix
