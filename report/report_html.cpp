/*
 * Builds the HTML page that reports one conversion run and writes it to a file, with the style
 * sheet, the script and the data all inside the page. ReportHtml analyses every voice first, then
 * appends the plan, the summary, a section per voice and a JSON block to one string. Voices and
 * analyses are parallel lists: one index ties together a voice's analysis, its section's anchor,
 * the links to it and its entry in the JSON, so neither list may be reordered or filtered on its
 * own. Text that comes from the run passes through EscapeHtml before it enters the markup.
 */
#include "report_html.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>
#include <version>

#include "converted_voice_output.h"
#include "file_output.h"
#include "fill_in.h"
#include "fm_voice_writer.h"
#include "furnace_instrument.h"
#include "report_assets.h"
#include "report_texts.h"
#include "song_plan.h"
#include "voice_analysis.h"
#include "wav_file.h"

namespace tembrix::report {
namespace {

// Locale-independent numbers: the page's data must parse the same everywhere.
void AppendNumber(std::string& out, double value, int decimals) {
    // A number that does not fit, such as 1e70 with its 71 digits, is written as 0, so the JSON or
    // markup around it still holds a value.
    std::array<char, 64> buffer{};
#if defined(__cpp_lib_to_chars)
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, decimals);
    if (ec == std::errc()) {
        out.append(buffer.data(), end);
    } else {
        out += '0';
    }
#else
    // A C++ library without floating-point to_chars (the WebAssembly build's):
    // printf rounds the same way, and there the locale is always "C".
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    // snprintf returns the length the whole number needs, so a result of 64 or more means the
    // buffer holds only its beginning.
    if (length > 0 && static_cast<std::size_t>(length) < buffer.size()) {
        out.append(buffer.data(), static_cast<std::size_t>(length));
    } else {
        out += '0';
    }
#endif
}

std::string Number(double value, int decimals) {
    std::string s;
    AppendNumber(s, value, decimals);
    return s;
}

void AppendInt(std::string& out, int value) {
    std::array<char, 16> buffer{};
    // The longest 32-bit value, -2147483648, takes 11 characters. to_chars writes no terminating
    // zero, so the end pointer bounds what is appended.
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), ec == std::errc() ? end : buffer.data());
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The voice as its source line gives it: "@s16 = { 00 10 ... }".
std::string SourceLine(const ConvertedVoice& voice) {
    std::string line = voice.source + " = {";
    for (std::int8_t s : voice.Steps()) {
        // Unsigned first: a step of -16 becomes 0xF0 and prints as "F0", while shifting the signed
        // value would give a negative index into the digits.
        const auto byte = static_cast<std::uint8_t>(s);
        line += ' ';
        line += kHexDigits[byte >> 4];
        line += kHexDigits[byte & 0xF];
    }
    return line + " }";
}

std::string OutputName(const ConvertedVoice& voice) {
    std::string name = "@v";
    AppendInt(name, voice.outputNumber);
    return name;
}

// text with "{low}" and "{high}" replaced by the bands' limits.
std::string WithLimits(std::string_view text) {
    std::string out(text);
    for (const auto& [name, value] :
         {std::pair{std::string_view("{low}"), kCloseBelowDb}, {"{high}", kFarFromDb}}) {
        // Only the first occurrence of each placeholder is replaced. The limits are printed
        // without decimals, so a fractional limit would show rounded here while BandOf compares
        // the exact value.
        if (const std::size_t at = out.find(name); at != std::string::npos) {
            out.replace(at, name.size(), Number(value, 0));
        }
    }
    return out;
}

std::string_view BandClass(DistanceBand band) {
    // These are class names for the markup and stay the same in every language; BandWord supplies
    // the word the reader sees.
    switch (band) {
        case DistanceBand::kClose:
            return "close";
        case DistanceBand::kFair:
            return "fair";
        case DistanceBand::kFar:
            break;
    }
    return "far";
}

