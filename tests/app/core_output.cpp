#include "core_output.h"

#include <span>
#include <utility>

#include "conversion_run.h"

namespace tembrix::testing {
namespace {

constexpr char kPairs[] =
    " 00 10 20 30 40 50 60 70 7F 70 60 50 40 30 20 10 00 F0 E0 D0 C0 B0 A0 90 80 90 A0 B0 C0 D0"
    " E0 F0";

class ScriptedShell : public ConversionShell {
  public:
    ScriptedShell(const QByteArray& input, std::string offsetText, bool half)
        : input_(input), offsetText_(std::move(offsetText)), half_(half) {}

    bool ReadHalfFrequencyOption() override { return half_; }
    std::string ReadOffsetText() override { return offsetText_; }
    std::optional<std::int64_t> ReadClipboardText(TextBuffer& buffer) override {
        return buffer.Load(std::span(reinterpret_cast<const std::uint8_t*>(input_.constData()),
                                     static_cast<std::size_t>(input_.size())));
    }
    bool WriteClipboardText(const TextBuffer& buffer, std::int64_t size) override {
        output = QByteArray(reinterpret_cast<const char*>(buffer.data()),
                            static_cast<qsizetype>(size - 1));
        return true;
    }
    void ShowStatusMessage(const std::string&) override {}

    QByteArray output;

  private:
    const QByteArray& input_;
    std::string offsetText_;
    bool half_;
};

}  // namespace

QByteArray Voice(const char* header) {
    return QByteArray(header) + kPairs + " }\r\n";
}

QByteArray ConvertWithCore(const SpectrumTable& table, const QByteArray& input,
                           const std::string& offsetText, bool halfFrequency) {
    ScriptedShell shell(input, offsetText, halfFrequency);
    VoiceConverter(table).RunConversion(shell);
    return shell.output;
}

}  // namespace tembrix::testing
