#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "conversion_modes.h"
#include "conversion_run.h"

namespace tembrix {

// What the dialog's controls hold, for a face that has none: the command-line
// converter's options, the web page's fields.
struct RunSettings {
    std::string offsetText = std::to_string(VoiceConverter::kInitialOffset);
    bool half = false;
    ConversionModes modes;
};

// A host whose clipboard is a text given up front, as bytes, read like the
// clipboard's (up to the first NUL, at most the text buffer's size). Where
// the output and the status go is the face's part.
class GivenTextShell : public ConversionShell {
  public:
    GivenTextShell(const RunSettings& settings, std::span<const std::uint8_t> input)
        : settings_(settings), input_(input) {}

    bool ReadHalfFrequencyOption() override { return settings_.half; }
    std::string ReadOffsetText() override { return settings_.offsetText; }
    ConversionModes ReadModes() override { return settings_.modes; }
    std::optional<std::int64_t> ReadClipboardText(TextBuffer& buffer) override {
        return buffer.Load(input_);
    }

  private:
    const RunSettings& settings_;
    std::span<const std::uint8_t> input_;
};

}  // namespace tembrix