std::string_view BandWord(DistanceBand band, const ReportTexts& t) {
    switch (band) {
        case DistanceBand::kClose:
            return t.close;
        case DistanceBand::kFair:
            return t.fair;
        case DistanceBand::kFar:
            break;
    }
    return t.far;
}

// The band as a coloured word.
std::string BandSpan(DistanceBand band, const ReportTexts& t) {
    return "<span class=\"band " + std::string(BandClass(band)) + "\">" +
           std::string(BandWord(band, t)) + "</span>";
}

// What the distances mean: the three bands with their limits.
void AppendLegend(std::string& out, const ReportTexts& t) {
    out += "<div id=\"legend\"><b>" + std::string(t.legendHeading) + "</b> ";
    const std::pair<DistanceBand, std::string_view> bands[] = {
        {DistanceBand::kClose, t.closeRange},
        {DistanceBand::kFair, t.fairRange},
        {DistanceBand::kFar, t.farRange},
    };
    for (const auto& [band, range] : bands) {
        out += BandSpan(band, t) + " " + WithLimits(range) + " ";
    }
    out += "<br><span class=\"muted\">" + std::string(t.legendExplanation) + "</span></div>\n";
}

std::string SectionId(std::size_t index) {
    // Counted from the position in the run, so the first voice is "v1" whatever its output number.
    // Output numbers may repeat, and two sections must not share an id. The plan and the summary
    // link to these ids.
    return "v" + std::to_string(index + 1);
}

// text with "{note}" replaced by the note's name.
std::string WithNote(std::string_view text, const std::string& note) {
    std::string out(text);
    if (const std::size_t at = out.find("{note}"); at != std::string::npos) {
        // 6 is the length of "{note}".
        out.replace(at, 6, note);
    }
    return out;
}

// A distance cell: the number and its band.
std::string DistanceCells(double db, const ReportTexts& t) {
    // Fills two columns, the number and the band, so a table row that uses it must leave room for
    // both. The band comes from the unrounded distance, so a value just under a limit can print as
    // the limit and still carry the lower band.
    return "<td>" + Number(db, 2) + "</td><td>" + BandSpan(BandOf(db), t) + "</td>";
}

// The built-in's button: plays the held and released note.
std::string BuiltinButton(int number, const std::string& note, const ReportTexts& t) {
    // The number in data-builtin is also the key under which AppendBuiltinNotes stores this
    // built-in's samples, so the two must keep the same numbering from 1.
    return "<button data-builtin=\"" + std::to_string(number) + "\" title=\"" +
           EscapeHtml(WithNote(t.builtinsTitle, note)) + "\">▶ " +
           EscapeHtml(std::string(fmchip::BuiltinName(number))) + "</button>";
}

// A voice's closest built-ins, its own custom voice first for comparison.
void AppendBuiltins(std::string& out, const ConvertedVoice& voice, const std::string& note,
                    const ReportTexts& t, const BuiltinTexts& builtinTexts) {
    // Both are needed: the first row shows the custom voice's own distance, and without it the
    // built-ins would have nothing to be compared with.
    if (voice.builtins.empty() || !voice.customDb) {
        return;
    }
    out += "<div class=\"builtins\"><div class=\"muted\">" +
           EscapeHtml(WithNote(t.builtinsHeading, note)) +
           "</div><div class=\"scroll\"><table><tr><td>" + std::string(t.customVoice) + " " +
           OutputName(voice) + "</td>" + DistanceCells(*voice.customDb, t) +
           "<td><button data-play=\"env\" title=\"" + std::string(t.heldNoteTitle) +
           "\">▶ FM</button></td></tr>\n";
    for (const BuiltinChoice& choice : voice.builtins) {
        out += "<tr><td>" + EscapeHtml(BuiltinNameText(choice.number, builtinTexts)) + "</td>" +
               DistanceCells(choice.logSpectralDb, t) + "<td>" +
               BuiltinButton(choice.number, note, t) + "</td></tr>\n";
    }
    out += "</table></div></div>\n";
}

