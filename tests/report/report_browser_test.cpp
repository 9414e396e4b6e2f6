// The report in a real browser: headless Chromium opens pages made by
// tembrix-convert and by the report writer, and the page's own self-test
// (run by the "#selftest" fragment) writes what it found into the document:
// sections, drawn plots, errors, and the harmonics of each voice rendered
// offline through Web Audio at A4.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "allocation_registry.h"
#include "command_run.h"
#include "converted_voice_output.h"
#include "expected_levels.h"
#include "fm_table.h"
#include "fm_voice_writer.h"
#include "furnace_instrument.h"
#include "record_voice.h"
#include "report_html.h"
#include "scratch_dir.h"
#include "text_shell.h"
#include "vgm_file.h"
#include "voice_analysis.h"
#include "voice_text.h"

namespace tembrix::report {
namespace {

namespace fs = std::filesystem;

using Samples = std::array<std::int8_t, SccVoice::kSampleCount>;

constexpr int kBrowserHarmonics = 32;
// Web Audio's oscillator reads the periodic wave from interpolated tables.
constexpr double kToleranceDb = 0.5;

Samples Shape(double (*f)(double t)) {
    Samples s{};
    for (int n = 0; n < 32; ++n) {
        s[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(
            std::clamp(std::lround(f(2 * std::numbers::pi * n / 32)), -128L, 127L));
    }
    return s;
}

std::string SourceText(const std::vector<Samples>& waves) {
    std::string text;
    for (std::size_t v = 0; v < waves.size(); ++v) {
        text += tembrix::testing::SampleVoiceText(static_cast<int>(v + 1), waves[v]);
    }
    return text;
}

class BrowserReport : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v chromium > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "chromium is not installed";
        }
        dir_ = scratch_.path();
    }

    // The lines "key=value" that the page's self-test wrote, and whatever
    // the browser printed from the page's console.
    struct Findings {
        std::map<std::string, std::string> values;
        std::string console;
    };

    Findings Open(const fs::path& page) {
        const std::string command =
            "timeout 120 chromium --headless=new --no-sandbox --disable-gpu --no-first-run "
            "--disable-extensions --mute-audio --user-data-dir='" +
            (dir_ / "profile").string() +
            "' --enable-logging=stderr --log-level=0 --virtual-time-budget=20000 "
            "--dump-dom 'file://" +
            page.string() + "#selftest'";
        const testing::CommandOutcome o = testing::RunInDirectory(dir_, command, "");
        EXPECT_EQ(o.status, 0) << o.err;
        Findings f;
        std::istringstream err(o.err);
        for (std::string line; std::getline(err, line);) {
            if (line.find(":CONSOLE") != std::string::npos) {
                f.console += line + "\n";
            }
        }
        const std::size_t begin = o.out.find("<pre id=\"selftest\"");
        EXPECT_NE(begin, std::string::npos) << "the self-test wrote nothing";
        if (begin == std::string::npos) {
            return f;
        }
        std::istringstream lines(o.out.substr(begin, o.out.find("</pre>", begin) - begin));
        for (std::string line; std::getline(lines, line);) {
            if (const std::size_t eq = line.find('='); eq != std::string::npos) {
                f.values[line.substr(0, eq)] = line.substr(eq + 1);
            }
        }
        return f;
    }

    static std::vector<double> Levels(const std::string& list) {
        std::vector<double> levels;
        std::istringstream in(list);
        for (std::string item; std::getline(in, item, ',');) {
            levels.push_back(std::stod(item));
        }
        return levels;
    }

