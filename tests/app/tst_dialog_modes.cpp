// The modes beyond the default conversion in the dialog: its context menu,
// its title, the program's options and the desktop entry's actions. On the
// offscreen platform, with the clipboard in memory.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <utility>

#include "conversion_modes.h"
#include "fake_clipboard.h"
#include "message_box_closer.h"
#include "synthetic_table.h"
#include "text_shell.h"
#include "voice_converter_app.h"
#include "voice_converter_dlg.h"

using tembrix::ConversionModes;
using tembrix::CVoiceConverterDlg;
using tembrix::kModeDescriptions;
using tembrix::testing::FakeClipboard;
using tembrix::testing::MessageBoxCloser;

Q_DECLARE_METATYPE(ConversionModes)

namespace {

QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray ReadMusic(const char* name) {
    QFile file(QStringLiteral(TEMBRIX_MUSIC_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whatever popup opens next: noted, then closed, so that its exec returns.
class PopupWatch : public QObject {
  public:
    QWidget* seen = nullptr;
    QAction* active = nullptr;  // the menu's highlighted item when it opened

    void Arm() {
        QTimer::singleShot(0, this, [this] {
            seen = QApplication::activePopupWidget();
            if (auto* menu = qobject_cast<QMenu*>(seen)) {
                active = menu->activeAction();
            }
            if (seen != nullptr) {
                seen->close();
            }
        });
    }
};

}  // namespace

class DialogModesTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();

    void menuHasACheckableItemPerMode();
    void titleShowsTheModesThatAreOn();
    void menuOpensOutsideTheOffsetBox_data();
    void menuOpensOutsideTheOffsetBox();
    void wholeTextRunThroughTheDialog();
    void offsetWordAuto_data();
    void offsetWordAuto();
    void builtinRunThroughTheDialog();
    void chipSubmenuChoosesTheBuiltins();
    void modesFromArguments_data();
    void modesFromArguments();
    void applicationStartsWithTheModes();
    void desktopEntryOffersTheModes();

  private:
    std::unique_ptr<CVoiceConverterDlg> OpenDialog(FakeClipboard& clipboard) {
        session_ = std::make_unique<tembrix::ConverterSession>(registry_, tableFile_.toStdString());
        auto dialog = std::make_unique<CVoiceConverterDlg>(*session_, clipboard);
        if (!dialog->OnInitDialog()) {
            return nullptr;
        }
        dialog->show();
        return QTest::qWaitForWindowActive(dialog.get()) ? std::move(dialog) : nullptr;
    }

    QTemporaryDir dir_;
    QString tableFile_;
    tembrix::AllocationRegistry registry_;
    // The session of the dialog opened last.
    std::unique_ptr<tembrix::ConverterSession> session_;
};

void DialogModesTest::initTestCase() {
    QVERIFY(dir_.isValid());
    tableFile_ = dir_.filePath(QStringLiteral("fm_table1.dat"));
    tembrix::testing::WriteFile(
        tableFile_.toStdString(),
        tembrix::testing::ToFileBytes(tembrix::testing::MakeSyntheticRecords()));
}

void DialogModesTest::cleanup() {
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
}

void DialogModesTest::menuHasACheckableItemPerMode() {
    FakeClipboard clipboard;
    auto dialog = OpenDialog(clipboard);
    QVERIFY(dialog);
    const QList<QAction*> actions = dialog->contextMenu()->actions();
    QVERIFY(actions.size() > static_cast<qsizetype>(kModeDescriptions.size()));
    for (std::size_t i = 0; i < kModeDescriptions.size(); ++i) {
        const QAction* action = actions[static_cast<qsizetype>(i)];
        QCOMPARE(action->text(), FromView(kModeDescriptions[i].menuText));
        QVERIFY(action->isCheckable());
        QVERIFY(!action->isChecked());
    }
    QCOMPARE(actions[0]->text(), QStringLiteral("ファイル全体から探す"));
    QCOMPARE(actions[2]->text(), QStringLiteral("内蔵音色も探す"));
    // Room for actions on the last run below the modes.
    QVERIFY(actions[static_cast<qsizetype>(kModeDescriptions.size())]->isSeparator());
    QCOMPARE(dialog->ReadModes(), ConversionModes{});
}

void DialogModesTest::titleShowsTheModesThatAreOn() {
    FakeClipboard clipboard;
    auto dialog = OpenDialog(clipboard);
    QVERIFY(dialog);
    const QList<QAction*> actions = dialog->contextMenu()->actions();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Tembrix"));
    actions[0]->trigger();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Tembrix — 全体"));
    QVERIFY(dialog->ReadModes().wholeText);
    actions[1]->trigger();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Tembrix — 全体・高精度"));
    QCOMPARE(dialog->ReadModes(), (ConversionModes{true, true}));
    actions[2]->trigger();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Tembrix — 全体・高精度・内蔵"));
    QCOMPARE(dialog->ReadModes(), (ConversionModes{true, true, true}));
    actions[1]->trigger();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Tembrix — 全体・内蔵"));
    actions[0]->trigger();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Tembrix — 内蔵"));
    QCOMPARE(dialog->ReadModes(), (ConversionModes{.builtin = true}));
    actions[2]->trigger();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Tembrix"));
    QCOMPARE(dialog->ReadModes(), ConversionModes{});
    // Set from outside, the items follow.
    dialog->SetModes({true, false});
    QVERIFY(actions[0]->isChecked());
    QVERIFY(!actions[1]->isChecked());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Tembrix — 全体"));
}

void DialogModesTest::menuOpensOutsideTheOffsetBox_data() {
    QTest::addColumn<QString>("target");  // empty: the dialog itself
    QTest::addColumn<QString>("how");     // "mouse", "menu key" or "shift+F10"
    QTest::addColumn<bool>("modesMenu");  // else the box's own editing menu
    QTest::newRow("right button on the window") << ""
                                                << "mouse" << true;
    QTest::newRow("right button on 変換") << "convertButton"
                                          << "mouse" << true;
    QTest::newRow("Menu key on 終了") << "exitButton"
                                      << "menu key" << true;
    QTest::newRow("Shift+F10 on 変換") << "convertButton"
                                       << "shift+F10" << true;
    QTest::newRow("Shift+F10 on the check box") << "halfFrequencyCheck"
                                                << "shift+F10" << true;
    QTest::newRow("right button on the offset box") << "offsetEdit"
                                                    << "mouse" << false;
    QTest::newRow("Menu key in the offset box") << "offsetEdit"
                                                << "menu key" << false;
}

void DialogModesTest::menuOpensOutsideTheOffsetBox() {
    QFETCH(QString, target);
    QFETCH(QString, how);
    QFETCH(bool, modesMenu);
    FakeClipboard clipboard;
    auto dialog = OpenDialog(clipboard);
    QVERIFY(dialog);
    QWidget* widget = target.isEmpty() ? dialog.get() : dialog->findChild<QWidget*>(target);
    QVERIFY(widget != nullptr);
    widget->setFocus();

    PopupWatch watch;
    watch.Arm();
    if (how == QLatin1String("shift+F10")) {
        QTest::keyClick(widget, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        // What the platform sends for the right button and the Menu key.
        const auto reason =
            how == QLatin1String("mouse") ? QContextMenuEvent::Mouse : QContextMenuEvent::Keyboard;
        const QPoint at(2, 2);
        QContextMenuEvent event(reason, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
    }
    // The editing menu pops up without a loop of its own.
    QTRY_VERIFY(watch.seen != nullptr);
    QCOMPARE(watch.seen == dialog->contextMenu(), modesMenu);
    if (modesMenu) {
        // From the keyboard, Enter then toggles the first mode.
        QAction* first = dialog->contextMenu()->actions().at(0);
        QCOMPARE(watch.active, how == QLatin1String("mouse") ? nullptr : first);
    }
    // Nothing else happened: no run, the dialog still open.
    QCOMPARE(clipboard.reads, 0);
    QVERIFY(dialog->isVisible());
}

void DialogModesTest::wholeTextRunThroughTheDialog() {
    const QByteArray music = ReadMusic("broken_definitions.mml");
    QVERIFY(!music.isEmpty());
    tembrix::testing::TextShell shell;
    shell.clipboard = music.toStdString();
    shell.modes.wholeText = true;
    tembrix::testing::PreparedTable table(tembrix::testing::MakeSyntheticRecords());
    tembrix::VoiceConverter converter(table.table());
    converter.RunConversion(shell);

    FakeClipboard clipboard;
    clipboard.content = music;
    auto dialog = OpenDialog(clipboard);
    QVERIFY(dialog);
    dialog->contextMenu()->actions().at(0)->trigger();
    const MessageBoxCloser closer;
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("convertButton")),
                      Qt::LeftButton);
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text, QString::fromStdString(shell.messages.at(0)));
    QVERIFY(closer.seen().front().text.startsWith(
        QStringLiteral("3 波形変換しました\n変換しなかった定義 5 件:\n3 行目 @s2: ")));
    QCOMPARE(clipboard.content, std::optional(QByteArray::fromStdString(*shell.clipboard)));
    QCOMPARE(session_->lastRun().voices.size(), 3u);
    QCOMPARE(session_->lastRun().skipped.size(), 5u);
}

void DialogModesTest::offsetWordAuto_data() {
    QTest::addColumn<bool>("wholeText");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("firstLine");
    QTest::newRow("whole text: the first free offset")
        << true
        << QStringLiteral(
               "3 波形変換しました\nオフセット 16 を選びました (どの @v とも重なりません)")
        << QByteArray("@v16 = { ; @s00\r\n");
    // The default mode reads the box as it always has: no number is 0, and
    // the text's comment on top ends the reading.
    QTest::newRow("default mode") << false << QStringLiteral("データを取得できませんでした")
                                  << QByteArray();
}

// The offset box takes the word too, in whole-text mode only.
void DialogModesTest::offsetWordAuto() {
    QFETCH(bool, wholeText);
    QFETCH(QString, status);
    QFETCH(QByteArray, firstLine);
    const QByteArray music = ReadMusic("morning_forest.mml");
    QVERIFY(!music.isEmpty());
    FakeClipboard clipboard;
    clipboard.content = music;
    auto dialog = OpenDialog(clipboard);
    QVERIFY(dialog);
    if (wholeText) {
        dialog->contextMenu()->actions().at(0)->trigger();
    }
    dialog->findChild<QLineEdit*>(QStringLiteral("offsetEdit"))->setText(QStringLiteral("auto"));
    const MessageBoxCloser closer;
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("convertButton")),
                      Qt::LeftButton);
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text, status);
    QVERIFY(clipboard.content.has_value());
    QCOMPARE(clipboard.content->startsWith(firstLine.isEmpty() ? music : firstLine), true);
}

