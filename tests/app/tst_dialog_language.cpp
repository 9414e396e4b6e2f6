// The dialog in each language it speaks: its words, the same layout whatever
// the words, words that fit their controls, the context menu, the title and
// the messages it makes itself, and the language chosen from the locale. On
// the offscreen platform, with the clipboard in memory.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>

#include "context_menu_texts.h"
#include "core_output.h"
#include "dialog_units.h"
#include "fake_clipboard.h"
#include "interface_language.h"
#include "message_box_closer.h"
#include "synthetic_table.h"
#include "voice_converter_app.h"
#include "voice_converter_dlg.h"

using tembrix::AllocationRegistry;
using tembrix::ConverterSession;
using tembrix::CVoiceConverterApp;
using tembrix::CVoiceConverterDlg;
using tembrix::InterfaceLanguage;
using tembrix::Language;
using tembrix::testing::FakeClipboard;
using tembrix::testing::MessageBoxCloser;

Q_DECLARE_METATYPE(Language)

namespace {

// The controls in template order, by object name.
const QStringList kControls = {"convertButton",   "exitButton",  "offsetEdit",
                               "copyPromptLabel", "offsetLabel", "halfFrequencyCheck"};

// A dialog in one language, with Qt's translator installed as the program
// installs it, initialised and shown.
struct OpenDialog {
    InterfaceLanguage language;
    AllocationRegistry registry;
    FakeClipboard clipboard;
    ConverterSession session;
    std::unique_ptr<CVoiceConverterDlg> dialog;

    OpenDialog(const QString& tableFile, Language chosen)
        : language(chosen), session(registry, tableFile.toStdString(), language.language()) {
        dialog = std::make_unique<CVoiceConverterDlg>(session, clipboard);
    }
    bool Show() {
        if (!dialog->OnInitDialog()) {
            return false;
        }
        dialog->show();
        return QTest::qWaitForWindowActive(dialog.get());
    }
    QWidget* Control(const QString& name) const { return dialog->findChild<QWidget*>(name); }
    QString Text(const QString& name) const {
        const QWidget* control = Control(name);
        if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            return button->text();
        }
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            return label->text();
        }
        return QStringLiteral("<no text>");
    }
};

// Sets the locale's variables for a test and puts them back as they were.
class LocaleEnvironment {
  public:
    LocaleEnvironment() {
        for (const char* name : kNames) {
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                      : std::nullopt);
            qunsetenv(name);
        }
    }
    ~LocaleEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

  private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

}  // namespace

class DialogLanguageTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();

    void controlTexts_data();
    void controlTexts();
    void layoutIsTheJapaneseDialogs();
    void textsFitTheirControls_data();
    void textsFitTheirControls();
    void contextMenuAndTitle_data();
    void contextMenuAndTitle();
    void contextMenuMessages_data();
    void contextMenuMessages();
    void languageFromTheLocale_data();
    void languageFromTheLocale();

  private:
    QTemporaryDir dir_;
    QString tableFile_;
};

void DialogLanguageTest::initTestCase() {
    QVERIFY(dir_.isValid());
    tableFile_ = dir_.filePath(QStringLiteral("fm_table1.dat"));
    tembrix::testing::WriteFile(
        tableFile_.toStdString(),
        tembrix::testing::ToFileBytes(tembrix::testing::MakeSyntheticRecords()));
}

void DialogLanguageTest::cleanup() {
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
}

void DialogLanguageTest::controlTexts_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    const struct {
        const char* name;
        QString japanese;
        QString english;
    } controls[] = {
        {"convertButton", QStringLiteral("変換"), QStringLiteral("Convert")},
        {"exitButton", QStringLiteral("終了"), QStringLiteral("Exit")},
        {"copyPromptLabel", QStringLiteral("SCC音色をコピーして下さい"),
         QStringLiteral("Copy the SCC voices")},
        {"offsetLabel", QStringLiteral("オフセット"), QStringLiteral("Offset")},
        {"halfFrequencyCheck", QStringLiteral("周波数 1/2 を含める"),
         QStringLiteral("Also 1/2 frequency")},
    };
    for (const auto& c : controls) {
        QTest::addRow("Japanese %s", c.name) << Language::kJapanese << c.name << c.japanese;
        QTest::addRow("English %s", c.name) << Language::kEnglish << c.name << c.english;
    }
}

void DialogLanguageTest::controlTexts() {
    QFETCH(Language, language);
    QFETCH(QString, name);
    QFETCH(QString, text);
    OpenDialog open(tableFile_, language);
    QCOMPARE(open.language.language(), language);
    QCOMPARE(open.Text(name), text);
    QCOMPARE(open.dialog->windowTitle(), QStringLiteral("Tembrix"));
}

