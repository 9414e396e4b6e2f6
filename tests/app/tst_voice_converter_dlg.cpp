// The main dialog on the offscreen platform, with the clipboard in memory.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "clipboard_exchange.h"
#include "core_output.h"
#include "dialog_units.h"
#include "fake_clipboard.h"
#include "message_box_closer.h"
#include "synthetic_table.h"
#include "voice_converter_app.h"
#include "voice_converter_dlg.h"

using tembrix::AllocationRegistry;
using tembrix::ConverterSession;
using tembrix::CVoiceConverterApp;
using tembrix::CVoiceConverterDlg;
using tembrix::DialogUnits;
using tembrix::TextBuffer;
using tembrix::testing::FakeClipboard;
using tembrix::testing::MessageBoxCloser;
using tembrix::testing::SeenMessageBox;
using tembrix::testing::Voice;

// Drives the main dialog the way a user would and checks what it shows, what it leaves on the
// clipboard and what its session still holds. Most tests build an OpenDialog over a synthetic
// table file, show it, send keys or clicks, and then compare the recorded message boxes, the
// clipboard content and the registry's block count with the row's expectation. The table file and
// an in-memory table come from the same records, made once before the first test, so a conversion
// through the dialog can be compared with one through the core. The rest call the unit mapping,
// the clipboard functions, the title function and the application object directly. A message box
// opens inside the call that causes it, so the closer has to be in place before that call.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// The whole text of the warning for a table that does not load, and its first line when the places
// searched are listed below it.
const QString kTableWarning = QStringLiteral("fm_table1.dat ファイルを読み込めませんでした");

// A dialog over a fake clipboard, initialised and shown as the program shows it.
struct OpenDialog {
    // The order of these members matters: they are built from top to bottom, so the registry
    // exists when the session takes it, and they are destroyed from bottom to top, so the dialog
    // goes before the session and clipboard it was built with.
    AllocationRegistry registry;
    FakeClipboard clipboard;
    ConverterSession session;
    std::unique_ptr<CVoiceConverterDlg> dialog;

    // The std::string made here does not convert to QString, so this delegates to the TableChoice
    // constructor below and not to itself.
    explicit OpenDialog(const QString& tableFile) : OpenDialog(tableFile.toStdString()) {}
    // Only builds the dialog. The table has not been loaded and nothing is on screen until Show or
    // DoModal, which lets a test set up the clipboard first.
    explicit OpenDialog(tembrix::TableChoice table) : session(registry, std::move(table)) {
        dialog = std::make_unique<CVoiceConverterDlg>(session, clipboard);
    }
    // Finds a control by object name and type. The result is null when either does not match, and
    // most callers use it unchecked, so renaming a control in the dialog means renaming it here
    // too.
    template <typename T>
    T* Control(const char* name) const {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    // Follows the start of a modal run without entering its loop, so the test keeps control. A
    // false result means that initialisation refused or that the window did not become active in
    // time.
    bool Show() {
        // Initialisation comes first because it may end the dialog; in that case the window must
        // never appear.
        if (!dialog->OnInitDialog()) {
            return false;
        }
        dialog->show();
        // Focus and key tests need an active window: QApplication::focusWidget() is null while no
        // window of the program has the focus.
        return QTest::qWaitForWindowActive(dialog.get());
    }
};

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself; it fills the rows for the slot of the same name without the ending, which
// then runs once for each row.
class VoiceConverterDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();

    void dialogUnitsMapping_data();
    void dialogUnitsMapping();
    void dialogFontGivesItsBaseUnits();
    void controlTexts_data();
    void controlTexts();
    void controlGeometry_data();
    void controlGeometry();
    void windowIsFixedWithCaptionAndCloseBoxOnly();
    void initialState();
    void tabOrder();
    void everyControlHasAnAccessibleName();
    void commands_data();
    void commands();
    void runStatus_data();
    void runStatus();
    void runShowsWaitCursorUntilTheStatusBox();
    void readsTheControlsAsTheyAre_data();
    void readsTheControlsAsTheyAre();
    void loadFailureWarnsAndEnds_data();
    void loadFailureWarnsAndEnds();
    void tableFoundNowhereNamesThePlacesSearched();
    void doModalCentresAndEndsWithTheExitButton();

    void readClipboardText_data();
    void readClipboardText();
    void writeClipboardText_data();
    void writeClipboardText();
    void systemClipboardCarriesUtf8();

    void applicationTitle_data();
    void applicationTitle();
    void applicationRunReportsTheTable_data();
    void applicationRunReportsTheTable();

  private:
    // Removed with its content when the test object is destroyed, so the files the tests write
    // into it need no clean-up of their own.
    QTemporaryDir dir_;
    // Path of the good table file. Tests that need a failing load use other names in the same
    // directory, so this file stays intact for later tests.
    QString tableFile_;
    // The same records as in the file, ready for the core. runStatus computes its expected output
    // from it without going through the dialog's own loading.
    std::unique_ptr<tembrix::testing::PreparedTable> table_;
};

// Runs once before the tests. A failure here keeps the others from running, since they would have
// no table to load.
void VoiceConverterDlgTest::initTestCase() {
    QVERIFY(dir_.isValid());
    // One set of records feeds both the file and the in-memory table. If they came from different
    // records, the dialog and the core would disagree although both were right.
    const tembrix::testing::RawRecords records = tembrix::testing::MakeSyntheticRecords();
    tableFile_ = dir_.filePath(QStringLiteral("fm_table1.dat"));
    tembrix::testing::WriteFile(tableFile_.toStdString(), tembrix::testing::ToFileBytes(records));
    table_ = std::make_unique<tembrix::testing::PreparedTable>(records);
}