    // Converts text with tembrix-convert, which writes the report page, and
    // in this process; returns the run's record, whose page it must be.
    ConversionRecord Convert(const std::string& text, const std::string& offset,
                             const std::string& page) {
        const testing::CommandOutcome o =
            testing::RunInDirectory(dir_,
                                    "'" TEMBRIX_CONVERT "' --offset " + offset +
                                        " --table '" TEMBRIX_GENERATED_TABLE "' --report " + page,
                                    text);
        EXPECT_EQ(o.status, 0) << o.err;
        AllocationRegistry registry;
        auto table = std::make_unique<SpectrumTable>();
        EXPECT_EQ(LoadSpectrumTable(TEMBRIX_GENERATED_TABLE, registry, *table), "");
        VoiceConverter converter(*table);
        tembrix::testing::TextShell shell;
        shell.offsetText = offset;
        shell.clipboard = text;
        converter.RunConversion(shell);
        EXPECT_EQ(testing::ReadWholeFile(dir_ / page), ReportHtml(converter.lastRun()));
        return converter.lastRun();
    }

    static std::string Value(const Findings& f, const std::string& key) {
        return f.values.count(key) ? f.values.at(key) : "<missing>";
    }

    // Sections, plots inside their boxes, the legend, the copy buttons and
    // errors, then each voice's sound against its spectrum.
    void Check(const fs::path& page, const ConversionRecord& record) {
        const Findings f = Open(page);
        const std::string n = std::to_string(record.voices.size());
        EXPECT_EQ(f.console, "");
        EXPECT_EQ(Value(f, "errors"), "0") << Value(f, "messages");
        EXPECT_EQ(Value(f, "sections"), n);
        EXPECT_EQ(Value(f, "voices"), n);
        EXPECT_EQ(Value(f, "plots"), std::to_string(2 * record.voices.size()));
        EXPECT_EQ(Value(f, "outside"), "0") << page;
        // The legend is shown with its three bands and their limits, and each
        // voice is in the band its distance falls in.
        const std::string close = std::to_string(std::lround(kCloseBelowDb));
        const std::string far = std::to_string(std::lround(kFarFromDb));
        EXPECT_EQ(Value(f, "legend"), "距離の目安 近い " + close + " dB 未満 まずまず " + close +
                                          "〜" + far + " dB 遠い " + far +
                                          " dB 以上 波形と FM 音色の倍音の差 (対数スペクトル距離)"
                                          "。小さいほど近い音です。");
        std::string bands;
        std::string copies;
        for (std::size_t v = 0; v < record.voices.size(); ++v) {
            const DistanceBand band = BandOf(AnalyseVoice(record.voices[v]).distance.logSpectralDb);
            bands += std::string(v > 0 ? "," : "") + (band == DistanceBand::kClose  ? "close"
                                                      : band == DistanceBand::kFair ? "fair"
                                                                                    : "far");
            // Each copy button took its voice's text, and the clipboard or,
            // where the browser refuses it, the selection holds that text.
            std::string text = FmVoiceBlockText(record.voices[v], record.modes.wholeText);
            std::erase(text, '\r');
            text.erase(text.find_last_not_of('\n') + 1);
            EXPECT_EQ(Value(f, "text" + std::to_string(v + 1)), JsonString(text)) << v;
            copies += std::string(v > 0 ? "," : "") + "ok";
        }
        EXPECT_EQ(Value(f, "bands"), bands);
        EXPECT_EQ(std::regex_replace(Value(f, "copies"), std::regex("copied|selected"), "ok"),
                  copies);
        for (std::size_t v = 0; v < record.voices.size(); ++v) {
            // The instrument link saves the voice's file byte for byte.
            const std::string fui = "fui" + std::to_string(v + 1);
            std::string expected = FurnaceInstrumentFileName(record.voices[v].outputNumber) + ":";
            for (const char c : FurnaceInstrumentBytes(record.voices[v])) {
                constexpr char kHex[] = "0123456789abcdef";
                expected += kHex[static_cast<std::uint8_t>(c) >> 4];
                expected += kHex[static_cast<std::uint8_t>(c) & 0xF];
            }
            EXPECT_EQ(f.values.count(fui) ? f.values.at(fui) : "", expected) << fui;
            const std::string wave = "wave" + std::to_string(v + 1);
            const std::string fm = "fm" + std::to_string(v + 1);
            ASSERT_TRUE(f.values.count(wave) && f.values.count(fm)) << page;
            testing::ExpectSameHarmonics(
                Levels(f.values.at(wave)),
                testing::StaircaseLevels(record.voices[v].samples, kBrowserHarmonics), kToleranceDb,
                page.filename().string() + " " + wave);
            testing::ExpectSameHarmonics(
                Levels(f.values.at(fm)),
                testing::RenderedLevels(record.voices[v], kBrowserHarmonics), kToleranceDb,
                page.filename().string() + " " + fm);
        }
        for (std::size_t v = 0; v < std::min<std::size_t>(record.voices.size(), 8); ++v) {
            const std::string env = "env" + std::to_string(v + 1);
            ASSERT_TRUE(f.values.count(env)) << page;
            ExpectLevelOverTime(Levels(f.values.at(env)), std::stoi(f.values.at("envframe")),
                                ConvertedVoiceLevel(), page.filename().string() + " " + env);
        }
    }

