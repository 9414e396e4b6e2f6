#include "voice_converter_dlg.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <string_view>
#include <utility>

#include "dialog_units.h"
#include "furnace_files.h"
#include "report_item.h"
#include "song_update_texts.h"
#include "voice_converter_app.h"

namespace tembrix {
namespace {

// The layout in dialog units: the client area, then the controls in their
// creation order, which is also the Tab order.
constexpr QSize kDialogSize(185, 130);
constexpr QRect kConvertButtonRect(20, 30, 80, 40);
constexpr QRect kExitButtonRect(115, 80, 50, 30);
constexpr QRect kOffsetEditRect(120, 40, 40, 20);
constexpr QRect kCopyPromptRect(20, 20, 90, 8);
constexpr QRect kOffsetLabelRect(120, 30, 40, 8);
constexpr QRect kHalfFrequencyCheckRect(20, 100, 74, 10);

// "MS UI Gothic" on the desktop the dialog was designed for; a Japanese UI
// font with the same 9-point size keeps the proportions.
constexpr char kDialogFontFamily[] = "Noto Sans CJK JP";
constexpr int kDialogFontPoints = 9;

QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void Place(QWidget* control, const DialogUnits& units, const QRect& rect) {
    control->setGeometry(units.ToPixels(rect));
}

}  // namespace

CVoiceConverterDlg::CVoiceConverterDlg(ConverterSession& session, ClipboardPort& clipboard,
                                       QWidget* parent)
    : QDialog(parent), session_(session), clipboard_(clipboard) {
    // A top-level window of its own (so the taskbar lists it), with a caption
    // and a close box only: fixed size, no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(FromView(ConverterSession::kCaption));
    setWindowIcon(ApplicationIcon());
    QFont font(QString::fromUtf8(kDialogFontFamily));
    font.setPointSize(kDialogFontPoints);
    setFont(font);
    CreateControls();
    CreateContextMenu();
    ShowModesInTitle();
    // Files dropped onto the window are converted like a copied text.
    setAcceptDrops(true);
}

CVoiceConverterDlg::~CVoiceConverterDlg() = default;

void CVoiceConverterDlg::CreateControls() {
    const DialogUnits units = DialogUnits::FromFont(font());
    setFixedSize(units.ToPixels(kDialogSize));

    m_convertButton = new QPushButton(tr("変換"), this);
    m_convertButton->setObjectName(QStringLiteral("convertButton"));
    Place(m_convertButton, units, kConvertButtonRect);

    m_exitButton = new QPushButton(tr("終了"), this);
    m_exitButton->setObjectName(QStringLiteral("exitButton"));
    Place(m_exitButton, units, kExitButtonRect);

    m_offsetEdit = new QLineEdit(this);
    m_offsetEdit->setObjectName(QStringLiteral("offsetEdit"));
    Place(m_offsetEdit, units, kOffsetEditRect);

    auto* copyPrompt = new QLabel(tr("SCC音色をコピーして下さい"), this);
    copyPrompt->setObjectName(QStringLiteral("copyPromptLabel"));
    copyPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(copyPrompt, units, kCopyPromptRect);

    auto* offsetLabel = new QLabel(tr("オフセット"), this);
    offsetLabel->setObjectName(QStringLiteral("offsetLabel"));
    offsetLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(offsetLabel, units, kOffsetLabelRect);
    // Names the offset box for screen readers; the text gets no mnemonic.
    offsetLabel->setBuddy(m_offsetEdit);

    m_halfFrequencyCheck = new QCheckBox(tr("周波数 1/2 を含める"), this);
    m_halfFrequencyCheck->setObjectName(QStringLiteral("halfFrequencyCheck"));
    Place(m_halfFrequencyCheck, units, kHalfFrequencyCheckRect);

    // No default button: Enter presses a push button only while it has the
    // focus, and anywhere else it closes the dialog (keyPressEvent).
    for (QPushButton* button : {m_convertButton, m_exitButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(m_convertButton, m_exitButton);
    setTabOrder(m_exitButton, m_offsetEdit);
    setTabOrder(m_offsetEdit, m_halfFrequencyCheck);

    connect(m_convertButton, &QPushButton::clicked, this, &CVoiceConverterDlg::OnConvert);
    connect(m_exitButton, &QPushButton::clicked, this, &CVoiceConverterDlg::OnExit);
}

void CVoiceConverterDlg::CreateContextMenu() {
    // A popup of its own, outside the controls and their Tab order.
    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName(QStringLiteral("contextMenu"));
    const Language language = session_.language();
    for (std::size_t i = 0; i < kModeDescriptions.size(); ++i) {
        QAction* action =
            contextMenu_->addAction(FromView(MenuText(kModeDescriptions[i], language)));
        action->setCheckable(true);
        action->setChecked(session_.modes().*(kModeDescriptions[i].flag));
        connect(action, &QAction::toggled, this, [this, i](bool on) {
            session_.SetMode(i, on);
            ShowModesInTitle();
        });
        modeActions_.push_back(action);
    }
    // Actions go below: a song file updated in place, then those on the last
    // run.
    contextMenu_->addSeparator();
    QAction* update = contextMenu_->addAction(FromView(SongUpdateTextsFor(language).menuItem));
    update->setObjectName(QStringLiteral("updateSongAction"));
    connect(update, &QAction::triggered, this, &CVoiceConverterDlg::OnUpdateSong);
    QAction* showReport =
        contextMenu_->addAction(FromView(report::ReportItemTextsFor(language).showReport));
    showReport->setObjectName(QStringLiteral("showReportAction"));
    connect(showReport, &QAction::triggered, this, &CVoiceConverterDlg::OnShowReport);
    QAction* save =
        contextMenu_->addAction(FromView(report::FurnaceItemTextsFor(language).saveForFurnace));
    save->setObjectName(QStringLiteral("saveForFurnaceAction"));
    connect(save, &QAction::triggered, this, &CVoiceConverterDlg::OnSaveForFurnace);
    QAction* saveFti = contextMenu_->addAction(
        FromView(report::FamiTrackerItemTextsFor(language).saveForFamiTracker));
    saveFti->setObjectName(QStringLiteral("saveForFamiTrackerAction"));
    connect(saveFti, &QAction::triggered, this, &CVoiceConverterDlg::OnSaveForFamiTracker);
    // Last, apart: the chip whose built-ins the built-in mode lists, one of
    // the family at a time.
    contextMenu_->addSeparator();
    QMenu* chips = contextMenu_->addMenu(FromView(ChipMenuTitle(language)));
    chips->setObjectName(QStringLiteral("chipMenu"));
    auto* group = new QActionGroup(chips);
    group->setExclusive(true);
    for (const fmchip::OpllChip chip : fmchip::kOpllChips) {
        QAction* action = chips->addAction(FromView(ChipMenuText(chip, language)));
        action->setObjectName(QStringLiteral("chipAction-") +
                              FromView(fmchip::ChipOptionName(chip)));
        action->setCheckable(true);
        action->setChecked(session_.chip() == chip);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, chip] {
            session_.SetChip(chip);
            ShowModesInTitle();
        });
    }
}

void CVoiceConverterDlg::SetModes(const ConversionModes& modes) {
    for (std::size_t i = 0; i < kModeDescriptions.size(); ++i) {
        modeActions_[i]->setChecked(modes.*(kModeDescriptions[i].flag));
    }
    session_.SetModes(modes);
    ShowModesInTitle();
}

void CVoiceConverterDlg::ShowModesInTitle() {
    setWindowTitle(QString::fromStdString(session_.Title()));
}

void CVoiceConverterDlg::ShowContextMenu(const QPoint& globalPos, bool fromKeyboard) {
    // Opened from the keyboard, the first item is ready for Enter.
    contextMenu_->setActiveAction(fromKeyboard ? modeActions_.front() : nullptr);
    contextMenu_->exec(globalPos);
}

void CVoiceConverterDlg::contextMenuEvent(QContextMenuEvent* event) {
    // The right button or the Menu key anywhere but in the offset box, whose
    // editing menu comes first.
    ShowContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
}

bool CVoiceConverterDlg::OnInitDialog() {
    m_offsetEdit->setText(QString::number(session_.offset()));
    if (const std::string warning = session_.LoadTable(); !warning.empty()) {
        QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                        QString::fromStdString(warning), QMessageBox::Ok, this);
        box.exec();
        OnOK();
        return false;
    }
    m_convertButton->setFocus();
    return true;
}

