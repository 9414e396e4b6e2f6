#include "context_menu_texts.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

namespace tembrix::testing {

QStringList ShownContextMenuTexts(QWidget& window) {
    QStringList shown;
    // The menu runs its own event loop: read it from there.
    QTimer::singleShot(0, &window, [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* a : menu->actions()) {
                shown.append(a->text());
            }
            menu->close();
        }
    });
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, window.mapToGlobal(at));
    QApplication::sendEvent(&window, &event);
    return shown;
}

}  // namespace tembrix::testing
