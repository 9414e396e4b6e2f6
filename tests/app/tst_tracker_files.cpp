// Files dropped onto the dialog, the context menu items that save the last
// run's Furnace and FamiTracker instruments and the one that updates a song
// file, on the offscreen platform with the clipboard in memory and the folder
// dialog replaced by a chosen answer.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "context_menu_texts.h"
#include "converted_voice_output.h"
#include "core_output.h"
#include "fake_clipboard.h"
#include "famitracker_instrument.h"
#include "furnace_instrument.h"
#include "message_box_closer.h"
#include "synthetic_table.h"
#include "text_shell.h"
#include "voice_converter_dlg.h"
#include "wave_files.h"

using tembrix::AllocationRegistry;
using tembrix::CVoiceConverterDlg;
using tembrix::testing::FakeClipboard;
using tembrix::testing::MessageBoxCloser;

namespace {

const QString kItemText = QStringLiteral("Furnace 用に保存…");
const QString kFamiTrackerItemText = QStringLiteral("FamiTracker 用に保存…");
const QString kNoRunText = QStringLiteral("変換結果がありません。先に変換して下さい");
// The refusal names the accepted kinds of file, so a change to that list in the dialog's message
// must be repeated here.
const QString kTextAndWavesText =
    QStringLiteral("音楽テキスト 1 つか、波形ファイル (.fuw .dmw .WA .WS) をドロップして下さい");

// A file that cannot be opened gives the same empty result as an empty file. Comparing with
// expected bytes that are not empty therefore also catches a missing file.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Feeds files to the real dialog by synthetic drag events, then checks its clipboard, message
// boxes and saved files against what the core makes of the same input. Expected values come from
// CoreRun or from the core's instrument functions, so the tests hold few fixed bytes. Folder and
// song choosers are replaced by lambdas that return a path, where an empty string means cancelled.
// The input files in dir_ are shared by the tests.
class TrackerFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();

    void droppedFilesConvertLikeACopy_data();
    void droppedFilesConvertLikeACopy();
    void onlyLocalFilesMayBeDropped();
    void textAndWavesTogetherAreRefused();
    void rightClickShowsTheItemAfterTheReport();
    void withoutARunSaysSo();
    void savesTheLastRunsInstruments();
    void savesTheLastRunsFamiTrackerInstruments();
    void cancelledOrUnwritableFolder();
    void updatesTheChosenSongFile();

  private:
    // The dialog is declared last and so destroyed first, while the session, clipboard and
    // registry behind it still exist.
    struct OpenDialog {
        AllocationRegistry registry;
        FakeClipboard clipboard;
        std::unique_ptr<tembrix::ConverterSession> session;
        std::unique_ptr<CVoiceConverterDlg> dialog;
    };
    std::unique_ptr<OpenDialog> Open();
    // Drags the files over the dialog and drops them; whether the drag was taken.
    static bool Drop(CVoiceConverterDlg& dialog, const QList<QUrl>& urls);
    QList<QUrl> Files(const QStringList& names) const;
    static QAction* SaveItem(CVoiceConverterDlg& dialog);
    // What the core makes of the files, as the dialog must leave it.
    tembrix::testing::TextShell CoreRun(const QStringList& names) const;

    // Holds the table and the input files for the whole run, and is removed together with the test
    // object.
    QTemporaryDir dir_;
    QString tableFile_;
};