int CVoiceConverterDlg::DoModal() {
    // Centred first, so that a warning during the initialisation appears
    // where the dialog would have.
    CentreOnScreen();
    if (!OnInitDialog()) {
        return result();
    }
    return exec();
}

void CVoiceConverterDlg::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // The whole window is centred, its frame included as far as the platform
    // knows the frame before the window shows; creating the native window
    // first lets it tell. move() places the frame's corner.
    winId();
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(),
                             screen->availableGeometry())
             .topLeft());
}

bool CVoiceConverterDlg::ReadHalfFrequencyOption() {
    return m_halfFrequencyCheck->checkState() != Qt::Unchecked;
}

std::string CVoiceConverterDlg::ReadOffsetText() {
    return m_offsetEdit->text().toStdString();
}

std::optional<std::int64_t> CVoiceConverterDlg::ReadClipboardText(TextBuffer& buffer) {
    return tembrix::ReadClipboardText(clipboard_, buffer);
}

bool CVoiceConverterDlg::WriteClipboardText(const TextBuffer& buffer, std::int64_t size) {
    return tembrix::WriteClipboardText(clipboard_, buffer, size);
}

void CVoiceConverterDlg::ShowStatusMessage(const std::string& text) {
    RestoreCursor();
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                    QString::fromStdString(text), QMessageBox::Ok, this);
    box.exec();
}