// The song's plan: what each wave plays, and why.
void AppendPlan(std::string& out, const ConversionRecord& record, const ReportTexts& t) {
    if (!record.plan) {
        return;
    }
    const BuiltinTexts& builtinTexts = BuiltinTextsFor(record.language);
    out += "<section id=\"plan\"><h2>" + std::string(t.planHeading) +
           "</h2><div class=\"scroll\"><table><tr><th>" + std::string(t.voiceColumn) + "</th><th>" +
           std::string(t.planColumn) + "</th><th>" + std::string(t.distanceColumn) + "</th><th>" +
           std::string(t.bandColumn) + "</th></tr>\n";
    for (std::size_t i = 0; i < record.voices.size(); ++i) {
        const ConvertedVoice& voice = record.voices[i];
        // Voices without these figures get no row, but i still counts them, so the links of the
        // later rows reach the right sections.
        if (voice.builtins.empty() || !voice.customDb) {
            continue;
        }
        out +=
            "<tr><td><a href=\"#" + SectionId(i) + "\">" + EscapeHtml(voice.source) + "</a></td>";
        // The plan names the custom voice by its position in the record, not by its output number,
        // so at most one row takes this branch.
        if (record.plan->custom == i) {
            out += "<td><b>" + OutputName(voice) + " " + std::string(t.planCustom) + "</b></td>" +
                   DistanceCells(*voice.customDb, t);
        } else {
            // The list must run from the closest built-in on, as only its first entry is shown.
            // The check above has already passed over empty lists.
            const BuiltinChoice& closest = voice.builtins.front();
            out += "<td>" + EscapeHtml(BuiltinNameText(closest.number, builtinTexts)) + "</td>" +
                   DistanceCells(closest.logSpectralDb, t);
        }
        out += "</tr>\n";
    }
    out +=
        "</table></div><p class=\"muted\">" +
        EscapeHtml(SongPlanReason(*record.plan, record.voices, BuiltinTextsFor(record.language))) +
        "</p></section>\n";
}

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void AppendBase64(std::string& out, const std::vector<std::uint8_t>& bytes) {
    std::size_t i = 0;
    // Three bytes make 24 bits, cut into four digits from the top. Adding 2 to i, rather than
    // taking 2 from the size, keeps the unsigned comparison right for fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            out += kBase64Digits[(v >> shift) & 0x3F];
        }
    }
    // One or two bytes are left over; zero bits fill the group and "=" marks each missing byte. A
    // single FF becomes "/w==".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0u);
        out += kBase64Digits[(v >> 18) & 0x3F];
        out += kBase64Digits[(v >> 12) & 0x3F];
        out += two ? kBase64Digits[(v >> 6) & 0x3F] : '=';
        out += '=';
    }
}

// Every built-in that a voice lists, as its note's samples coupled as the
// chip's output is (CapacitorCoupled): signed bytes scaled to the note's peak, in base64, keyed by
// the built-in's number. A page carries at most the 15 notes, each about 46 KiB.
void AppendBuiltinNotes(std::string& out, const ConversionRecord& record) {
    // One slot more than there are built-ins, so the numbers from 1 index it directly and slot 0
    // stays unused. Marking them first means a built-in that several voices list is rendered and
    // stored once.
    std::array<bool, fmchip::kBuiltinCount + 1> listed{};
    for (const ConvertedVoice& voice : record.voices) {
        for (const BuiltinChoice& choice : voice.builtins) {
            listed[static_cast<std::size_t>(choice.number)] = true;
        }
    }
    bool first = true;
    for (int number = 1; number <= fmchip::kBuiltinCount; ++number) {
        if (!listed[static_cast<std::size_t>(number)]) {
            continue;
        }
        // As the chip's output capacitor passes it: no offset, silence at 0.
        const std::vector<double> sound = CapacitorCoupled(
            RenderBuiltinNote(number, record.builtinPitch, kEnvelopeReleasedSamples));
        // Each note is scaled to its own peak, which uses the full range of a byte but drops the
        // differences in loudness between the built-ins.
        double peak = 0.0;
        for (double v : sound) {
            peak = std::max(peak, std::abs(v));
        }
        std::vector<std::uint8_t> bytes(sound.size());
        for (std::size_t n = 0; n < sound.size(); ++n) {
            // Scaling by 127 keeps both signs inside a signed byte. With a peak of 0.5, a sample
            // of -0.25 gives -63.5, rounds to -64 and is stored as C0. A silent note has peak 0
            // and is written as zeros instead of being divided by it.
            const long s = peak > 0.0 ? std::lround(127.0 * sound[n] / peak) : 0;
            bytes[n] = static_cast<std::uint8_t>(static_cast<std::int8_t>(s));
        }
        // The first built-in listed need not be number 1, so a flag, not the number, decides about
        // the comma.
        out += first ? "\"" : ",\"";
        first = false;
        AppendInt(out, number);
        out += "\":\"";
        AppendBase64(out, bytes);
        out += '"';
    }
}