// Positions and sizes of the window and of every control, the font, the
// focus at the start and the Tab order are the Japanese dialog's.
void DialogLanguageTest::layoutIsTheJapaneseDialogs() {
    OpenDialog japanese(tableFile_, Language::kJapanese);
    QVERIFY(japanese.Show());
    QHash<QString, QRect> places;
    for (const QString& name : kControls) {
        QVERIFY2(japanese.Control(name) != nullptr, qPrintable(name));
        places.insert(name, japanese.Control(name)->geometry());
    }
    const QSize size = japanese.dialog->size();
    const QFont font = japanese.dialog->font();
    japanese.dialog.reset();

    OpenDialog english(tableFile_, Language::kEnglish);
    QVERIFY(english.Show());
    QCOMPARE(english.Text(QStringLiteral("convertButton")), QStringLiteral("Convert"));
    QCOMPARE(english.dialog->size(), size);
    QCOMPARE(english.dialog->minimumSize(), english.dialog->maximumSize());
    QCOMPARE(english.dialog->font(), font);
    const tembrix::DialogUnits units = tembrix::DialogUnits::FromFont(font);
    QCOMPARE(size, units.ToPixels(QSize(185, 130)));
    for (const QString& name : kControls) {
        QCOMPARE(english.Control(name)->geometry(), places.value(name));
        QCOMPARE(english.Control(name)->font(), font);
    }
    QCOMPARE(QApplication::focusWidget(), english.Control(QStringLiteral("convertButton")));
    for (const QString& next :
         QStringList{"exitButton", "offsetEdit", "halfFrequencyCheck", "convertButton"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
}

void DialogLanguageTest::textsFitTheirControls_data() {
    QTest::addColumn<Language>("language");
    QTest::newRow("Japanese") << Language::kJapanese;
    QTest::newRow("English") << Language::kEnglish;
}

// What each control with words needs to show them whole within the place it
// has: a button's or check box's words as wide as they advance and a line
// high, inside the place the style leaves them; a label's on one line, as
// wide as they advance and with their ink above the label's bottom (the
// font's line, leading included, is a pixel taller than a label in both
// languages).
void DialogLanguageTest::textsFitTheirControls() {
    QFETCH(Language, language);
    OpenDialog open(tableFile_, language);
    QVERIFY(open.Show());
    if (QFontInfo(open.dialog->font()).family() != QStringLiteral("Noto Sans CJK JP")) {
        QSKIP("Noto Sans CJK JP is not installed (fonts-noto-cjk)");
    }
    int checked = 0;
    for (const QString& name : kControls) {
        const QWidget* control = open.Control(name);
        const QString text = open.Text(name);
        const QSize has = control->size();
        QSize needed;
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            QVERIFY(!label->wordWrap());
            QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
            const QFontMetrics metrics = control->fontMetrics();
            needed = QSize(metrics.horizontalAdvance(text),
                           metrics.ascent() + metrics.tightBoundingRect(text).bottom() + 1);
        } else if (qobject_cast<const QAbstractButton*>(control) != nullptr) {
            // The place the style leaves the words: the button's inside,
            // the check box's right of its box.
            QStyleOptionButton option;
            option.initFrom(control);
            option.text = text;
            const bool check = qobject_cast<const QCheckBox*>(control) != nullptr;
            const QRect words = control->style()->subElementRect(
                check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option,
                control);
            const QFontMetrics metrics = control->fontMetrics();
            needed = QSize(metrics.horizontalAdvance(text) + has.width() - words.width(),
                           metrics.height() + has.height() - words.height());
        } else {
            continue;
        }
        QVERIFY2(needed.width() <= has.width() && needed.height() <= has.height(),
                 qPrintable(QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
                                .arg(name, text)
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(has.width())
                                .arg(has.height())));
        ++checked;
    }
    QCOMPARE(checked, 5);
}

void DialogLanguageTest::contextMenuAndTitle_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("titles");  // as the modes are turned on one by one
    QTest::newRow("Japanese") << Language::kJapanese << QStringList{"ファイル全体から探す",
                                                                    "高精度で変換",
                                                                    "内蔵音色も探す",
                                                                    "",
                                                                    "曲ファイルを更新…",
                                                                    "変換結果を見る・聴く",
                                                                    "Furnace 用に保存…",
                                                                    "FamiTracker 用に保存…",
                                                                    "",
                                                                    "音源"}
                              << QStringList{"Tembrix — 全体", "Tembrix — 全体・高精度",
                                             "Tembrix — 全体・高精度・内蔵"};
    QTest::newRow("English") << Language::kEnglish
                             << QStringList{"Search the whole file",
                                            "Convert precisely",
                                            "Find built-in instruments too",
                                            "",
                                            "Update a song file…",
                                            "See and hear the results",
                                            "Save for Furnace…",
                                            "Save for FamiTracker…",
                                            "",
                                            "Chip"}
                             << QStringList{"Tembrix — Whole file", "Tembrix — Whole file, Precise",
                                            "Tembrix — Whole file, Precise, Built-ins"};
}

void DialogLanguageTest::contextMenuAndTitle() {
    QFETCH(Language, language);
    QFETCH(QStringList, items);
    QFETCH(QStringList, titles);
    OpenDialog open(tableFile_, language);
    QVERIFY(open.Show());
    QCOMPARE(tembrix::testing::ShownContextMenuTexts(*open.dialog), items);
    const QList<QAction*> actions = open.dialog->contextMenu()->actions();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        actions[i]->trigger();
        QCOMPARE(open.dialog->windowTitle(), titles[i]);
    }
}

