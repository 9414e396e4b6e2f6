// The dialog's context menu item that shows the last run's report, on the
// offscreen platform with the clipboard in memory and the browser replaced by
// a handler that notes the address it was asked to open.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "context_menu_texts.h"
#include "core_output.h"
#include "fake_clipboard.h"
#include "message_box_closer.h"
#include "report_html.h"
#include "synthetic_table.h"
#include "text_shell.h"
#include "voice_converter_dlg.h"

using tembrix::AllocationRegistry;
using tembrix::CVoiceConverterDlg;
using tembrix::testing::FakeClipboard;
using tembrix::testing::MessageBoxCloser;

namespace {

// The tests compare these literals with the dialog's text character for character, so a changed
// label or message in the dialog needs the same change here. kWrittenText ends in a line break
// because the report's path is appended as the message's second line.
const QString kItemText = QStringLiteral("変換結果を見る・聴く");
const QString kNoRunText = QStringLiteral("変換結果がありません。先に変換して下さい");
const QString kWrittenText = QStringLiteral("変換結果を書き込みました\n");

}  // namespace

// Drives the real dialog through its context menu and checks three results of one trigger: the
// message box, the page on disk and the address handed to openUrl. Most tests go Open, Convert,
// TriggerItem. The fixture's folders and opened_ are shared by the tests, so init and cleanup
// reset what one test could leave for the next.
class ReportActionTest : public QObject {
    Q_OBJECT

  public slots:
    // Stands in for the browser.
    void openUrl(const QUrl& url) { opened_.append(url); }

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void rightClickShowsTheItem();
    void withoutARunSaysSo_data();
    void withoutARunSaysSo();
    void writesTheLastRunsReportAndOpensIt();
    void aFailedRunKeepsTheLastGoodReport();
    void unwritableCacheSaysWhy();

  private:
    // Members are destroyed in reverse order, so the dialog goes before the session and clipboard
    // it was built with, and the session before its registry. Keep this order when adding a
    // member.
    struct OpenDialog {
        AllocationRegistry registry;
        FakeClipboard clipboard;
        std::unique_ptr<tembrix::ConverterSession> session;
        std::unique_ptr<CVoiceConverterDlg> dialog;
    };
    std::unique_ptr<OpenDialog> Open();
    // Converts what the clipboard holds, closing the status box.
    static void Convert(OpenDialog& open);
    static void TriggerItem(CVoiceConverterDlg& dialog);
    // Must match where the dialog puts its page below XDG_CACHE_HOME, which init points at cache_.
    QString ReportFile() const { return cache_.filePath(QStringLiteral("tembrix/report.html")); }

    QTemporaryDir dir_;
    QTemporaryDir cache_;
    QString tableFile_;
    QList<QUrl> opened_;
};

// Runs once before the tests, so the table file is written a single time and each Open reads that
// same file.
void ReportActionTest::initTestCase() {
    QVERIFY(dir_.isValid());
    tableFile_ = dir_.filePath(QStringLiteral("fm_table1.dat"));
    tembrix::testing::WriteFile(
        tableFile_.toStdString(),
        tembrix::testing::ToFileBytes(tembrix::testing::MakeSyntheticRecords()));
    // The slot is looked up by the name in this string, so renaming openUrl means changing it here
    // too. It is a public slot because Qt Test runs private slots as tests.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
}

// Runs before each test and each data row. Setting the variable again undoes the blocked path that
// unwritableCacheSaysWhy puts there.
void ReportActionTest::init() {
    QVERIFY(cache_.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
    opened_.clear();
}

void ReportActionTest::cleanup() {
    // A test's locals are gone by now, so a top-level widget still listed here has outlived its
    // dialog.
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    // withoutARunSaysSo expects no page on disk, so one written by an earlier test must not
    // remain.
    QFile::remove(ReportFile());
}

void ReportActionTest::cleanupTestCase() {
    // Qt must not keep a handler that points at this object once the object is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// Builds the parts in the order they depend on each other: registry and clipboard come with the
// struct, then the session, then the dialog. The dialog is shown only when OnInitDialog returns
// true.
std::unique_ptr<ReportActionTest::OpenDialog> ReportActionTest::Open() {
    auto open = std::make_unique<OpenDialog>();
    open->session =
        std::make_unique<tembrix::ConverterSession>(open->registry, tableFile_.toStdString());
    open->dialog = std::make_unique<CVoiceConverterDlg>(*open->session, open->clipboard);
    if (open->dialog->OnInitDialog()) {
        open->dialog->show();
    }
    return open;
}

void ReportActionTest::Convert(OpenDialog& open) {
    // Must exist before the click, because the status box appears during the click and is counted
    // right after it. It ends with this method, so a closer made later by the caller does not
    // count this box.
    const MessageBoxCloser closer;
    QTest::mouseClick(open.dialog->findChild<QPushButton*>(QStringLiteral("convertButton")),
                      Qt::LeftButton);
    QCOMPARE(closer.seen().size(), 1);
}

void ReportActionTest::TriggerItem(CVoiceConverterDlg& dialog) {
    // Found by object name, so a wrong label fails the text comparison instead of the lookup.
    auto* item = dialog.contextMenu()->findChild<QAction*>(QStringLiteral("showReportAction"));
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), kItemText);
    // findChild also searches nested objects, so this proves that the item sits in the menu itself
    // and not in a submenu.
    QVERIFY(dialog.contextMenu()->actions().contains(item));
    item->trigger();
}