// Built-ins searched from the dialog: the message box and the clipboard hold
// what the same run gives in the core, with the plan, at A4.
void DialogModesTest::builtinRunThroughTheDialog() {
    const QByteArray music = ReadMusic("morning_forest.mml");
    QVERIFY(!music.isEmpty());
    tembrix::testing::TextShell shell;
    shell.clipboard = music.toStdString();
    shell.modes = {.wholeText = true, .builtin = true};
    tembrix::testing::PreparedTable table(tembrix::testing::MakeSyntheticRecords());
    tembrix::VoiceConverter converter(table.table());
    converter.RunConversion(shell);
    QVERIFY(shell.clipboard->find("; 内蔵: ") != std::string::npos);

    FakeClipboard clipboard;
    clipboard.content = music;
    auto dialog = OpenDialog(clipboard);
    QVERIFY(dialog);
    dialog->contextMenu()->actions().at(0)->trigger();
    dialog->contextMenu()->actions().at(2)->trigger();
    const MessageBoxCloser closer;
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("convertButton")),
                      Qt::LeftButton);
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text, QString::fromStdString(shell.messages.at(0)));
    QVERIFY(
        closer.seen().front().text.startsWith(QStringLiteral("3 波形変換しました\n割り当て: ")));
    QCOMPARE(clipboard.content, std::optional(QByteArray::fromStdString(*shell.clipboard)));
    QCOMPARE(session_->lastRun().builtinPitch, tembrix::BuiltinPitch{});
    QVERIFY(session_->lastRun().plan.has_value());
}

