// The report page, the voice analysis behind it and the note names.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <locale>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "allocation_registry.h"
#include "command_run.h"
#include "conversion_run.h"
#include "converted_voice_output.h"
#include "file_output.h"
#include "fill_in.h"
#include "fm_table.h"
#include "furnace_instrument.h"
#include "note.h"
#include "opll_voice.h"
#include "precise_patch_source.h"
#include "record_voice.h"
#include "report_html.h"
#include "report_texts.h"
#include "scratch_dir.h"
#include "song_plan.h"
#include "synthetic_table.h"
#include "text_shell.h"
#include "voice_analysis.h"
#include "voice_text.h"
#include "wav_file.h"

namespace tembrix::report {
namespace {

namespace fs = std::filesystem;

using Samples = std::array<std::int8_t, SccVoice::kSampleCount>;

// Fills one 32-step period with a sine, phase in radians, rounded to whole steps. The default
// amplitude of 120 gives 120 at n = 8 for phase 0. An amplitude beyond 127 would not fit the
// signed byte, and a negative one turns the wave upside down.
Samples Sine(double phase, double amplitude = 120.0) {
    Samples s{};
    for (int n = 0; n < SccVoice::kSampleCount; ++n) {
        s[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * n / 32.0 + phase)));
    }
    return s;
}

// Builds the record of one finished conversion by hand, so the page and the analysis can be tested
// without running the converter. The output number is fixed at 31, which is why the page texts
// below look for "@v31". The built-ins, the distances and a wave of another width stay unset
// unless a test fills them in.
ConvertedVoice Voice(std::string source, const Samples& samples, const fmchip::FmVoice& fields,
                     bool half = false) {
    ConvertedVoice v;
    v.source = std::move(source);
    v.samples = samples;
    v.outputNumber = 31;
    v.fields = fields;
    v.halfFrequency = half;
    return v;
}

// A nearly pure sine: the modulator far down.
fmchip::FmVoice QuietModulator() {
    fmchip::FmVoice f = fmchip::HeldVoice();
    f.totalLevel = 63;
    return f;
}

// Counts overlapping matches too, because the search goes on one character after each hit: "aa" is
// found twice in "aaa". The tags and attributes counted in these tests cannot overlap themselves,
// so for them it is the plain number of occurrences.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(EscapeHtml, EscapesMarkupAndControlCharacters) {
    // Each pair is a raw text and its escaped form. "&amp;" must become "&amp;amp;", since the
    // function escapes what it is given and does not look for earlier escaping. The text with a
    // NUL needs its explicit length of 3, or the string would end at the NUL. Its expected value
    // is split in two literals because the "b" would otherwise be read as a further hex digit. EF
    // BF BD is the UTF-8 form of the replacement character U+FFFD; tab and newline pass unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"@s16", "@s16"},
        {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {"a & b \"c\"", "a &amp; b &quot;c&quot;"},
        {"&amp;", "&amp;amp;"},
        {std::string("a\0b", 3),
         "a\xEF\xBF\xBD"
         "b"},
        {"\x1B[1m\x7F", "\xEF\xBF\xBD[1m\xEF\xBF\xBD"},
        {"tab\tline\n", "tab\tline\n"},
        {"波形 ♪", "波形 ♪"},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(EscapeHtml(text), escaped) << text;
    }
}

TEST(ReportPage, EscapesEveryTextFromTheSource) {
    ConversionRecord record;
    record.converted = true;
    record.status = "1 波形変換しました <u>";
    // The name first closes an attribute and a tag, then opens a script and finally a comment, so
    // it would break the page wherever it was pasted raw, inside an attribute as well as in
    // running text.
    record.voices.push_back(
        Voice("@s1\"><script>alert(1)</script><!--", Sine(0.0), QuietModulator()));
    const std::string page = ReportHtml(record);
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.find("<!--"), std::string::npos);
    EXPECT_EQ(page.find("<u>"), std::string::npos);
    // The checks above would also pass if the page dropped the texts altogether, so the escaped
    // forms must be found as well.
    EXPECT_NE(page.find("1 波形変換しました &lt;u&gt;"), std::string::npos);
    EXPECT_NE(page.find("@s1&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;!--"),
              std::string::npos);
    // Only the page's own two scripts.
    EXPECT_EQ(Count(page, "<script"), 2);
    // Closing tags are counted apart from opening ones: a stray closing tag from a name would end
    // one of the page's own scripts early.
    EXPECT_EQ(Count(page, "</script>"), 2);
}

TEST(ReportPage, OneSectionPerVoiceAndASummaryWorstFirst) {
    ConversionRecord record;
    record.converted = true;
    record.status = "3 波形変換しました";
    Samples square{};
    for (int n = 0; n < 32; ++n) {
        // The first 16 steps are at the top of the signed range and the other 16 at the bottom, a
        // wave rich in harmonics that the quiet-modulator voice cannot follow. That gives this
        // voice the largest distance of the three.
        square[static_cast<std::size_t>(n)] = n < 16 ? 127 : -128;
    }
    record.voices.push_back(Voice("@s1", Sine(0.3), QuietModulator()));
    record.voices.push_back(Voice("@s2", square, QuietModulator()));  // a sine for a square
    record.voices.push_back(Voice("@s3", Sine(1.0), QuietModulator(), true));
    const std::string page = ReportHtml(record);

    EXPECT_EQ(Count(page, "<section class=\"voice\""), 3);
    for (const char* id :
         {"id=\"v1\"", "id=\"v2\"", "id=\"v3\"", "href=\"#v1\"", "href=\"#v2\"", "href=\"#v3\""}) {
        // The closing quote is part of each pattern, so "v1" would not match "v10". One hit per id
        // keeps the link targets unique, and one hit per href means a voice is linked from a
        // single place.
        EXPECT_EQ(Count(page, id), 1) << id;
    }
    // The square's row comes first.
    const std::size_t summary = page.find("id=\"summary\"");
    ASSERT_NE(summary, std::string::npos);
    // Both links are known to exist once from the counts above. If either stood before the
    // summary, the search from the summary would return npos and the order would not show what it
    // seems to.
    EXPECT_LT(page.find("href=\"#v2\"", summary), page.find("href=\"#v1\"", summary));
    EXPECT_NE(page.find("@s3 → @v31 <small class=\"muted\">1/2 周波数</small>"), std::string::npos);
    // The pattern is the paragraph tag, so the small muted text of the half-frequency voice just
    // above does not match it.
    EXPECT_EQ(page.find("<p class=\"muted\">"), std::string::npos);  // no modes

    // The page string was made before this change and stays the one without modes; the checks on
    // outside addresses further down still use it.
    record.modes.wholeText = true;
    record.modes.precise = true;
    EXPECT_NE(ReportHtml(record).find("<p class=\"muted\">ファイル全体から探す・高精度で変換</p>"),
              std::string::npos);

    // Nothing from elsewhere: no external script, style, font or link; the
    // one address is the name of SVG's namespace, which is never fetched.
    const std::string own =
        std::regex_replace(page, std::regex("\"http://www.w3.org/2000/svg\""), "");
    for (const char* outside : {"src=", "http:", "https:", "@import", "url(", "fetch("}) {
        EXPECT_EQ(own.find(outside), std::string::npos) << outside;
    }
}