void TrackerFilesTest::initTestCase() {
    QVERIFY(dir_.isValid());
    tableFile_ = dir_.filePath(QStringLiteral("fm_table1.dat"));
    tembrix::testing::WriteFile(
        tableFile_.toStdString(),
        tembrix::testing::ToFileBytes(tembrix::testing::MakeSyntheticRecords()));
    // Copies keep the tests from touching the source files. The extensions differ in case on
    // purpose of coverage: .WA is upper case and .ws lower case, while the dialog's message lists
    // .WA and .WS.
    for (const char* name : {"saw.fuw", "pulse.dmw", "lead.WA", "bank.ws", "cut.fuw"}) {
        QVERIFY(QFile::copy(QStringLiteral(TEMBRIX_WAVE_DIR "/") + QLatin1String(name),
                            dir_.filePath(QLatin1String(name))));
    }
    // The file is closed, and so flushed, when this local goes out of scope, before the first test
    // reads it.
    QFile text(dir_.filePath(QStringLiteral("song.mml")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write(tembrix::testing::Voice("@s3 = {") + tembrix::testing::Voice("@s4 = {"));
}

void TrackerFilesTest::cleanup() {
    // Runs after a test's locals are destroyed, so a dialog or menu that is still alive shows up
    // here.
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
}

// Builds the session before the dialog that takes it, and shows the dialog only when OnInitDialog
// returns true. The struct is held by pointer, so returning it does not move the registry or
// clipboard.
std::unique_ptr<TrackerFilesTest::OpenDialog> TrackerFilesTest::Open() {
    auto open = std::make_unique<OpenDialog>();
    open->session =
        std::make_unique<tembrix::ConverterSession>(open->registry, tableFile_.toStdString());
    open->dialog = std::make_unique<CVoiceConverterDlg>(*open->session, open->clipboard);
    if (open->dialog->OnInitDialog()) {
        open->dialog->show();
    }
    return open;
}

QList<QUrl> TrackerFilesTest::Files(const QStringList& names) const {
    QList<QUrl> urls;
    for (const QString& name : names) {
        urls << QUrl::fromLocalFile(dir_.filePath(name));
    }
    return urls;
}

// The result speaks for the drag alone: true means that the dialog accepted the enter event, not
// that it could use the files. A mix of text and waves therefore returns true and is refused with
// a message at the drop.
bool TrackerFilesTest::Drop(CVoiceConverterDlg& dialog, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(dialog.width() / 2, 4);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    // As in a real drag, a refused enter is not followed by a drop.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
    return true;
}

// Finds the Furnace item by object name; the FamiTracker and song items have names of their own
// and are looked up in their tests.
QAction* TrackerFilesTest::SaveItem(CVoiceConverterDlg& dialog) {
    return dialog.contextMenu()->findChild<QAction*>(QStringLiteral("saveForFurnaceAction"));
}

// Takes one of two routes. A single name ending in .mml, such as song.mml, has its content put on
// the shell's clipboard and converted as copied text. Any other list, such as bank.ws and cut.fuw,
// is read into a WaveFileSet in the given order. The returned shell holds the resulting clipboard,
// messages and write count for comparison.
tembrix::testing::TextShell TrackerFilesTest::CoreRun(const QStringList& names) const {
    tembrix::testing::TextShell shell;
    tembrix::testing::PreparedTable table(tembrix::testing::MakeSyntheticRecords());
    tembrix::VoiceConverter converter(table.table());
    if (names.size() == 1 && names.front().endsWith(QStringLiteral(".mml"))) {
        shell.clipboard = ReadAll(dir_.filePath(names.front())).toStdString();
        converter.RunConversion(shell);
        return shell;
    }
    tembrix::WaveFileSet files;
    for (const QString& name : names) {
        const QByteArray bytes = ReadAll(dir_.filePath(name));
        // The bare name is passed, not the path in the temporary folder. The session's voices
        // carry a bare name as their source too, as savesTheLastRunsInstruments checks with
        // saw.fuw.
        files.Add(tembrix::ReadWaveFile(name.toStdString(),
                                        {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         static_cast<std::size_t>(bytes.size())}));
    }
    converter.RunConversion(shell, files);
    return shell;
}

void TrackerFilesTest::droppedFilesConvertLikeACopy_data() {
    QTest::addColumn<QStringList>("names");
    QTest::newRow("wave files") << QStringList{"saw.fuw", "pulse.dmw", "lead.WA"};
    // The damaged file comes with a good set: this row must still end as a converted run, like the
    // others.
    QTest::newRow("a wave set and a damaged file") << QStringList{"bank.ws", "cut.fuw"};
    QTest::newRow("a music text") << QStringList{"song.mml"};
}

void TrackerFilesTest::droppedFilesConvertLikeACopy() {
    QFETCH(QStringList, names);
    const tembrix::testing::TextShell expected = CoreRun(names);
    // Makes sure that the reference run wrote a result before its clipboard and first message are
    // used as expected values.
    QCOMPARE(expected.writes, 1);
    const auto open = Open();
    // Old content that must be replaced without being read: the checks below want no read and one
    // write.
    open->clipboard.content = QByteArray("copied before");
    const MessageBoxCloser closer;
    QVERIFY(Drop(*open->dialog, Files(names)));
    QCOMPARE(open->clipboard.reads, 0);
    QCOMPARE(open->clipboard.writes, 1);
    QCOMPARE(open->clipboard.content->toStdString(), *expected.clipboard);
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text.toStdString(), expected.messages.at(0));
    QCOMPARE(closer.seen().front().icon, QMessageBox::NoIcon);
    QCOMPARE(closer.seen().front().owner, open->dialog.get());
    QVERIFY(open->session->lastRun().converted);
    QVERIFY(open->dialog->isVisible());
}

void TrackerFilesTest::onlyLocalFilesMayBeDropped() {
    const auto open = Open();
    const MessageBoxCloser closer;
    // Both a web address and an empty list must be turned down while still dragging, so Drop
    // returns false and no drop event is sent.
    QVERIFY(!Drop(*open->dialog, {QUrl(QStringLiteral("https://example.com/saw.fuw"))}));
    QVERIFY(!Drop(*open->dialog, {}));
    QCOMPARE(open->clipboard.writes, 0);
    QCOMPARE(closer.seen().size(), 0);
}

void TrackerFilesTest::textAndWavesTogetherAreRefused() {
    const auto open = Open();
    open->clipboard.content = QByteArray("kept");
    // The second list names the same text twice, which shows that two texts are refused even
    // without a wave file.
    for (const QStringList& names :
         {QStringList{"song.mml", "saw.fuw"}, QStringList{"song.mml", "song.mml"}}) {
        // A new closer for each list, so that each refusal is counted from zero.
        const MessageBoxCloser closer;
        QVERIFY(Drop(*open->dialog, Files(names)));
        QCOMPARE(closer.seen().size(), 1);
        QCOMPARE(closer.seen().front().text, kTextAndWavesText);
        QCOMPARE(closer.seen().front().icon, QMessageBox::Warning);
    }
    // Checked after both drops: a refusal must neither write to the clipboard nor lose what it
    // held.
    QCOMPARE(open->clipboard.writes, 0);
    QCOMPARE(*open->clipboard.content, QByteArray("kept"));
}

void TrackerFilesTest::rightClickShowsTheItemAfterTheReport() {
    const auto open = Open();
    QVERIFY(QTest::qWaitForWindowExposed(open->dialog.get()));
    const QStringList shown = tembrix::testing::ShownContextMenuTexts(*open->dialog);
    // Right after the report item, and the FamiTracker item after it (the
    // chip submenu follows, apart).
    const qsizetype at = shown.indexOf(kItemText);
    // indexOf gives -1 for a missing item and 0 for the first one. Both must fail here, since the
    // next check reads the entry before it.
    QVERIFY(at > 0);
    QCOMPARE(shown.at(at - 1), QStringLiteral("変換結果を見る・聴く"));
    QCOMPARE(shown.at(at + 1), kFamiTrackerItemText);
}

void TrackerFilesTest::withoutARunSaysSo() {
    const auto open = Open();
    bool asked = false;
    // The flag records whether the chooser was called. Without a run, the message must come before
    // any question about a folder.
    open->dialog->SetFolderChooser([&asked](QWidget*) {
        asked = true;
        return QString();
    });
    const MessageBoxCloser closer;
    SaveItem(*open->dialog)->trigger();
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text, kNoRunText);
    QVERIFY(!asked);
}