// The chip submenu, last in the menu: one chip checked at a time, the YM2413
// first; another chip is named in the title and lists its own built-ins.
void DialogModesTest::chipSubmenuChoosesTheBuiltins() {
    FakeClipboard clipboard;
    clipboard.content = ReadMusic("morning_forest.mml");
    auto dialog = OpenDialog(clipboard);
    QVERIFY(dialog);
    const QList<QAction*> actions = dialog->contextMenu()->actions();
    QMenu* chips = actions.back()->menu();
    QVERIFY(chips != nullptr);
    QCOMPARE(chips->objectName(), QStringLiteral("chipMenu"));
    QCOMPARE(actions.back()->text(), QStringLiteral("音源"));
    QVERIFY(actions[actions.size() - 2]->isSeparator());
    const QList<QAction*> items = chips->actions();
    QStringList texts;
    for (const QAction* item : items) {
        texts << item->text();
        QVERIFY(item->isCheckable());
    }
    QCOMPARE(texts, (QStringList{"YM2413 (MSX-MUSIC)", "VRC7 (ファミコン)", "YMF281", "YM2423"}));
    QVERIFY(items[0]->isChecked());

    items[1]->trigger();
    QVERIFY(items[1]->isChecked());
    QVERIFY(!items[0]->isChecked());
    QCOMPARE(session_->chip(), tembrix::fmchip::OpllChip::kVrc7);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Tembrix — VRC7"));
    actions[0]->trigger();
    actions[2]->trigger();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Tembrix — 全体・内蔵・VRC7"));
    const MessageBoxCloser closer;
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("convertButton")),
                      Qt::LeftButton);
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(session_->lastRun().builtinPitch.chip, tembrix::fmchip::OpllChip::kVrc7);
    QVERIFY(clipboard.content->contains("; VRC7: 6 チャンネル\r\n"));

    items[0]->trigger();
    QCOMPARE(session_->chip(), tembrix::fmchip::OpllChip::kYm2413);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Tembrix — 全体・内蔵"));
}