// Bytes of a base64 text (the page's built-in notes).
std::vector<std::uint8_t> FromBase64(const std::string& text) {
    // A character's place in this string is its six-bit value, so find() serves as the decoding
    // table.
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const std::size_t d = digits.find(c);
        // Decoding ends at the first character outside the alphabet, which takes care of "="
        // padding. Bits left over from an unfinished byte are dropped.
        if (d == std::string::npos) {
            break;
        }
        // Six bits go in at the low end and count says how many have not been handed out. For
        // "TW", T is 19 and W is 22: 19 * 64 + 22 = 1238 with 12 bits waiting, so 1238 >> 4 = 77
        // goes out and 4 bits remain. Old bits are never cleared; they are masked off on output
        // and at last shifted out of the unsigned value.
        bits = (bits << 6) | static_cast<unsigned>(d);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
        }
    }
    return out;
}

// Built-in mode: the plan at the top, each voice's built-ins beside its
// custom voice with a button each, and the listed built-ins' notes, rendered
// at the run's note, in the page's data; none of it without the mode.
TEST(ReportPage, BuiltinModeShowsTheBuiltinsAndThePlan) {
    ConversionRecord record;
    record.converted = true;
    record.modes = {.wholeText = true, .builtin = true};
    record.builtinPitch = {345, 5, "C6"};
    record.voices.push_back(Voice("@s1", Sine(0.3), QuietModulator()));
    record.voices.push_back(Voice("@s2", Sine(1.0), QuietModulator()));
    // The distances are picked to leave no doubt about the plan. The first voice gains 6.5 - 4.59
    // = 1.91 dB from the custom voice, while the second already has a built-in at 3.4, nearer than
    // its own custom voice at 5.5. Number 4 is in both lists, which matters for the count of notes
    // below.
    record.voices[0].builtins = {{12, 6.5}, {4, 6.6}, {2, 7.7}};
    record.voices[0].customDb = 4.59;
    record.voices[1].builtins = {{5, 3.4}, {4, 9.0}, {13, 9.5}};
    record.voices[1].customDb = 5.5;
    record.plan = PlanSong(record.voices);
    // Only one voice gets the custom slot, and the plan names it by its index in the list. ASSERT
    // is used because the page checks below rest on this choice.
    ASSERT_EQ(record.plan->custom, std::optional<std::size_t>(0));
    const std::string page = ReportHtml(record);

    const std::size_t plan = page.find("<section id=\"plan\"><h2>曲の割り当て");
    ASSERT_NE(plan, std::string::npos);
    EXPECT_LT(plan, page.find("id=\"summary\""));
    EXPECT_NE(page.find("<b>@v31 カスタム音色</b></td><td>4.59</td>", plan), std::string::npos);
    // The page shows a built-in under one less than its record number: 5 is written as @4
    // Clarinet, and 12 as @11 Vibraphone further down.
    EXPECT_NE(page.find("<td>@4 Clarinet</td><td>3.40</td>", plan), std::string::npos);
    EXPECT_NE(
        page.find(EscapeHtml(SongPlanReason(*record.plan, record.voices, kJapaneseBuiltinTexts))),
        std::string::npos);

    for (std::size_t v = 0; v < record.voices.size(); ++v) {
        // The voice's section is cut from its id to the next closing tag, so buttons of other
        // voices are not counted. This relies on a voice's section holding no nested section.
        const std::size_t begin = page.find("id=\"v" + std::to_string(v + 1) + "\"");
        const std::size_t end = page.find("</section>", begin);
        const std::string section = page.substr(begin, end - begin);
        EXPECT_NE(section.find("近い内蔵音色 (C6)"), std::string::npos);
        EXPECT_NE(section.find("<td>カスタム音色 @v31</td>"), std::string::npos);
        for (const BuiltinChoice& c : record.voices[v].builtins) {
            EXPECT_EQ(Count(section, "data-builtin=\"" + std::to_string(c.number) + "\""), 1)
                << c.number;
        }
        // With each listed number found once above, a total of three means no further button is in
        // the section.
        EXPECT_EQ(Count(section, "data-builtin="), 3);
    }
    // A built-in that fades while held says so wherever it is listed.
    const char* const cells[] = {
        "<td>@11 Vibraphone 減衰</td><td>6.50</td>",
        "<td>@3 Flute</td><td>6.60</td>",
        "<td>@1 Guitar 減衰</td><td>7.70</td>",
        "<td>@12 Synthesizer Bass 減衰</td><td>9.50</td>",
    };
    for (const char* cell : cells) {
        // The distance is part of the pattern because a built-in may be listed for more than one
        // voice: number 4 is at 6.60 for the first voice and at 9.00 for the second.
        EXPECT_EQ(Count(page, cell), 1) << cell;
    }
    ConversionRecord english = record;
    english.language = Language::kEnglish;
    // Number 13 moves to the front at 3.4 so that the plan itself has to show a built-in that
    // decays. The plan is worked out again since it is derived from these lists and does not
    // follow them by itself.
    english.voices[1].builtins = {{13, 3.4}, {4, 9.0}, {5, 9.5}};
    english.plan = PlanSong(english.voices);
    const std::string englishPage = ReportHtml(english);
    const std::size_t englishPlan = englishPage.find("<section id=\"plan\">");
    ASSERT_NE(englishPlan, std::string::npos);
    EXPECT_NE(englishPage.find("<td>@12 Synthesizer Bass decays</td><td>3.40</td>", englishPlan),
              std::string::npos);
    // The same cell may also stand in the voice's own list, so it has to be found ahead of the
    // summary to count as part of the plan.
    EXPECT_LT(englishPage.find("<td>@12 Synthesizer Bass decays</td><td>3.40</td>", englishPlan),
              englishPage.find("id=\"summary\""));

    // The notes of the five listed built-ins, through the chip's output
    // capacitor (no offset), scaled to their peaks.
    const std::size_t data = page.find("\"bi\":{");
    ASSERT_NE(data, std::string::npos);
    // Each entry has the form "13":"...", so the quote-colon-quote sequence occurs once per note.
    // The two voices list six built-ins, but 4 is shared and its note is stored once: 12, 4, 2, 5
    // and 13.
    EXPECT_EQ(Count(page.substr(data), "\":\""), 5);
    const std::string key = "\"13\":\"";
    const std::size_t at = page.find(key, data);
    ASSERT_NE(at, std::string::npos);
    // The text runs from just after the key to the next quote; base64 has no quote of its own, so
    // that one ends the value.
    const std::vector<std::uint8_t> bytes =
        FromBase64(page.substr(at + key.size(), page.find('"', at + key.size()) - at - key.size()));
    const std::vector<std::int16_t> levels =
        RenderBuiltinNote(13, record.builtinPitch, kEnvelopeReleasedSamples);
    const std::vector<double> note = CapacitorCoupled(levels);
    // The page holds one signed byte per sample. The equal length also lets the loops below index
    // both with the same n.
    ASSERT_EQ(bytes.size(), note.size());
    // The peak is taken from the note after the capacitor, not from the chip's raw levels: taking
    // out the offset changes the largest value, and the page scales by the result. The loudest
    // sample thus comes to 127 or -127.
    double peak = 0.0;
    for (double v : note) {
        peak = std::max(peak, std::abs(v));
    }
    // Every 97th sample is compared. As 97 shares no factor with a power of two, the checks do not
    // keep landing on one place of a period that long.
    for (std::size_t n = 0; n < note.size(); n += 97) {
        EXPECT_EQ(static_cast<std::int8_t>(bytes[n]), std::lround(127.0 * note[n] / peak)) << n;
    }
    // Where the chip is silent the page's note is too: no offset before the
    // key-on, none after the release once the capacitor has settled.
    std::size_t silentFrom = levels.size();
    // Walks back from the end over levels of at most 1 in size, so silentFrom ends up just behind
    // the last sample that sounds. The test for 0 comes first and keeps the index in range if the
    // whole note is silent.
    while (silentFrom > 0 && std::abs(levels[silentFrom - 1]) <= 1) {
        --silentFrom;
    }
    // The capacitor's output goes on moving for a while after its input has stopped, so a fifth of
    // a second is allowed before the bytes must be exactly 0.
    for (std::size_t n = silentFrom + kWavSampleRate / 5; n < bytes.size(); ++n) {
        ASSERT_EQ(bytes[n], 0) << n;
    }

    // The same voices without the mode.
    record.modes.builtin = false;
    record.plan.reset();
    for (ConvertedVoice& voice : record.voices) {
        voice.builtins.clear();
        voice.customDb.reset();
    }
    const std::string plain = ReportHtml(record);
    for (const char* absent : {"data-builtin=\"", "id=\"plan\"", "近い内蔵音色"}) {
        EXPECT_EQ(plain.find(absent), std::string::npos) << absent;
    }
    // The data keeps its "bi" key with an empty object rather than leaving the key out.
    EXPECT_NE(plain.find("\"bi\":{}}"), std::string::npos);
}

