/*
 * Exposes the voice converter and the voice studio as plain C functions over one session object.
 * tembrix_open loads the spectrum table; conversions and song updates then run through the
 * session's converter and leave their text, status and counts in the session, where small getters
 * fetch them. The report and the studio listing are built on request from the converter's last
 * run, so a conversion has to come first for them to show one. Returned pointers lead into session
 * strings and vectors and hold until a later call rewrites the same member or the session is
 * closed.
 */
#include "tembrix_api.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_registry.h"
#include "builtin_matcher.h"
#include "conversion_modes.h"
#include "conversion_run.h"
#include "converted_voice_output.h"
#include "fm_voice_reader.h"
#include "fm_voice_writer.h"
#include "furnace_instrument.h"
#include "given_text_shell.h"
#include "language.h"
#include "loaded_table.h"
#include "note.h"
#include "opll_chip.h"
#include "precise_patch_source.h"
#include "report_html.h"
#include "song_update.h"
#include "table_location.h"
#include "voice_analysis.h"
#include "voice_types.h"

// The conversion's output and status, kept for the caller to fetch.
class KeptResultShell : public tembrix::GivenTextShell {
  public:
    using GivenTextShell::GivenTextShell;

    // Takes the place of a clipboard: the converted text is kept in output, and true tells the
    // conversion that the write succeeded. The size passed in counts the closing NUL, so a 5-byte
    // buffer leaves 4 characters.
    bool WriteClipboardText(const tembrix::TextBuffer& buffer, std::int64_t size) override {
        output.assign(reinterpret_cast<const char*>(buffer.data()),
                      static_cast<std::size_t>(size - 1));  // without the NUL
        return true;
    }
    void ShowStatusMessage(const std::string& text) override { status = text; }

    std::string output;
    std::string status;
};

// The order of the first four members matters. Members are built in declaration order and
// destroyed in reverse, and the table takes the registry while the converter takes the table's
// view and the address of precise. Moving the converter up would hand it members that do not exist
// yet. That stored address also ties the converter to this very object.
struct TembrixSession {
    TembrixSession(const char* tableFile, const char* wideFile)
        : table(registry),
          precise(tembrix::ReadPreciseSetLater(tableFile, wideFile)),
          converter(table.view(), &precise) {}

    tembrix::AllocationRegistry registry;
    tembrix::LoadedTable table;
    tembrix::PrecisePatchSource precise;
    tembrix::VoiceConverter converter;
    // Empty when the table loaded. Otherwise it holds the warning, and tembrix_convert and
    // tembrix_update_song answer with it instead of running.
    std::string loadMessage;
    std::string output;
    std::string status;
    std::string hint;
    int converted = 0;
    std::string report;
    // Whose built-ins the listing, the studio's comparisons and its
    // envelope preset take.
    tembrix::fmchip::OpllChip chip = tembrix::fmchip::kDefaultChip;
    // The studio's answers, each kept until the next call that makes one.
    std::string json;
    // The levels of the last measured note, held part first and release after it.
    std::vector<std::int16_t> levels;
    std::string voiceText;
    std::string furnace;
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
    // Kind 0 is the plain match, 1 the half-frequency one and 2 the precise one; the two settings
    // are not combined here.
    for (int kind = 0; kind < 3; ++kind) {
        tembrix::RunSettings settings;
        settings.half = kind == 1;
        settings.modes.precise = kind == 2;
        // The shell is local, so the warm-up's output and status are dropped, and the session's
        // own converter keeps no record of these runs.
        KeptResultShell shell(settings, text);
        converter.RunConversion(shell);
    }
}

}  // namespace

