#pragma once

#include <QDialog>
#include <string>

#include "allocation_registry.h"
#include "clipboard_exchange.h"
#include "conversion_run.h"
#include "loaded_table.h"
#include "table_location.h"

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace tembrix {

// The one window: a convert button, an exit button, the offset box and the
// half-frequency check box. It converts nothing itself; it hands the run its
// options, the clipboard and a message box.
class CVoiceConverterDlg : public QDialog, public ConversionShell {
    Q_OBJECT

  public:
    // The values the dialog ends with (the classic dialog command ids, which
    // a caller may tell apart).
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    // The chosen table is loaded into a block of registry, which the exit
    // button releases.
    CVoiceConverterDlg(AllocationRegistry& registry, ClipboardPort& clipboard, TableChoice table,
                       QWidget* parent = nullptr);
    ~CVoiceConverterDlg() override;

    // Shows the offset, then loads and prepares the table. When the table
    // cannot be loaded, warns, ends the dialog with kIdOk and returns false.
    bool OnInitDialog();
    // Initialises the dialog, centres it on the screen and runs it modally.
    // Returns the value it ended with; after a failed initialisation the
    // dialog never shows.
    int DoModal();

    // Whether the initialisation loaded the table.
    bool tableLoaded() const { return tableLoaded_; }

    // What a conversion run asks of the window.
    bool ReadHalfFrequencyOption() override;
    std::string ReadOffsetText() override;
    std::optional<std::int64_t> ReadClipboardText(TextBuffer& buffer) override;
    bool WriteClipboardText(const TextBuffer& buffer, std::int64_t size) override;
    void ShowStatusMessage(const std::string& text) override;

    // Enter outside a push button, and Escape or the close box.
    void accept() override;
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void CreateControls();
    void CentreOnScreen();
    void OnConvert();
    void OnExit();
    void OnOK();
    void OnCancel();
    void ShowWaitCursor();
    void RestoreCursor();

    ClipboardPort& clipboard_;
    const TableChoice tableChoice_;
    LoadedTable table_;
    VoiceConverter converter_;
    bool tableLoaded_ = false;
    bool waitCursorShown_ = false;

    // Owned by the dialog as Qt children.
    QPushButton* m_convertButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    QLineEdit* m_offsetEdit = nullptr;
    QCheckBox* m_halfFrequencyCheck = nullptr;
};

}  // namespace tembrix