// Each voice's section offers its instrument file, the bytes inside the link.
TEST(ReportPage, EachVoiceLinksItsInstrumentFile) {
    ConversionRecord record;
    record.converted = true;
    record.voices.push_back(Voice("saw.fuw", Sine(0.3), QuietModulator()));
    record.voices.push_back(Voice("bank.WS #3", Sine(1.0), VoiceForRecord(16383)));
    // The numbers 31 and 7 give the two voices different file names, so a link that carried the
    // other voice's name would be noticed.
    record.voices[1].outputNumber = 7;
    const std::string page = ReportHtml(record);
    const std::string open = "<a download=\"";
    std::size_t at = 0;
    for (const ConvertedVoice& voice : record.voices) {
        // The search goes on from the last link, so the links must come in the order of the
        // voices.
        at = page.find(open, at);
        ASSERT_NE(at, std::string::npos);
        // Searching backwards gives the section this link stands in; the heading looked for from
        // there then ties the link to its voice.
        const std::size_t section = page.rfind("<section class=\"voice\"", at);
        EXPECT_NE(page.find("<h2>" + voice.source, section), std::string::npos);
        const std::string file = FurnaceInstrumentFileName(voice.outputNumber);
        // The closing quote is compared too, so a longer name that merely begins with the right
        // one does not pass.
        ASSERT_EQ(page.compare(at + open.size(), file.size() + 1, file + "\""), 0) << file;
        const std::string data = "data:application/octet-stream,";
        const std::size_t from = page.find(data, at) + data.size();
        const std::string encoded = page.substr(from, page.find('"', from) - from);
        std::string bytes;
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            // Undoes the percent-encoding: "%41" gives the byte 0x41. Two digits are skipped here
            // and the loop steps over the percent sign itself, three characters in all.
            if (encoded[i] == '%') {
                bytes += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                // Outside the escapes only the characters that a URI may always carry unescaped
                // are allowed: letters, digits and "-", ".", "_", "~". A raw quote or "#" would
                // end the attribute or the data early.
                EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(encoded[i])) ||
                            std::string_view("-._~").find(encoded[i]) != std::string_view::npos)
                    << encoded[i];
                bytes += encoded[i];
            }
        }
        EXPECT_EQ(bytes, FurnaceInstrumentBytes(voice)) << file;
        // Steps past the start of this link, or the next search would find it again. After the
        // last voice the same position serves to show that no further link follows.
        ++at;
    }
    EXPECT_EQ(page.find(open, at), std::string::npos);
}

// The texts between <pre class="fm-text"> and </pre>, in page order.
std::vector<std::string> VoiceTexts(const std::string& page) {
    std::vector<std::string> texts;
    const std::string open = "<pre class=\"fm-text\">";
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
        // Moves to the start of the text, which also takes the next search past this opening tag.
        // The text is returned as it stands in the page with no unescaping, so it can be compared
        // with plain output only while it has no character that EscapeHtml changes.
        at += open.size();
        texts.push_back(page.substr(at, page.find("</pre>", at) - at));
    }
    return texts;
}

