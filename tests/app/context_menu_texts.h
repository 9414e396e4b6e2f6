#pragma once

#include <QStringList>
#include <QWidget>

namespace tembrix::testing {

// Right-clicks window near its top-left corner and returns the texts of the
// context menu's items as shown, closing the menu.
QStringList ShownContextMenuTexts(QWidget& window);

}  // namespace tembrix::testing
