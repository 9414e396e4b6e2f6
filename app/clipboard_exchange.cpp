#include "clipboard_exchange.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <span>

#include "wayland_selection_probe.h"

namespace tembrix {

SystemClipboard::SystemClipboard()
    : clipboard_(QGuiApplication::clipboard()), waylandProbe_(WaylandSelectionProbe::Create()) {}

SystemClipboard::~SystemClipboard() = default;

std::optional<QByteArray> SystemClipboard::Text() {
    const QMimeData* data = clipboard_->mimeData(QClipboard::Clipboard);
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return data->text().toUtf8();
}

bool SystemClipboard::SetText(const QByteArray& text) {
    const QString wanted = QString::fromUtf8(text);
    if (waylandProbe_) {
        waylandProbe_->BeforeWrite();
    }
    clipboard_->setText(wanted, QClipboard::Clipboard);
    // Reading back asks the platform who owns the clipboard now: a platform
    // without one, or a selection that another program kept, gives no match.
    const QMimeData* data = clipboard_->mimeData(QClipboard::Clipboard);
    if (data == nullptr || !data->hasText() || data->text() != wanted) {
        return false;
    }
    // On Wayland the read-back comes from Qt's own copy: only the
    // compositor's answer tells whether the write was taken.
    return !waylandProbe_ || waylandProbe_->WriteTaken();
}

std::optional<std::int64_t> ReadClipboardText(ClipboardPort& clipboard, TextBuffer& buffer) {
    const std::optional<QByteArray> text = clipboard.Text();
    if (!text) {
        buffer.Load({});
        return std::nullopt;
    }
    // Load stops at the first NUL and never reads past the text's own end.
    return buffer.Load(std::span(reinterpret_cast<const std::uint8_t*>(text->constData()),
                                 static_cast<std::size_t>(text->size())));
}

bool WriteClipboardText(ClipboardPort& clipboard, const TextBuffer& buffer, std::int64_t size) {
    // size counts the closing NUL, which the clipboard's text does not carry.
    if (size < 1 || size > TextBuffer::kSize) {
        return false;
    }
    const QByteArray text(reinterpret_cast<const char*>(buffer.data()),
                          static_cast<qsizetype>(size - 1));
    return clipboard.SetText(text);
}

}  // namespace tembrix