void TrackerFilesTest::savesTheLastRunsInstruments() {
    const auto open = Open();
    {
        // Takes the box of the conversion, so the closer made further down counts the save message
        // alone.
        const MessageBoxCloser closer;
        QVERIFY(Drop(*open->dialog, Files({"saw.fuw", "pulse.dmw", "lead.WA"})));
    }
    // A folder apart from dir_, so the file count at the end sees nothing but what the item saved.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QWidget* parent = nullptr;
    open->dialog->SetFolderChooser([&](QWidget* p) {
        // Recorded to check that the chooser is given the dialog as its parent.
        parent = p;
        return out.path();
    });
    const MessageBoxCloser closer;
    SaveItem(*open->dialog)->trigger();
    QCOMPARE(parent, open->dialog.get());
    QCOMPARE(closer.seen().size(), 1);
    // Three dropped waves give three voices and so three files. The folder is written with the
    // platform's separators, so the expected path is converted as well.
    QCOMPARE(closer.seen().front().text, QStringLiteral("3 個の楽器ファイルを保存しました\n") +
                                             QDir::toNativeSeparators(out.path()));
    const auto& voices = open->session->lastRun().voices;
    QCOMPARE(voices.size(), 3u);
    for (const tembrix::ConvertedVoice& voice : voices) {
        // File names derive from the voice's output number, so the test asks the core for the name
        // and then compares the content with the bytes the core makes for that same voice.
        const QString file = out.filePath(
            QString::fromStdString(tembrix::FurnaceInstrumentFileName(voice.outputNumber)));
        QCOMPARE(ReadAll(file).toStdString(), tembrix::FurnaceInstrumentBytes(voice));
    }
    // The first voice comes from the first file dropped.
    QCOMPARE(voices.front().source, std::string("saw.fuw"));
    // Together with the loop above, this shows that no extra file was left in the folder.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 3);
}