// Runs after each row, not just after each test function, so a leaked window or cursor is reported
// against the row that caused it.
void VoiceConverterDlgTest::cleanup() {
    // Every dialog and box of a test is gone when it ends.
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    // Override cursors form a stack, and a wait cursor left on it would still be there for the
    // next row, where it would hide whether that run set its own.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

// A horizontal unit is a quarter of baseX and a vertical one an eighth of baseY. For the dialog at
// 7x17, 185·7/4 = 323.75 gives 324 and 130·17/8 = 276.25 gives 276.
void VoiceConverterDlgTest::dialogUnitsMapping_data() {
    QTest::addColumn<int>("baseX");
    QTest::addColumn<int>("baseY");
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QRect>("pixels");

    QTest::newRow("7x17, the dialog") << 7 << 17 << QRect(0, 0, 185, 130) << QRect(0, 0, 324, 276);
    QTest::newRow("7x17, convert") << 7 << 17 << QRect(20, 30, 80, 40) << QRect(35, 64, 140, 85);
    // Three values here end in exactly one half or lie near it: y is 20·17/8 = 42.5 -> 43, the
    // width is 90·7/4 = 157.5 -> 158, and the height 8·17/8 = 17 is exact.
    QTest::newRow("7x17, prompt") << 7 << 17 << QRect(20, 20, 90, 8) << QRect(35, 43, 158, 17);
    QTest::newRow("7x17, check box")
        << 7 << 17 << QRect(20, 100, 74, 10) << QRect(35, 213, 130, 21);
    // Halves round away from zero: 2·6/4 = 3, 1·6/4 = 1.5 -> 2, 3·6/4 = 4.5 -> 5.
    QTest::newRow("6x12, halves") << 6 << 12 << QRect(1, 1, 3, 3) << QRect(2, 2, 5, 5);
    // Width and height are scaled by themselves, not taken from the scaled edges. The left edge is
    // -1·6/4 = -1.5 -> -2 and the width 2·6/4 = 3. Scaling the right edge, 1.5 -> 2, and
    // subtracting would give a width of 4.
    QTest::newRow("6x12, negative") << 6 << 12 << QRect(-1, -3, 2, 2) << QRect(-2, -5, 3, 3);
    // With these base units one dialog unit is exactly two pixels both ways, so no rounding takes
    // part.
    QTest::newRow("8x16, exact") << 8 << 16 << QRect(10, 10, 4, 8) << QRect(20, 20, 8, 16);
}

void VoiceConverterDlgTest::dialogUnitsMapping() {
    QFETCH(int, baseX);
    QFETCH(int, baseY);
    QFETCH(QRect, units);
    QFETCH(QRect, pixels);
    QCOMPARE(DialogUnits(baseX, baseY).ToPixels(units), pixels);
    // The overload for a plain size must agree with the size of the mapped rectangle, because the
    // dialog's own size and the controls' rectangles are compared through different overloads.
    QCOMPARE(DialogUnits(baseX, baseY).ToPixels(units.size()), pixels.size());
}

// Checks the measured base units against fixed numbers. These depend on the font and the
// resolution, so the test skips itself where either differs; only the point size is checked
// everywhere.
void VoiceConverterDlgTest::dialogFontGivesItsBaseUnits() {
    OpenDialog open(tableFile_);
    const QFont font = open.dialog->font();
    QCOMPARE(font.pointSize(), 9);
    // QFont holds the family that was asked for, while QFontInfo tells which one was really
    // matched. Asking the font itself would not reveal a substitute.
    if (QFontInfo(font).family() != QStringLiteral("Noto Sans CJK JP")) {
        QSKIP("Noto Sans CJK JP is not installed (fonts-noto-cjk)");
    }
    if (open.dialog->logicalDpiY() != 96) {
        QSKIP("the base units below hold at 96 dpi");
    }
    // The Latin letters decide the width, not the wide Japanese glyphs.
    const DialogUnits units = DialogUnits::FromFont(font);
    QCOMPARE(units.baseX(), 7);
    QCOMPARE(units.baseY(), 17);
    QCOMPARE(open.dialog->size(), QSize(324, 276));
}

void VoiceConverterDlgTest::controlTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("convert") << "convertButton" << QStringLiteral("変換");
    QTest::newRow("exit") << "exitButton" << QStringLiteral("終了");
    QTest::newRow("prompt") << "copyPromptLabel" << QStringLiteral("SCC音色をコピーして下さい");
    QTest::newRow("offset label") << "offsetLabel" << QStringLiteral("オフセット");
    QTest::newRow("check box") << "halfFrequencyCheck" << QStringLiteral("周波数 1/2 を含める");
}

void VoiceConverterDlgTest::controlTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    OpenDialog open(tableFile_);
    // Searches for the common base class because the rows name buttons, a check box and labels;
    // the cast below then picks the right text().
    const QWidget* control = open.dialog->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // QAbstractButton covers both the push buttons and the check box. What remains must be a
    // label, so a row for the offset box would not work here.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        QCOMPARE(button->text(), text);
    } else {
        QCOMPARE(qobject_cast<const QLabel*>(control)->text(), text);
    }
}

