#include "tembrix_api.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "allocation_registry.h"
#include "conversion_modes.h"
#include "conversion_run.h"
#include "given_text_shell.h"
#include "language.h"
#include "loaded_table.h"
#include "precise_patch_source.h"
#include "report_html.h"
#include "song_update.h"
#include "table_location.h"
#include "voice_types.h"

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
        : table(registry),
          precise(tembrix::ReadPreciseSetLater(tableFile, wideFile)),
          converter(table.view(), &precise) {}

    tembrix::AllocationRegistry registry;
    tembrix::LoadedTable table;
    tembrix::PrecisePatchSource precise;
    tembrix::VoiceConverter converter;
    std::string loadMessage;
    std::string output;
    std::string status;
    std::string hint;
    int converted = 0;
    std::string report;
    std::string song;          // the last update's song
    std::string changedLines;  // "3,4,5"
};

namespace {

// The browser compiles code in a quick form first and in its fast form once
// the code has run a while: one voice through each kind of match, with a
// converter of its own, so that the first conversion of the user is not the
// slow one.
void WarmUp(const tembrix::SpectrumTable& table, tembrix::PrecisePatchSource& precise) {
    constexpr std::string_view kVoice =
        "@s1 = { 00 19 31 47 5A 6A 75 7D 7F 7D 75 6A 5A 47 31 19 "
        "00 E7 CF B9 A6 96 8B 83 81 83 8B 96 A6 B9 CF E7 }";
    const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(kVoice.data()),
                                             kVoice.size());
    tembrix::VoiceConverter converter(table, &precise);
    for (int kind = 0; kind < 3; ++kind) {
        tembrix::RunSettings settings;
        settings.half = kind == 1;
        settings.modes.precise = kind == 2;
        KeptResultShell shell(settings, text);
        converter.RunConversion(shell);
    }
}

}  // namespace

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
        WarmUp(session->table.view(), session->precise);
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

const char* tembrix_mode_label(int mode, int english) {
    return ModeText(mode, english != 0 ? &tembrix::ModeDescription::englishMenuText
                                       : &tembrix::ModeDescription::menuText);
}

int tembrix_convert(TembrixSession* session, const uint8_t* text, size_t length,
                    const char* offset_text, int half, uint32_t mode_mask, int english) {
    session->output.clear();
    session->hint.clear();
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
    // A leading byte-order mark is no part of the text, as for tembrix-convert.
    const std::span<const std::uint8_t> input =
        tembrix::WithoutByteOrderMark(std::span<const std::uint8_t>(text, length));
    KeptResultShell shell(settings, input);
    session->converter.SetLanguage(english != 0 ? tembrix::Language::kEnglish
                                                : tembrix::Language::kJapanese);
    session->converter.RunConversion(shell);
    const tembrix::ConversionRecord& run = session->converter.lastRun();
    session->status = shell.status;
    session->hint = tembrix::WholeTextHint(run, input);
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

const char* tembrix_hint(const TembrixSession* session) {
    return session->hint.c_str();
}

int tembrix_converted_count(const TembrixSession* session) {
    return session->converted;
}

const char* tembrix_report_html(TembrixSession* session) {
    session->report = tembrix::report::ReportHtml(session->converter.lastRun());
    return session->report.c_str();
}

int tembrix_update_song(TembrixSession* session, const uint8_t* song, size_t length,
                        const char* name, const char* offset_text, int half, uint32_t mode_mask,
                        int english) {
    session->song.assign(reinterpret_cast<const char*>(song), length);
    session->changedLines.clear();
    session->output.clear();
    session->hint.clear();
    session->converted = 0;
    if (!session->loadMessage.empty()) {
        session->status = session->loadMessage;
        return 0;
    }
    tembrix::ConversionModes modes;
    for (int m = 0; m < tembrix_mode_count(); ++m) {
        if ((mode_mask >> m & 1u) != 0) {
            modes.*(tembrix::kModeDescriptions[static_cast<std::size_t>(m)].flag) = true;
        }
    }
    tembrix::SongUpdateOptions options;
    if (!tembrix::IsAutoOffsetText(offset_text)) {
        options.offset = tembrix::ParseOffsetText(tembrix::FoldFullWidthNumber(offset_text));
    }
    const tembrix::Language language =
        english != 0 ? tembrix::Language::kEnglish : tembrix::Language::kJapanese;
    session->converter.SetLanguage(language);
    const tembrix::SongUpdateOutcome outcome =
        tembrix::RunSongUpdate(session->converter, std::span<const std::uint8_t>(song, length),
                               name, half != 0, modes, options, language);
    session->status = outcome.status;
    if (!outcome.failure.empty() || outcome.update.refused()) {
        return 0;
    }
    session->song = outcome.update.bytes;
    for (const int line : tembrix::ChangedLines(outcome.update)) {
        session->changedLines += (session->changedLines.empty() ? "" : ",") + std::to_string(line);
    }
    return 1;
}

const uint8_t* tembrix_updated_song(const TembrixSession* session) {
    return reinterpret_cast<const uint8_t*>(session->song.data());
}

size_t tembrix_updated_song_length(const TembrixSession* session) {
    return session->song.size();
}

const char* tembrix_updated_lines(const TembrixSession* session) {
    return session->changedLines.c_str();
}
