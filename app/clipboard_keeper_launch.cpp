#include "clipboard_keeper_launch.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

namespace tembrix {
namespace {

// The keeper answers at once: it only reads the text and takes the clipboard.
constexpr int kKeeperStartMs = 5000;
constexpr int kKeeperKept = 0;

bool IsProgram(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace

QString FindClipboardKeeper(const QString& helperFromProgram, const QString& helperDir) {
    const QString name = QString::fromLatin1(kClipboardKeeperName);
    const QString programDir = QCoreApplication::applicationDirPath();
    for (const QString& dir :
         {programDir, QDir(programDir).filePath(helperFromProgram), helperDir}) {
        QString path = QDir(dir).filePath(name);
        if (!dir.isEmpty() && IsProgram(path)) {
            return path;
        }
    }
    return {};
}

bool HandClipboardToKeeper(const QString& keeperPath) {
    if (keeperPath.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return false;
    }
    // A program that took the clipboard a moment ago must keep it: its
    // notice may still wait in the queue.
    QCoreApplication::processEvents();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard()) {
        return false;
    }
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (data == nullptr || !data->hasText()) {
        return false;
    }
    // The text goes through a pipe, never through arguments or a shell.
    QProcess keeper;
    keeper.setStandardOutputFile(QProcess::nullDevice());
    keeper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keeper.start(keeperPath, {}, QIODevice::WriteOnly);
    if (!keeper.waitForStarted(kKeeperStartMs)) {
        return false;
    }
    // Its length first: the keeper serves only a text that arrived whole.
    const QByteArray text = data->text().toUtf8();
    keeper.write(QByteArray::number(text.size()) + '\n');
    keeper.write(text);
    keeper.closeWriteChannel();
    if (!keeper.waitForFinished(kKeeperStartMs)) {
        keeper.kill();
        keeper.waitForFinished();
        return false;
    }
    return keeper.exitStatus() == QProcess::NormalExit && keeper.exitCode() == kKeeperKept;
}

}  // namespace tembrix