void ReportActionTest::rightClickShowsTheItem() {
    const auto open = Open();
    QVERIFY(QTest::qWaitForWindowExposed(open->dialog.get()));
    const QStringList shown = tembrix::testing::ShownContextMenuTexts(*open->dialog);
    QVERIFY(shown.contains(kItemText));
    // Showing the menu must not open the report; that takes a trigger.
    QVERIFY(opened_.isEmpty());
}

void ReportActionTest::withoutARunSaysSo_data() {
    QTest::addColumn<bool>("convertFirst");
    QTest::newRow("no run yet") << false;
    QTest::newRow("only a run that failed") << true;
}

void ReportActionTest::withoutARunSaysSo() {
    QFETCH(bool, convertFirst);
    const auto open = Open();
    if (convertFirst) {
        // This text holds no voice definition, so the run fails, yet it still shows the one status
        // box that Convert expects.
        open->clipboard.content = QByteArray("no voices");
        Convert(*open);
    }
    const MessageBoxCloser closer;
    TriggerItem(*open->dialog);
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text, kNoRunText);
    QCOMPARE(closer.seen().front().owner, open->dialog.get());
    QVERIFY(opened_.isEmpty());
    QVERIFY(!QFile::exists(ReportFile()));
}

void ReportActionTest::writesTheLastRunsReportAndOpensIt() {
    const auto open = Open();
    const QByteArray input =
        tembrix::testing::Voice("@s1 = {") + tembrix::testing::Voice("@s7 = {");
    open->clipboard.content = input;
    Convert(*open);
    // Taken after the conversion and before the trigger, so the comparison at the end shows that
    // the report leaves the clipboard alone.
    const QByteArray pasted = *open->clipboard.content;

    const MessageBoxCloser closer;
    TriggerItem(*open->dialog);
    // Comparing the whole list also proves that the page was opened exactly once.
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(ReportFile())});
    // The browser may open out of sight, or not at all: the page's place is said.
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text, kWrittenText + ReportFile());
    QCOMPARE(closer.seen().front().icon, QMessageBox::Information);

    // The run as the core makes it, and nothing else changed.
    tembrix::testing::TextShell shell;
    // Uses the saved input, since the dialog's clipboard has been through the conversion by now.
    // With the same text and the same synthetic records, the core must give the same page byte for
    // byte.
    shell.clipboard = input.toStdString();
    tembrix::testing::PreparedTable table(tembrix::testing::MakeSyntheticRecords());
    tembrix::VoiceConverter converter(table.table());
    converter.RunConversion(shell);
    QFile file(ReportFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), tembrix::report::ReportHtml(converter.lastRun()));
    QCOMPARE(*open->clipboard.content, pasted);
    QVERIFY(open->dialog->isVisible());
}

void ReportActionTest::aFailedRunKeepsTheLastGoodReport() {
    const auto open = Open();
    open->clipboard.content = tembrix::testing::Voice("@s1 = {");
    Convert(*open);
    {
        // Scoped so that this closer is gone before the next Convert makes its own.
        const MessageBoxCloser closer;
        TriggerItem(*open->dialog);
    }
    QFile file(ReportFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    // Shows that the page has real content, so the equality checks below cannot pass on two empty
    // files.
    QVERIFY(good.contains("@s1"));

    // A failed run neither removes nor rewrites the page, and the item
    // still shows the good run's report.
    open->clipboard.content = QByteArray("no voices");
    Convert(*open);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), good);
    file.close();
    // With the old page gone, the next trigger has to write it again from the last good run;
    // otherwise the file left on disk would satisfy the comparison.
    QFile::remove(ReportFile());
    const MessageBoxCloser closer;
    TriggerItem(*open->dialog);
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text, kWrittenText + ReportFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), good);
    // One opening for each of the two triggers, and none for the failed run between them.
    QCOMPARE(opened_.size(), 2);
}

void ReportActionTest::unwritableCacheSaysWhy() {
    // The cache's place is taken by a file, so no folder can be made there.
    const QString blocked = dir_.filePath(QStringLiteral("blocked"));
    QFile block(blocked);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    // Replaces the value from init before the dialog is built. The expected message then names
    // blocked/tembrix/report.html, with the system's reason for a path that runs through a plain
    // file.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocked));

    const auto open = Open();
    open->clipboard.content = tembrix::testing::Voice("@s1 = {");
    Convert(*open);
    const MessageBoxCloser closer;
    TriggerItem(*open->dialog);
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text,
             QStringLiteral("変換結果を書き込めませんでした\n") + blocked +
                 QStringLiteral("/tembrix/report.html: Not a directory"));
    QCOMPARE(closer.seen().front().icon, QMessageBox::Warning);
    QVERIFY(opened_.isEmpty());
}

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. A value already
    // set in the environment is kept, so the tests can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ReportActionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_report_action.moc"