// The rectangles are in dialog units, not pixels. The test converts them with the font in use, so
// the rows hold for a substitute font as well.
void VoiceConverterDlgTest::controlGeometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("units");
    // Template order.
    QTest::newRow("convert") << "convertButton" << QRect(20, 30, 80, 40);
    QTest::newRow("exit") << "exitButton" << QRect(115, 80, 50, 30);
    QTest::newRow("offset box") << "offsetEdit" << QRect(120, 40, 40, 20);
    QTest::newRow("prompt") << "copyPromptLabel" << QRect(20, 20, 90, 8);
    QTest::newRow("offset label") << "offsetLabel" << QRect(120, 30, 40, 8);
    QTest::newRow("check box") << "halfFrequencyCheck" << QRect(20, 100, 74, 10);
}

void VoiceConverterDlgTest::controlGeometry() {
    QFETCH(QString, name);
    QFETCH(QRect, units);
    OpenDialog open(tableFile_);
    QVERIFY(open.Show());
    // Built from the dialog's actual font, as the expected pixels have to follow whatever font was
    // matched on this machine.
    const DialogUnits dialogUnits = DialogUnits::FromFont(open.dialog->font());
    const QWidget* control = open.dialog->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), dialogUnits.ToPixels(units));
    // A control with a font of its own would draw its text at another scale than the base units
    // its rectangle was computed from.
    QCOMPARE(control->font(), open.dialog->font());
    QCOMPARE(open.dialog->size(), dialogUnits.ToPixels(QSize(185, 130)));
}

void VoiceConverterDlgTest::windowIsFixedWithCaptionAndCloseBoxOnly() {
    OpenDialog open(tableFile_);
    const CVoiceConverterDlg& dialog = *open.dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tembrix"));
    // A main window of its own, not a dialog transient for another window.
    QCOMPARE(dialog.windowType(), Qt::Window);
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    // Equal limits leave no other size to choose, which is what makes the window fixed.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    // The application icon in every size the desktop asks for.
    const QList<QSize> sizes = dialog.windowIcon().availableSizes();
    for (const int side : {16, 32, 48, 256}) {
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    }
    // No push button is a default button, not even while it has the focus.
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        // Both properties count: QDialog makes an auto-default button the default one as soon as
        // it gets the focus, so clearing only the first would not last. Enter in the offset box
        // must end the dialog, not press a button.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
}

// The state after initialisation and before any input. Other tests build on it: tabOrder starts
// from the focus on convertButton, and commands from the one registered block.
void VoiceConverterDlgTest::initialState() {
    OpenDialog open(tableFile_);
    QVERIFY(open.Show());
    QCOMPARE(open.Control<QLineEdit>("offsetEdit")->text(), QStringLiteral("15"));
    QCOMPARE(open.Control<QCheckBox>("halfFrequencyCheck")->checkState(), Qt::Unchecked);
    QCOMPARE(QApplication::focusWidget(), open.Control<QWidget>("convertButton"));
    QVERIFY(open.session.tableLoaded());
    // One block is registered while the table is loaded. Tests of the exit button look for this
    // count to fall to 0.
    QCOMPARE(open.registry.count(), 1);
}

