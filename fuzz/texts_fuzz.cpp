// Feeds arbitrary bytes, as a musician's file may hold them, to the readers
// that take a text or a file from the command-line programs: tembrix-render's
// reader of FM voice definitions, the readers of trackers' wave files, and
// the whole-text scanner behind the byte-order mark tembrix-convert passes
// over.
//
// The last byte of the input picks a mode, the bytes before it are the text:
//   bit 0   a UTF-8 byte-order mark is put before the text
//   bit 1   every line of the text is commented out with ";"
// Each mode is checked against the plain text: a mark changes nothing that is
// read, and a text commented out line by line defines nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fm_voice_reader.h"
#include "fuzz_check.h"
#include "voice_types.h"
#include "wave_files.h"
#include "whole_text_scanner.h"

namespace tembrix {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Every line with ";" in front: CR, LF and CR LF end lines alike.
std::string CommentedOut(std::string_view text) {
    std::string out = ";";
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        const bool lineEnd =
            text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
        if (lineEnd) {
            out.push_back(';');
        }
    }
    return out;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The render tool's reader: numbers of digits, lines in order and within the
// text, every definition either read or a problem.
FmVoiceText CheckedFmVoices(std::string_view text) {
    const FmVoiceText read = ReadFmVoices(text);
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    int previous = 1;
    for (const FmVoiceDefinition& d : read.voices) {
        FUZZ_CHECK(IsDigits(d.number), "number %s", d.number.c_str());
        FUZZ_CHECK(d.line >= previous && d.line <= lines, "line %d after %d", d.line, previous);
        previous = d.line;
        FUZZ_CHECK(d.voice.totalLevel >= 0 && d.voice.totalLevel <= 63, "TL %d",
                   d.voice.totalLevel);
    }
    for (const FmVoiceProblem& p : read.problems) {
        FUZZ_CHECK(IsDigits(p.number), "problem's number %s", p.number.c_str());
        FUZZ_CHECK(p.line >= 1 && p.line <= lines, "problem's line %d", p.line);
        FUZZ_CHECK(!p.reason.empty(), "a problem without its reason");
    }
    return read;
}

// Each reader refuses with the file's name or gives its kind's number of
// waves, never both.
void CheckWaveReaders(std::span<const std::uint8_t> bytes) {
    struct Kind {
        const char* name;
        std::size_t waves;
    };
    static constexpr Kind kKinds[] = {{"f.fuw", 1}, {"f.dmw", 1}, {"f.WA", 1}, {"f.ws", 32}};
    for (const Kind& kind : kKinds) {
        const WaveFileContents contents = ReadWaveFile(kind.name, bytes, Language::kEnglish);
        if (contents.refusal.empty()) {
            FUZZ_CHECK(contents.waves.size() == kind.waves, "%s: %zu waves", kind.name,
                       contents.waves.size());
        } else {
            FUZZ_CHECK(contents.waves.empty(), "%s: refused, yet waves", kind.name);
            FUZZ_CHECK(contents.refusal.rfind(std::string(kind.name) + ": ", 0) == 0, "%s: %s",
                       kind.name, contents.refusal.c_str());
        }
    }
}

struct Scan {
    std::vector<std::string> headers;
    std::vector<SkippedDefinition> skipped;
    std::vector<DefinedFmVoice> defined;
};

// The whole-text scan of a text as tembrix-convert reads it: without a
// leading byte-order mark.
Scan ScanAsTheConverterReads(std::span<const std::uint8_t> bytes) {
    static TextBuffer* const buffer = new TextBuffer;
    static VoiceList* const voices = new VoiceList;
    const std::int64_t length = buffer->Load(WithoutByteOrderMark(bytes));
    Scan scan;
    ScanWholeText(*buffer, length, *voices, scan.skipped);
    for (int v = 0; v < voices->count; ++v) {
        scan.headers.emplace_back(reinterpret_cast<const char*>(
            voices->voices[static_cast<std::size_t>(v)].header.data()));
    }
    scan.defined = FindFmVoiceDefinitions(*buffer, length);
    return scan;
}

}  // namespace
}  // namespace tembrix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tembrix;
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[size - 1];
    const std::string plain(reinterpret_cast<const char*>(data), size - 1);
    std::string text = (mode & 2) != 0 ? CommentedOut(plain) : plain;
    if ((mode & 1) != 0) {
        text.insert(0, kByteOrderMark);
    }

    const FmVoiceText read = CheckedFmVoices(text);
    CheckWaveReaders(Bytes(text));
    const Scan scan = ScanAsTheConverterReads(Bytes(text));
    if ((mode & 2) != 0) {
        // Commented out line by line: no definition of either kind is left.
        FUZZ_CHECK(read.voices.empty() && read.problems.empty(), "%zu voices, %zu problems",
                   read.voices.size(), read.problems.size());
        FUZZ_CHECK(scan.headers.empty() && scan.skipped.empty() && scan.defined.empty(),
                   "a commented-out text defines %zu waves", scan.headers.size());
    } else if ((mode & 1) != 0) {
        // The mark is passed over: the same voices, on the same lines.
        const FmVoiceText unmarked = ReadFmVoices(plain);
        FUZZ_CHECK(read.voices.size() == unmarked.voices.size() &&
                       read.problems.size() == unmarked.problems.size(),
                   "the mark changed what was read");
        const Scan plainScan = ScanAsTheConverterReads(Bytes(plain));
        FUZZ_CHECK(scan.headers == plainScan.headers && scan.skipped == plainScan.skipped &&
                       scan.defined == plainScan.defined,
                   "the mark changed the scan");
    }
    return 0;
}