    // The page's held and released note, frames of whole note periods (about
    // 10 ms) at 48 kHz in dB of the steady tone, against the model's level
    // over time: within the tolerance
    // where the note sounds steadily, below -40 dB where the model has it
    // silent. Both kinds must be there: the note holds, then falls silent.
    static void ExpectLevelOverTime(const std::vector<double>& measuredDb, int frame,
                                    const std::vector<LevelPoint>& points,
                                    const std::string& what) {
        constexpr int kRate = 48000;
        const double chipPerSample = 3579545.0 / 72.0 / kRate;
        const auto levelAt = [&](double chipSample) {
            for (std::size_t i = 1; i < points.size(); ++i) {
                if (chipSample <= points[i].sample) {
                    const LevelPoint& a = points[i - 1];
                    const LevelPoint& b = points[i];
                    const double t = (chipSample - a.sample) / (b.sample - a.sample);
                    return a.level + t * (b.level - a.level);
                }
            }
            return 0.0;
        };
        const int frames =
            static_cast<int>(std::ceil(points.back().sample / chipPerSample)) / frame;
        ASSERT_EQ(measuredDb.size(), static_cast<std::size_t>(frames)) << what;
        int steady = 0;
        int silent = 0;
        // Frames where the level changes are left out: how much sound falls
        // into the loud part of such a frame depends on the wave's phase there.
        for (int k = 0; k < frames; ++k) {
            double sum = 0.0;
            double lowest = 1.0;
            double highest = 0.0;
            for (int n = k * frame; n < (k + 1) * frame; ++n) {
                const double level = levelAt(n * chipPerSample);
                sum += level * level;
                lowest = std::min(lowest, level);
                highest = std::max(highest, level);
            }
            const double measured = measuredDb[static_cast<std::size_t>(k)];
            if (highest == 0.0) {
                EXPECT_LT(measured, -40.0) << what << " frame " << k;
                ++silent;
            } else if (lowest > 0.0 && 20 * std::log10(highest / lowest) < 0.1) {
                EXPECT_NEAR(measured, 10 * std::log10(sum / frame), kToleranceDb)
                    << what << " frame " << k;
                ++steady;
            }
        }
        EXPECT_GE(steady, 45) << what;
        EXPECT_GE(silent, 15) << what;
    }

    // text as JSON.stringify writes it (the @v texts need only these escapes).
    static std::string JsonString(const std::string& text) {
        std::string json = "\"";
        for (char c : text) {
            if (c == '\n') {
                json += "\\n";
            } else if (c == '"' || c == '\\') {
                json += std::string{'\\', c};
            } else {
                json += c;
            }
        }
        return json + "\"";
    }

    testing::ScratchDir scratch_{"tembrix-browser"};
    fs::path dir_;
};

