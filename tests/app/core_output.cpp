#include "core_output.h"

#include "conversion_run.h"
#include "text_shell.h"
#include "voice_text.h"

namespace tembrix::testing {

QByteArray Voice(const char* header) {
    return QByteArray::fromStdString(VoiceText(header));
}

QByteArray ConvertWithCore(const SpectrumTable& table, const QByteArray& input,
                           const std::string& offsetText, bool halfFrequency) {
    TextShell shell;
    shell.clipboard = input.toStdString();
    shell.offsetText = offsetText;
    shell.half = halfFrequency;
    VoiceConverter(table).RunConversion(shell);
    return shell.writes > 0 ? QByteArray::fromStdString(shell.handedOver) : QByteArray();
}

}  // namespace tembrix::testing
