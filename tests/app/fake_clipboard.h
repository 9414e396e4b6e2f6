#pragma once

#include <QByteArray>
#include <QCursor>
#include <QGuiApplication>
#include <optional>

#include "clipboard_exchange.h"

namespace tembrix::testing {

// A clipboard in memory that counts its use and notes whether the wait
// cursor was up while the text was read.
class FakeClipboard : public ClipboardPort {
  public:
    std::optional<QByteArray> content;
    bool acceptsWrites = true;
    int reads = 0;
    int writes = 0;
    bool waitCursorDuringRead = false;

    std::optional<QByteArray> Text() override {
        ++reads;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        waitCursorDuringRead = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
        return content;
    }

    bool SetText(const QByteArray& text) override {
        ++writes;
        if (!acceptsWrites) {
            return false;
        }
        content = text;
        return true;
    }
};

}  // namespace tembrix::testing