TEST(ReportPage, EachVoiceShowsItsTextAsTheRunWroteIt) {
    AllocationRegistry registry;
    SpectrumTable table;
    ASSERT_EQ(LoadSpectrumTable(TEMBRIX_GENERATED_TABLE, registry, table), "");
    PrecisePatchSource source(
        ReadPreciseSetLater(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET));
    // The converter is given the address of source, which is declared before it and so is
    // destroyed after it.
    VoiceConverter converter(table, &source);
    std::string voices;
    for (int v = 0; v < 6; ++v) {
        Samples samples{};
        for (int n = 0; n < 32; ++n) {
            // Saws, pulses and sines: some of them match best at half frequency.
            const int s = v % 3 == 0   ? -128 + n * 8
                          : v % 3 == 1 ? (n < 4 + v * 4 ? 100 : -100)
                                       : static_cast<int>(std::lround(
                                             110 * std::sin(2 * std::numbers::pi * n / 32.0 * v)));
            samples[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(s);
        }
        voices += tembrix::testing::SampleVoiceText(v * 7, samples);
    }
    struct Case {
        const char* what;
        ConversionModes modes;
        bool half;
        std::string text;
    };
    // The same six voices run through each mode. In the whole-text case they stand among other
    // lines of a song, and the run must still find exactly six.
    const Case cases[] = {
        {"default", {}, false, voices},
        {"half-frequency search", {}, true, voices},
        {"whole text", {.wholeText = true}, true, "; a song\r\n#title\r\n" + voices + "t120\r\n"},
        {"precise", {.precise = true}, false, voices},
    };
    for (const Case& c : cases) {
        tembrix::testing::TextShell shell;
        shell.modes = c.modes;
        shell.half = c.half;
        shell.clipboard = c.text;
        // One converter serves all the cases. lastRun() describes the newest run, so the page and
        // the handed-over text are compared before the next one starts.
        converter.RunConversion(shell);
        ASSERT_EQ(converter.lastRun().voices.size(), 6u) << c.what << " " << shell.messages.at(0);
        std::string shown;
        for (const std::string& text : VoiceTexts(ReportHtml(converter.lastRun()))) {
            // In the handed-over text each voice is followed by an empty line, which the page
            // leaves out; it is put back before comparing.
            shown += text + "\n\n";
        }
        std::string output = shell.handedOver;
        // The handed-over text has CR LF line ends and the page's text plain LF, so only the CRs
        // are taken out.
        std::erase(output, '\r');
        EXPECT_EQ(shown, output) << c.what;
    }
}

// Words of Latin letters in what the page shows, apart from names that are
// the same in every language.
TEST(ReportPage, ShowsOneLanguage) {
    ConversionRecord record;
    record.converted = true;
    record.status = "2 波形変換しました";
    record.modes.precise = true;
    Samples spiky{};
    // A single step at full height and 31 at zero has strong harmonics all the way up, a contrast
    // to the sine of the first voice.
    spiky[0] = 127;
    record.voices.push_back(Voice("@s1", Sine(0.3), QuietModulator(), true));
    record.voices.push_back(Voice("@s2", spiky, VoiceForRecord(0x2C5B)));
    // With the built-ins and the plan too.
    record.modes.builtin = true;
    record.modes.wholeText = true;
    record.voices[0].builtins = {{12, 6.5}, {4, 6.6}, {2, 7.7}};
    record.voices[0].customDb = 4.5;
    record.voices[1].builtins = {{15, 3.4}, {14, 9.0}, {13, 9.5}};
    record.voices[1].customDb = 3.5;
    record.plan = PlanSong(record.voices);
    std::string shown = ReportHtml(record);
    // The data (the built-ins' notes: long runs for std::regex) goes first.
    const std::size_t data = shown.find("<script id=\"tembrix-data\"");
    ASSERT_NE(data, std::string::npos);
    // The 9 is the length of "</script>", so the closing tag goes together with the data.
    shown.erase(data, shown.find("</script>", data) + 9 - data);
    // Only the visible text: no script, style, data or markup; the voices'
    // own texts (source lines and @v texts) are in the music's language.
    shown = std::regex_replace(shown, std::regex(R"(<(script|style|pre)[^>]*>[\s\S]*?</\1>)"), " ");
    // Tags go only after whole script, style and pre elements have gone with their contents; the
    // other way round, their text would be left looking like visible words. A space takes the
    // place of each tag so that words in neighbouring cells do not run together. A named entity
    // such as &amp; would still be read as a word.
    shown = std::regex_replace(shown, std::regex("<[^>]*>"), " ");
    // Names of programs, chips and file kinds are the same in every language.
    std::set<std::string> names = {"Tembrix", "SCC",  "FM", "dB", "TL", "FB",      "MT",   "DT",
                                   "cos",     "Ctrl", "C",  "A",  "B",  "Furnace", "OPLL", "fui"};
    // So are the built-in instruments' names, as the music drivers' manuals
    // give them.
    const std::regex letters("[A-Za-z]+");
    // Built-ins are numbered from 1 up to and including the count. A name of several words is
    // entered word by word, as the page's text is split the same way: "Synthesizer Bass" allows
    // "Synthesizer" and "Bass".
    for (int n = 1; n <= fmchip::kBuiltinCount; ++n) {
        const std::string name(fmchip::BuiltinName(n));
        for (auto it = std::sregex_iterator(name.begin(), name.end(), letters);
             it != std::sregex_iterator(); ++it) {
            names.insert(it->str());
        }
    }
    std::set<std::string> english;
    const std::regex word("[A-Za-z]+");
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), word);
         it != std::sregex_iterator(); ++it) {
        const std::string w = it->str();
        // The voices' names: "@s1 → @v31".
        if (!names.contains(w) && w != "s" && w != "v") {
            english.insert(w);
        }
    }
    // The set keeps each foreign word once, and a failure prints them all.
    EXPECT_TRUE(english.empty()) << ::testing::PrintToString(english);
}

