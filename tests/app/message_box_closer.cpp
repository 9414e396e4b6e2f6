#include "message_box_closer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>

namespace tembrix::testing {

MessageBoxCloser::MessageBoxCloser() {
    qApp->installEventFilter(this);
}

MessageBoxCloser::~MessageBoxCloser() {
    qApp->removeEventFilter(this);
}

bool MessageBoxCloser::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box == nullptr || event->type() != QEvent::Show) {
        return false;
    }
    const QCursor* cursor = QGuiApplication::overrideCursor();
    const QWidget* owner = box->parentWidget();
    seen_.append({box->text(), box->windowTitle(), box->icon(), box->standardButtons(), owner,
                  owner != nullptr && owner->isVisible(), box->isModal(),
                  cursor != nullptr && cursor->shape() == Qt::WaitCursor});
    // Queued: the box is still being shown when its Show event arrives.
    QMetaObject::invokeMethod(
        box,
        [guard = QPointer<QMessageBox>(box)] {
            if (guard.isNull()) {
                return;
            }
            if (QAbstractButton* ok = guard->button(QMessageBox::Ok)) {
                ok->click();
            } else {
                guard->done(0);
            }
        },
        Qt::QueuedConnection);
    return false;
}

}  // namespace tembrix::testing
