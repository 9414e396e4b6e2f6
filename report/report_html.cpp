#include "report_html.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <numeric>
#include <vector>
#include <version>

#include "file_output.h"
#include "report_assets.h"
#include "voice_analysis.h"

namespace tembrix::report {
namespace {

// Locale-independent numbers: the page's data must parse the same everywhere.
void AppendNumber(std::string& out, double value, int decimals) {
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
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), ec == std::errc() ? end : buffer.data());
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The voice as its source line gives it: "@s16 = { 00 10 ... }".
std::string SourceLine(const ConvertedVoice& voice) {
    std::string line = voice.source + " = {";
    for (std::int8_t s : voice.samples) {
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

std::string SectionId(std::size_t index) {
    return "v" + std::to_string(index + 1);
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
    std::array<int, SccVoice::kSampleCount> samples{};
    std::copy(voice.samples.begin(), voice.samples.end(), samples.begin());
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

void AppendFieldsTable(std::string& out, const FmVoiceFields& f) {
    auto cell = [&](int v) {
        out += "<td>";
        AppendInt(out, v);
        out += "</td>";
    };
    out +=
        "<div class=\"scroll\"><table class=\"fields\"><tr><th></th><th>TL</th><th>FB</th>"
        "<th>MT</th><th>DT</th></tr><tr><th>modulator</th>";
    cell(f.totalLevel);
    cell(f.feedback);
    cell(f.modulatorMultiple);
    cell(f.modulatorHalfSine ? 1 : 0);
    out += "</tr><tr><th>carrier</th><td></td><td></td>";
    cell(f.carrierMultiple);
    cell(f.carrierHalfSine ? 1 : 0);
    out += "</tr></table></div>";
}

void AppendVoiceSection(std::string& out, std::size_t index, const ConvertedVoice& voice,
                        const VoiceAnalysis& a) {
    out += "<section class=\"voice\" id=\"" + SectionId(index) + "\" data-voice=\"" +
           std::to_string(index) + "\">\n<h2>" + EscapeHtml(voice.source) + " → " +
           OutputName(voice);
    if (voice.halfFrequency) {
        out += " <small class=\"muted\">; 1/2 frequency</small>";
    }
    out += "</h2>\n<p class=\"dist\">log-spectral distance <b>" +
           Number(a.distance.logSpectralDb, 2) + " dB</b> · 100 × (1 − cos) <b>" +
           Number(a.distance.cosine, 2) + "</b></p>\n";
    out +=
        "<div class=\"plots\"><figure><svg class=\"plot-wave\" role=\"img\" "
        "aria-label=\"one period\"></svg><figcaption>1 周期: <span class=\"legend\">"
        "<span class=\"k-wave\"></span>SCC <span class=\"k-fm\"></span>FM</span>";
    if (a.fit.gain < 0.0) {
        out += " (FM 上下反転)";
    }
    out +=
        "</figcaption></figure><figure><svg class=\"plot-bars\" role=\"img\" "
        "aria-label=\"harmonics\"></svg><figcaption>倍音 1–32 (dB)</figcaption></figure>"
        "</div>\n";
    AppendFieldsTable(out, voice.fields);
    out += "\n<pre>" + EscapeHtml(SourceLine(voice)) + "</pre>\n";
    out +=
        "<div class=\"play\"><button data-play=\"wave\">▶ SCC</button>"
        "<button data-play=\"fm\">▶ FM</button><button data-play=\"seq\">▶ SCC → FM</button>"
        "<button data-play=\"ab\">▶ A/B</button></div>\n</section>\n";
}

void AppendSummary(std::string& out, const ConversionRecord& record,
                   const std::vector<VoiceAnalysis>& analyses) {
    std::vector<std::size_t> order(analyses.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return analyses[x].distance.logSpectralDb > analyses[y].distance.logSpectralDb;
    });
    double worst = 0.0;
    for (const VoiceAnalysis& a : analyses) {
        worst = std::max(worst, a.distance.logSpectralDb);
    }
    out +=
        "<section id=\"summary\"><h2>一覧 (遠い順)</h2><div class=\"scroll\"><table>"
        "<tr><th>音色</th><th>結果</th><th>距離 dB</th><th>100(1−cos)</th><th></th></tr>\n";
    for (std::size_t i : order) {
        const ConvertedVoice& voice = record.voices[i];
        const SpectralDistance& d = analyses[i].distance;
        const double share = worst > 0.0 ? 100.0 * d.logSpectralDb / worst : 0.0;
        out += "<tr><td><a href=\"#" + SectionId(i) + "\">" + EscapeHtml(voice.source) +
               "</a></td><td>" + OutputName(voice) + "</td><td>" + Number(d.logSpectralDb, 2) +
               "</td><td>" + Number(d.cosine, 2) +
               "</td><td class=\"meter\"><i style=\"width:" + Number(share, 0) +
               "%\"></i></td></tr>\n";
    }
    out += "</table></div></section>\n";
}

}  // namespace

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
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') ||
                    c == '\x7F') {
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
        analyses.push_back(AnalyseVoice(voice));
    }

    std::string out;
    // About 3.5 KiB a voice, mostly the FM window.
    out.reserve(16384 + record.voices.size() * 3800);
    out +=
        "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"color-scheme\" content=\"light dark\">\n"
        "<title>Tembrix 変換結果</title>\n<style>\n";
    out += kReportCss;
    out += "</style>\n</head>\n<body>\n<h1>Tembrix 変換結果</h1>\n<p class=\"status\">" +
           EscapeHtml(record.status) + "</p>\n";
    // The modes the run was made with, in the words of the dialog's menu.
    std::string modes;
    for (const ModeDescription& mode : kModeDescriptions) {
        if (record.modes.*mode.flag) {
            modes += (modes.empty() ? "" : "・") + EscapeHtml(mode.menuText);
        }
    }
    if (!modes.empty()) {
        out += "<p class=\"muted\">" + modes + "</p>\n";
    }
    out +=
        "<div class=\"controls\"><label>音程 <select id=\"note\"></select></label>"
        "<span id=\"note-hz\" class=\"muted\"></span><button id=\"stop\">■ 停止</button>"
        "<span class=\"legend\"><span class=\"k-wave\"></span>SCC<span class=\"k-fm\">"
        "</span>FM</span></div>\n";
    AppendSummary(out, record, analyses);
    for (std::size_t i = 0; i < record.voices.size(); ++i) {
        AppendVoiceSection(out, i, record.voices[i], analyses[i]);
    }
    out += "<script id=\"tembrix-data\" type=\"application/json\">{\"voices\":[";
    for (std::size_t i = 0; i < record.voices.size(); ++i) {
        if (i > 0) {
            out += ",\n";
        }
        AppendVoiceData(out, record.voices[i], analyses[i]);
    }
    out += "]}</script>\n<script>\n";
    out += kReportJs;
    out += "</script>\n</body>\n</html>\n";
    return out;
}

std::string WriteReport(const ConversionRecord& record, const std::filesystem::path& file) {
    return WriteFileBytes(file, ReportHtml(record));
}

}  // namespace tembrix::report
