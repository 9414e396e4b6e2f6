#include "voice_converter_app.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <string>
#include <vector>

#include "converter_session.h"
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
    // The first argument is the program itself.
    std::vector<std::string> texts;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        texts.push_back(arguments[i].toStdString());
    }
    return ModesFromArguments(texts);
}

CVoiceConverterApp::CVoiceConverterApp() : CVoiceConverterApp(SystemLanguage()) {}

CVoiceConverterApp::CVoiceConverterApp(Language language) : language_(language) {
    QCoreApplication::setApplicationName(ApplicationTitle(QCoreApplication::applicationFilePath()));
    QGuiApplication::setWindowIcon(ApplicationIcon());
    // Lets Wayland desktops match the window with tembrix.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tembrix"));
}

int CVoiceConverterApp::Run(const TableChoice& table, const ConversionModes& modes) {
    ConverterSession session(registry_, table, language_.language(), modes);
    CVoiceConverterDlg dialog(session, clipboard_);
    dialog.DoModal();
    return session.tableLoaded() ? 0 : kExitNoTable;
}

}  // namespace tembrix
