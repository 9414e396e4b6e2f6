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

CVoiceConverterApp::CVoiceConverterApp() {
    QCoreApplication::setApplicationName(ApplicationTitle(QCoreApplication::applicationFilePath()));
    QGuiApplication::setWindowIcon(ApplicationIcon());
    // Lets Wayland desktops match the window with tembrix.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tembrix"));
}

int CVoiceConverterApp::Run(const TableChoice& table) {
    CVoiceConverterDlg dialog(registry_, clipboard_, table);
    dialog.DoModal();
    return dialog.tableLoaded() ? 0 : kExitNoTable;
}

}  // namespace tembrix