void VoiceConverterDlgTest::tabOrder() {
    OpenDialog open(tableFile_);
    QVERIFY(open.Show());
    // Starts at convertButton, which has the focus after Show, and so names the four stops that
    // follow. The last brings the focus round to the start, which is where the backward walk
    // begins.
    const QStringList forward = {"exitButton", "offsetEdit", "halfFrequencyCheck", "convertButton"};
    for (const QString& next : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
    const QStringList backward = {"halfFrequencyCheck", "offsetEdit", "exitButton",
                                  "convertButton"};
    for (const QString& next : backward) {
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the simulated key has to
        // be sent in that form.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
}

void VoiceConverterDlgTest::everyControlHasAnAccessibleName() {
    OpenDialog open(tableFile_);
    QVERIFY(open.Show());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(open.dialog.get());
    QVERIFY(window != nullptr);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Tembrix"));

    // What a screen reader says for each control, as it walks the window.
    const QHash<QString, QString> names = {
        {"convertButton", QStringLiteral("変換")},
        {"exitButton", QStringLiteral("終了")},
        {"offsetEdit", QStringLiteral("オフセット")},
        {"copyPromptLabel", QStringLiteral("SCC音色をコピーして下さい")},
        {"offsetLabel", QStringLiteral("オフセット")},
        {"halfFrequencyCheck", QStringLiteral("周波数 1/2 を含める")},
    };
    QList<QWidget*> controls;
    // Counts what the accessibility tree should hold: direct children without those that are
    // windows of their own, as these are not listed under their parent.
    for (QWidget* child : open.dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) {
            controls.append(child);
        }
    }
    // Compared before the loop, because a control missing from the tree would otherwise just not
    // be visited and the test would still pass.
    QCOMPARE(window->childCount(), controls.size());
    for (int i = 0; i < window->childCount(); ++i) {
        const QAccessibleInterface* control = window->child(i);
        QVERIFY(control != nullptr && control->object() != nullptr);
        const QString objectName = control->object()->objectName();
        QVERIFY2(!control->text(QAccessible::Name).isEmpty(), qPrintable(objectName));
        // A child that is not in the table still has to have some name, which the line above
        // checks; only the listed ones must match word for word.
        if (names.contains(objectName)) {
            QCOMPARE(control->text(QAccessible::Name), names.value(objectName));
        }
    }

    // The offset box takes its name from its label, which says so itself.
    QAccessibleInterface* edit =
        QAccessible::queryAccessibleInterface(open.Control<QLineEdit>("offsetEdit"));
    QAccessibleInterface* label =
        QAccessible::queryAccessibleInterface(open.Control<QLabel>("offsetLabel"));
    QCOMPARE(edit->role(), QAccessible::EditableText);
    QCOMPARE(edit->text(QAccessible::Value), QStringLiteral("15"));
    // A label may have several relations, so one that leads to the offset box is enough. With no
    // relations the flag stays false and the test fails.
    bool labelsTheBox = false;
    for (const auto& [other, relation] : label->relations(QAccessible::Labelled)) {
        labelsTheBox = labelsTheBox || other->object() == edit->object();
    }
    QVERIFY(labelsTheBox);
}

// Each row is one user action and its outcome. The key is 0 for clicks and for closing, and the
// result is looked at only where the dialog ends, so 0 is a filler in rows that stay open.
void VoiceConverterDlgTest::commands_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("action");  // "key", "click" or "close"
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("blocksAfter");

    // A cell must have exactly the type of its column. The bare enumerator is a KeyboardModifier,
    // not the flags type, so it is wrapped once here and in the keypad row below.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("Enter on 変換 converts")
        << "convertButton"
        << "key" << int(Qt::Key_Return) << none << true << 0 << 1 << 1;
    QTest::newRow("keypad Enter on 変換 converts")
        << "convertButton"
        << "key" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true << 0
        << 1 << 1;
    QTest::newRow("Space on 変換 converts")
        << "convertButton"
        << "key" << int(Qt::Key_Space) << none << true << 0 << 1 << 1;
    QTest::newRow("click on 変換 converts") << "convertButton"
                                            << "click" << 0 << none << true << 0 << 1 << 1;
    // The exit button is the one way out here that also releases the table: the result is 1 and
    // the block count drops from 1 to 0.
    QTest::newRow("Enter on 終了 releases, ends with 1")
        << "exitButton"
        << "key" << int(Qt::Key_Return) << none << false << 1 << 0 << 0;
    QTest::newRow("Space on 終了 releases, ends with 1")
        << "exitButton"
        << "key" << int(Qt::Key_Space) << none << false << 1 << 0 << 0;
    QTest::newRow("click on 終了 releases, ends with 1")
        << "exitButton"
        << "click" << 0 << none << false << 1 << 0 << 0;
    // Same result as the exit button, but the block stays registered. The result alone therefore
    // does not tell whether the table was released.
    QTest::newRow("Enter in the offset box ends with 1")
        << "offsetEdit"
        << "key" << int(Qt::Key_Return) << none << false << 1 << 0 << 1;
    QTest::newRow("Enter on the check box ends with 1")
        << "halfFrequencyCheck"
        << "key" << int(Qt::Key_Return) << none << false << 1 << 0 << 1;
    // Escape and the close box end with 2, which keeps them apart from Enter and the exit button,
    // and they leave the block registered too.
    QTest::newRow("Escape on 変換 ends with 2")
        << "convertButton"
        << "key" << int(Qt::Key_Escape) << none << false << 2 << 0 << 1;
    QTest::newRow("Escape in the offset box ends with 2")
        << "offsetEdit"
        << "key" << int(Qt::Key_Escape) << none << false << 2 << 0 << 1;
    QTest::newRow("close box ends with 2") << "convertButton"
                                           << "close" << 0 << none << false << 2 << 0 << 1;
    QTest::newRow("F1 does nothing") << "convertButton"
                                     << "key" << int(Qt::Key_F1) << none << true << 0 << 0 << 1;
    QTest::newRow("Space on the check box only ticks it")
        << "halfFrequencyCheck"
        << "key" << int(Qt::Key_Space) << none << true << 0 << 0 << 1;
}

void VoiceConverterDlgTest::commands() {
    QFETCH(QString, target);
    QFETCH(QString, action);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, staysOpen);
    QFETCH(int, result);
    QFETCH(int, runs);
    QFETCH(int, blocksAfter);

    OpenDialog open(tableFile_);
    open.clipboard.content = Voice("@s3 = {");
    QVERIFY(open.Show());
    // In place before the action, since a conversion opens its modal status box inside the key
    // press or click, which does not return until the box is closed.
    const MessageBoxCloser closer;
    QWidget* widget = open.dialog->findChild<QWidget*>(target);
    widget->setFocus();
    QCOMPARE(QApplication::focusWidget(), widget);
    if (action == QLatin1String("key")) {
        QTest::keyClick(widget, static_cast<Qt::Key>(key), modifiers);
    } else if (action == QLatin1String("click")) {
        QTest::mouseClick(widget, Qt::LeftButton);
    } else {
        // close() returns true when the window accepted it, so the result must be the opposite of
        // staysOpen.
        QVERIFY(open.dialog->close() != staysOpen);
    }

    QCOMPARE(open.dialog->isVisible(), staysOpen);
    if (!staysOpen) {
        QCOMPARE(open.dialog->result(), result);
    }
    // A run reads the clipboard exactly once, so the number of reads tells how many runs the
    // action started, even a second one started by mistake.
    QCOMPARE(open.clipboard.reads, runs);
    QCOMPARE(closer.seen().size(), runs);  // one status box a run
    QCOMPARE(open.registry.count(), blocksAfter);
}