// The FamiTracker item saves the same voices as VRC7 instruments, with the
// folder chooser and the answer of the Furnace item.
void TrackerFilesTest::savesTheLastRunsFamiTrackerInstruments() {
    const auto open = Open();
    auto* item = open->dialog->contextMenu()->findChild<QAction*>(
        QStringLiteral("saveForFamiTrackerAction"));
    // Stops the test before the item is used if the menu does not have it.
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), kFamiTrackerItemText);
    {
        const MessageBoxCloser closer;
        QVERIFY(Drop(*open->dialog, Files({"saw.fuw", "pulse.dmw"})));
    }
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QWidget* parent = nullptr;
    open->dialog->SetFolderChooser([&](QWidget* p) {
        parent = p;
        return out.path();
    });
    const MessageBoxCloser closer;
    item->trigger();
    QCOMPARE(parent, open->dialog.get());
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text, QStringLiteral("2 個の楽器ファイルを保存しました\n") +
                                             QDir::toNativeSeparators(out.path()));
    const auto& voices = open->session->lastRun().voices;
    QCOMPARE(voices.size(), 2u);
    for (const tembrix::ConvertedVoice& voice : voices) {
        const QString file = out.filePath(
            QString::fromStdString(tembrix::FamiTrackerInstrumentFileName(voice.outputNumber)));
        // Same voices as the session holds, but named and encoded by the FamiTracker functions.
        // Two waves were dropped, so two voices, two files and a 2 in the message must agree.
        QCOMPARE(ReadAll(file).toStdString(), tembrix::FamiTrackerInstrumentBytes(voice));
    }
    QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 2);
}

