#include "tembrix_api.h"

#include <memory>
#include <span>
#include <string>

#include "allocation_registry.h"
#include "conversion_modes.h"
#include "conversion_run.h"
#include "given_text_shell.h"
#include "loaded_table.h"
#include "precise_matcher.h"
#include "report_html.h"
#include "table_location.h"

// The conversion's output and status, kept for the caller to fetch.
class KeptResultShell : public tembrix::GivenTextShell {
  public:
    using GivenTextShell::GivenTextShell;

    bool WriteClipboardText(const tembrix::TextBuffer& buffer, std::int64_t size) override {
        output.assign(reinterpret_cast<const char*>(buffer.data()),
                      static_cast<std::size_t>(size - 1));  // without the NUL
        return true;
    }
    void ShowStatusMessage(const std::string& text) override { status = text; }

    std::string output;
    std::string status;
};

struct TembrixSession {
    TembrixSession(const char* tableFile, const char* wideFile)
        : table(registry), precise(tableFile, wideFile), converter(table.view(), &precise) {}

    tembrix::AllocationRegistry registry;
    tembrix::LoadedTable table;
    tembrix::PrecisePatchSource precise;
    tembrix::VoiceConverter converter;
    std::string loadMessage;
    std::string output;
    std::string status;
    int converted = 0;
    std::string report;
};

TembrixSession* tembrix_open(const char* table_file, const char* wide_file) {
    auto* session = new TembrixSession(table_file, wide_file);
    if (const std::string why = session->table.Load(table_file); !why.empty()) {
        // As tembrix-convert says it for a table named on its command line.
        session->loadMessage = tembrix::TableWarningText(tembrix::TableChoice(table_file), why);
    } else {
        // Loaded now, so that a precise run answers as fast as any other; a
        // set that cannot be loaded is reported by the precise runs alone,
        // as the desktop programs do.
        session->precise.Get();
    }
    return session;
}

void tembrix_close(TembrixSession* session) {
    delete session;
}

const char* tembrix_load_message(const TembrixSession* session) {
    return session->loadMessage.c_str();
}

int tembrix_mode_count(void) {
    return static_cast<int>(tembrix::kModeDescriptions.size());
}

namespace {

// The descriptions' texts are literals: their views end in a NUL.
const char* ModeText(int mode, std::string_view tembrix::ModeDescription::*text) {
    if (mode < 0 || mode >= tembrix_mode_count()) {
        return "";
    }
    return (tembrix::kModeDescriptions[static_cast<std::size_t>(mode)].*text).data();
}

}  // namespace

const char* tembrix_mode_option(int mode) {
    return ModeText(mode, &tembrix::ModeDescription::option);
}

const char* tembrix_mode_label(int mode) {
    return ModeText(mode, &tembrix::ModeDescription::menuText);
}

int tembrix_convert(TembrixSession* session, const uint8_t* text, size_t length,
                    const char* offset_text, int half, uint32_t mode_mask) {
    session->output.clear();
    session->report.clear();
    session->converted = 0;
    if (!session->loadMessage.empty()) {
        session->status = session->loadMessage;
        return 0;
    }
    tembrix::RunSettings settings;
    settings.offsetText = offset_text;
    settings.half = half != 0;
    for (int m = 0; m < tembrix_mode_count(); ++m) {
        if ((mode_mask >> m & 1u) != 0) {
            settings.modes.*(tembrix::kModeDescriptions[static_cast<std::size_t>(m)].flag) = true;
        }
    }
    KeptResultShell shell(settings, std::span<const std::uint8_t>(text, length));
    session->converter.RunConversion(shell);
    const tembrix::ConversionRecord& run = session->converter.lastRun();
    session->status = shell.status;
    if (run.converted) {
        session->output = std::move(shell.output);
        session->converted = static_cast<int>(run.voices.size());
    }
    return run.converted ? 1 : 0;
}

const char* tembrix_output(const TembrixSession* session) {
    return session->output.c_str();
}

const char* tembrix_message(const TembrixSession* session) {
    return session->status.c_str();
}

int tembrix_converted_count(const TembrixSession* session) {
    return session->converted;
}

const char* tembrix_report_html(TembrixSession* session) {
    session->report = tembrix::report::ReportHtml(session->converter.lastRun());
    return session->report.c_str();
}