void AppendIntArray(std::string& out, const int* values, std::size_t count) {
    out += '[';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendInt(out, values[i]);
    }
    out += ']';
}

void AppendLevels(std::string& out, const std::array<double, HarmonicSpectrum::kHarmonics>& db) {
    out += '[';
    for (std::size_t i = 0; i < db.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendNumber(out, db[i], 1);
    }
    out += ']';
}

// What the page's script needs of a voice: the wave, the FM window and its
// fit, the harmonic levels.
void AppendVoiceData(std::string& out, const ConvertedVoice& voice, const VoiceAnalysis& a) {
    const std::span<const std::int8_t> steps = voice.Steps();
    // Widened to int because AppendIntArray reads ints, as the FM window already holds them.
    const std::vector<int> samples(steps.begin(), steps.end());
    // The script finds these values by their short keys, so a key changed here must change there
    // too.
    out += "{\"w\":";
    AppendIntArray(out, samples.data(), samples.size());
    out += ",\"fm\":";
    AppendIntArray(out, a.window.data(), a.window.size());
    out += ",\"p\":";
    AppendInt(out, a.period);
    out += ",\"half\":";
    out += voice.halfFrequency ? "true" : "false";
    out += ",\"sh\":";
    AppendInt(out, a.fit.shift);
    out += ",\"g\":";
    AppendNumber(out, a.fit.gain, 5);
    out += ",\"o\":";
    AppendNumber(out, a.fit.offset, 3);
    out += ",\"wd\":";
    AppendLevels(out, a.waveDb);
    out += ",\"fd\":";
    AppendLevels(out, a.voiceDb);
    out += '}';
}

void AppendFieldsTable(std::string& out, const fmchip::FmVoice& f, const ReportTexts& t) {
    auto cell = [&](int v) {
        out += "<td>";
        AppendInt(out, v);
        out += "</td>";
    };
    out +=
        "<div class=\"scroll\"><table class=\"fields\"><tr><th></th><th>TL</th><th>FB</th>"
        "<th>MT</th><th>DT</th></tr><tr><th>" +
        std::string(t.modulator) + "</th>";
    cell(f.totalLevel);
    cell(f.feedback);
    cell(f.modulator.multiple);
    cell(f.modulator.halfSine);
    // TL and FB belong to the voice as a whole and stand in the modulator's row; the two empty
    // cells keep the carrier's MT and DT under their headings.
    out += "</tr><tr><th>" + std::string(t.carrier) + "</th><td></td><td></td>";
    cell(f.carrier.multiple);
    cell(f.carrier.halfSine);
    out += "</tr></table></div>";
}

// The voice's instrument file as a link that downloads it, its bytes inside
// the link: percent-encoded, which for a file of some 50 bytes is no longer
// than base64 and needs no decoder.
void AppendInstrumentLink(std::string& out, const ConvertedVoice& voice, const ReportTexts& t) {
    const std::string file = FurnaceInstrumentFileName(voice.outputNumber);
    out += "<p class=\"download\"><a download=\"" + file +
           "\" type=\"application/octet-stream\" href=\"data:application/octet-stream,";
    for (const char c : FurnaceInstrumentBytes(voice)) {
        // Taken as unsigned, so that a byte from 0x80 up gives digit indexes from 0 to 15 where
        // char is signed.
        const auto byte = static_cast<std::uint8_t>(c);
        // These characters stand for themselves anywhere in a URL. All others are encoded, among
        // them the double quote, which would end the attribute, "#", which would start a fragment,
        // and "%" itself: a zero byte becomes "%00".
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        }
    }
    out += "\">⬇ " + file + "</a> <span class=\"muted\">" + std::string(t.instrumentFile) +
           "</span></p>\n";
}