void DialogModesTest::modesFromArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ConversionModes>("modes");
    QTest::newRow("none") << QStringList{"Tembrix"} << ConversionModes{};
    QTest::newRow("whole text") << QStringList{"Tembrix", "--whole-text"}
                                << ConversionModes{true, false};
    QTest::newRow("both") << QStringList{"Tembrix", "--precise", "--whole-text"}
                          << ConversionModes{true, true};
    QTest::newRow("built-ins with the whole text")
        << QStringList{"Tembrix", "--builtin", "--whole-text"}
        << ConversionModes{.wholeText = true, .builtin = true};
    QTest::newRow("others pass by")
        << QStringList{"Tembrix", "whole-text", "--whole", "-precise", "--built-in", "file.mml"}
        << ConversionModes{};
    QTest::newRow("the program's own name is no option")
        << QStringList{"--whole-text"} << ConversionModes{};
}

void DialogModesTest::modesFromArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(ConversionModes, modes);
    QCOMPARE(tembrix::ModesFromArguments(arguments), modes);
}

void DialogModesTest::applicationStartsWithTheModes() {
    tembrix::CVoiceConverterApp app;
    QString title;
    QTimer::singleShot(0, [&title] {
        if (auto* dialog = qobject_cast<CVoiceConverterDlg*>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            dialog->findChild<QPushButton*>(QStringLiteral("exitButton"))->click();
        }
    });
    QCOMPARE(app.Run(tableFile_.toStdString(), {true, false}), 0);
    QCOMPARE(title, QStringLiteral("Tembrix — 全体"));
}

void DialogModesTest::desktopEntryOffersTheModes() {
    QFile file(QStringLiteral(TEMBRIX_DESKTOP_ENTRY));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The plain launch stays as it was; each mode has an action of its own.
    QVERIFY(lines.contains(QStringLiteral("Exec=Tembrix")));
    for (const auto& mode : kModeDescriptions) {
        QVERIFY2(lines.contains(QStringLiteral("Exec=Tembrix ") + FromView(mode.option)),
                 mode.option.data());
    }
    // A song's voices with the built-ins and their plan, in one launch.
    QVERIFY(lines.contains(QStringLiteral("Exec=Tembrix --whole-text --builtin")));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    DialogModesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialog_modes.moc"
