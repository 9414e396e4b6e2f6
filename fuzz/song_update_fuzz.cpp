// Updates arbitrary bytes as a song, with a stand-in run over the same bytes.
//
// The last byte of the input picks the options, the bytes before it are the
// song:
//   bit 0      the built-ins' lines and the plan
//   bit 1      --force
//   bit 2      English words instead of Japanese
//   bits 3-4   the offset: auto, 15, 0 or -3
// Checked on every input: the update changes only whole lines that Tembrix
// wrote (its blocks and its plan) and inserts only at the start of a line;
// its edits give its bytes; what it writes keeps the song readable; the
// diff and the changed lines can be made; and a second update with the same
// options changes nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "song_plan.h"
#include "song_update.h"
#include "song_update_run.h"

namespace {

using namespace tembrix;

constexpr std::array<std::optional<std::int32_t>, 4> kOffsets = {std::nullopt, 15, 0, -3};

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool StartsLine(std::string_view text, std::size_t at, std::size_t start) {
    return at == start || text[at - 1] == '\n' || text[at - 1] == '\r';
}

// The first line of removed text is one Tembrix writes first: a block's name
// line, a plan's heading, or the blank line before a plan.
bool IsTembrixsFirstLine(std::string_view removed) {
    if (removed.starts_with("@v")) {
        return removed.find(" = { ; @") != std::string_view::npos &&
               removed.find('}') != std::string_view::npos;
    }
    const std::size_t blank = removed.starts_with("\r\n")                              ? 2
                              : removed.starts_with("\n") || removed.starts_with("\r") ? 1
                                                                                       : 0;
    const std::string_view heading = removed.substr(blank);
    for (const BuiltinTexts* texts : {&kJapaneseBuiltinTexts, &kEnglishBuiltinTexts}) {
        const std::optional<std::string> sjis = Cp932FromUtf8(texts->planHeading);
        if (heading.starts_with(texts->planHeading) || (sjis && heading.starts_with(*sjis))) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t choice = data[size - 1];
    const std::string song(reinterpret_cast<const char*>(data), size - 1);
    const bool builtin = (choice & 1) != 0;
    SongUpdateOptions options;
    options.force = (choice & 2) != 0;
    const Language language = (choice & 4) != 0 ? Language::kEnglish : Language::kJapanese;
    options.offset = kOffsets[(choice >> 3) & 3];

    const ConversionRecord run = testing::StandInWholeTextRun(song, builtin, language);
    const SongUpdate update = UpdateSong(Bytes(song), run, options);
    (void)SongUpdateStatus(update, "song.mml", language);
    if (update.refused()) {
        FUZZ_CHECK(update.bytes == song && !update.changed(), "a refusal changed the song");
        return 0;
    }
    const std::size_t start = update.encoding == SongEncoding::kUtf8WithMark ? 3 : 0;
    std::string applied;
    std::size_t done = 0;
    for (const SongEdit& edit : update.edits) {
        FUZZ_CHECK(edit.begin >= done && edit.begin <= edit.end && edit.end <= song.size(),
                   "edits out of order at %zu", edit.begin);
        FUZZ_CHECK(edit.begin >= start, "an edit in the byte-order mark");
        // Whole lines give way; text goes in at a line's start, or behind a
        // last line without a line end.
        FUZZ_CHECK(StartsLine(song, edit.begin, start) || edit.begin == song.size(),
                   "an edit starts inside a line at %zu", edit.begin);
        FUZZ_CHECK(edit.end == song.size() || StartsLine(song, edit.end, start),
                   "an edit ends inside a line at %zu", edit.end);
        const std::string_view removed =
            std::string_view(song).substr(edit.begin, edit.end - edit.begin);
        FUZZ_CHECK(removed.empty() || IsTembrixsFirstLine(removed),
                   "a line Tembrix did not write was changed at %zu", edit.begin);
        applied.append(song, done, edit.begin - done).append(edit.text);
        done = edit.end;
    }
    applied.append(song, done);
    FUZZ_CHECK(applied == update.bytes, "the edits do not give the new song");
    // Tembrix's words in the song's encoding keep it readable as before (a
    // song whose only non-UTF-8 bytes were in a replaced block may turn UTF-8).
    const std::optional<SongEncoding> encoding = DetectSongEncoding(Bytes(update.bytes));
    FUZZ_CHECK(encoding.has_value(), "the new song has no encoding");
    FUZZ_CHECK((*encoding == SongEncoding::kUtf8WithMark) ==
                   (update.encoding == SongEncoding::kUtf8WithMark),
               "the byte-order mark was lost or gained");
    (void)SongUpdateDiff(Bytes(song), update, "song.mml");
    (void)ChangedLines(update);

    const ConversionRecord again = testing::StandInWholeTextRun(update.bytes, builtin, language);
    const SongUpdate second = UpdateSong(Bytes(update.bytes), again, options);
    FUZZ_CHECK(!second.changed(), "a second update changed %zu places", second.edits.size());
    return 0;
}