// The voice's @v text as the run wrote it, with a button that copies it.
void AppendVoiceText(std::string& out, const ConvertedVoice& voice, bool nameSource,
                     Language language, const ReportTexts& t) {
    std::string text = FmVoiceBlockText(voice, nameSource, language);
    // Line feeds only, and no blank line at the end: the page shows lines.
    std::erase(text, '\r');
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    // The button carries its label and both outcomes in the page's language. They stand in quoted
    // attributes unescaped, so these texts must hold no double quote.
    out += "<div class=\"voice-text\"><div class=\"muted\">" + std::string(t.voiceText) +
           " <button class=\"copy\" data-label=\"" + std::string(t.copy) + "\" data-done=\"" +
           std::string(t.copied) + "\" data-failed=\"" + std::string(t.notCopied) + "\">" +
           std::string(t.copy) + "</button></div><pre class=\"fm-text\">" + EscapeHtml(text) +
           "</pre></div>\n";
}

void AppendVoiceSection(std::string& out, std::size_t index, const ConvertedVoice& voice,
                        const VoiceAnalysis& a, bool nameSource, Language language,
                        const std::string& note, const ReportTexts& t) {
    // The id counts from 1 and data-voice from 0: the first section has id "v1" and data-voice
    // "0", the latter being its index in the JSON's voices array.
    out += "<section class=\"voice\" id=\"" + SectionId(index) + "\" data-voice=\"" +
           std::to_string(index) + "\">\n<h2>" + EscapeHtml(voice.source) + " → " +
           OutputName(voice);
    if (voice.halfFrequency) {
        out += " <small class=\"muted\">" + std::string(t.halfFrequency) + "</small>";
    }
    // The cosine figure is printed as it stands, so the analysis must already deliver it as 100 ×
    // (1 − cos).
    out += "</h2>\n<p class=\"dist\">" + std::string(t.distance) + " <b>" +
           Number(a.distance.logSpectralDb, 2) + " dB</b> " +
           BandSpan(BandOf(a.distance.logSpectralDb), t) + " · 100 × (1 − cos) <b>" +
           Number(a.distance.cosine, 2) + "</b></p>\n";
    // Both drawings are written empty; what they show is in the JSON at the end of the page.
    out += "<div class=\"plots\"><figure><svg class=\"plot-wave\" role=\"img\" aria-label=\"" +
           std::string(t.onePeriodLabel) + "\"></svg><figcaption>" + std::string(t.onePeriod) +
           ": <span class=\"legend\"><span class=\"k-wave\"></span>SCC <span "
           "class=\"k-fm\"></span>FM</span>";
    // A negative gain means that the FM wave fits the source wave upside down, which the caption
    // tells the reader.
    if (a.fit.gain < 0.0) {
        out += " " + std::string(t.inverted);
    }
    // A 32-step wave's section is as it always was.
    const std::size_t width = voice.Steps().size();
    if (width != SccVoice::kSampleCount) {
        out += " " + FillIn(t.waveSteps, {{"{steps}", std::to_string(width)}});
    }
    out += "</figcaption></figure><figure><svg class=\"plot-bars\" role=\"img\" aria-label=\"" +
           std::string(t.harmonicsLabel) + "\"></svg><figcaption>" + std::string(t.harmonics) +
           "</figcaption></figure></div>\n";
    // The energy is a fraction of 1, so 0.034 reads as 3.4 percent. At zero the paragraph is left
    // out.
    if (a.energyAbove > 0.0) {
        out +=
            "<p class=\"above\">" +
            EscapeHtml(FillIn(t.energyAbove, {{"{percent}", Number(100.0 * a.energyAbove, 1)}})) +
            "</p>\n";
    }
    AppendBuiltins(out, voice, note, t, BuiltinTextsFor(language));
    AppendFieldsTable(out, voice.fields, t);
    AppendVoiceText(out, voice, nameSource, language, t);
    out += "<pre>" + EscapeHtml(SourceLine(voice)) + "</pre>\n";
    out +=
        "<div class=\"play\"><button data-play=\"wave\">▶ SCC</button>"
        "<button data-play=\"fm\">▶ FM</button><button data-play=\"seq\">▶ SCC → FM</button>"
        "<button data-play=\"ab\">▶ A/B</button><button data-play=\"env\" title=\"" +
        std::string(t.heldNoteTitle) + "\">▶ " + std::string(t.heldNote) + "</button></div>\n";
    AppendInstrumentLink(out, voice, t);
    out += "</section>\n";
}

