#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>

#include "voice_types.h"

class QClipboard;

namespace tembrix {

class WaylandSelectionProbe;

// The system clipboard as the conversion sees it: one text, in UTF-8. Behind
// an interface so that the dialog can be driven without a desktop.
class ClipboardPort {
  public:
    virtual ~ClipboardPort() = default;
    // The clipboard's text, or nothing when it holds none (an empty text is
    // still a text).
    virtual std::optional<QByteArray> Text() = 0;
    // Replaces the clipboard's contents with text; true when the clipboard
    // holds exactly that text afterwards.
    virtual bool SetText(const QByteArray& text) = 0;
};

// The desktop's clipboard (the CLIPBOARD selection on X11, the selection of
// the seat on Wayland).
class SystemClipboard : public ClipboardPort {
  public:
    SystemClipboard();
    ~SystemClipboard() override;
    SystemClipboard(const SystemClipboard&) = delete;
    SystemClipboard& operator=(const SystemClipboard&) = delete;

    std::optional<QByteArray> Text() override;
    bool SetText(const QByteArray& text) override;

  private:
    QClipboard* clipboard_;
    // Only on Wayland, where Qt's read-back cannot tell a refused write.
    std::unique_ptr<WaylandSelectionProbe> waylandProbe_;
};

// Clears buffer and copies the clipboard's text into it, up to its first NUL
// and at most TextBuffer::kSize bytes. Returns the text's length, or nothing
// when the clipboard holds no text (the buffer is cleared all the same).
std::optional<std::int64_t> ReadClipboardText(ClipboardPort& clipboard, TextBuffer& buffer);

// Puts the first size bytes of buffer, the output text and its NUL, on the
// clipboard as its text (without the NUL). False when the clipboard did not
// take it.
bool WriteClipboardText(ClipboardPort& clipboard, const TextBuffer& buffer, std::int64_t size);

}  // namespace tembrix
