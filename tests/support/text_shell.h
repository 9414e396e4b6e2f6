#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion_run.h"

namespace tembrix::testing {

// A conversion's host made of plain values: a text stands in for the
// clipboard, and everything the run asks and shows is recorded. The one fake
// shell of the tests, the benchmarks and the fuzz targets.
class TextShell : public ConversionShell {
  public:
    std::optional<std::string> clipboard;  // nothing: the clipboard holds no text
    std::string offsetText = "15";
    bool half = false;
    ConversionModes modes;
    bool acceptWrite = true;
    std::vector<std::string> messages;
    int writes = 0;
    // The last hand-over, whether the clipboard took it or not: its size as
    // passed (the NUL included), and the text without the NUL.
    std::int64_t handedOverSize = 0;
    std::string handedOver;
    bool outputEndedInNul = false;

    bool ReadHalfFrequencyOption() override { return half; }
    std::string ReadOffsetText() override { return offsetText; }
    ConversionModes ReadModes() override { return modes; }
    std::optional<std::int64_t> ReadClipboardText(TextBuffer& buffer) override {
        if (!clipboard) {
            buffer.Load({});
            return std::nullopt;
        }
        return buffer.Load(
            {reinterpret_cast<const std::uint8_t*>(clipboard->data()), clipboard->size()});
    }
    bool WriteClipboardText(const TextBuffer& buffer, std::int64_t size) override {
        ++writes;
        handedOverSize = size;
        if (size < 1 || size > TextBuffer::kSize) {
            outputEndedInNul = false;
            return false;  // nothing a clipboard could take
        }
        outputEndedInNul = buffer.data()[size - 1] == 0;
        handedOver.assign(reinterpret_cast<const char*>(buffer.data()),
                          static_cast<std::size_t>(size - 1));
        if (!acceptWrite) {
            return false;
        }
        clipboard = handedOver;
        return true;
    }
    void ShowStatusMessage(const std::string& text) override { messages.push_back(text); }
};

}  // namespace tembrix::testing