TEST_F(BrowserReport, PageFromTheConverterShowsAndPlaysEveryVoice) {
    const std::vector<Samples> waves = {
        Shape([](double t) { return -128 + 255 * t / (2 * std::numbers::pi); }),
        Shape([](double t) { return t < std::numbers::pi ? 127.0 : -128.0; }),
        Shape([](double t) { return 90 * std::sin(t) + 35 * std::sin(3 * t + 1); }),
    };
    const ConversionRecord record = Convert(SourceText(waves), "15", "r.html");
    ASSERT_EQ(record.voices.size(), waves.size());
    Check(dir_ / "r.html", record);
}

TEST_F(BrowserReport, HalfFrequencyAndInvertedVoicesPlayAtTheWavesPitch) {
    ConversionRecord record;
    record.converted = true;
    record.status = "2 波形変換しました";
    ConvertedVoice half;
    half.source = "@s<1>";
    half.outputNumber = 40;
    half.samples = Shape([](double t) { return 70 * std::sin(t) + 50 * std::sin(2 * t + 0.4); });
    half.fields = VoiceForRecord(MakePatchIndex(0, 22, 3, 0));
    half.halfFrequency = true;
    ConvertedVoice saw;
    saw.source = "@s2";
    saw.outputNumber = 41;
    saw.samples = Shape([](double t) { return 127 - 255 * t / (2 * std::numbers::pi); });
    saw.fields = VoiceForRecord(MakePatchIndex(1, 34, 7, 0));
    record.voices = {half, saw};
    ASSERT_EQ(WriteReport(record, dir_ / "half.html"), "");
    Check(dir_ / "half.html", record);
}

// The save buttons show their files and hand over the voices' FamiTracker
// instruments and VGM files byte for byte.
TEST_F(BrowserReport, SaveButtonsHandOverTheFamiTrackerAndVgmFiles) {
    ConversionRecord record;
    record.converted = true;
    record.language = Language::kEnglish;
    for (int v = 0; v < 2; ++v) {
        ConvertedVoice voice;
        voice.source = v == 0 ? "saw.fuw" : "@s2";
        voice.outputNumber = 15 + v;
        voice.samples = Shape([](double t) { return 90 * std::sin(t); });
        voice.fields = VoiceForRecord(MakePatchIndex(v, 30 + v, 5, 1));
        record.voices.push_back(voice);
    }
    ASSERT_EQ(WriteReport(record, dir_ / "saves.html"), "");
    const Findings f = Open(dir_ / "saves.html");
    const auto hex = [](const std::string& bytes) {
        std::string out;
        for (const char c : bytes) {
            constexpr char kHex[] = "0123456789abcdef";
            out += kHex[static_cast<std::uint8_t>(c) >> 4];
            out += kHex[static_cast<std::uint8_t>(c) & 0xF];
        }
        return out;
    };
    for (std::size_t v = 0; v < 2; ++v) {
        const ConvertedVoice& voice = record.voices[v];
        const std::string number = std::to_string(voice.outputNumber);
        fmchip::NotePlay play;
        play.patch = voice.fields.ToPatchBytes();
        play.heldSamples = kEnvelopeHeldSamples;
        play.releasedSamples = kEnvelopeReleasedSamples;
        EXPECT_EQ(Value(f, "save" + std::to_string(2 * v + 1)),
                  "⬇ v" + number + ".fti|FamiTracker instrument (VRC7)|" +
                      hex(FamiTrackerInstrumentBytes(voice)));
        EXPECT_EQ(Value(f, "save" + std::to_string(2 * v + 2)),
                  "⬇ v" + number + ".vgm|VGM file (A4 held for 0.5 s and released)|" +
                      hex(NoteVgmBytes(
                          play, FurnaceInstrumentName(voice.outputNumber, voice.source), false)));
    }
    EXPECT_EQ(Value(f, "save5"), "<missing>");
    EXPECT_EQ(Value(f, "errors"), "0") << Value(f, "messages");
}