TembrixSession* tembrix_open(const char* table_file, const char* wide_file) {
    // A session comes back even when the table fails to load, so the caller has to ask
    // tembrix_load_message and still close the session.
    auto* session = new TembrixSession(table_file, wide_file);
    // Load answers with the reason for a failure; an empty string means success.
    if (const std::string why = session->table.Load(table_file); !why.empty()) {
        // As tembrix-convert says it for a table named on its command line.
        session->loadMessage = tembrix::TableWarningText(tembrix::TableChoice(table_file), why);
    } else {
        // Loaded now, so that a precise run answers as fast as any other; a
        // set that cannot be loaded is reported by the precise runs alone,
        // as the desktop programs do.
        session->precise.Get();
        // Runs after the precise set is fetched, so the precise pass of the warm-up finds it
        // ready.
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

// The modes' indices, from 0 up to this count, are also their bit positions in the mode_mask of
// tembrix_convert and tembrix_update_song. Reordering kModeDescriptions changes what a mask means
// to a caller that has fixed its bits.
int tembrix_mode_count(void) {
    return static_cast<int>(tembrix::kModeDescriptions.size());
}

namespace {

// The descriptions' texts are literals: their views end in a NUL.
const char* ModeText(int mode, std::string_view tembrix::ModeDescription::*text) {
    // An index outside the table gives an empty string, so the caller can read the answer as text
    // without a null check.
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

int tembrix_chip_count(void) {
    return static_cast<int>(tembrix::kChipDescriptions.size());
}

namespace {

// Null for an index outside the table. The label and option functions turn that into an empty
// string, and tembrix_set_chip into no change.
const tembrix::ChipDescription* Chip(int chip) {
    if (chip < 0 || chip >= tembrix_chip_count()) {
        return nullptr;
    }
    return &tembrix::kChipDescriptions[static_cast<std::size_t>(chip)];
}

}  // namespace

const char* tembrix_chip_option(int chip) {
    // The chips' names are literals: their views end in a NUL.
    const auto* described = Chip(chip);
    return described != nullptr ? tembrix::fmchip::ChipOptionName(described->chip).data() : "";
}

const char* tembrix_chip_label(int chip, int english) {
    const auto* described = Chip(chip);
    if (described == nullptr) {
        return "";
    }
    return (english != 0 ? described->englishMenuText : described->menuText).data();
}

void tembrix_set_chip(TembrixSession* session, int chip) {
    if (const auto* described = Chip(chip); described != nullptr) {
        // The built-ins are heard at the default note, as in the dialogs.
        tembrix::BuiltinPitch pitch;
        // The chip goes to both the converter and the session: the converter uses it in its
        // built-in matching, the session in the listings built outside a run. Setting just one
        // would let the two name built-ins of different chips.
        pitch.chip = described->chip;
        session->converter.SetBuiltinPitch(pitch);
        session->chip = described->chip;
    }
}

int tembrix_convert(TembrixSession* session, const uint8_t* text, size_t length,
                    const char* offset_text, int half, uint32_t mode_mask, int english) {
    // The earlier results go before anything can fail, so a refused call leaves empty output and a
    // count of 0 rather than the previous conversion's.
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
        // The shift binds tighter than the mask: with mode_mask 5, binary 101, modes 0 and 2 are
        // switched on. The mask has 32 bits, so the mode count must not grow beyond 32.
        if ((mode_mask >> m & 1u) != 0) {
            settings.modes.*(tembrix::kModeDescriptions[static_cast<std::size_t>(m)].flag) = true;
        }
    }
    // A leading byte-order mark is no part of the text, as for tembrix-convert.
    const std::span<const std::uint8_t> input =
        tembrix::WithoutByteOrderMark(std::span<const std::uint8_t>(text, length));
    // The input is a view of the caller's bytes, which must stay in place until the run and the
    // hint are done.
    KeptResultShell shell(settings, input);
    // Set on every call, since the converter is shared with tembrix_update_song and would
    // otherwise keep the language of the previous call.
    session->converter.SetLanguage(english != 0 ? tembrix::Language::kEnglish
                                                : tembrix::Language::kJapanese);
    session->converter.RunConversion(shell);
    // The record stays with the converter after this call; tembrix_report_html and
    // tembrix_studio_voices read it from there.
    const tembrix::ConversionRecord& run = session->converter.lastRun();
    session->status = shell.status;
    session->hint = tembrix::WholeTextHint(run, input);
    // Status and hint are kept whether or not the run converted, so the caller can explain a 0.
    // Output and count are filled for a converted run alone.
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
    // Built anew on each request, so pages that never open the report do not pay for it. The text
    // holds until the next request or conversion.
    session->report = tembrix::report::ReportHtml(session->converter.lastRun());
    return session->report.c_str();
}

namespace {

// The 24 numbers in the text's column order, each kept in its range.
tembrix::fmchip::FmVoice VoiceOfFields(const int32_t* fields) {
    using tembrix::fmchip::kOperatorColumns;
    tembrix::fmchip::FmVoice voice;
    // Out-of-range numbers are pulled to the nearest limit instead of refused: -3 becomes 0, and a
    // number above the column's maximum becomes that maximum.
    const auto clamp = [](int32_t value, int max) { return std::clamp<int>(value, 0, max); };
    voice.totalLevel = clamp(fields[0], tembrix::fmchip::kTotalLevelColumn.max);
    voice.feedback = clamp(fields[1], tembrix::fmchip::kFeedbackColumn.max);
    // Indices 0 and 1 are the voice's own columns. The remaining 22 split evenly: 2 to 12 for the
    // modulator, 13 to 23 for the carrier, both in kOperatorColumns order.
    std::size_t at = 2;
    for (tembrix::fmchip::FmOperator* op : {&voice.modulator, &voice.carrier}) {
        for (const tembrix::fmchip::FmColumn& column : kOperatorColumns) {
            op->*column.field = clamp(fields[at++], column.max);
        }
    }
    return voice;
}

// Writes the numbers in the order VoiceOfFields reads them, so an array from here can be handed
// back to the studio functions as it stands. A change of order must be made in both.
std::string FieldsJson(const tembrix::fmchip::FmVoice& voice) {
    std::string json =
        "[" + std::to_string(voice.totalLevel) + "," + std::to_string(voice.feedback);
    for (const tembrix::fmchip::FmOperator* op : {&voice.modulator, &voice.carrier}) {
        for (const tembrix::fmchip::FmColumn& column : tembrix::fmchip::kOperatorColumns) {
            json += "," + std::to_string(op->*column.field);
        }
    }
    return json + "]";
}

std::string JsonText(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            constexpr char kHex[] = "0123456789abcdef";
            json += "\\u00";
            json += kHex[(c >> 4) & 0xF];
            json += kHex[c & 0xF];
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// A figure as JSON writes numbers (the module runs in the C locale); 0 for
// what is not one.
std::string JsonNumber(double value) {
    // JSON has no form for infinity or NaN, and one such figure would make the whole answer
    // unparsable.
    if (!std::isfinite(value)) {
        return "0";
    }
    char text[32];
    // Seventeen significant digits bring back the same double when parsed. The longest result,
    // such as -1.7976931348623157e+308, takes 24 characters and the NUL, within the 32.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Shared by both ways of listing built-ins in tembrix_studio_voices, so the caller sees the same
// shape whichever one ran. The name depends on the chip as well as the number.
std::string BuiltinJson(int number, double logSpectralDb, tembrix::fmchip::OpllChip chip) {
    return "{\"number\":" + std::to_string(number) +
           ",\"name\":" + JsonText(tembrix::fmchip::BuiltinName(number, chip)) +
           ",\"logSpectralDb\":" + JsonNumber(logSpectralDb) + "}";
}

}  // namespace

int tembrix_note_pitch(int note) {
    const tembrix::report::ChipPitch pitch = tembrix::report::NoteChipPitch(note);
    // Packs both values into one int: the F-number in the low nine bits, the block above them.
    // F-number 288 in block 4 gives 288 + 4 * 512 = 2336; the caller gets them back with & 511 and
    // >> 9.
    return pitch.fnumber | pitch.block << 9;
}

const char* tembrix_studio_voices(TembrixSession* session) {
    const tembrix::ConversionRecord& run = session->converter.lastRun();
    // The same string serves tembrix_read_fm_voices and tembrix_builtin_voices, so a call to one
    // of the three overwrites the answer of another. The caller must copy or parse it first.
    std::string& json = session->json;
    json = "[";
    for (const tembrix::ConvertedVoice& voice : run.voices) {
        // More than the opening bracket means a voice is already written and a comma is due. A run
        // without voices gives "[]".
        if (json.size() > 1) {
            json += ",";
        }
        // The figures the report shows for the voice (the precise mode's own
        // where it measured them).
        const tembrix::SpectralDistance figures =
            voice.preciseDistance ? *voice.preciseDistance
                                  : tembrix::report::AnalyseVoice(voice).distance;
        json += "{\"number\":" + std::to_string(voice.outputNumber) +
                ",\"source\":" + JsonText(voice.source) +
                ",\"half\":" + (voice.halfFrequency ? "true" : "false") +
                ",\"fields\":" + FieldsJson(voice.fields) + ",\"wave\":[";
        for (std::size_t i = 0; i < voice.samples.size(); ++i) {
            json += (i == 0 ? "" : ",") + std::to_string(voice.samples[i]);
        }
        json += "],\"figures\":{\"logSpectralDb\":" + JsonNumber(figures.logSpectralDb) +
                ",\"cosine\":" + JsonNumber(figures.cosine) + "},\"builtins\":[";
        std::string builtins;
        // A run that listed built-ins is shown with its own choices, which were made with the chip
        // set at that time, while the names come from the session's present chip.
        if (!voice.builtins.empty()) {
            for (const tembrix::BuiltinChoice& choice : voice.builtins) {
                builtins += (builtins.empty() ? "" : ",") +
                            BuiltinJson(choice.number, choice.logSpectralDb, session->chip);
            }
        } else {
            // Without the built-in mode the listing is the one it would write.
            tembrix::BuiltinPitch pitch;
            // The other members keep their defaults, as in tembrix_set_chip, so both compare
            // built-ins at the same note.
            pitch.chip = session->chip;
            const tembrix::BuiltinTimbres timbres{pitch};
            for (const tembrix::BuiltinChoice& choice : timbres.Closest(voice.samples)) {
                builtins += (builtins.empty() ? "" : ",") +
                            BuiltinJson(choice.number, choice.logSpectralDb, session->chip);
            }
        }
        json += builtins + "]}";
    }
    json += "]";
    return json.c_str();
}

const char* tembrix_read_fm_voices(TembrixSession* session, const uint8_t* text, size_t length) {
    const tembrix::FmVoiceText read =
        tembrix::ReadFmVoices(std::string_view(reinterpret_cast<const char*>(text), length));
    std::string& json = session->json;
    json = "[";
    for (const tembrix::FmVoiceDefinition& definition : read.voices) {
        // The number is written as a JSON string here, since the definition holds it as text; the
        // other two listings write theirs as a JSON number.
        json += (json.size() > 1 ? ",{\"number\":" : "{\"number\":") + JsonText(definition.number) +
                ",\"fields\":" + FieldsJson(definition.voice) + "}";
    }
    json += "]";
    return json.c_str();
}

const char* tembrix_builtin_voices(TembrixSession* session) {
    std::string& json = session->json;
    json = "[";
    // Counts from 1, because instrument 0 stands for the caller's own registers and has no
    // built-in patch.
    for (int number = 1; number <= tembrix::fmchip::kBuiltinCount; ++number) {
        json += (number == 1 ? "{\"number\":" : ",{\"number\":") + std::to_string(number) +
                ",\"name\":" + JsonText(tembrix::fmchip::BuiltinName(number, session->chip)) +
                ",\"chip\":" + JsonText(tembrix::fmchip::ChipOptionName(session->chip)) +
                ",\"fields\":" +
                FieldsJson(tembrix::fmchip::FmVoice::FromPatchBytes(
                    tembrix::fmchip::BuiltinPatch(number, session->chip))) +
                "}";
    }
    json += "]";
    return json.c_str();
}

int tembrix_measure_voice(TembrixSession* session, const int32_t* fields, const int8_t* wave,
                          int fnumber, int block, int released_samples, double* figures) {
    constexpr int kHarmonics = tembrix::HarmonicSpectrum::kHarmonics;
    // Renders the voice as a note, takes the harmonics of its held part and, when a wave is given,
    // compares them with the wave's. The fields are clamped first, so the note that is measured is
    // one the registers can hold.
    const tembrix::fmchip::FmVoice voice = VoiceOfFields(fields);
    tembrix::fmchip::NotePlay play;
    play.patch = voice.ToPatchBytes();
    // The F-number is kept to nine bits and the block to three, the same split tembrix_note_pitch
    // packs.
    play.fnumber = std::clamp(fnumber, 0, 511);
    play.block = std::clamp(block, 0, 7);
    play.heldSamples = tembrix::kBuiltinHeldSamples;
    // A negative release counts as none, leaving the held part alone.
    play.releasedSamples = std::max(0, released_samples);
    session->levels = tembrix::fmchip::RenderNote(play);
    // The held part alone, as the built-ins' harmonics are measured.
    const std::span<const std::int16_t> held(
        session->levels.data(),
        std::min<std::size_t>(session->levels.size(), tembrix::kBuiltinHeldSamples));
    // The repeat period comes from the patch and pitch rather than from the rendered levels, and
    // HeldNoteHarmonics needs it to place the harmonics.
    const double period = tembrix::RepeatPeriodSamples(play.patch, play.fnumber, play.block);
    const tembrix::HarmonicSpectrum spectrum = tembrix::HeldNoteHarmonics(held, period);
    const tembrix::LevelsDb voiceDb = tembrix::NormalisedLevelsDb(spectrum);
    // Without a wave these zeros and the default distance are what the caller receives, so the
    // comparison figures mean something only when a wave was passed.
    tembrix::LevelsDb waveDb{};
    tembrix::SpectralDistance distance;
    if (wave != nullptr) {
        // Reads kSampleCount signed samples from the caller's wave, which must be at least that
        // long.
        std::array<std::int8_t, tembrix::SccVoice::kSampleCount> samples{};
        std::copy_n(wave, samples.size(), samples.begin());
        const tembrix::HarmonicSpectrum waveSpectrum = tembrix::WaveHarmonics(samples);
        distance = tembrix::MeasureDistance(waveSpectrum, spectrum);
        waveDb = tembrix::NormalisedLevelsDb(waveSpectrum);
    }
    // The caller's array needs room for 3 + 2 * kHarmonics doubles: the two distance figures, the
    // voice's levels from index 2, the wave's levels from 2 + kHarmonics, and the period last.
    figures[0] = distance.logSpectralDb;
    figures[1] = distance.cosine;
    std::copy(voiceDb.begin(), voiceDb.end(), figures + 2);
    std::copy(waveDb.begin(), waveDb.end(), figures + 2 + kHarmonics);
    figures[2 + 2 * kHarmonics] = period;
    // The number of levels, held and released together, which is the length to read from
    // tembrix_measured_levels.
    return static_cast<int>(session->levels.size());
}

const int16_t* tembrix_measured_levels(const TembrixSession* session) {
    // Points into the session's vector; the next tembrix_measure_voice may move it, so the caller
    // fetches the pointer again after each measurement.
    return session->levels.data();
}

void tembrix_patch_bytes(const int32_t* fields, uint8_t* bytes) {
    // Gives the register form that tembrix_chip_note_on and tembrix_chip_set_voice take, from
    // fields clamped as in the measurement. The caller provides room for the whole patch.
    const tembrix::fmchip::PatchBytes patch = VoiceOfFields(fields).ToPatchBytes();
    std::copy(patch.begin(), patch.end(), bytes);
}

const char* tembrix_voice_text(TembrixSession* session, const int32_t* fields, int output_number,
                               const char* comment) {
    // The voice number is held to two digits: 120 is written as 99 and -1 as 0.
    session->voiceText = tembrix::FmVoiceBlockString(std::clamp(output_number, 0, 99),
                                                     VoiceOfFields(fields), comment);
    return session->voiceText.c_str();
}

const uint8_t* tembrix_furnace_instrument(TembrixSession* session, const int32_t* fields,
                                          int output_number, const char* source, int* size) {
    // The same 0 to 99 limit as in tembrix_voice_text, so both exports of a voice carry the same
    // number.
    const int number = std::clamp(output_number, 0, 99);
    session->furnace = tembrix::FurnaceInstrumentBytes(
        tembrix::OpllInstrument::FromVoiceFields(VoiceOfFields(fields)),
        tembrix::FurnaceInstrumentName(number, source));
    *size = static_cast<int>(session->furnace.size());
    return reinterpret_cast<const uint8_t*>(session->furnace.data());
}

int tembrix_update_song(TembrixSession* session, const uint8_t* song, size_t length,
                        const char* name, const char* offset_text, int half, uint32_t mode_mask,
                        int english) {
    // The song is stored as given before anything can refuse it. After a 0, tembrix_updated_song
    // therefore returns the caller's own bytes unchanged, with an empty list of changed lines.
    session->song.assign(reinterpret_cast<const char*>(song), length);
    session->changedLines.clear();
    // Output, hint and count belong to tembrix_convert; they are cleared so that its getters do
    // not show an older conversion beside this call's status.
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
    // An automatic offset leaves options.offset at its default. Otherwise full-width digits are
    // folded first, so that the parser sees plain ones.
    if (!tembrix::IsAutoOffsetText(offset_text)) {
        options.offset = tembrix::ParseOffsetText(tembrix::FoldFullWidthNumber(offset_text));
    }
    const tembrix::Language language =
        english != 0 ? tembrix::Language::kEnglish : tembrix::Language::kJapanese;
    // The language goes to the converter and, below, to the update itself, so that messages from
    // both come out in the same one.
    session->converter.SetLanguage(language);
    const tembrix::SongUpdateOutcome outcome =
        tembrix::RunSongUpdate(session->converter, std::span<const std::uint8_t>(song, length),
                               name, half != 0, modes, options, language);
    // Taken before the result is judged, so tembrix_message can explain a refusal too.
    session->status = outcome.status;
    if (!outcome.failure.empty() || outcome.update.refused()) {
        return 0;
    }
    // Replaces the stored copy of the input only once the update has gone through.
    session->song = outcome.update.bytes;
    for (const int line : tembrix::ChangedLines(outcome.update)) {
        session->changedLines += (session->changedLines.empty() ? "" : ",") + std::to_string(line);
    }
    return 1;
}

const uint8_t* tembrix_updated_song(const TembrixSession* session) {
    return reinterpret_cast<const uint8_t*>(session->song.data());
}

// The song is handed out as bytes with this length; it is not to be measured as a C string.
size_t tembrix_updated_song_length(const TembrixSession* session) {
    return session->song.size();
}

const char* tembrix_updated_lines(const TembrixSession* session) {
    // Empty after a refused update, and also when an accepted one changed no line; the return
    // value of tembrix_update_song tells the two apart.
    return session->changedLines.c_str();
}