void TrackerFilesTest::cancelledOrUnwritableFolder() {
    const auto open = Open();
    open->clipboard.content = tembrix::testing::Voice("@s1 = {");
    {
        const MessageBoxCloser closer;
        // A run from the button must be as good for saving as a dropped one. Without it, the item
        // would answer that there is no result and the folder would not be asked for.
        QTest::mouseClick(open->dialog->findChild<QWidget*>(QStringLiteral("convertButton")),
                          Qt::LeftButton);
    }
    // Cancelled: nothing written, nothing said.
    open->dialog->SetFolderChooser([](QWidget*) { return QString(); });
    {
        const MessageBoxCloser closer;
        SaveItem(*open->dialog)->trigger();
        QCOMPARE(closer.seen().size(), 0);
    }
    // A file where the folder should be.
    const QString blocked = dir_.filePath(QStringLiteral("saw.fuw"));
    open->dialog->SetFolderChooser([&blocked](QWidget*) { return blocked; });
    const MessageBoxCloser closer;
    SaveItem(*open->dialog)->trigger();
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().icon, QMessageBox::Warning);
    // Only the start is compared: the message goes on after the blocked path with details that are
    // not fixed here.
    QVERIFY(closer.seen().front().text.startsWith(
        QStringLiteral("楽器ファイルを書き込めませんでした\n") + blocked));
}

// Supplies main with a QApplication. It needs just the class declaration, so a test may still be
// defined below it.
QTEST_MAIN(TrackerFilesTest)
// The item asks for a song and updates it with the dialog's modes and offset
// box (15 here), then says what it did; no answer, no update.
void TrackerFilesTest::updatesTheChosenSongFile() {
    const auto open = Open();
    QAction* item =
        open->dialog->contextMenu()->findChild<QAction*>(QStringLiteral("updateSongAction"));
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), QStringLiteral("曲ファイルを更新…"));
    // Overwrites the text from initTestCase. Qt Test runs slots in the order declared and this one
    // is last, so the drop tests have already used the old content.
    const QString song = dir_.filePath(QStringLiteral("song.mml"));
    // One @s1 voice of 32 bytes between two comment lines, with CRLF line ends, so that the update
    // can be checked for place, numbering and line ends.
    const QByteArray text =
        "; song\r\n@s1 = { 00 10 20 30 40 50 60 70 7F 70 60 50 40 30 20 10 00 F0 E0 D0 C0 B0 "
        "A0 90 80 90 A0 B0 C0 D0 E0 F0 }\r\n; end\r\n";
    {
        QFile file(song);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Captured by reference: it is empty for the first trigger, which counts as cancelled, and is
    // set to the song's path before the second, without a new chooser.
    QString answer;
    const QWidget* parent = nullptr;
    open->dialog->SetSongChooser([&](QWidget* p) {
        parent = p;
        return answer;
    });
    {
        const MessageBoxCloser closer;
        item->trigger();
        QCOMPARE(closer.seen().size(), 0);
    }
    // Proves that the chooser was really asked, so the silence above comes from the empty answer.
    QCOMPARE(parent, open->dialog.get());
    QCOMPARE(ReadAll(song), text);

    answer = song;
    const MessageBoxCloser closer;
    item->trigger();
    QCOMPARE(closer.seen().size(), 1);
    // The new number is the offset plus the source number: 15 + 1 = 16, hence @v16. The song has
    // no @v voice yet, so one is added and none is replaced, kept or orphaned. On failure the full
    // message is printed.
    QVERIFY2(closer.seen().front().text.contains(
                 QStringLiteral("置き換え 0、追加 1 (@v16)、残した 0、孤立 0")),
             qPrintable(closer.seen().front().text));
    const QByteArray updated = ReadAll(song);
    // The last 7 bytes are the closing comment and its CRLF. Everything before them must stay byte
    // for byte, and the checks below place the new voice between that part and the closing
    // comment.
    QVERIFY(updated.startsWith(text.left(text.size() - 7)));
    QVERIFY(updated.contains("\r\n@v16 = { ; @s1 #"));
    QVERIFY(updated.endsWith("; end\r\n"));
}

#include "tst_tracker_files.moc"
