#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion_run.h"

namespace tembrix::testing {

// A conversion's host made of plain values: a text stands in for the
// clipboard, and everything the run asks and shows is recorded.
class TextShell : public ConversionShell {
  public:
    std::optional<std::string> clipboard;  // nothing: the clipboard holds no text
    std::string offsetText = "15";
    bool half = false;
    ConversionModes modes;
    bool acceptWrite = true;
    std::vector<std::string> messages;
    int writes = 0;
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
        if (!acceptWrite) {
            return false;
        }
        outputEndedInNul = buffer.data()[size - 1] == 0;
        clipboard = std::string(reinterpret_cast<const char*>(buffer.data()),
                                static_cast<std::size_t>(size - 1));
        return true;
    }
    void ShowStatusMessage(const std::string& text) override { messages.push_back(text); }
};

}  // namespace tembrix::testing