// A row gives the clipboard content, the two settings and the status expected. Where converted is
// false, the clipboard must keep what it held, whatever the point at which the run stopped.
void VoiceConverterDlgTest::runStatus_data() {
    QTest::addColumn<std::optional<QByteArray>>("input");
    QTest::addColumn<QString>("offsetText");
    QTest::addColumn<bool>("half");
    QTest::addColumn<bool>("clipboardTakes");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("converted");  // else the clipboard stays as it was
    QTest::addColumn<QByteArray>("nameLine");

    const std::optional<QByteArray> none;
    const QByteArray one = Voice("@s3 = {");
    const QByteArray three = Voice("@s3 = {") + Voice("@s4 = {") + Voice("@s5 = {");
    // No text at all and a text without voices are different failures with different messages,
    // which is why the input is an optional and not just a byte array.
    QTest::newRow("no text") << none << "15" << false << true
                             << QStringLiteral("クリップボードの取得に失敗しました") << false
                             << QByteArray();
    QTest::newRow("empty text") << std::optional(QByteArray("")) << "15" << false << true
                                << QStringLiteral("データを取得できませんでした") << false
                                << QByteArray();
    QTest::newRow("text without a voice")
        << std::optional(QByteArray("hello\r\n")) << "15" << false << true
        << QStringLiteral("データを取得できませんでした") << false << QByteArray();
    // The output number is the voice number plus the offset: 3 + 15 = 18 gives @v18.
    QTest::newRow("one voice") << std::optional(one) << "15" << false << true
                               << QStringLiteral("1 波形変換しました") << true
                               << QByteArray("@v18 = { ;\r\n");
    // The lowest number allowed: 3 - 3 = 0, written with two digits as @v00. The row with offset
    // -4 goes one further and is refused.
    QTest::newRow("offset -3") << std::optional(one) << "-3" << false << true
                               << QStringLiteral("1 波形変換しました") << true
                               << QByteArray("@v00 = { ;\r\n");
    // Text that is not a number counts as offset 0 and does not stop the run, so @s3 becomes @v03.
    QTest::newRow("offset abc") << std::optional(one) << "abc" << false << true
                                << QStringLiteral("1 波形変換しました") << true
                                << QByteArray("@v03 = { ;\r\n");
    QTest::newRow("three voices, half frequency")
        << std::optional(three) << "15" << true << true << QStringLiteral("3 波形変換しました")
        << true << QByteArray();
    // Two good voices come before the bad one, yet nothing is written: a run either converts the
    // whole text or leaves the clipboard alone.
    QTest::newRow("capital S stops the run")
        << std::optional(Voice("@s3 = {") + Voice("@s4 = {") + Voice("@S4 = {")) << "15" << false
        << true << QStringLiteral("音色番号を取得できませんでした") << false << QByteArray();
    // The first voice is in range (18) and the second is not (85 + 15 = 100), so the limit is
    // checked for each voice and the message names the one that failed.
    QTest::newRow("output number above 99")
        << std::optional(one + Voice("@s85 = {")) << "15" << false << true
        << QStringLiteral("@s85 の出力番号 100 は範囲外です (0〜99)") << false << QByteArray();
    QTest::newRow("output number below 0")
        << std::optional(one) << "-4" << false << true
        << QStringLiteral("@s3 の出力番号 -1 は範囲外です (0〜99)") << false << QByteArray();
    // The number wraps to 32 bits: 123456789012 - 28·4294967296 = 3197704724, and as a signed
    // value that is 3197704724 - 4294967296 = -1097262572. The message shows the digits as they
    // were copied but the number as it wrapped.
    QTest::newRow("voice number of 12 digits")
        << std::optional(Voice("@s123456789012 = {")) << "0" << false << true
        << QStringLiteral("@s123456789012 の出力番号 -1097262572 は範囲外です (0〜99)") << false
        << QByteArray();
    // The voice itself converts here; only the write fails. The status must report that and not
    // the count of converted voices.
    QTest::newRow("clipboard does not take the output")
        << std::optional(one) << "15" << false << false << QStringLiteral("貼り付けに失敗しました")
        << false << QByteArray();
}

void VoiceConverterDlgTest::runStatus() {
    QFETCH(std::optional<QByteArray>, input);
    QFETCH(QString, offsetText);
    QFETCH(bool, half);
    QFETCH(bool, clipboardTakes);
    QFETCH(QString, status);
    QFETCH(bool, converted);
    QFETCH(QByteArray, nameLine);

    OpenDialog open(tableFile_);
    open.clipboard.content = input;
    open.clipboard.acceptsWrites = clipboardTakes;
    QVERIFY(open.Show());
    // Set through the controls and not typed, because only the values at the time of the click
    // matter here. Real typing is covered by readsTheControlsAsTheyAre.
    open.Control<QLineEdit>("offsetEdit")->setText(offsetText);
    open.Control<QCheckBox>("halfFrequencyCheck")->setChecked(half);
    const MessageBoxCloser closer;
    QTest::mouseClick(open.Control<QPushButton>("convertButton"), Qt::LeftButton);

    QCOMPARE(closer.seen().size(), 1);
    const SeenMessageBox& box = closer.seen().front();
    QCOMPARE(box.text, status);
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.title, QCoreApplication::applicationName());
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.owner, open.dialog.get());
    // The box is modal and owned by the dialog, so the dialog cannot start another run while the
    // status is showing.
    QVERIFY(box.modal);
    QVERIFY(open.dialog->isVisible());

    if (converted) {
        // The expected bytes come from the core with the same text and settings. The fixed name
        // line below guards against an error that the dialog and the core would share.
        const QByteArray expected = tembrix::testing::ConvertWithCore(
            table_->table(), *input, offsetText.toStdString(), half);
        QCOMPARE(open.clipboard.content, std::optional(expected));
        QVERIFY(open.clipboard.content->startsWith(nameLine));
    } else {
        QCOMPARE(open.clipboard.content, input);
    }
}