// A wave of `width` steps: a sine at each (harmonic, amplitude), rounded.
std::vector<std::int8_t> WideSines(int width, std::initializer_list<std::pair<int, double>> sines) {
    std::vector<std::int8_t> wave(static_cast<std::size_t>(width));
    for (int n = 0; n < width; ++n) {
        double v = 0.0;
        for (const auto& [k, amplitude] : sines) {
            // Each harmonic starts at its own phase, half a radian per harmonic number. The
            // amplitudes together must stay within 127 to fit the signed byte; 90 and 30 reach at
            // most 120.
            v += amplitude * std::sin(2 * std::numbers::pi * k * n / width + 0.5 * k);
        }
        wave[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(std::lround(v));
    }
    return wave;
}

// The share of a wave's energy above harmonic 16, from its transform here.
double ShareAbove16(const std::vector<std::int8_t>& wave) {
    const auto width = static_cast<int>(wave.size());
    double all = 0.0;
    double above = 0.0;
    // Works the transform out directly from its definition, independently of the code under test.
    // It starts at k = 1 so that the wave's mean does not count as energy.
    for (int k = 1; k < width; ++k) {
        std::complex<double> x;
        for (int n = 0; n < width; ++n) {
            x += static_cast<double>(wave[static_cast<std::size_t>(n)]) *
                 std::polar(1.0, -2 * std::numbers::pi * k * n / width);
        }
        all += std::norm(x);
        // Bins k and width - k are two halves of one harmonic, so the smaller of the two is its
        // number: in 128 steps harmonic 40 lies in bins 40 and 88. A wave of 32 steps reaches 16
        // at most and so gives 0. A constant wave has no energy at all to divide by and must not
        // be passed in.
        above += std::min(k, width - k) > 16 ? std::norm(x) : 0.0;
    }
    return above / all;
}

// The numbers of the page's data for a voice: its "w" array.
std::vector<int> WaveData(const std::string& page, std::size_t voice) {
    std::size_t at = page.find("<script id=\"tembrix-data\"");
    // Finds the opening of a voice's data voice + 1 times, each time from one character further
    // on, so voice 0 takes one search. The 6 below is the length of that opening, and the numbers
    // run from there to the closing bracket.
    for (std::size_t v = 0; v <= voice; ++v) {
        at = page.find("{\"w\":[", at + 1);
    }
    std::vector<int> values;
    std::istringstream in(page.substr(at + 6, page.find(']', at) - at - 6));
    for (std::string value; std::getline(in, value, ',');) {
        values.push_back(std::stoi(value));
    }
    return values;
}

// A wave of another width than 32 is drawn at its own width and its section
// says so; a wider one tells what share of its energy lay above harmonic 16.
TEST(ReportPage, AWaveOfAnyWidthIsShownAtItsWidthWithItsEnergyAbove16) {
    const std::vector<std::int8_t> wide = WideSines(128, {{1, 90.0}, {40, 30.0}});
    const std::vector<std::int8_t> narrow = WideSines(16, {{1, 100.0}, {3, 20.0}});
    ConversionRecord record;
    record.converted = true;
    // The 32 samples are left at zero and the real wave goes into anyWidth. A page that drew the
    // wrong field would give a flat line of 32 zeros and fail the data checks at the end.
    record.voices.push_back(Voice("long.dmw (128 steps)", {}, QuietModulator()));
    record.voices.back().anyWidth = wide;
    record.voices.push_back(Voice("@s1", Sine(0.3), QuietModulator()));
    record.voices.push_back(Voice("short.dmw (16 steps)", {}, QuietModulator()));
    record.voices.back().anyWidth = narrow;
    const double share = ShareAbove16(wide);
    // Energy goes with the square of the amplitude: 30 * 30 / (90 * 90 + 30 * 30) = 0.1. Rounding
    // to whole steps moves the share a little, hence a range; it also confirms the helper before
    // its result is used as the expected text.
    ASSERT_GT(share, 0.09);
    ASSERT_LT(share, 0.11);
    std::string percent;
    {
        std::ostringstream out;
        // The classic locale fixes the decimal sign as a point whatever the global locale is.
        out.imbue(std::locale::classic());
        out << std::fixed << std::setprecision(1) << 100 * share;
        percent = out.str();
    }
    for (const Language language : {Language::kJapanese, Language::kEnglish}) {
        record.language = language;
        const ReportTexts& t = ReportTextsFor(language);
        const std::string page = ReportHtml(record);
        const auto section = [&](std::size_t v) {
            const std::size_t begin =
                page.find("<section class=\"voice\" id=\"v" + std::to_string(v + 1) + "\"");
            return page.substr(begin, page.find("</section>", begin) - begin);
        };
        // The share as this test works it out, in the page's words.
        const std::string above = std::string(t.energyAbove);
        // The sentence is put together by hand around its placeholder, whose length is the 9 in
        // the second part. Only the part before it goes through EscapeHtml here, so the words
        // after it must have nothing that needs escaping.
        const std::string line = EscapeHtml(above.substr(0, above.find("{percent}")) + percent +
                                            above.substr(above.find("{percent}") + 9));
        EXPECT_NE(section(0).find(line), std::string::npos) << line;
        EXPECT_NE(section(0).find(FillIn(t.waveSteps, {{"{steps}", "128"}})), std::string::npos);
        EXPECT_NE(section(2).find(FillIn(t.waveSteps, {{"{steps}", "16"}})), std::string::npos);
        // Nothing above 16 to tell of in 16 steps, nor in 32, whose section
        // has no word of width either.
        for (const std::size_t v : {std::size_t{1}, std::size_t{2}}) {
            EXPECT_EQ(section(v).find("class=\"above\""), std::string::npos) << v;
        }
        EXPECT_EQ(section(1).find(FillIn(t.waveSteps, {{"{steps}", "32"}})), std::string::npos);
        // Drawn and played at their own widths.
        EXPECT_EQ(WaveData(page, 0), std::vector<int>(wide.begin(), wide.end()));
        // The middle voice has no wave of its own width and falls back on its 32 samples.
        EXPECT_EQ(WaveData(page, 1).size(), 32u);
        EXPECT_EQ(WaveData(page, 2), std::vector<int>(narrow.begin(), narrow.end()));
    }
}

TEST(VoiceAnalysis, AWaveOfAnyWidthIsAnalysedOnItsOwnSamples) {
    // The widths lie below and above 32, and 100 is not a power of two, so neither the transform
    // nor the fit may count on one.
    for (const int width : {16, 64, 100, 256}) {
        ConvertedVoice voice = Voice("w", {}, QuietModulator());
        voice.anyWidth = WideSines(width, {{1, 120.0}});
        const VoiceAnalysis a = AnalyseVoice(voice);
        EXPECT_EQ(a.wave.magnitude, WaveHarmonics(voice.anyWidth).magnitude) << width;
        EXPECT_EQ(a.energyAbove, EnergyAboveMatchedHarmonics(voice.anyWidth)) << width;
        // A sine voice over a sine wave of any width: the fit follows it.
        EXPECT_NEAR(a.fit.gain * 256, 120.0, 6.0) << width;
        double squares = 0.0;
        for (int n = 0; n < a.period; ++n) {
            const double fm =
                a.fit.offset +
                a.fit.gain * a.window[static_cast<std::size_t>((n + a.fit.shift) % a.period)];
            // Stretches the wave over the period: with 100 steps and a period of 256, sample 200
            // falls in step 200 * 100 / 256 = 78. The window is read from the fitted shift onwards
            // and wraps round within the period.
            const double d = fm - voice.anyWidth[static_cast<std::size_t>(n * width / a.period)];
            squares += d * d;
        }
        // The limit is 10.6. The narrowest wave sets it: a 16-step staircase of amplitude 120 is
        // about 9.6 root mean square away from even the best sine, and wider waves come closer.
        EXPECT_LT(std::sqrt(squares / a.period), 0.08 * 120 + 1.0) << width;
    }
}

TEST(ReportPage, LegendNamesTheBandsAndEveryVoiceIsInOne) {
    struct Case {
        double db;
        DistanceBand band;
    };
    // The limits belong to the band above them: a distance of exactly kCloseBelowDb is fair and
    // one of exactly kFarFromDb is far. nextafter towards 0 gives the largest double still below
    // each limit, so the test catches a comparison that includes the wrong end.
    const Case cases[] = {
        {0.0, DistanceBand::kClose},
        {std::nextafter(kCloseBelowDb, 0.0), DistanceBand::kClose},
        {kCloseBelowDb, DistanceBand::kFair},
        {std::nextafter(kFarFromDb, 0.0), DistanceBand::kFair},
        {kFarFromDb, DistanceBand::kFar},
        {40.0, DistanceBand::kFar},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BandOf(c.db), c.band) << c.db;
    }
    ConversionRecord record;
    record.converted = true;
    Samples square{};
    for (int n = 0; n < 32; ++n) {
        square[static_cast<std::size_t>(n)] = n < 16 ? 127 : -128;
    }
    record.voices.push_back(Voice("@s1", Sine(0.3), QuietModulator()));
    record.voices.push_back(Voice("@s2", square, QuietModulator()));
    const std::string page = ReportHtml(record);
    const auto number = [](double v) { return std::to_string(std::lround(v)); };
    // The legend is built from the same constants that BandOf uses, so changing a limit without
    // the page's legend following it fails here. They are written as whole numbers.
    const std::string legend =
        std::string("<span class=\"band close\">近い</span> ") + number(kCloseBelowDb) +
        " dB 未満 <span class=\"band fair\">まずまず</span> " + number(kCloseBelowDb) + "〜" +
        number(kFarFromDb) + " dB <span class=\"band far\">遠い</span> " + number(kFarFromDb) +
        " dB 以上";
    EXPECT_NE(page.find(legend), std::string::npos) << legend;
    // Each voice's band after its distance, and again in the summary.
    for (const ConvertedVoice& voice : record.voices) {
        // The distance is measured again here, so the word after it in the page has to agree with
        // an analysis made outside the page.
        const double db = AnalyseVoice(voice).distance.logSpectralDb;
        const char* word = BandOf(db) == DistanceBand::kClose  ? "close\">近い"
                           : BandOf(db) == DistanceBand::kFair ? "fair\">まずまず"
                                                               : "far\">遠い";
        const std::regex shown("[0-9.]+ dB</b> <span class=\"band " + std::string(word));
        EXPECT_TRUE(std::regex_search(page, shown)) << voice.source << " " << db;
    }
    // Three marks belong to the legend, and each of the two voices has one in its section and one
    // in the summary: seven in all.
    EXPECT_EQ(Count(page, "<span class=\"band "), 3 + 2 * 2);
    // A sine for a sine is close, a sine for a square is not.
    EXPECT_EQ(BandOf(AnalyseVoice(record.voices[0]).distance.logSpectralDb), DistanceBand::kClose);
    EXPECT_NE(BandOf(AnalyseVoice(record.voices[1]).distance.logSpectralDb), DistanceBand::kClose);
}