void DialogLanguageTest::contextMenuMessages_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("noRun");
    QTest::addColumn<QString>("saved");  // before the folder's name
    QTest::newRow("Japanese") << Language::kJapanese
                              << QStringLiteral("変換結果がありません。先に変換して下さい")
                              << QStringLiteral("2 個の楽器ファイルを保存しました\n");
    QTest::newRow("English") << Language::kEnglish
                             << QStringLiteral("There are no results yet. Convert first.")
                             << QStringLiteral("Instrument files saved: 2\n");
}

// The boxes the dialog makes itself: its report and Furnace items before a
// run, and after one the instruments it saved.
void DialogLanguageTest::contextMenuMessages() {
    QFETCH(Language, language);
    QFETCH(QString, noRun);
    QFETCH(QString, saved);
    OpenDialog open(tableFile_, language);
    QVERIFY(open.Show());
    QAction* report = open.dialog->findChild<QAction*>(QStringLiteral("showReportAction"));
    QAction* furnace = open.dialog->findChild<QAction*>(QStringLiteral("saveForFurnaceAction"));
    QVERIFY(report != nullptr && furnace != nullptr);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    open.dialog->SetFolderChooser([&folder](QWidget*) { return folder.path(); });
    const MessageBoxCloser closer;
    report->trigger();
    furnace->trigger();
    open.clipboard.content =
        tembrix::testing::Voice("@s3 = {") + tembrix::testing::Voice("@s4 = {");
    QTest::mouseClick(open.dialog->findChild<QPushButton*>(QStringLiteral("convertButton")),
                      Qt::LeftButton);
    furnace->trigger();
    QCOMPARE(closer.seen().size(), 4);
    QCOMPARE(closer.seen()[0].text, noRun);
    QCOMPARE(closer.seen()[1].text, noRun);
    QCOMPARE(closer.seen()[3].text, saved + QDir::toNativeSeparators(folder.path()));
    for (const auto& box : closer.seen()) {
        QCOMPARE(box.title, QCoreApplication::applicationName());
    }
}

void DialogLanguageTest::languageFromTheLocale_data() {
    // LANGUAGE, LC_ALL, LC_MESSAGES, LANG; then the convert button's words.
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("convert");
    const QString japanese = QStringLiteral("変換");
    const QString english = QStringLiteral("Convert");
    QTest::newRow("none set") << QStringList{"", "", "", ""} << japanese;
    QTest::newRow("C") << QStringList{"", "", "", "C"} << japanese;
    QTest::newRow("C.UTF-8") << QStringList{"", "", "", "C.UTF-8"} << japanese;
    QTest::newRow("POSIX") << QStringList{"", "", "", "POSIX"} << japanese;
    QTest::newRow("ja_JP.UTF-8") << QStringList{"", "", "", "ja_JP.UTF-8"} << japanese;
    QTest::newRow("en_US.UTF-8") << QStringList{"", "", "", "en_US.UTF-8"} << english;
    QTest::newRow("de_DE.UTF-8, not spoken") << QStringList{"", "", "", "de_DE.UTF-8"} << english;
    QTest::newRow("LC_ALL=C over English")
        << QStringList{"", "C.UTF-8", "", "en_US.UTF-8"} << japanese;
    QTest::newRow("LC_MESSAGES English over Japanese")
        << QStringList{"", "", "en_GB.UTF-8", "ja_JP.UTF-8"} << english;
    QTest::newRow("LANGUAGE prefers Japanese")
        << QStringList{"fr:ja:en", "", "", "en_US.UTF-8"} << japanese;
    QTest::newRow("LANGUAGE, but the C locale") << QStringList{"en", "", "", "C.UTF-8"} << japanese;
}

// The program as it starts: the language from the environment, the
// translator installed, the words of the core in the same language.
void DialogLanguageTest::languageFromTheLocale() {
    QFETCH(QStringList, variables);
    QFETCH(QString, convert);
    const LocaleEnvironment environment;
    for (int i = 0; i < variables.size(); ++i) {
        if (!variables[i].isEmpty()) {
            qputenv(LocaleEnvironment::kNames[i], variables[i].toUtf8());
        }
    }
    CVoiceConverterApp app;
    QString shown;
    QString firstItem;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<CVoiceConverterDlg*>(QApplication::activeModalWidget())) {
            auto* button = dialog->findChild<QPushButton*>(QStringLiteral("convertButton"));
            shown = button->text();
            firstItem = dialog->contextMenu()->actions().at(0)->text();
            dialog->findChild<QPushButton*>(QStringLiteral("exitButton"))->click();
        }
    });
    QCOMPARE(app.Run(tableFile_.toStdString()), 0);
    QCOMPARE(shown, convert);
    QCOMPARE(app.language(),
             convert == QStringLiteral("Convert") ? Language::kEnglish : Language::kJapanese);
    QCOMPARE(firstItem, app.language() == Language::kEnglish
                            ? QStringLiteral("Search the whole file")
                            : QStringLiteral("ファイル全体から探す"));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    DialogLanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialog_language.moc"