// The cursor is sampled at two moments, while the clipboard is read and when the status box shows,
// since after the click returns both have passed.
void VoiceConverterDlgTest::runShowsWaitCursorUntilTheStatusBox() {
    OpenDialog open(tableFile_);
    open.clipboard.content = Voice("@s3 = {");
    QVERIFY(open.Show());
    const MessageBoxCloser closer;
    QTest::mouseClick(open.Control<QPushButton>("convertButton"), Qt::LeftButton);
    QVERIFY(open.clipboard.waitCursorDuringRead);
    QCOMPARE(closer.seen().size(), 1);
    // The cursor must be restored before the box opens, or the user would see a busy pointer over
    // a button that waits for a click.
    QVERIFY(!closer.seen().front().waitCursor);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void VoiceConverterDlgTest::readsTheControlsAsTheyAre_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("digits, unticked") << "42" << false;
    QTest::newRow("letters, ticked") << "x7 y" << true;
    QTest::newRow("Japanese, ticked") << QStringLiteral("１５番") << true;
    QTest::newRow("nothing, unticked") << "" << false;
}

// Types into the real controls and reads them back through the dialog's own getters, which must
// pass the text on unchanged and leave its interpretation to the conversion.
void VoiceConverterDlgTest::readsTheControlsAsTheyAre() {
    QFETCH(QString, typed);
    QFETCH(bool, ticked);
    OpenDialog open(tableFile_);
    QVERIFY(open.Show());
    auto* edit = open.Control<QLineEdit>("offsetEdit");
    // The box starts with 15, which would otherwise stand in front of the typed text. Deleting it
    // is also all that the row with no text does.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : typed) {  // keyClicks takes Latin-1 only
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    if (ticked) {
        QTest::mouseClick(open.Control<QCheckBox>("halfFrequencyCheck"), Qt::LeftButton);
    }
    // Compared as UTF-8, so each full-width character in the Japanese row takes three bytes.
    QCOMPARE(open.dialog->ReadOffsetText(), typed.toStdString());
    QCOMPARE(open.dialog->ReadHalfFrequencyOption(), ticked);
}

// The block counts differ because a missing file fails before a block is registered, while a file
// that is too short leaves one registered after the failure.
void VoiceConverterDlgTest::loadFailureWarnsAndEnds_data() {
    QTest::addColumn<QByteArray>("fileContent");  // empty: no file at all
    QTest::addColumn<int>("blocks");
    QTest::newRow("no table file") << QByteArray() << 0;
    QTest::newRow("table file too short") << QByteArray(1000, '\1') << 1;
}

void VoiceConverterDlgTest::loadFailureWarnsAndEnds() {
    QFETCH(QByteArray, fileContent);
    QFETCH(int, blocks);
    const QString file = dir_.filePath(QStringLiteral("broken.dat"));
    // Both rows use the same name, so a file left by an earlier row has to go, or the row without
    // a file would find one.
    QFile::remove(file);
    if (!fileContent.isEmpty()) {
        // The block ends the file's life before the dialog opens it. Closing writes out what is
        // still buffered, so the dialog sees all 1000 bytes.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(fileContent);
    }

    OpenDialog open(file);
    const MessageBoxCloser closer;
    // Uses DoModal and not Show, because the result of a failed initialisation is part of what is
    // checked: the dialog ends with the OK value although no table was loaded.
    QCOMPARE(open.dialog->DoModal(), CVoiceConverterDlg::kIdOk);

    QCOMPARE(closer.seen().size(), 1);
    const SeenMessageBox& box = closer.seen().front();
    QCOMPARE(box.text, kTableWarning);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QCoreApplication::applicationName());
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.owner, open.dialog.get());
    QVERIFY(!box.ownerVisible);  // the dialog never showed
    QVERIFY(!open.session.tableLoaded());
    QCOMPARE(open.clipboard.reads, 0);
    QCOMPARE(open.registry.count(), blocks);
}