TEST(ReportPage, NumbersAreWrittenTheSameInEveryLocale) {
    ConversionRecord record;
    record.voices.push_back(Voice("@s1", Sine(0.3), QuietModulator()));
    const std::string expected = ReportHtml(record);
    // A locale with a decimal comma, where the machine has one.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
        // setlocale returns null for a locale the machine does not have and leaves the current one
        // in place, so that name is passed over.
        if (std::setlocale(LC_ALL, name) != nullptr) {
            EXPECT_EQ(ReportHtml(record), expected) << name;
        }
    }
    // The locale belongs to the whole process, so it is set back for the tests that run after this
    // one.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(Count(expected, ",\"g\":"), 1);
    // The fit's gain must have five decimals after a point. Besides the look of the number this
    // matters for the script: a decimal comma would split it in two.
    EXPECT_TRUE(std::regex_search(expected, std::regex(R"("g":-?[0-9]+\.[0-9]{5},)")));
}

TEST(ReportPage, FullRunStaysWithinTwoMebibytes) {
    ConversionRecord record;
    record.converted = true;
    for (int v = 0; v < VoiceList::kCapacity; ++v) {
        Samples s{};
        for (int n = 0; n < 32; ++n) {
            // Multiplying and wrapping at 256 gives waves that jump about and differ between
            // voices. Values from 128 up become negative in the signed byte: 200 is stored as -56.
            s[static_cast<std::size_t>(n)] = static_cast<std::int8_t>((n * (v + 7) * 37) % 256);
        }
        // Steps of 61 spread the voices over the 16384 records, and every third voice is at half
        // frequency, so the size is measured on a mixed page.
        fmchip::FmVoice f = VoiceForRecord(static_cast<FmPatchIndex>(v * 61 % 16384));
        record.voices.push_back(Voice("@s" + std::to_string(v), s, f, v % 3 == 0));
    }
    const std::string page = ReportHtml(record);
    EXPECT_EQ(Count(page, "<section class=\"voice\""), VoiceList::kCapacity);
    // The limit is 2097152 bytes for a list filled to its capacity; these voices have no built-in
    // choices, so no rendered notes are part of it.
    EXPECT_LE(page.size(), 2u * 1024 * 1024);
}

TEST(VoiceAnalysis, RendersTheVoiceAsTheTableRecordsIt) {
    // 0 and 16383 are the two ends of the range of records, the others lie between them.
    for (int index : {0, 0x3F1, 0x1234, 0x2C5B, 16383}) {
        const auto patch = static_cast<FmPatchIndex>(index);
        const ConvertedVoice voice = Voice("@s1", Sine(0.0), VoiceForRecord(patch));
        const VoiceAnalysis a = AnalyseVoice(voice);
        // Equality is exact on purpose: the voice's fields, turned back into a patch and rendered,
        // must give the very bins of the record they came from. The distances below are then
        // compared exactly as well.
        EXPECT_EQ(a.bins, RenderRecord(patch)) << index;
        const SpectralDistance d =
            MeasureDistance(WaveHarmonics(voice.samples), RecordHarmonics(a.bins, false));
        EXPECT_EQ(a.distance.logSpectralDb, d.logSpectralDb) << index;
        EXPECT_EQ(a.distance.cosine, d.cosine) << index;
        // A voice at normal frequency repeats every 256 samples, so the 512-sample window holds
        // two periods.
        EXPECT_EQ(a.period, 256);
    }
}

// The level over time follows the model's held and released note: full until
// the key-off (the converter's voices start at full level and hold), 0 once
// the model's note has fallen silent, and no point out of order.
TEST(VoiceAnalysis, LevelOverTimeFollowsTheModelsNote) {
    for (int index : {0, 0x1234, 16383}) {
        const fmchip::FmVoice fields = VoiceForRecord(static_cast<FmPatchIndex>(index));
        const std::vector<LevelPoint> level = LevelOverTime(fields);
        ASSERT_GE(level.size(), 2u) << index;
        EXPECT_EQ(level.front(), (LevelPoint{0, 1.0})) << index;
        EXPECT_EQ(level.back().sample, kEnvelopeHeldSamples + kEnvelopeReleasedSamples) << index;
        fmchip::NotePlay play;
        play.patch = fields.ToPatchBytes();
        play.heldSamples = kEnvelopeHeldSamples;
        play.releasedSamples = kEnvelopeReleasedSamples;
        const std::vector<std::int16_t> note = fmchip::RenderNote(play);
        int lastSound = 0;
        for (int n = 0; n < static_cast<int>(note.size()); ++n) {
            // Keeps the index of the last sample that is not zero; zero crossings inside the note
            // are passed over because a later sound moves it on.
            lastSound = note[static_cast<std::size_t>(n)] != 0 ? n : lastSound;
        }
        for (std::size_t i = 1; i < level.size(); ++i) {
            // Strictly rising sample numbers are also what lets a reader interpolate between
            // neighbours without dividing by zero.
            EXPECT_GT(level[i].sample, level[i - 1].sample) << index;
            if (level[i].sample <= kEnvelopeHeldSamples) {
                EXPECT_EQ(level[i].level, 1.0) << index << " at " << level[i].sample;
            }
            // A frame that reaches back over the last sound may still have some level. Only when
            // the point before lies more than a whole frame behind that sound must the next one be
            // exactly 0.
            if (level[i - 1].sample > lastSound + kEnvelopeFrameSamples) {
                EXPECT_EQ(level[i].level, 0.0) << index << " at " << level[i].sample;
            }
        }
    }
}

// One level over time serves the page's every voice: each converted voice's
// own lies close to it all along the note. The release passes within a frame
// or two, where a frame's level depends a little on the wave's shape in it.
TEST(VoiceAnalysis, ConvertedVoicesShareOneLevelOverTime) {
    const std::vector<LevelPoint> shared = ConvertedVoiceLevel();
    // Reads the level between two points on a straight line: from 1.0 at sample 0 to 0.5 at sample
    // 64, sample 16 gives 1.0 - 0.5 * 16 / 64 = 0.875. Beyond the last point its level holds.
    const auto at = [](const std::vector<LevelPoint>& points, int sample) {
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (sample <= points[i].sample) {
                const LevelPoint& a = points[i - 1];
                const LevelPoint& b = points[i];
                return a.level + (b.level - a.level) * (sample - a.sample) / (b.sample - a.sample);
            }
        }
        return points.back().level;
    };
    // The carrier is changed after the record has been unpacked, so the frames of this note hold
    // half sines at twice the frequency, a shape far from a plain sine.
    fmchip::FmVoice halfSines = VoiceForRecord(MakePatchIndex(3, 10, 7, 1));
    halfSines.carrier.halfSine = 1;
    halfSines.carrier.multiple = 2;
    for (const fmchip::FmVoice& fields :
         {VoiceForRecord(0), VoiceForRecord(0x1234), VoiceForRecord(16383), halfSines}) {
        const std::vector<LevelPoint> own = LevelOverTime(fields);
        double worst = 0.0;
        for (int n = 0; n <= kEnvelopeHeldSamples + kEnvelopeReleasedSamples; n += 8) {
            // Both curves are read at the same samples, so they may have their points in different
            // places. The largest gap anywhere counts, not the average, since a short stray in the
            // release would vanish in a mean.
            worst = std::max(worst, std::abs(at(own, n) - at(shared, n)));
        }
        EXPECT_LT(worst, 0.15) << fields.totalLevel << " " << fields.feedback;
    }
}