// Built-in mode: every voice plays as before, and each listed built-in's
// note plays in full at the common loudness, never past full scale.
TEST_F(BrowserReport, BuiltinNotesPlayAtTheCommonLoudness) {
    const std::vector<Samples> waves = {
        Shape([](double t) { return t < std::numbers::pi ? 127.0 : -128.0; }),
        Shape([](double t) { return -128 + 255 * t / (2 * std::numbers::pi); }),
    };
    AllocationRegistry registry;
    auto table = std::make_unique<SpectrumTable>();
    ASSERT_EQ(LoadSpectrumTable(TEMBRIX_GENERATED_TABLE, registry, *table), "");
    VoiceConverter converter(*table);
    tembrix::testing::TextShell shell;
    shell.clipboard = SourceText(waves);
    shell.modes = {.wholeText = true, .builtin = true};
    converter.RunConversion(shell);
    const ConversionRecord& record = converter.lastRun();
    ASSERT_EQ(record.voices.size(), waves.size());
    ASSERT_EQ(WriteReport(record, dir_ / "builtins.html"), "");
    Check(dir_ / "builtins.html", record);

    const Findings f = Open(dir_ / "builtins.html");
    EXPECT_EQ(Value(f, "buttons"), std::to_string(3 * waves.size()));
    std::set<int> listed;
    for (const ConvertedVoice& voice : record.voices) {
        for (const BuiltinChoice& c : voice.builtins) {
            listed.insert(c.number);
        }
    }
    std::set<int> played;
    std::istringstream notes(Value(f, "builtins"));
    for (std::string note; std::getline(notes, note, ',');) {
        int number = 0;
        long length = 0;
        double rms = 0.0;
        double peak = 0.0;
        ASSERT_EQ(std::sscanf(note.c_str(), "%d:%ld:%lf:%lf", &number, &length, &rms, &peak), 4)
            << note;
        played.insert(number);
        EXPECT_EQ(length, kBuiltinHeldSamples + kEnvelopeReleasedSamples) << note;
        EXPECT_GT(rms, 0.02) << note;
        EXPECT_LE(rms, 0.1251) << note;
        EXPECT_LE(peak, 0.9001) << note;
        // One of the two limits is reached.
        EXPECT_TRUE(rms > 0.124 || peak > 0.899) << note;
    }
    EXPECT_EQ(played, listed);
}

// Waves whose fitted FM curve overshoots the wave's range by far: a staircase
// saw, a one-sample pulse and a narrow pulse from the wave set.
TEST_F(BrowserReport, CurvesStayInsideTheirPlots) {
    const std::string text =
        "@s4 = { 81 81 81 81 A5 A5 A5 A5 C9 C9 C9 C9 ED ED ED ED 12 12 12 12 36 36 36 36 5A 5A 5A "
        "5A 7F 7F 7F 7F }\r\n"
        "@s22 = { 7F 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 "
        "80 80 80 80 80 }\r\n"
        "@s30 = { 7F 7F 7F 7F 7F 7F 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 "
        "80 80 80 80 80 }\r\n";
    const ConversionRecord record = Convert(text, "0", "p.html");
    ASSERT_EQ(record.voices.size(), 3u);
    // Drawn at the wave's scale, these voices' curves would leave the box.
    for (const ConvertedVoice& voice : record.voices) {
        const VoiceAnalysis a = AnalyseVoice(voice);
        double peak = 0.0;
        for (int n = 0; n < a.period; ++n) {
            peak = std::max(
                peak, std::abs(a.fit.offset + a.fit.gain * a.window[static_cast<std::size_t>(n)]));
        }
        EXPECT_GT(peak, 128.0 * 80 / 72) << voice.source;
    }
    Check(dir_ / "p.html", record);
}

}  // namespace
}  // namespace tembrix::report