void VoiceConverterDlgTest::tableFoundNowhereNamesThePlacesSearched() {
    // No test creates this file. It is also not among the places listed, so the message can only
    // have taken its paths from the list.
    const std::string absent = dir_.filePath(QStringLiteral("absent.dat")).toStdString();
    OpenDialog open(
        tembrix::TableChoice(absent, {"/one/fm_table1.dat", "/two/fm_table1.dat"}, false));
    const MessageBoxCloser closer;
    // Fails in initialisation as in loadFailureWarnsAndEnds, so no timer is needed to end the
    // dialog.
    QCOMPARE(open.dialog->DoModal(), CVoiceConverterDlg::kIdOk);
    QCOMPARE(closer.seen().size(), 1);
    // The usual first line, then the places and how to make the table; the
    // loader's own reason is not shown.
    QCOMPARE(
        closer.seen().front().text,
        kTableWarning + QStringLiteral("\nLooked for it in:\n  /one/fm_table1.dat\n"
                                       "  /two/fm_table1.dat\nMake it with tembrix-make-table, "
                                       "which writes fm_table1.dat into the current "
                                       "directory, or with tembrix-make-table FILE."));
    QCOMPARE(closer.seen().front().icon, QMessageBox::Warning);
    QVERIFY(!open.session.tableLoaded());
}