TEST(VoiceAnalysis, PreciseVoicesMeasureAsTheirRunDid) {
    // Precise mode chooses from a wider set and keeps the distance it found:
    // rendering the chosen fields gives the same.
    PrecisePatchSource source(
        ReadPreciseSetLater(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET));
    AllocationRegistry registry;
    SpectrumTable table;
    ASSERT_EQ(LoadSpectrumTable(TEMBRIX_GENERATED_TABLE, registry, table), "");
    VoiceConverter converter(table, &source);
    tembrix::testing::TextShell shell;
    shell.modes.precise = true;
    // Gives the clipboard a string to begin with; the loop below appends to it through the
    // pointer-like access.
    shell.clipboard = "";
    for (int v = 0; v < 12; ++v) {
        const Samples s = Sine(0.4 * v, 40.0 + 7 * v);
        Samples samples{};
        for (int n = 0; n < 32; ++n) {
            // A sine with a harmonic that changes from voice to voice.
            const int h = 2 + v % 5;
            // The extra harmonic goes from the 2nd to the 6th and its strength from 0 to 49: v = 5
            // gives 45, and v = 6 gives 54 % 50 = 4.
            const double extra = (v * 9 % 50) * std::sin(2 * std::numbers::pi * h * n / 32.0);
            // The sum can leave the signed byte: for v = 11 the sine has amplitude 117 and the
            // harmonic 49. The clamp cuts the peaks off where a bare cast would wrap them to the
            // other sign. Its limits are long because lround returns long.
            samples[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(
                std::clamp(std::lround(s[static_cast<std::size_t>(n)] + extra), -128L, 127L));
        }
        *shell.clipboard += tembrix::testing::SampleVoiceText(v, samples);
    }
    converter.RunConversion(shell);
    ASSERT_EQ(converter.lastRun().voices.size(), 12u) << shell.messages.at(0);
    for (const ConvertedVoice& voice : converter.lastRun().voices) {
        // The two lines below read the stored distance, so the test ends here if a voice has none.
        ASSERT_TRUE(voice.preciseDistance.has_value());
        const SpectralDistance d = AnalyseVoice(voice).distance;
        // The run and the analysis reach the number by separate calculations, so a tiny difference
        // in the last digits is allowed, but no audible or visible one.
        EXPECT_NEAR(d.logSpectralDb, voice.preciseDistance->logSpectralDb, 1e-9) << voice.source;
        EXPECT_NEAR(d.cosine, voice.preciseDistance->cosine, 1e-9) << voice.source;
    }
}

TEST(VoiceAnalysis, HalfFrequencyVoiceSpansTheWholeWindow) {
    fmchip::FmVoice f = fmchip::HeldVoice();
    // On this chip a multiple of 0 stands for one half, so the modulator runs at half the
    // carrier's frequency and the sound repeats only every second carrier period.
    f.modulator.multiple = 0;
    f.totalLevel = 20;
    const VoiceAnalysis a = AnalyseVoice(Voice("@s1", Sine(0.0), f, true));
    EXPECT_EQ(a.period, 512);
    // When the period fills the whole 512-sample window, harmonic k lies in bin k. With a period
    // of 256 it would lie in bin 2k, so reading the bins that way here would skip every other
    // harmonic.
    EXPECT_EQ(a.voice.magnitude[0], a.bins[1]);
    EXPECT_EQ(a.voice.magnitude[1], a.bins[2]);
}

// Root-mean-square distance between the fitted waveform and the staircase.
double FitResidual(const Samples& s, const fmchip::DacWindow& w, int period, const WaveFit& f) {
    // The shift is counted in samples of the window and wraps within the period. For a period of
    // 256 each of the 32 steps covers 8 samples, so n = 20 falls in step 2; for 512 each covers
    // 16.
    double squares = 0.0;
    for (int n = 0; n < period; ++n) {
        const double fm = f.offset + f.gain * w[static_cast<std::size_t>((n + f.shift) % period)];
        const double d = fm - s[static_cast<std::size_t>(n * 32 / period)];
        squares += d * d;
    }
    return std::sqrt(squares / period);
}

TEST(WaveFitting, SineVoiceLiesOverSineWaveAtAnyPhaseAndPolarity) {
    const fmchip::DacWindow window = fmchip::RenderWindow(fmchip::PatchForVoice(QuietModulator()));
    for (double phase : {0.0, 0.7, 2.0, 3.3, 5.9}) {
        // The negative amplitude gives an inverted wave, and 20 is small enough for rounding to
        // whole steps to matter, which the added 1.0 in the limit allows for.
        for (double amplitude : {120.0, -60.0, 20.0}) {
            const Samples s = Sine(phase, amplitude);
            const WaveFit fit = FitOverWave(s, window, 256);
            // The staircase itself is up to half a step off a sine.
            EXPECT_LT(FitResidual(s, window, 256, fit), 0.08 * std::abs(amplitude) + 1.0)
                << phase << " " << amplitude;
            // A sine inverted is a sine shifted: it is shown upright.
            EXPECT_NEAR(fit.gain * 256, std::abs(amplitude), 0.05 * std::abs(amplitude))
                << phase << " " << amplitude;
        }
    }
}

TEST(WaveFitting, SawIsShownInvertedWhenOnlyThatFits) {
    // A falling ramp with a jump up, against a rising ramp with a jump down.
    fmchip::DacWindow falling{};
    for (int n = 0; n < 512; ++n) {
        // The division is done in integers after the multiplication, so the ramp goes from 200
        // down to -200 over 256 samples and jumps back up, twice in the window.
        falling[static_cast<std::size_t>(n)] = 200 - (n % 256) * 400 / 255;
    }
    Samples rising{};
    for (int n = 0; n < 32; ++n) {
        // Rises from -128 at n = 0 to exactly 127 at n = 31, the full signed range without passing
        // it.
        rising[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(-128 + n * 255 / 31);
    }
    const WaveFit fit = FitOverWave(rising, falling, 256);
    // No shift turns a falling ramp into a rising one, unlike a sine, so the fit has to take a
    // negative gain. The residual below shows that the inverted ramp really lies over the wave,
    // apart from the staircase.
    EXPECT_LT(fit.gain, 0.0);
    EXPECT_LT(FitResidual(rising, falling, 256, fit), 6.0);
}

TEST(WaveFitting, SilentVoiceGivesTheWavesMean) {
    fmchip::DacWindow flat{};
    // The window is constant but not zero: silent here means that nothing moves. With no variation
    // to scale by, the gain must come out as 0 and not as the result of a division by zero.
    flat.fill(1);
    Samples s{};
    s.fill(10);
    s[0] = 42;
    const WaveFit fit = FitOverWave(s, flat, 256);
    EXPECT_EQ(fit.gain, 0.0);
    // The mean of the wave is (31 * 10 + 42) / 32 = 11, the best a flat line can do.
    EXPECT_DOUBLE_EQ(fit.offset, 11.0);
}

TEST(WriteReport, FailureNamesTheFileAndLeavesNothing) {
    const testing::ScratchDir scratch("tembrix-report");
    const fs::path& dir = scratch.path();
    ConversionRecord record;
    record.voices.push_back(Voice("@s1", Sine(0.0), QuietModulator()));

    // An empty string means success; a failure gives the path, a colon and the system's words for
    // the error.
    EXPECT_EQ(WriteReport(record, dir / "r.html"), "");
    EXPECT_EQ(testing::ReadWholeFile(dir / "r.html"), ReportHtml(record));

    const fs::path missing = dir / "missing" / "r.html";
    EXPECT_EQ(WriteReport(record, missing), missing.string() + ": No such file or directory");
    EXPECT_EQ(WriteReport(record, dir), dir.string() + ": Is a directory");
    // On Linux this device refuses every write for lack of space, which tests a failure after the
    // file has been opened. The report must not remove or replace the device while tidying up.
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(WriteReport(record, "/dev/full"), "/dev/full: No space left on device");
        EXPECT_TRUE(fs::exists("/dev/full"));
    }

    // Permissions do not stop root: try as an unprivileged user in a child.
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    // The child under another user has to pass through the scratch directory to reach the locked
    // one, for which it needs the execute permission.
    fs::permissions(dir, fs::perms::others_exec, fs::perm_options::add);
    // Others may enter and list this directory but not create anything in it.
    fs::permissions(locked, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after giving up the root user the process may no
        // longer change its group. Exit code 2 marks a failed switch of user, apart from 1 for a
        // wrong message.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        // The folder refused the new file: it is the folder that is named.
        const std::string why = WriteReport(record, locked / "r.html");
        ::_exit(why == locked.string() + ": Permission denied" ? 0 : 1);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    // The child leaves through _exit, so it runs none of the test program's own clean-up; its exit
    // code is all that comes back. Here the parent turns that code into a test result.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
    EXPECT_FALSE(fs::exists(locked / "r.html"));
}

// Every file is written fresh and renamed over the old one: a reader that
// opened the old file keeps it whole, a planted link is replaced rather than
// followed, and no temporary file stays behind.
TEST(WriteFileBytes, WritesAFreshFileNeverThroughALink) {
    const testing::ScratchDir scratch("tembrix-fresh");
    const fs::path& dir = scratch.path();
    const fs::path victim = dir / "victim";
    testing::WriteFile(victim.string(), {'o', 'l', 'd'});

    const fs::path file = dir / "file";
    testing::WriteFile(file.string(), {'o', 'l', 'd'});
    // Permissions that a freshly made file would not usually get, so the check after the write
    // shows that the new file took over those of the old one.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    // Opened before the write and read after it: the open stream stays with the old file, even
    // though the name by then belongs to the new one.
    std::ifstream reader(file, std::ios::binary);
    EXPECT_EQ(report::WriteFileBytes(file, "new"), "");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "old");
    EXPECT_EQ(testing::ReadWholeFile(file), "new");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    for (const char* name : {"link", "dangling"}) {
        const fs::path link = dir / name;
        // One link leads to a file that exists and the other to a name that does not. The
        // comparison goes through std::string because two char pointers would be compared by
        // address.
        fs::create_symlink(name == std::string("link") ? victim : dir / "nowhere", link);
        EXPECT_EQ(report::WriteFileBytes(link, "new"), "") << name;
        EXPECT_FALSE(fs::is_symlink(link)) << name;
        EXPECT_EQ(testing::ReadWholeFile(link), "new") << name;
    }
    // Writing through the links would have changed the victim and created the missing target;
    // neither may happen.
    EXPECT_EQ(testing::ReadWholeFile(victim), "old");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));

    fs::create_directory(dir / "folder");
    EXPECT_EQ(report::WriteFileBytes(dir / "folder", "new"),
              (dir / "folder").string() + ": Is a directory");
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, so the names are sorted before comparing. The exact
    // list is what shows that no temporary file is left, not even from the refused write to the
    // folder.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dangling", "file", "folder", "link", "victim"}));
}