void AppendSummary(std::string& out, const ConversionRecord& record,
                   const std::vector<VoiceAnalysis>& analyses, const ReportTexts& t) {
    std::vector<std::size_t> order(analyses.size());
    // Indexes are sorted, not the voices, so each row still finds its own analysis and anchor. The
    // sort runs from the largest distance down and keeps the run's order among equals: distances
    // 1, 3, 3 give the order 1, 2, 0.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return analyses[x].distance.logSpectralDb > analyses[y].distance.logSpectralDb;
    });
    double worst = 0.0;
    for (const VoiceAnalysis& a : analyses) {
        worst = std::max(worst, a.distance.logSpectralDb);
    }
    out += "<section id=\"summary\"><h2>" + std::string(t.summaryHeading) +
           "</h2><div class=\"scroll\"><table><tr><th>" + std::string(t.voiceColumn) + "</th><th>" +
           std::string(t.resultColumn) + "</th><th>" + std::string(t.distanceColumn) + "</th><th>" +
           std::string(t.bandColumn) + "</th><th>" + std::string(t.cosineColumn) +
           "</th><th></th></tr>\n";
    for (std::size_t i : order) {
        const ConvertedVoice& voice = record.voices[i];
        const SpectralDistance& d = analyses[i].distance;
        // The bars are relative to the worst voice of this run: with a worst of 4 dB, a voice at 1
        // dB gets a bar of 25%. If all distances are 0, the bars are empty and nothing is divided
        // by zero.
        const double share = worst > 0.0 ? 100.0 * d.logSpectralDb / worst : 0.0;
        out += "<tr><td><a href=\"#" + SectionId(i) + "\">" + EscapeHtml(voice.source) +
               "</a></td><td>" + OutputName(voice) + "</td><td>" + Number(d.logSpectralDb, 2) +
               "</td><td>" + BandSpan(BandOf(d.logSpectralDb), t) + "</td><td>" +
               Number(d.cosine, 2) +
               "</td><td class=\"meter\"><i style=\"width:" + Number(share, 0) +
               "%\"></i></td></tr>\n";
    }
    out += "</table></div></section>\n";
}

}  // namespace

DistanceBand BandOf(double logSpectralDb) {
    // Each limit belongs to the band above it: a distance of exactly kCloseBelowDb is fair, and
    // one of exactly kFarFromDb is far. A NaN fails both comparisons and counts as far.
    if (logSpectralDb < kCloseBelowDb) {
        return DistanceBand::kClose;
    }
    return logSpectralDb < kFarFromDb ? DistanceBand::kFair : DistanceBand::kFar;
}

