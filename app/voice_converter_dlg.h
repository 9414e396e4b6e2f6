#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clipboard_exchange.h"
#include "conversion_modes.h"
#include "conversion_run.h"
#include "converter_session.h"

class QAction;
class QCheckBox;
class QContextMenuEvent;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QLineEdit;
class QPushButton;

namespace tembrix {

// The one window: a convert button, an exit button, the offset box and the
// half-frequency check box. It wires them to a session, which converts and
// keeps the table; the window hands a run its options, the clipboard and a
// message box.
class CVoiceConverterDlg : public QDialog, public ConversionShell {
    Q_OBJECT

  public:
    // The values the dialog ends with (the classic dialog command ids, which
    // a caller may tell apart).
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    // The session's language is that of the words that come from the core
    // (the menu's items, the title's words, the run's messages); the
    // dialog's own words come through Qt's translator (InterfaceLanguage).
    CVoiceConverterDlg(ConverterSession& session, ClipboardPort& clipboard,
                       QWidget* parent = nullptr);
    ~CVoiceConverterDlg() override;

    // Shows the offset, then loads and prepares the table. When the table
    // cannot be loaded, warns, ends the dialog with kIdOk and returns false.
    bool OnInitDialog();
    // Initialises the dialog, centres it on the screen and runs it modally.
    // Returns the value it ended with; after a failed initialisation the
    // dialog never shows.
    int DoModal();

    // The modes beyond the default conversion, shown checked in the menu and
    // named in the title: turned on from the command line or the context
    // menu, kept until the program ends.
    void SetModes(const ConversionModes& modes);
    const ConversionModes& modes() const { return session_.modes(); }
    // The context menu of the window (not of the offset box, which keeps its
    // own): a checkable item per mode, then a separator, then actions.
    QMenu* contextMenu() const { return contextMenu_; }
    // Converts files dropped onto the window as a copy and a press of the
    // convert button would: wave files (.fuw .dmw .WA .WS) in the order given,
    // or one music text file in place of the clipboard's text. The result goes
    // to the clipboard, and the status message is shown.
    void ConvertFiles(const QStringList& paths);
    // Asks where to save the last run's Furnace or FamiTracker instruments; by default a
    // folder dialog, an empty answer for none.
    using FolderChooser = std::function<QString(QWidget* parent)>;
    void SetFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
    // Asks which song file to update; by default a file dialog, an empty
    // answer for none.
    using FileChooser = std::function<QString(QWidget* parent)>;
    void SetSongChooser(FileChooser chooser) { chooseSong_ = std::move(chooser); }

    // What a conversion run asks of the window.
    bool ReadHalfFrequencyOption() override;
    std::string ReadOffsetText() override;
    ConversionModes ReadModes() override { return session_.modes(); }
    std::optional<std::int64_t> ReadClipboardText(TextBuffer& buffer) override;
    bool WriteClipboardText(const TextBuffer& buffer, std::int64_t size) override;
    void ShowStatusMessage(const std::string& text) override;

    // Enter outside a push button, and Escape or the close box.
    void accept() override;
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateControls();
    void CreateContextMenu();
    void ShowContextMenu(const QPoint& globalPos, bool fromKeyboard);
    void ShowModesInTitle();
    void CentreOnScreen();
    void OnConvert();
    void OnExit();
    void OnOK();
    void OnCancel();
    void OnShowReport();
    void OnSaveForFurnace();
    void OnSaveForFamiTracker();
    // Asks for a folder (the chooser titled title) and saves the last run's
    // instruments there with save, then says how it went.
    using InstrumentSaver =
        std::optional<Notice> (ConverterSession::*)(const ConverterSession::FolderChooser&);
    void SaveInstruments(InstrumentSaver save, std::string_view title);
    void OnUpdateSong();
    void ShowMessage(const QString& text, QMessageBox::Icon icon);
    void ShowNotice(const Notice& notice);
    void ShowWaitCursor();
    void RestoreCursor();

    ConverterSession& session_;
    ClipboardPort& clipboard_;
    bool waitCursorShown_ = false;
    FolderChooser chooseFolder_;
    FileChooser chooseSong_;

    // Owned by the dialog as Qt children.
    QPushButton* m_convertButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    QLineEdit* m_offsetEdit = nullptr;
    QCheckBox* m_halfFrequencyCheck = nullptr;
    QMenu* contextMenu_ = nullptr;
    std::vector<QAction*> modeActions_;  // in the order of kModeDescriptions
};

}  // namespace tembrix
