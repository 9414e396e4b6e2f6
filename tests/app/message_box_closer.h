#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>

namespace tembrix::testing {

// What a message box looked like when it appeared.
struct SeenMessageBox {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    const QWidget* owner = nullptr;
    bool ownerVisible = false;
    bool modal = false;
    bool waitCursor = false;
};

// Notes every message box that is shown while it lives and presses its OK
// button as soon as the box's own event loop runs, so that modal boxes do not
// stop a test. Works on events, not on a timer.
class MessageBoxCloser : public QObject {
    Q_OBJECT

  public:
    MessageBoxCloser();
    ~MessageBoxCloser() override;

    const QList<SeenMessageBox>& seen() const { return seen_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QList<SeenMessageBox> seen_;
};

}  // namespace tembrix::testing