// Both kinds of quote are replaced too, so the result fits inside an attribute as well as between
// tags.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char
                // is signed, and Japanese text would be replaced byte by byte. A carriage return
                // counts as a control character here, which is why AppendVoiceText removes them
                // beforehand.
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') ||
                    c == '\x7F') {
                    // U+FFFD, the replacement character, in UTF-8.
                    out += "\xEF\xBF\xBD";
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string ReportHtml(const ConversionRecord& record) {
    std::vector<VoiceAnalysis> analyses;
    analyses.reserve(record.voices.size());
    for (const ConvertedVoice& voice : record.voices) {
        // One analysis for each voice in the same order; the summary, the sections and the JSON
        // all read this list by the voice's index.
        analyses.push_back(AnalyseVoice(voice));
    }

    const ReportTexts& t = ReportTextsFor(record.language);
    std::string out;
    // About 4 KiB a voice, mostly the FM window.
    out.reserve(16384 + record.voices.size() * 4200);
    out += "<!DOCTYPE html>\n<html lang=\"" + std::string(t.language) +
           "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"color-scheme\" content=\"light dark\">\n<title>" +
           std::string(t.title) + "</title>\n<style>\n";
    out += kReportCss;
    out += "</style>\n</head>\n<body>\n<h1>" + std::string(t.title) +
           "</h1>\n<p class=\"status\">" + EscapeHtml(record.status) + "</p>\n";
    // The modes the run was made with, in the words of the dialog's menu.
    std::string modes;
    for (const ModeDescription& mode : kModeDescriptions) {
        // Each description holds a pointer to the member of modes that it describes, so a mode
        // added to that table appears here without a change to this loop.
        if (record.modes.*mode.flag) {
            modes += (modes.empty() ? "" : std::string(t.modeSeparator)) +
                     EscapeHtml(MenuText(mode, record.language));
        }
    }
    if (!modes.empty()) {
        out += "<p class=\"muted\">" + std::string(t.modesLead) + modes + "</p>\n";
    }
    out += "<div class=\"controls\"><label>" + std::string(t.note) +
           " <select id=\"note\"></select></label><span id=\"note-hz\" "
           "class=\"muted\"></span><button id=\"stop\">" +
           std::string(t.stop) +
           "</button><span class=\"legend\"><span class=\"k-wave\"></span>SCC<span "
           "class=\"k-fm\"></span>FM</span></div>\n";
    AppendLegend(out, t);
    AppendPlan(out, record, t);
    AppendSummary(out, record, analyses, t);
    // The @v texts name their sources as the run's output did.
    const bool nameSources = record.modes.wholeText;
    for (std::size_t i = 0; i < record.voices.size(); ++i) {
        AppendVoiceSection(out, i, record.voices[i], analyses[i], nameSources, record.language,
                           record.builtinPitch.noteName, t);
    }
    // The level over the held and released note that every voice shares:
    // sample, level, sample, ...
    out += "<script id=\"tembrix-data\" type=\"application/json\">{\"env\":[";
    // The level is the same for every voice, so it is stored once. Points (0, 1) and (100, 0.5)
    // would be written as 0,1.000,100,0.500. Without voices the array stays empty.
    if (!record.voices.empty()) {
        const std::vector<LevelPoint> level = ConvertedVoiceLevel();
        for (std::size_t i = 0; i < level.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            AppendInt(out, level[i].sample);
            out += ',';
            AppendNumber(out, level[i].level, 3);
        }
    }
    // Only numbers, true or false and base64 go into this block. Text from the run would need JSON
    // escaping, not EscapeHtml, because entities are not decoded inside a script element.
    out += "],\"voices\":[";
    for (std::size_t i = 0; i < record.voices.size(); ++i) {
        if (i > 0) {
            out += ",\n";
        }
        // The entries must follow the order of the sections, as data-voice is an index into this
        // array.
        AppendVoiceData(out, record.voices[i], analyses[i]);
    }
    out += "],\"bi\":{";
    AppendBuiltinNotes(out, record);
    // The braces close the object of built-ins and then the whole JSON. The data element comes
    // before the script, so it is already in the document when the script runs.
    out += "}}</script>\n<script>\n";
    out += kReportJs;
    out += "</script>\n</body>\n</html>\n";
    return out;
}

std::string WriteReport(const ConversionRecord& record, const std::filesystem::path& file) {
    // Done before the write, so leftovers of earlier runs are cleared even when this write fails.
    RemoveStaleTemporariesBeside(file);
    return WriteFileBytes(file, ReportHtml(record));
}

}  // namespace tembrix::report