TEST(Notes, NamesAndFrequencies) {
    struct Case {
        const char* text;
        int note;
        double hz;
    };
    // Note numbers go up by 12 per octave with A4 at 69, which is 440 Hz. The octave belongs to
    // the letter, not to the sounding pitch: B#3 is the same note as C4, 60, and Cb2 is a semitone
    // below C2, 35. Small letters are accepted too.
    const Case cases[] = {
        {"A4", 69, 440.0},     {"a4", 69, 440.0},     {"C4", 60, 261.6256},
        {"C#5", 73, 554.3653}, {"Db5", 73, 554.3653}, {"C1", 24, 32.7032},
        {"C7", 96, 2093.0045}, {"B#3", 60, 261.6256}, {"Cb2", 35, 61.7354},
    };
    for (const Case& c : cases) {
        const auto note = ParseNoteName(c.text);
        ASSERT_TRUE(note.has_value()) << c.text;
        EXPECT_EQ(*note, c.note) << c.text;
        EXPECT_NEAR(NoteFrequency(*note), c.hz, 1e-3) << c.text;
    }
    // B0 and C#7 are one semitone outside the range on either side. The others lack an octave,
    // have more than one digit or a sign in it, or have something before or after the name.
    for (const char* bad :
         {"", "H4", "A", "A#", "4", "B0", "C#7", "A10", "A4x", " A4", "A-1", "Ab", "A+4"}) {
        EXPECT_FALSE(ParseNoteName(bad).has_value()) << bad;
    }
    for (int note = kLowestNote; note <= kHighestNote; ++note) {
        // Whatever spelling NoteName picks for a note, parsing it must lead back to the same
        // number, over the whole range.
        EXPECT_EQ(ParseNoteName(NoteName(note)), note) << note;
    }
}

TEST(Notes, ChipPitchIsWithinHalfAnFNumberStep) {
    // Goes an octave beyond the highest note that can be named, so the pitch calculation is tried
    // on higher frequencies too.
    for (int note = kLowestNote; note <= kHighestNote + 12; ++note) {
        const double hz = NoteFrequency(note);
        const ChipPitch p = ChipPitchFor(hz);
        ASSERT_GE(p.fnumber, 1) << note;
        ASSERT_LE(p.fnumber, 511) << note;
        ASSERT_LE(p.block, 7) << note;
        // One F-number step in Hz: it doubles with each block, and 524288 is 2 to the power of 19.
        // The nearest F-number can be off by half a step at most; the tiny addition allows for
        // rounding in the doubles.
        const double step = std::exp2(p.block) * kChipSampleRate / 524288.0;
        EXPECT_LE(std::abs(p.fnumber * step - hz), step / 2 + 1e-9) << note;
        // The finest block: one lower would overflow the F-number.
        if (p.block > 0) {
            // One block lower the step is half as wide, and the F-number would have to be about
            // twice as large. It must come out above 511, the most that nine bits hold, or the
            // finer block should have been chosen.
            EXPECT_GT(std::lround(hz / (step / 2)), 511) << note;
        }
    }
    // A worked case on the edge: 2048 is 256 * 8, so block 3 takes F-number 256, while block 2
    // would need 512, just one too many.
    const ChipPitch table = ChipPitchFor(2048 * kChipSampleRate / 524288.0);
    EXPECT_EQ(table.fnumber, 256);
    EXPECT_EQ(table.block, 3);
}

}  // namespace
}  // namespace tembrix::report