void VoiceConverterDlgTest::doModalCentresAndEndsWithTheExitButton() {
    OpenDialog open(tableFile_);
    QRect geometry;
    QWidget* focus = nullptr;
    // Runs inside the modal loop, once the dialog shows.
    QTimer::singleShot(0, open.dialog.get(), [&] {
        // Taken inside the loop, because the position and the focus are to be checked while the
        // dialog is showing. The frame is included, as it is the whole window that gets centred.
        geometry = open.dialog->frameGeometry();
        focus = open.dialog->focusWidget();
        // Ends the modal loop; without it DoModal would not return.
        open.Control<QPushButton>("exitButton")->click();
    });
    QCOMPARE(open.dialog->DoModal(), CVoiceConverterDlg::kIdOk);
    QCOMPARE(focus, open.Control<QWidget>("convertButton"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of play, because QRect::center() rounds to a whole pixel: a width of 324 from x =
    // 0 has its centre at 323/2 = 161.
    QVERIFY2(qAbs(geometry.center().x() - screen.center().x()) <= 1 &&
                 qAbs(geometry.center().y() - screen.center().y()) <= 1,
             qPrintable(QStringLiteral("dialog at %1,%2 %3x%4")
                            .arg(geometry.x())
                            .arg(geometry.y())
                            .arg(geometry.width())
                            .arg(geometry.height())));
    QCOMPARE(open.registry.count(), 0);
}

// The length is what the function returns, and copied is how far the buffer must match the text.
// The bytes after that must be zero, including in the row that fails.
void VoiceConverterDlgTest::readClipboardText_data() {
    QTest::addColumn<std::optional<QByteArray>>("text");
    QTest::addColumn<qint64>("length");  // -1: failure
    QTest::addColumn<qint64>("copied");  // bytes the buffer holds from position 0

    // Held as qint64 so that size and size - 1 have the type of the columns they are put into.
    const qint64 size = TextBuffer::kSize;
    QTest::newRow("no text") << std::optional<QByteArray>() << qint64(-1) << qint64(0);
    QTest::newRow("empty text") << std::optional(QByteArray()) << qint64(0) << qint64(0);
    QTest::newRow("ASCII") << std::optional(QByteArray("@s3 = {")) << qint64(7) << qint64(7);
    QTest::newRow("UTF-8 bytes") << std::optional(QStringLiteral("音色").toUtf8()) << qint64(6)
                                 << qint64(6);
    // The length is passed on purpose: without it QByteArray itself would stop at the NUL, and the
    // function under test would never see the bytes after it.
    QTest::newRow("stops at the first NUL")
        << std::optional(QByteArray("ab\0cd", 5)) << qint64(2) << qint64(2);
    QTest::newRow("one byte short of the buffer")
        << std::optional(QByteArray(size - 1, 'x')) << size - 1 << size - 1;
    // The text fills the buffer to its last byte, so no NUL follows it. A caller has to go by the
    // returned length and not look for a terminator.
    QTest::newRow("as long as the buffer") << std::optional(QByteArray(size, 'x')) << size << size;
    // The 100 bytes too many are dropped without an error, and the returned length is that of the
    // buffer, not of the text.
    QTest::newRow("longer than the buffer")
        << std::optional(QByteArray(size + 100, 'x')) << size << size;
}

void VoiceConverterDlgTest::readClipboardText() {
    QFETCH(std::optional<QByteArray>, text);
    QFETCH(qint64, length);
    QFETCH(qint64, copied);

    FakeClipboard clipboard;
    clipboard.content = text;
    auto buffer = std::make_unique<TextBuffer>();
    const QByteArray junk(4096, 'J');  // an earlier run's text, to be cleared
    // Without this the buffer might be zero anyway, and the check below could not tell a function
    // that clears it from one that does not.
    buffer->Load(std::span(reinterpret_cast<const std::uint8_t*>(junk.constData()), 4096));

    const std::optional<std::int64_t> got = tembrix::ReadClipboardText(clipboard, *buffer);
    QCOMPARE(got.has_value(), length >= 0);
    if (got) {
        QCOMPARE(*got, length);
    }
    for (qint64 i = 0; i < TextBuffer::kSize; ++i) {
        // The text is read only below copied. In the row without text that is 0, so the empty
        // optional is never accessed.
        const std::uint8_t want = i < copied ? static_cast<std::uint8_t>(text->at(i)) : 0;
        if (buffer->At(i) != want) {
            QFAIL(qPrintable(QStringLiteral("byte %1 is %2").arg(i).arg(buffer->At(i))));
        }
    }
}

// The size counts the closing NUL, which must not reach the clipboard: 12 characters and the NUL
// make 13, and 12 bytes are written.
void VoiceConverterDlgTest::writeClipboardText_data() {
    QTest::addColumn<QByteArray>("output");  // the buffer's text; its NUL follows
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("takes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<std::optional<QByteArray>>("clipboardAfter");

    const std::optional<QByteArray> before("before");
    QTest::newRow("text without its NUL") << QByteArray("@v18 = { ;\r\n") << qint64(13) << true
                                          << true << std::optional(QByteArray("@v18 = { ;\r\n"));
    // A size of 1 is the NUL alone. That is a valid, empty output, and it replaces the old
    // content.
    QTest::newRow("empty output") << QByteArray() << qint64(1) << true << true
                                  << std::optional(QByteArray());
    QTest::newRow("clipboard refuses")
        << QByteArray("abc") << qint64(4) << false << false << before;
    // A size of 0 does not even cover the NUL, so the call fails although the clipboard would
    // accept the write, and the old content stays.
    QTest::newRow("no NUL counted") << QByteArray("abc") << qint64(0) << true << false << before;
}

void VoiceConverterDlgTest::writeClipboardText() {
    QFETCH(QByteArray, output);
    QFETCH(qint64, size);
    QFETCH(bool, takes);
    QFETCH(bool, ok);
    QFETCH(std::optional<QByteArray>, clipboardAfter);

    FakeClipboard clipboard;
    clipboard.content = QByteArray("before");
    clipboard.acceptsWrites = takes;
    auto buffer = std::make_unique<TextBuffer>();
    buffer->Load(std::span(reinterpret_cast<const std::uint8_t*>(output.constData()),
                           static_cast<std::size_t>(output.size())));
    QCOMPARE(tembrix::WriteClipboardText(clipboard, *buffer, size), ok);
    // Checked after failures as well: a refused write must leave the earlier text in place.
    QCOMPARE(clipboard.content, clipboardAfter);
}

void VoiceConverterDlgTest::systemClipboardCarriesUtf8() {
    // The offscreen platform keeps the clipboard inside the process; a real
    // desktop's clipboard is tested under X11.
    tembrix::SystemClipboard clipboard;
    const QByteArray text = QStringLiteral("@v18 = { ; 音色\r\n").toUtf8();
    QVERIFY(clipboard.SetText(text));
    QCOMPARE(clipboard.Text(), std::optional(text));
    // Read back through Qt as well, because a wrong encoding could cancel out between SetText and
    // Text while other programs still saw garbled characters.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(text));
}

void VoiceConverterDlgTest::applicationTitle_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("installed") << "/usr/bin/Tembrix"
                               << "Tembrix";
    QTest::newRow("with extension") << "/opt/tools/Tembrix.exe"
                                    << "Tembrix";
    QTest::newRow("renamed") << "/home/me/bin/scc2fm"
                             << "scc2fm";
    // Only the part after the last dot is dropped, so a dot earlier in the name survives in the
    // title.
    QTest::newRow("only the last extension goes") << "/tmp/Tembrix.v2.bin"
                                                  << "Tembrix.v2";
    QTest::newRow("relative") << "build/bin/Tembrix"
                              << "Tembrix";
}

void VoiceConverterDlgTest::applicationTitle() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(tembrix::ApplicationTitle(path), title);
}

void VoiceConverterDlgTest::applicationRunReportsTheTable_data() {
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<int>("boxes");
    QTest::newRow("table loads") << true << 0 << 0;
    QTest::newRow("no table") << false << int(CVoiceConverterApp::kExitNoTable) << 1;
}

// Runs the application object from start to exit status. One timer serves both rows: it ends the
// dialog where the table loads and finds nothing to do where it does not.
void VoiceConverterDlgTest::applicationRunReportsTheTable() {
    QFETCH(bool, withTable);
    QFETCH(int, exitStatus);
    QFETCH(int, boxes);

    // Created while main's QApplication already exists, and before the name is checked.
    CVoiceConverterApp app;
    // The title comes from this test program's own file name.
    QCOMPARE(QCoreApplication::applicationName(),
             QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    const MessageBoxCloser closer;
    // Queued before Run, which blocks, and carried out once its event loop turns.
    QTimer::singleShot(0, [] {
        // Without a table the active modal widget is not the main dialog, so the cast gives null
        // and the message box is left to the closer.
        if (auto* dialog = qobject_cast<CVoiceConverterDlg*>(QApplication::activeModalWidget())) {
            dialog->findChild<QPushButton*>(QStringLiteral("exitButton"))->click();
        }
    });
    const QString file = withTable ? tableFile_ : dir_.filePath(QStringLiteral("missing.dat"));
    QCOMPARE(app.Run(file.toStdString()), exitStatus);
    QCOMPARE(closer.seen().size(), boxes);
    if (boxes > 0) {
        QCOMPARE(closer.seen().front().title, QCoreApplication::applicationName());
        QCOMPARE(closer.seen().front().text, kTableWarning);
    }
    // Both ways out leave nothing registered: the exit button released the table, or the missing
    // file never led to a block.
    QCOMPARE(app.registry().count(), 0);
}

int main(int argc, char** argv) {
    // The clipboard is faked, so no desktop is needed, nor wanted.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // Declared after the application, so it is destroyed first, while Qt is still fully running.
    VoiceConverterDlgTest test;
    // The number of failed tests becomes the exit status, so 0 means that none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_voice_converter_dlg.moc"
