// The clipboard exchange and the dialog on a real X server, with the
// clipboard owned by another program (xclip). Run by run_under_xvfb.sh.
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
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

Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

constexpr int kProcessTimeoutMs = 10000;

// Another program that owns the clipboard with one piece of content, until
// it loses the clipboard or goes out of scope.
class XclipOwner {
  public:
    XclipOwner(const QByteArray& type, const QByteArray& content) {
        process_.start(
            QStringLiteral("xclip"),
            {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
             QStringLiteral("-t"), QString::fromLatin1(type), QStringLiteral("-i")});
        process_.write(content);
        process_.closeWriteChannel();
    }
    ~XclipOwner() {
        process_.kill();
        process_.waitForFinished(kProcessTimeoutMs);
    }
    bool running() const { return process_.state() == QProcess::Running; }

  private:
    QProcess process_;
};

// The clipboard's content of one type as another program reads it. The
// event loop runs meanwhile: the owner may be this very process.
std::optional<QByteArray> ReadWithXclip(const char* type) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QString::fromLatin1(type)});
    QEventLoop loop;
    QObject::connect(&xclip, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kProcessTimeoutMs, &loop, &QEventLoop::quit);  // a hung xclip
    if (xclip.state() != QProcess::NotRunning) {
        loop.exec();
    }
    if (xclip.state() != QProcess::NotRunning || xclip.exitStatus() != QProcess::NormalExit ||
        xclip.exitCode() != 0) {
        xclip.kill();
        xclip.waitForFinished(kProcessTimeoutMs);
        return std::nullopt;
    }
    return xclip.readAllStandardOutput();
}

// X11 lets a program take the clipboard only with a timestamp newer than the
// current owner's, and Qt uses the last it has seen from the server. Real
// input brings one; in a test a newly mapped window does (its properties are
// set, and the server reports that with the time).
bool RefreshServerTime() {
    QWidget window;
    window.setWindowTitle(QStringLiteral("time"));
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// True once the X server says that another program's content is offered.
bool Offers(const QByteArray& type, const QByteArray& content) {
    return ReadWithXclip(type.constData()) == std::optional(content);
}

}  // namespace

class X11ClipboardTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void readsAnotherProgramsText_data();
    void readsAnotherProgramsText();
    void anImageIsNoText();
    void writtenTextIsReadByAnotherProgram_data();
    void writtenTextIsReadByAnotherProgram();
    void dialogConvertsTheDesktopClipboard_data();
    void dialogConvertsTheDesktopClipboard();

  private:
    QTemporaryDir dir_;
    QString tableFile_;
    std::unique_ptr<tembrix::testing::PreparedTable> table_;
};

void X11ClipboardTest::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QSKIP("needs an X server; run under run_under_xvfb.sh");
    }
    QVERIFY(dir_.isValid());
    const tembrix::testing::RawRecords records = tembrix::testing::MakeSyntheticRecords();
    tableFile_ = dir_.filePath(QStringLiteral("fm_table1.dat"));
    tembrix::testing::WriteFile(tableFile_.toStdString(), tembrix::testing::ToFileBytes(records));
    table_ = std::make_unique<tembrix::testing::PreparedTable>(records);
}

void X11ClipboardTest::readsAnotherProgramsText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("voices with CR LF") << Voice("@s3 = {") + Voice("@s4 = {");
    QTest::newRow("Japanese, as UTF-8") << QStringLiteral("; 音色 @s3 = {\n").toUtf8();
}

void X11ClipboardTest::readsAnotherProgramsText() {
    QFETCH(QByteArray, text);
    const XclipOwner owner("UTF8_STRING", text);
    QTRY_VERIFY(Offers("UTF8_STRING", text));
    SystemClipboard clipboard;
    QCOMPARE(clipboard.Text(), std::optional(text));

    auto buffer = std::make_unique<tembrix::TextBuffer>();
    QCOMPARE(tembrix::ReadClipboardText(clipboard, *buffer),
             std::optional<std::int64_t>(text.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer->data())), text);
}

void X11ClipboardTest::anImageIsNoText() {
    const QByteArray image("\x89PNG\r\n\x1a\n-not-a-text-", 20);
    const XclipOwner owner("image/png", image);
    QTRY_VERIFY(Offers("image/png", image));
    SystemClipboard clipboard;
    QCOMPARE(clipboard.Text(), std::optional<QByteArray>());
    auto buffer = std::make_unique<tembrix::TextBuffer>();
    QCOMPARE(tembrix::ReadClipboardText(clipboard, *buffer), std::optional<std::int64_t>());
    QVERIFY(owner.running());  // reading took nothing away
}

void X11ClipboardTest::writtenTextIsReadByAnotherProgram_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("FM voice block") << QByteArray("@v18 = { ;\r\n;  TL FB\r\n  38, 6,\r\n}\r\n");
    QTest::newRow("half frequency") << QByteArray("@v03 = { ; 1/2 frequency\r\n");
}

void X11ClipboardTest::writtenTextIsReadByAnotherProgram() {
    QFETCH(QByteArray, text);
    const XclipOwner owner("UTF8_STRING", "before");
    QTRY_VERIFY(Offers("UTF8_STRING", "before"));
    QVERIFY(RefreshServerTime());
    SystemClipboard clipboard;
    QVERIFY(clipboard.SetText(text));
    QCOMPARE(ReadWithXclip("UTF8_STRING"), std::optional(text));
    QTRY_VERIFY(!owner.running());  // xclip lets go once it has lost the clipboard
}

void X11ClipboardTest::dialogConvertsTheDesktopClipboard_data() {
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("converted");
    QTest::newRow("voices") << QByteArray("UTF8_STRING") << Voice("@s3 = {") + Voice("@s7 = {")
                            << QStringLiteral("2 波形変換しました") << true;
    QTest::newRow("an image only") << QByteArray("image/png") << QByteArray("\x89PNG\r\n", 6)
                                   << QStringLiteral("クリップボードの取得に失敗しました") << false;
    QTest::newRow("text without a voice")
        << QByteArray("UTF8_STRING") << QByteArray("hello")
        << QStringLiteral("データを取得できませんでした") << false;
}

void X11ClipboardTest::dialogConvertsTheDesktopClipboard() {
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, content);
    QFETCH(QString, status);
    QFETCH(bool, converted);

    const XclipOwner owner(type, content);
    QTRY_VERIFY(Offers(type, content));
    tembrix::AllocationRegistry registry;
    SystemClipboard clipboard;
    tembrix::ConverterSession session(registry, tableFile_.toStdString());
    tembrix::CVoiceConverterDlg dialog(session, clipboard);
    QVERIFY(dialog.OnInitDialog());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(RefreshServerTime());

    const MessageBoxCloser closer;
    dialog.findChild<QPushButton*>(QStringLiteral("convertButton"))->click();
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text, status);

    if (converted) {
        const QByteArray expected =
            tembrix::testing::ConvertWithCore(table_->table(), content, "15", false);
        QCOMPARE(ReadWithXclip("UTF8_STRING"), std::optional(expected));
    } else {
        QVERIFY(owner.running());
        QCOMPARE(ReadWithXclip(type.constData()), std::optional(content));
    }
    dialog.close();
}

QTEST_MAIN(X11ClipboardTest)
#include "tst_x11_clipboard.moc"
