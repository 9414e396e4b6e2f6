// The clipboard exchange and the dialog natively on a Wayland compositor,
// with the clipboard held by another program (wl-copy). A compositor takes a
// clipboard write only along with a recent user input of the writer, while
// Qt's own read-back shows the new text either way. Run by run_under_sway.sh.
// The cases run in order: the first writes before this program has had any
// input.
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

#include "clipboard_exchange.h"
#include "core_output.h"
#include "message_box_closer.h"
#include "synthetic_table.h"
#include "voice_converter_dlg.h"

using tembrix::SystemClipboard;
using tembrix::testing::MessageBoxCloser;
using tembrix::testing::Voice;

namespace {

constexpr int kProcessTimeoutMs = 10000;

// Another program that holds the clipboard with one text, until another
// program takes the clipboard over or the holder goes out of scope.
class WlCopyHolder {
  public:
    explicit WlCopyHolder(const QByteArray& text) {
        process_.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground")});
        process_.write(text);
        process_.closeWriteChannel();
    }
    ~WlCopyHolder() {
        process_.kill();
        process_.waitForFinished(kProcessTimeoutMs);
    }
    bool running() const { return process_.state() == QProcess::Running; }

  private:
    QProcess process_;
};

// Runs a helper program to its end with the event loop running: the clipboard
// may be this very program's.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kProcessTimeoutMs, &loop, &QEventLoop::quit);  // a hung tool
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(kProcessTimeoutMs);
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// The clipboard's text as another program reads it.
std::optional<QByteArray> Pasted() {
    return RunTool(QStringLiteral("wl-paste"), {QStringLiteral("-n"), QStringLiteral("-t"),
                                                QStringLiteral("text/plain;charset=utf-8")});
}

bool Holds(const QByteArray& text) {
    return Pasted() == std::optional(text);
}

// A real key press reaches the focused window (wtype's new keyboard may lose
// its first key: it waits a little first, and the key is pressed again when
// nothing arrived).
bool TypeInto(QLineEdit& edit) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        RunTool(QStringLiteral("wtype"),
                {QStringLiteral("-s"), QStringLiteral("300"), QStringLiteral("x")});
        if (QTest::qWaitFor([&edit] { return !edit.text().isEmpty(); }, 5000)) {
            return true;
        }
    }
    return false;
}

}  // namespace

class WaylandClipboardTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void dialogReportsAWriteWithoutInputAsFailed();
    void writeAfterAKeyPressIsConfirmed();
    void writeOlderThanAnotherProgramsCopyIsReportedAsFailed();

  private:
    QTemporaryDir dir_;
    QString tableFile_;
    std::unique_ptr<tembrix::testing::PreparedTable> table_;
    QLineEdit window_;
};

void WaylandClipboardTest::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        QSKIP("needs a Wayland compositor; run under run_under_sway.sh");
    }
    QVERIFY(dir_.isValid());
    const tembrix::testing::RawRecords records = tembrix::testing::MakeSyntheticRecords();
    tableFile_ = dir_.filePath(QStringLiteral("fm_table1.dat"));
    tembrix::testing::WriteFile(tableFile_.toStdString(), tembrix::testing::ToFileBytes(records));
    table_ = std::make_unique<tembrix::testing::PreparedTable>(records);
}

void WaylandClipboardTest::dialogReportsAWriteWithoutInputAsFailed() {
    const QByteArray voices = Voice("@s3 = {") + Voice("@s7 = {");
    const WlCopyHolder holder(voices);
    QTRY_VERIFY(Holds(voices));

    tembrix::AllocationRegistry registry;
    SystemClipboard clipboard;
    tembrix::ConverterSession session(registry, tableFile_.toStdString());
    tembrix::CVoiceConverterDlg dialog(session, clipboard);
    QVERIFY(dialog.OnInitDialog());
    dialog.show();
    // Focused, the dialog is offered the clipboard.
    QTRY_VERIFY(dialog.isActiveWindow());
    QTRY_COMPARE(clipboard.Text(), std::optional(voices));

    // Pressed by the program, not by the user: the compositor has seen no
    // input of this program to tie the write to.
    const MessageBoxCloser closer;
    dialog.findChild<QPushButton*>(QStringLiteral("convertButton"))->click();
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text, QStringLiteral("貼り付けに失敗しました"));

    // Qt reads its own copy back; the desktop kept the voices.
    const QByteArray converted =
        tembrix::testing::ConvertWithCore(table_->table(), voices, "15", false);
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), converted);
    QCOMPARE(Pasted(), std::optional(voices));
    QVERIFY(holder.running());
    dialog.close();
}

void WaylandClipboardTest::writeAfterAKeyPressIsConfirmed() {
    const WlCopyHolder holder("before");
    QTRY_VERIFY(Holds("before"));
    window_.show();
    QTRY_VERIFY(window_.isActiveWindow());
    QVERIFY(TypeInto(window_));

    SystemClipboard clipboard;
    const QByteArray text("@v18 = { ;\r\n;  TL FB\r\n  38, 6,\r\n}\r\n");
    QVERIFY(clipboard.SetText(text));
    QCOMPARE(Pasted(), std::optional(text));
    QTRY_VERIFY(!holder.running());  // wl-copy lets go once it has lost the clipboard
}

void WaylandClipboardTest::writeOlderThanAnotherProgramsCopyIsReportedAsFailed() {
    // Copied elsewhere after this program's last input: that copy is newer.
    const WlCopyHolder holder("later");
    QTRY_VERIFY(Holds("later"));

    SystemClipboard clipboard;
    QVERIFY(!clipboard.SetText("@v03 = { ; 1/2 frequency\r\n"));
    QCOMPARE(Pasted(), std::optional<QByteArray>("later"));
    QVERIFY(holder.running());
}

QTEST_MAIN(WaylandClipboardTest)
#include "tst_wayland_clipboard.moc"