void CVoiceConverterDlg::accept() {
    OnOK();
}

void CVoiceConverterDlg::reject() {
    OnCancel();
}

void CVoiceConverterDlg::keyPressEvent(QKeyEvent* event) {
    // Push buttons leave Enter to the dialog, since none of them is a default
    // button: the focused one is pressed, and anywhere else Enter means OK.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
        } else {
            OnOK();
        }
        return;
    }
    // Shift+F10 opens the context menu, as the Menu key does, below the
    // control that has the focus.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QWidget* anchor = focusWidget() != nullptr ? focusWidget() : this;
        ShowContextMenu(anchor->mapToGlobal(QPoint(0, anchor->height())), true);
        return;
    }
    // Escape rejects; F1 and everything else pass by (there is no help).
    QDialog::keyPressEvent(event);
}

void CVoiceConverterDlg::OnShowReport() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QLatin1Char('/') + FromView(report::kReportFolder);
    ShowWaitCursor();
    const Notice notice = session_.ShowReport(
        QFile::encodeName(folder).toStdString(), [](const std::filesystem::path& page) {
            return QDesktopServices::openUrl(
                QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(page.string()))));
        });
    RestoreCursor();
    ShowNotice(notice);
}

void CVoiceConverterDlg::OnSaveForFurnace() {
    SaveInstruments(&ConverterSession::SaveForFurnace,
                    report::FurnaceItemTextsFor(session_.language()).saveForFurnace);
}

void CVoiceConverterDlg::OnSaveForFamiTracker() {
    SaveInstruments(&ConverterSession::SaveForFamiTracker,
                    report::FamiTrackerItemTextsFor(session_.language()).saveForFamiTracker);
}

void CVoiceConverterDlg::SaveInstruments(InstrumentSaver save, std::string_view title) {
    const std::optional<Notice> notice = (session_.*save)([this, title] {
        const QString folder = chooseFolder_
                                   ? chooseFolder_(this)
                                   : QFileDialog::getExistingDirectory(this, FromView(title));
        return std::filesystem::path(QFile::encodeName(folder).toStdString());
    });
    if (notice) {
        ShowNotice(*notice);
    }
}

void CVoiceConverterDlg::OnUpdateSong() {
    const std::optional<Notice> notice = session_.UpdateSongFile(*this, [this] {
        const QString file =
            chooseSong_ ? chooseSong_(this)
                        : QFileDialog::getOpenFileName(
                              this, FromView(SongUpdateTextsFor(session_.language()).menuItem));
        return std::filesystem::path(QFile::encodeName(file).toStdString());
    });
    if (notice) {
        ShowNotice(*notice);
    }
}

void CVoiceConverterDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Files only: dropped text or links from elsewhere are not taken.
    const QList<QUrl> urls = event->mimeData()->urls();
    const bool files = !urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& u) {
        return u.isLocalFile();
    });
    if (files) {
        event->acceptProposedAction();
    }
}

void CVoiceConverterDlg::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    ConvertFiles(paths);
}

void CVoiceConverterDlg::ConvertFiles(const QStringList& paths) {
    if (!session_.canConvert()) {
        return;
    }
    std::vector<std::string> names;
    for (const QString& path : paths) {
        names.push_back(QFile::encodeName(path).toStdString());
    }
    ShowWaitCursor();
    const std::string why = session_.ConvertFiles(*this, names);
    RestoreCursor();
    if (!why.empty()) {
        ShowMessage(QString::fromLocal8Bit(why.c_str()), QMessageBox::Warning);
    }
}

void CVoiceConverterDlg::ShowMessage(const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, this);
    box.exec();
}

void CVoiceConverterDlg::ShowNotice(const Notice& notice) {
    ShowMessage(QString::fromStdString(notice.text), notice.kind == Notice::Kind::kWarning
                                                         ? QMessageBox::Warning
                                                         : QMessageBox::Information);
}

void CVoiceConverterDlg::OnConvert() {
    // Only a table that is loaded and not yet released can be matched against.
    if (!session_.canConvert()) {
        return;
    }
    ShowWaitCursor();
    session_.Convert(*this);
    RestoreCursor();
}

void CVoiceConverterDlg::OnExit() {
    session_.ReleaseAllBlocks();
    OnOK();
}

void CVoiceConverterDlg::OnOK() {
    done(kIdOk);
}

void CVoiceConverterDlg::OnCancel() {
    done(kIdCancel);
}

void CVoiceConverterDlg::ShowWaitCursor() {
    if (!waitCursorShown_) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursorShown_ = true;
    }
}

void CVoiceConverterDlg::RestoreCursor() {
    if (waitCursorShown_) {
        QGuiApplication::restoreOverrideCursor();
        waitCursorShown_ = false;
    }
}

}  // namespace tembrix
