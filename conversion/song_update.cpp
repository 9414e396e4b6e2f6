/*
 * Writes the voices of a conversion run into an existing song text and leaves the song's other
 * bytes alone. RunSongUpdate checks size and encoding, runs the converter on the song through
 * SongShell and hands the run's record to UpdateSong. That finds the blocks and plans of an
 * earlier update with SongReader, numbers the new waves and gathers SongEdits, whose offsets all
 * refer to the old bytes; they are sorted and applied in one pass. SongUpdateStatus,
 * SongUpdateDiff and ChangedLines then read the finished SongUpdate, the diff together with the
 * same old bytes.
 */
#include "song_update.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>

#include "conversion_texts.h"
#include "converted_voice_output.h"
#include "fill_in.h"
#include "fm_voice_writer.h"
#include "opll_chip.h"
#include "song_plan.h"
#include "song_update_texts.h"
#include "voice_types.h"
#include "whole_text_scanner.h"

namespace tembrix {
namespace {

// The limit for automatic offsets and for new blocks. ReadNameLine reads at most two digits, so a
// block numbered above this would not be found again.
constexpr int kHighestNumber = 99;
// The numbers MGSDRV's note data can choose a user voice by; the automatic
// offset starts at the lowest, as the whole-text mode's does.
constexpr int kLowestPlayedNumber = 15;
// A number outside 15 to 31 does not stop an update; SongUpdateStatus only adds a note for such a
// block.
constexpr int kHighestPlayedNumber = 31;
// A block edited by hand may have gained lines; one this long is no block.
constexpr std::size_t kMostBodyLines = 32;
// Unchanged lines shown on either side of a change in the diff. Two changes with up to twice this
// many lines between them share a hunk.
constexpr std::size_t kContextLines = 3;

// The characters of Tembrix's Japanese words and their CP932 codes.
struct Cp932Code {
    char32_t codePoint;
    std::uint16_t code;
};
// Must stay sorted by code point, because Cp932FromUtf8 searches it by halves. A character used in
// the Japanese words but absent here makes that function give nothing, and InEncoding then falls
// back to the UTF-8 bytes.
constexpr std::array kCp932Codes = {
    Cp932Code{0x2192, 0x81A8},  // →
    Cp932Code{0x3001, 0x8141},  // 、
    Cp932Code{0x3044, 0x82A2},  // い
    Cp932Code{0x304B, 0x82A9},  // か
    Cp932Code{0x304C, 0x82AA},  // が
    Cp932Code{0x304D, 0x82AB},  // き
    Cp932Code{0x304F, 0x82AD},  // く
    Cp932Code{0x3058, 0x82B6},  // じ
    Cp932Code{0x3059, 0x82B7},  // す
    Cp932Code{0x305B, 0x82B9},  // せ
    Cp932Code{0x305D, 0x82BB},  // そ
    Cp932Code{0x3061, 0x82BF},  // ち
    Cp932Code{0x3064, 0x82C2},  // つ
    Cp932Code{0x3066, 0x82C4},  // て
    Cp932Code{0x3067, 0x82C5},  // で
    Cp932Code{0x3068, 0x82C6},  // と
    Cp932Code{0x3069, 0x82C7},  // ど
    Cp932Code{0x306B, 0x82C9},  // に
    Cp932Code{0x306E, 0x82CC},  // の
    Cp932Code{0x306F, 0x82CD},  // は
    Cp932Code{0x3070, 0x82CE},  // ば
    Cp932Code{0x3079, 0x82D7},  // べ
    Cp932Code{0x307B, 0x82D9},  // ほ
    Cp932Code{0x307E, 0x82DC},  // ま
    Cp932Code{0x3082, 0x82E0},  // も
    Cp932Code{0x3088, 0x82E6},  // よ
    Cp932Code{0x308A, 0x82E8},  // り
    Cp932Code{0x3093, 0x82F1},  // ん
    Cp932Code{0x30AB, 0x834A},  // カ
    Cp932Code{0x30B9, 0x8358},  // ス
    Cp932Code{0x30BF, 0x835E},  // タ
    Cp932Code{0x30E0, 0x8380},  // ム
    Cp932Code{0x4F7F, 0x8E67},  // 使
    Cp932Code{0x5185, 0x93E0},  // 内
    Cp932Code{0x5272, 0x8A84},  // 割
    Cp932Code{0x540C, 0x93AF},  // 同
    Cp932Code{0x5927, 0x91E5},  // 大
    Cp932Code{0x5DEE, 0x8DB7},  // 差
    Cp932Code{0x5F53, 0x9396},  // 当
    Cp932Code{0x5F62, 0x8C60},  // 形
    Cp932Code{0x6642, 0x8E9E},  // 時
    Cp932Code{0x66F2, 0x8BC8},  // 曲
    Cp932Code{0x6700, 0x8DC5},  // 最
    Cp932Code{0x6CE2, 0x9467},  // 波
    Cp932Code{0x6E1B, 0x8CB8},  // 減
    Cp932Code{0x7406, 0x979D},  // 理
    Cp932Code{0x7531, 0x9752},  // 由
    Cp932Code{0x8272, 0x9046},  // 色
    Cp932Code{0x8535, 0x91A0},  // 蔵
    Cp932Code{0x8870, 0x908A},  // 衰
    Cp932Code{0x8FD1, 0x8BDF},  // 近
    Cp932Code{0x97F3, 0x89B9},  // 音
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Capitals do not count: BlockCheck writes lower case, so a tail such as " #3FA2" is not read as a
// check.
bool IsLowerHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f');
}

// The length of the UTF-8 sequence at text[i] and its code point; 0 when
// there is none (a stray byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t Utf8Sequence(std::span<const std::uint8_t> text, std::size_t i, char32_t& point) {
    const std::uint8_t b = text[i];
    if (b < 0x80) {
        point = b;
        return 1;
    }
    std::size_t length = 0;
    char32_t lowest = 0;
    // C0 and C1 are left out because they could only start overlong forms. The lead byte gives the
    // length, its payload bits and the lowest code point that needs this length.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        point = b & 0x1F;
        lowest = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        point = b & 0x0F;
        lowest = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        point = b & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, and the bytes behind the end must
    // not be read.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((text[i + k] & 0xC0) != 0x80) {
            return 0;
        }
        // Each further byte adds six bits. E3 81 84 starts as 3, becomes 0xC1 with the second byte
        // and 0x3044 with the third.
        point = (point << 6) | (text[i + k] & 0x3F);
    }
    // The lead byte alone does not rule out every bad form: E0 80 80 has the right shape but gives
    // 0, below the 0x800 a three-byte form must reach.
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Empty and pure ASCII texts pass. Utf8Sequence returns at least 1 for a good sequence, so the
// loop moves on each time.
bool IsUtf8(std::span<const std::uint8_t> text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t point = 0;
        const std::size_t length = Utf8Sequence(text, i, point);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

// CP932's layout: ASCII, half-width katakana A1–DF, and two-byte codes whose
// first byte is 81–9F or E0–FC and second 40–7E or 80–FC.
bool IsCp932(std::span<const std::uint8_t> text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t b = text[i];
        if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) {
            continue;
        }
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (!lead || i + 1 >= text.size()) {
            return false;
        }
        // The second byte is consumed together with the first. It may lie in the ASCII range, from
        // 40 up, and must not be judged as a character of its own.
        const std::uint8_t trail = text[++i];
        if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC))) {
            return false;
        }
    }
    return true;
}

// A line of the song: its bytes [begin, end), and next, where the line after
// its line end starts. LF, CR LF and a CR alone end a line, as the scanner
// counts them.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

// The lines cover the text from the given offset without gaps, and their offsets count from the
// text's start, not from there. An empty text has no lines, and a line end at the very end starts
// no further line. Only the last line can have next equal to end, which is how callers tell that
// it has no line end.
std::vector<Line> SplitLines(std::string_view text, std::size_t from) {
    std::vector<Line> lines;
    std::size_t p = from;
    while (p < text.size()) {
        std::size_t end = p;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
            ++end;
        }
        std::size_t next = end;
        if (next < text.size()) {
            // CR LF is one line end of two bytes. Counting its CR and LF apart would add an empty
            // line and put the line numbers out of step with the scanner's.
            next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
        }
        lines.push_back({p, end, next});
        p = next;
    }
    return lines;
}

// The line's bytes before a ";" comment.
std::string_view CodeOf(std::string_view line) {
    // Without a semicolon find gives npos, and substr then keeps the whole line.
    return line.substr(0, line.find(';'));
}

// Drops spaces and tabs wherever they stand, so that indenting or lining up a block's values again
// does not change its check.
std::string Stripped(std::string_view line) {
    std::string out;
    for (char c : line) {
        if (!IsBlank(c)) {
            out.push_back(c);
        }
    }
    return out;
}

// The numbers of a block's lines outside comments, in order.
std::vector<int> NumbersOf(const std::vector<std::string_view>& lines) {
    std::vector<int> numbers;
    for (std::string_view line : lines) {
        const std::string_view code = CodeOf(line);
        for (std::size_t i = 0; i < code.size();) {
            if (!IsDigit(code[i])) {
                ++i;
                continue;
            }
            int value = 0;
            for (; i < code.size() && IsDigit(code[i]); ++i) {
                // The cap stops a long run of digits from growing without end.
                value = std::min(value * 10 + (code[i] - '0'), kLargeNumber);
            }
            numbers.push_back(value);
        }
    }
    return numbers;
}

// A block's name line as Tembrix writes it: "@v16 = { ; @s1", then
// optionally words and " #3fa2".
struct NameLine {
    int number = 0;
    std::string source;
    // Set when a word " edited" stands on the name line. UpdateSong then keeps the block unless it
    // is forced.
    bool marked = false;  // " edited"
    // The four hex digits without " #"; empty when the line has no such tail, and the block is
    // then judged by its numbers.
    std::optional<std::string> check;
};

// Reads one strict form and gives nothing for any other, so that a voice the user wrote is not
// taken for one of Tembrix's. "@v16 = { ; @s1 edited #3fa2" gives number 16, source "@s1", marked,
// and check "3fa2".
std::optional<NameLine> ReadNameLine(std::string_view line) {
    constexpr std::string_view kBetween = " = { ; @";
    if (!line.starts_with("@v")) {
        return std::nullopt;
    }
    NameLine name;
    std::size_t p = 2;
    const std::size_t digits = p;
    // At most two digits are taken. With "@v160" the third digit is left over, fails the
    // comparison with kBetween, and the line is refused.
    while (p < line.size() && IsDigit(line[p]) && p - digits < 2) {
        name.number = name.number * 10 + (line[p++] - '0');
    }
    if (p == digits || line.substr(p, kBetween.size()) != kBetween) {
        return std::nullopt;
    }
    p += kBetween.size();
    if (p >= line.size() || (line[p] != 's' && line[p] != 'S')) {
        return std::nullopt;
    }
    // kBetween ends with the "@" of the source, so the source starts one byte back.
    const std::size_t sourceStart = p - 1;
    ++p;
    const std::size_t sourceDigits = p;
    while (p < line.size() && IsDigit(line[p])) {
        ++p;
    }
    // At least one digit must follow, and then a space or the line's end: "@s1x" names no wave.
    if (p == sourceDigits || (p < line.size() && line[p] != ' ')) {
        return std::nullopt;
    }
    name.source = std::string(line.substr(sourceStart, p - sourceStart));
    const std::string_view rest = line.substr(p);
    constexpr std::string_view kMark = " edited";
    for (std::size_t at = rest.find(kMark); at != std::string_view::npos;
         at = rest.find(kMark, at + 1)) {
        // The mark counts only as a whole word. A longer word such as " editedly" is passed over
        // and the search goes on behind it.
        const std::size_t after = at + kMark.size();
        if (after == rest.size() || rest[after] == ' ') {
            name.marked = true;
        }
    }
    // The check must be the last six bytes of the line. With " edited #3fa2" those are " #3fa2";
    // with anything written after it there is no check.
    if (rest.size() >= 6 && rest.substr(rest.size() - 6, 2) == " #" &&
        std::all_of(rest.end() - 4, rest.end(), IsLowerHex)) {
        name.check = std::string(rest.substr(rest.size() - 4));
    }
    return name;
}

// Tembrix's words as this file holds them: UTF-8, or CP932.
std::string InEncoding(std::string_view utf8, SongEncoding encoding) {
    // UTF-8 with and without a byte order mark take the same bytes here. Words that cannot be put
    // into CP932 stay in UTF-8.
    if (encoding != SongEncoding::kCp932) {
        return std::string(utf8);
    }
    return Cp932FromUtf8(utf8).value_or(std::string(utf8));
}

// Every form in which a line of Tembrix's may start or be written: both
// languages, in UTF-8 and in CP932.
std::vector<std::string> AllForms(std::string_view BuiltinTexts::*word) {
    // Blocks and plans must be found again when the language was changed between two updates. The
    // English words are ASCII, so their two forms are the same and the doubled entry changes no
    // result.
    std::vector<std::string> forms;
    for (const BuiltinTexts* texts : {&kJapaneseBuiltinTexts, &kEnglishBuiltinTexts}) {
        forms.emplace_back(texts->*word);
        forms.push_back(InEncoding(texts->*word, SongEncoding::kCp932));
    }
    return forms;
}

bool StartsWithAny(std::string_view line, const std::vector<std::string>& forms) {
    return std::any_of(forms.begin(), forms.end(),
                       [&](const std::string& form) { return line.starts_with(form); });
}

// A block of Tembrix's in the old song: its name line, the line of its
// closing brace, and its last line (the built-ins' lines follow the brace).
struct FoundBlock {
    // Line indexes into the reader's lines, counted from 0; the line number a user sees is first +
    // 1. The range from first to last is what a replacement takes out.
    std::size_t first = 0;
    std::size_t close = 0;
    std::size_t last = 0;
    NameLine name;
};

// Lines [first, last] of the song that hold a plan: its heading, its lines,
// and the blank line before it.
struct FoundPlan {
    // Both ends belong to the plan, so an edit removes from the begin of first to the next of
    // last.
    std::size_t first = 0;
    std::size_t last = 0;
};

// Finds the places in the old song that an update may touch. It keeps only a view of the text, so
// the song's bytes must outlive it. The byte order mark is skipped by the start offset, yet the
// lines' offsets still count from the first byte of the file and can go straight into edits.
class SongReader {
  public:
    SongReader(std::string_view text, std::size_t start)
        : text_(text), lines_(SplitLines(text, start)) {}

    std::string_view Content(std::size_t line) const {
        return text_.substr(lines_[line].begin, lines_[line].end - lines_[line].begin);
    }
    const std::vector<Line>& lines() const { return lines_; }

    // Runs from the line after the name line up to and including the closing brace. The built-ins'
    // lines are left out, as they are when BlockLines works out the check; the two ranges must
    // stay alike or untouched blocks would look edited.
    std::vector<std::string_view> Body(const FoundBlock& block) const {
        std::vector<std::string_view> body;
        for (std::size_t l = block.first + 1; l <= block.close; ++l) {
            body.push_back(Content(l));
        }
        return body;
    }

    std::vector<FoundBlock> FindBlocks() const {
        const std::vector<std::string> builtinsLeads = AllForms(&BuiltinTexts::builtinsLead);
        std::vector<FoundBlock> blocks;
        for (std::size_t l = 0; l < lines_.size(); ++l) {
            std::optional<NameLine> name = ReadNameLine(Content(l));
            if (!name) {
                continue;
            }
            std::optional<std::size_t> close;
            // The search for the brace starts below the name line, whose own "{" and "@" would end
            // it at once, and gives up after kMostBodyLines lines.
            for (std::size_t b = l + 1; b < lines_.size() && b <= l + kMostBodyLines; ++b) {
                const std::string_view code = CodeOf(Content(b));
                // Another "@" or "{" outside a comment means a new definition began before this
                // one closed. Such a start is no block, and a later line may still begin one.
                if (code.find_first_of("@{") != std::string_view::npos) {
                    break;
                }
                if (code.find('}') != std::string_view::npos) {
                    close = b;
                    break;
                }
            }
            if (!close) {
                continue;
            }
            std::size_t last = *close;
            // Lines of built-ins in either language or encoding belong to the block, so replacing
            // it takes the old ones out too and they do not pile up.
            while (last + 1 < lines_.size() && StartsWithAny(Content(last + 1), builtinsLeads)) {
                ++last;
            }
            blocks.push_back({l, *close, last, std::move(*name)});
            // The loop's own increment goes on from here, so no line is part of two blocks.
            l = last;
        }
        return blocks;
    }

    std::vector<FoundPlan> FindPlans() const {
        const std::vector<std::string> headings = AllForms(&BuiltinTexts::planHeading);
        const std::vector<std::string> reasons = AllForms(&BuiltinTexts::planReasonLead);
        // A plan for a chip with fewer channels says so right under its heading.
        std::vector<std::string> channelLines;
        for (const fmchip::OpllChip chip : fmchip::kOpllChips) {
            for (const BuiltinTexts* texts : {&kJapaneseBuiltinTexts, &kEnglishBuiltinTexts}) {
                if (const std::string words = ChipChannelsText(chip, *texts); !words.empty()) {
                    channelLines.push_back("; " + words);
                    // Kept as the whole line in both encodings, because it is compared as a whole
                    // further down. For ASCII words the two entries are the same.
                    channelLines.push_back(InEncoding(channelLines.back(), SongEncoding::kCp932));
                }
            }
        }
        std::vector<FoundPlan> plans;
        for (std::size_t l = 0; l < lines_.size(); ++l) {
            const std::string_view line = Content(l);
            // The heading must match the entire line, while a reason below needs only its opening
            // words, since the rest of it changes with the song.
            if (std::none_of(headings.begin(), headings.end(),
                             [&](const std::string& h) { return line == h; })) {
                continue;
            }
            FoundPlan plan{l, l};
            // UpdateSong writes a blank line before each plan, so it is removed with the plan;
            // otherwise each update would leave one more. The check against the plan before keeps
            // two plans, and so their edits, from sharing a line.
            if (l > 0 && Content(l - 1).empty() && (plans.empty() || plans.back().last < l - 1)) {
                plan.first = l - 1;
            }
            if (plan.last + 1 < lines_.size() &&
                std::find(channelLines.begin(), channelLines.end(), Content(plan.last + 1)) !=
                    channelLines.end()) {
                ++plan.last;
            }
            while (plan.last + 1 < lines_.size()) {
                const std::string_view next = Content(plan.last + 1);
                // The voices' lines have no fixed number, so all lines starting with "; @" are
                // taken. The first other line ends the plan and is part of it only when it is the
                // reason.
                if (next.starts_with("; @")) {
                    ++plan.last;
                } else {
                    if (StartsWithAny(next, reasons)) {
                        ++plan.last;
                    }
                    break;
                }
            }
            plans.push_back(plan);
            l = plan.last;
        }
        return plans;
    }

    // The line that holds the closing brace of the wave defined last.
    std::optional<std::size_t> LastWaveLine(const VoiceList& voices) const {
        if (voices.count == 0) {
            return std::nullopt;
        }
        const SccVoice& voice = voices.voices[static_cast<std::size_t>(voices.count - 1)];
        // Only the part before the brace is wanted, and of that the name: "@s1 = {" is cut to "@s1
        // " and so on, then to "@s1" at the first blank or equals sign.
        const auto headerEnd = std::find(voice.header.begin(), voice.header.end(), '{');
        const std::string header(voice.header.begin(), headerEnd);
        const std::size_t line = static_cast<std::size_t>(voice.line - 1);
        if (line >= lines_.size()) {
            return std::nullopt;
        }
        // The last of its header's places on its line that lies outside a comment.
        const std::string_view code = CodeOf(Content(line));
        // The last place is taken because one line may hold several definitions, and the voice
        // asked for is the one defined last.
        std::size_t at =
            code.rfind(std::string_view(header).substr(0, header.find_first_of(" \t=")));
        // When the name is not found outside a comment, the line the scanner recorded is the best
        // answer left.
        if (at == std::string_view::npos) {
            return line;
        }
        std::size_t p = lines_[line].begin + at;
        while (p < text_.size() && text_[p] != '{') {
            ++p;
        }
        // Walks from the opening brace to the closing one. A comment is skipped up to its line
        // end, so a "}" inside it does not end the wave.
        while (p < text_.size() && text_[p] != '}') {
            if (text_[p] == ';') {
                while (p < text_.size() && text_[p] != '\r' && text_[p] != '\n') {
                    ++p;
                }
            } else {
                ++p;
            }
        }
        // Turns the offset back into a line: the first whose next lies beyond it. A definition
        // never closed leaves the offset at the end of the text, which gives the last line.
        for (std::size_t l = line; l < lines_.size(); ++l) {
            if (p < lines_[l].next || l + 1 == lines_.size()) {
                return l;
            }
        }
        return line;
    }

  private:
    std::string_view text_;
    std::vector<Line> lines_;
};

// The voice number of a source ("@s01" is 1), large ones as kLargeNumber.
int WaveNumber(std::string_view source) {
    int number = 0;
    // The first two characters, "@s", are skipped; a source shorter than that would make substr
    // throw.
    for (char c : source.substr(2)) {
        number = std::min(number * 10 + (c - '0'), kLargeNumber);
    }
    return number;
}

// The writers end lines with CR LF, while the song may use another line end, so the text is taken
// apart here and put together again by Joined. Blank lines stay as empty strings, and a CR LF at
// the end adds none.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t end = text.find("\r\n", p);
        if (end == std::string::npos) {
            lines.push_back(text.substr(p));
            break;
        }
        lines.push_back(text.substr(p, end - p));
        p = end + 2;
    }
    return lines;
}

// The block's lines as the update writes them: the name line with its check,
// the body, and the built-ins' line when the run searched them.
std::vector<std::string> BlockLines(const ConvertedVoice& voice, int number,
                                    const ConversionRecord& run, SongEncoding encoding) {
    ConvertedVoice numbered = voice;
    numbered.outputNumber = number;
    std::vector<std::string> lines =
        SplitCrLf(FmVoiceBlockString(number, voice.fields, NameLineComment(voice, true)));
    // The writer ends with a blank line, which stays the song's own.
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    // The check covers these lines only, so it must be made before the built-ins' lines are added.
    // These are views into the strings of lines, and adding to that vector could move them.
    const std::vector<std::string_view> body(lines.begin() + 1, lines.end());
    lines.front() += " #" + BlockCheck(body);
    if (run.modes.builtin) {
        for (std::string& line : SplitCrLf(BuiltinsLine(numbered, BuiltinTextsFor(run.language)))) {
            lines.push_back(InEncoding(line, encoding));
        }
    }
    return lines;
}

// The last line gets a line end too, so the text matches an old range that runs up to the next of
// its last line.
std::string Joined(const std::vector<std::string>& lines, std::string_view lineEnd) {
    std::string text;
    for (const std::string& line : lines) {
        text.append(line).append(lineEnd);
    }
    return text;
}

std::string NumberName(int number) {
    return (number < 10 ? "@v0" : "@v") + std::to_string(number);
}

}  // namespace

// The usual reflected CRC-32, as in zip files: starts from all ones and inverts the result. Blocks
// already in songs carry checks made with it, so a change here would make them all look edited.
std::uint32_t Crc32(std::string_view bytes) {
    // Bit by bit: the blocks are short, and no table needs building or storing.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction gives a mask: all ones when the low bit is set, else 0. The
            // polynomial is thus mixed in only for a 1 bit, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Sums up a block's body in four hex digits. Lines are joined with LF whatever the song uses, so
// changing the song's line ends, indentation or spacing keeps the check, while a changed number, a
// changed comment or a line split in two goes into the sum.
std::string BlockCheck(const std::vector<std::string_view>& bodyLines) {
    std::string joined;
    for (std::size_t l = 0; l < bodyLines.size(); ++l) {
        if (l > 0) {
            joined.push_back('\n');
        }
        joined += Stripped(bodyLines[l]);
    }
    const std::uint32_t low = Crc32(joined) & 0xFFFFu;
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::string check(4, '0');
    for (int d = 0; d < 4; ++d) {
        // Takes four bits at a time from the top: 0x3fa2 shifted by 12, 8, 4 and 0 gives "3fa2".
        check[static_cast<std::size_t>(d)] = kHex[(low >> (12 - 4 * d)) & 0xFu];
    }
    return check;
}

// Converts only ASCII and the characters in kCp932Codes. A malformed sequence or any other
// character gives nothing for the whole text, never a part of it.
std::optional<std::string> Cp932FromUtf8(std::string_view text) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t point = 0;
        const std::size_t length = Utf8Sequence(bytes, i, point);
        if (length == 0) {
            return std::nullopt;
        }
        i += length;
        if (point < 0x80) {
            out.push_back(static_cast<char>(point));
            continue;
        }
        const auto code =
            std::lower_bound(kCp932Codes.begin(), kCp932Codes.end(), point,
                             [](const Cp932Code& c, char32_t p) { return c.codePoint < p; });
        // lower_bound gives the first entry not below the character, which may be a different one
        // or the end, so a match has to be checked.
        if (code == kCp932Codes.end() || code->codePoint != point) {
            return std::nullopt;
        }
        // The first byte comes from the upper half: 0x82A2 is written as 82 A2.
        out.push_back(static_cast<char>(code->code >> 8));
        out.push_back(static_cast<char>(code->code & 0xFF));
    }
    return out;
}

std::optional<SongEncoding> DetectSongEncoding(std::span<const std::uint8_t> song) {
    const std::span<const std::uint8_t> text = WithoutByteOrderMark(song);
    // A run reads a text up to its first NUL: what follows is no part of it.
    if (std::find(text.begin(), text.end(), 0) != text.end()) {
        return std::nullopt;
    }
    // UTF-8 is tried before CP932. ASCII passes both tests and counts as UTF-8, and the two-byte
    // codes of a Japanese CP932 text rarely form valid UTF-8.
    if (IsUtf8(text)) {
        // WithoutByteOrderMark shortens the text only when a mark was there, so equal sizes mean
        // none.
        return text.size() == song.size() ? SongEncoding::kUtf8 : SongEncoding::kUtf8WithMark;
    }
    // A text with a UTF-8 mark that is not valid UTF-8 is refused, not read as CP932.
    if (text.size() == song.size() && IsCp932(song)) {
        return SongEncoding::kCp932;
    }
    return std::nullopt;
}

// The options' offset and force steer numbering and overwriting. The work goes in fixed steps:
// find old blocks and plans, number the new waves, decide on each old block, write new ones and
// the plan, then fit line ends and apply the edits. The run must come from this same song, since
// its waves are matched to blocks by their source names.
SongUpdate UpdateSong(std::span<const std::uint8_t> song, const ConversionRecord& run,
                      const SongUpdateOptions& options) {
    SongUpdate update;
    const std::string_view text(reinterpret_cast<const char*>(song.data()), song.size());
    // Set before any check, so each refusal below returns the song as it was.
    update.bytes = std::string(text);
    const std::optional<SongEncoding> encoding = DetectSongEncoding(song);
    if (!encoding) {
        update.refusal = SongUpdate::Refusal::kEncoding;
        return update;
    }
    update.encoding = *encoding;
    const std::size_t start = *encoding == SongEncoding::kUtf8WithMark ? kByteOrderMarkSize : 0;
    // A run reads no further: waves beyond would go unread.
    if (song.size() - start > static_cast<std::size_t>(TextBuffer::kSize)) {
        update.refusal = SongUpdate::Refusal::kTooLong;
        return update;
    }
    const SongReader reader(text, start);
    const std::vector<Line>& lines = reader.lines();
    // Inserted lines end as the first line does.
    std::string lineEnd = "\r\n";
    if (!lines.empty() && lines.front().next > lines.front().end) {
        lineEnd =
            std::string(text.substr(lines.front().end, lines.front().next - lines.front().end));
    }
    // True when the last line has no line end; comparisons and edits that reach the end of the
    // song must allow for it.
    const bool endsOpen = !lines.empty() && lines.back().next == lines.back().end;

    const std::vector<FoundBlock> blocks = reader.FindBlocks();
    const std::vector<FoundPlan> plans = reader.FindPlans();

    // The waves as the run scanned them, for where the last one ends, and the
    // FM voices the song defines itself.
    const auto buffer = std::make_unique<TextBuffer>();
    // Loaded without the mark, as the reader's lines start behind it too. Line numbers from the
    // scanner and from the reader can then be compared.
    const std::int64_t length = buffer->Load(song.subspan(start));
    const auto waves = std::make_unique<VoiceList>();
    std::vector<SkippedDefinition> skipped;
    ScanWholeText(*buffer, length, *waves, skipped);
    std::set<int> ownNumbers;
    for (const DefinedFmVoice& defined : FindFmVoiceDefinitions(*buffer, length)) {
        // A definition that starts on a block's first line is Tembrix's own. All others are the
        // user's, and their numbers must not be given out.
        const bool tembrixs = std::any_of(blocks.begin(), blocks.end(), [&](const FoundBlock& b) {
            return static_cast<int>(b.first) + 1 == defined.line;
        });
        if (!tembrixs) {
            ownNumbers.insert(defined.number);
        }
    }

    // A wave defined twice plays as defined last.
    std::map<std::string, std::size_t> voiceOf;
    std::vector<std::string> sources;  // in the run's order, each once
    for (std::size_t v = 0; v < run.voices.size(); ++v) {
        // The order keeps a wave's first place, while voiceOf is overwritten each time and ends at
        // its last definition.
        if (voiceOf.find(run.voices[v].source) == voiceOf.end()) {
            sources.push_back(run.voices[v].source);
        }
        voiceOf[run.voices[v].source] = v;
    }

    // A given offset is taken as it is; whether the numbers fit shows only when new waves are
    // numbered.
    if (options.offset) {
        update.offset = *options.offset;
    } else {
        bool found = false;
        // Takes the lowest offset that fits all waves at once. With waves 0 and 3 and the user's
        // own @v18, 15 would give 15 and 18, so 16 is chosen for 16 and 19. Numbers of Tembrix's
        // old blocks are not looked at here; new waves step past those below. A run without voices
        // gets 15.
        for (int offset = kLowestPlayedNumber; offset <= kHighestNumber && !found; ++offset) {
            found = std::all_of(run.voices.begin(), run.voices.end(), [&](const ConvertedVoice& v) {
                const int number = WaveNumber(v.source) + offset;
                return number <= kHighestNumber && ownNumbers.count(number) == 0;
            });
            if (found) {
                update.offset = offset;
            }
        }
        if (!found) {
            update.refusal = SongUpdate::Refusal::kNoFreeOffset;
            return update;
        }
        update.chosenOffset = true;
    }

    std::set<int> taken = ownNumbers;
    std::map<std::string, int> numberOf;  // each wave's custom voice, for the plan
    for (const FoundBlock& block : blocks) {
        taken.insert(block.name.number);
        // emplace keeps the first entry, so when a wave has several blocks the plan names the
        // number of the first one.
        numberOf.emplace(block.name.source, block.name.number);
    }
    std::vector<UpdatedBlock> added;
    for (const std::string& source : sources) {
        // A wave that already has a block keeps its number even when the offset differs, because
        // the song's notes may use it.
        if (numberOf.count(source) > 0) {
            continue;
        }
        // Worked out in 64 bits, so a large wave number plus an offset cannot overflow before the
        // range is checked.
        const std::int64_t wanted = std::int64_t{WaveNumber(source)} + update.offset;
        std::int64_t number = wanted;
        // Goes up to the next free number: with 16 and 17 taken, a wave that wants 16 gets 18. The
        // status reports the move from the wanted number.
        while (number >= 0 && number <= kHighestNumber &&
               taken.count(static_cast<int>(number)) > 0) {
            ++number;
        }
        // One wave without a number refuses the whole update, so no half-finished song is
        // returned. The number reported is the one reached after stepping up, so it can be 100.
        if (number < 0 || number > kHighestNumber) {
            update.refusal = SongUpdate::Refusal::kNumberOutOfRange;
            update.refusedSource = source;
            update.refusedNumber = static_cast<std::int32_t>(number);
            return update;
        }
        // Marked at once, or two new waves could end up with the same number.
        taken.insert(static_cast<int>(number));
        numberOf.emplace(source, static_cast<int>(number));
        UpdatedBlock block{UpdatedBlock::Outcome::kAdded, static_cast<int>(number), source, 0, {}};
        if (number != wanted) {
            block.wanted = static_cast<int>(wanted);
        }
        added.push_back(std::move(block));
    }

    std::vector<SongEdit> edits;
    for (const FoundBlock& block : blocks) {
        // Orphaned is the starting point: without a voice of that source in this run the block is
        // listed but gets no edit and stays in the song.
        UpdatedBlock result{UpdatedBlock::Outcome::kOrphaned,
                            block.name.number,
                            block.name.source,
                            static_cast<int>(block.first) + 1,
                            {}};
        const auto voice = voiceOf.find(block.name.source);
        if (voice != voiceOf.end()) {
            const std::vector<std::string> fresh =
                BlockLines(run.voices[voice->second], block.name.number, run, *encoding);
            const std::vector<std::string_view> body = reader.Body(block);
            // Takes the five lines after the name line and so leaves out the built-ins' lines. It
            // has to follow the number of lines FmVoiceBlockString writes for a body.
            const std::vector<std::string_view> freshBody(fresh.begin() + 1, fresh.begin() + 6);
            // The order decides: force overrides everything, then the user's own mark keeps the
            // block, then the check tells whether it was touched.
            if (options.force) {
                result.outcome = UpdatedBlock::Outcome::kReplaced;
            } else if (block.name.marked) {
                result.outcome = UpdatedBlock::Outcome::kMarked;
            } else if (block.name.check) {
                // The check on the name line was made from the body as written, so a match means
                // no hand edit and the block may be overwritten.
                result.outcome = *block.name.check == BlockCheck(body)
                                     ? UpdatedBlock::Outcome::kReplaced
                                     : UpdatedBlock::Outcome::kEdited;
            } else {
                // Without a check, only the same numbers as the fresh body allow a replacement,
                // which then loses no value the user changed.
                result.outcome = NumbersOf(body) == NumbersOf(freshBody)
                                     ? UpdatedBlock::Outcome::kReplaced
                                     : UpdatedBlock::Outcome::kDiffers;
            }
            if (result.outcome == UpdatedBlock::Outcome::kReplaced) {
                // The range takes in the old built-ins' lines as well; the fresh text brings new
                // ones or none.
                SongEdit edit{lines[block.first].begin, lines[block.last].next,
                              Joined(fresh, lineEnd)};
                // A block at the open end of the song lacks the line end that Joined adds, so it
                // is compared with one added. The edit is kept even when nothing changes and drops
                // out near the end with the others that have no effect.
                if (text.substr(edit.begin, edit.end - edit.begin) == edit.text ||
                    (edit.end == text.size() && endsOpen &&
                     std::string(text.substr(edit.begin, edit.end - edit.begin)) + lineEnd ==
                         edit.text)) {
                    result.outcome = UpdatedBlock::Outcome::kUnchanged;
                }
                edits.push_back(std::move(edit));
            }
        }
        update.blocks.push_back(std::move(result));
    }

    // New blocks stand after the last block, or after the last wave; the plan
    // after them.
    std::size_t insertAt = std::string_view::npos;  // none: no block and no wave
    if (!blocks.empty()) {
        // Blocks are in the song's order, so the last one found is also the lowest in the text.
        insertAt = lines[blocks.back().last].next;
    } else if (const auto line = reader.LastWaveLine(*waves)) {
        insertAt = lines[*line].next;
    }
    std::string inserted;
    for (const UpdatedBlock& block : added) {
        // Each new block starts with a blank line that sets it off from what stands before.
        inserted += lineEnd + Joined(BlockLines(run.voices[voiceOf[block.source]], block.number,
                                                run, *encoding),
                                     lineEnd);
        update.blocks.push_back(block);
    }
    const bool anyBlock = !update.blocks.empty();
    // With neither an old nor a new block there are no voices to plan for, and without a place to
    // insert nothing can be written; an old plan is then only removed.
    if (run.modes.builtin && anyBlock && insertAt != std::string_view::npos) {
        std::vector<ConvertedVoice> voices = run.voices;
        for (ConvertedVoice& voice : voices) {
            // The plan names custom voices by the numbers in this song, not by those of the run.
            // By now each source of the run has an entry, from an old block or a new one, so the
            // lookup adds none.
            voice.outputNumber = numberOf[voice.source];
        }
        const SongPlan plan = PlanSong(voices);
        std::vector<std::string> planLines;
        for (const std::string& line : SplitCrLf(SongPlanText(
                 plan, voices, BuiltinTextsFor(run.language), run.builtinPitch.chip))) {
            planLines.push_back(InEncoding(line, *encoding));
        }
        inserted += lineEnd + Joined(planLines, lineEnd);
        update.planWritten = true;
    }
    // A line of the song right after a new block that reads like its
    // built-ins' line would be taken for Tembrix's next time: a blank line
    // keeps it the song's.
    const std::vector<std::string> builtinsLeads = AllForms(&BuiltinTexts::builtinsLead);
    auto keepApart = [&](std::string& inserting, std::size_t resume) {
        // A written plan needs no extra line: its heading already stands between the new block and
        // the song. resume is where the old text goes on after the insertion.
        if (!added.empty() && !update.planWritten && resume < text.size() &&
            StartsWithAny(text.substr(resume), builtinsLeads)) {
            inserting += lineEnd;
        }
    };
    for (const FoundPlan& plan : plans) {
        SongEdit removal{lines[plan.first].begin, lines[plan.last].next, {}};
        // The plan right where the new one goes is rewritten in its place.
        if (removal.begin == insertAt) {
            keepApart(inserted, removal.end);
            removal.text = std::move(inserted);
            inserted.clear();
            insertAt = std::string_view::npos;
        }
        // Old plans are always taken out, but the status speaks of a removal only when no new plan
        // was written.
        update.planRemoved = update.planRemoved || !update.planWritten;
        edits.push_back(std::move(removal));
    }
    // Reached when no old plan stood at the insertion point. Begin and end are equal, so no old
    // bytes are lost.
    if (insertAt != std::string_view::npos && !inserted.empty()) {
        keepApart(inserted, insertAt);
        edits.push_back({insertAt, insertAt, std::move(inserted)});
    }
    // The edits were gathered by kind, but applying them needs the order of the text. At the same
    // place an insertion comes before an edit that takes bytes out.
    std::sort(edits.begin(), edits.end(), [](const SongEdit& a, const SongEdit& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });

    // A line end written next to one of the song's must not join it into a
    // CR LF: a lone CR before an LF, or a lone CR of ours before the song's LF.
    for (std::size_t e = 0; e < edits.size(); ++e) {
        SongEdit& edit = edits[e];
        if (edit.text.empty()) {
            continue;
        }
        // When two edits touch, the byte before this one in the new song is the last of the
        // other's text, not the old song's.
        const bool afterEdit =
            e > 0 && edits[e - 1].end == edit.begin && !edits[e - 1].text.empty();
        // At the start of the text there is no byte before; the mark does not count as one.
        const char before = afterEdit            ? edits[e - 1].text.back()
                            : edit.begin > start ? text[edit.begin - 1]
                                                 : '\0';
        // Happens in a song that mixes line ends. CR and then our LF would read as one line end
        // and the blank line would vanish; as a CR it stays a line of its own.
        if (edit.text.front() == '\n' && before == '\r') {
            edit.text.front() = '\r';
        }
        // Our CR is completed to CR LF, so the song's LF behind it still ends a line of its own.
        if (edit.text.back() == '\r' && edit.end < text.size() && text[edit.end] == '\n') {
            edit.text.push_back('\n');
        }
    }
    // A last line without a line end keeps it so.
    for (SongEdit& edit : edits) {
        if (edit.end != text.size() || !endsOpen) {
            continue;
        }
        // An insertion behind the open last line must close that line first. When a replaced block
        // also reaches the end, that edit drops its line end just below and this one brings it
        // back between the two.
        if (edit.begin == edit.end) {
            edit.text = lineEnd + edit.text;
        }
        // Only the final line end goes, so the new song ends as openly as the old one did.
        if (edit.text.ends_with(lineEnd)) {
            edit.text.resize(edit.text.size() - lineEnd.size());
        }
    }
    // Comes after the line ends are settled, as only then does an unchanged block at the open end
    // equal its old bytes. What is left are the real changes, which the diff and ChangedLines rely
    // on.
    std::erase_if(
        edits, [&](const SongEdit& e) { return text.substr(e.begin, e.end - e.begin) == e.text; });
    std::string bytes;
    bytes.reserve(text.size() + 4096);
    std::size_t done = 0;
    // Copies the old text between the edits and each edit's text in turn. The edits must be in
    // order and must not overlap, or the length begin - done would wrap around.
    for (const SongEdit& edit : edits) {
        bytes.append(text.substr(done, edit.begin - done)).append(edit.text);
        done = edit.end;
    }
    bytes.append(text.substr(done));
    update.bytes = std::move(bytes);
    update.edits = std::move(edits);
    return update;
}

// A refusal gives one message and nothing else. Otherwise the summary line with the counts comes
// first, followed by one line for each note, in the order of the blocks: the old ones, then the
// new.
std::string SongUpdateStatus(const SongUpdate& update, std::string_view name, Language language) {
    const SongUpdateTexts& t = SongUpdateTextsFor(language);
    const ConversionTexts& c = ConversionTextsFor(language);
    switch (update.refusal) {
        case SongUpdate::Refusal::kEncoding:
            return FillIn(t.notDecodable, {{"{name}", std::string(name)}});
        case SongUpdate::Refusal::kTooLong:
            return FillIn(t.tooLong, {{"{name}", std::string(name)}});
        case SongUpdate::Refusal::kNoFreeOffset:
            return std::string(c.noFreeOffset);
        case SongUpdate::Refusal::kNumberOutOfRange:
            return FillIn(c.outputNumberOutOfRange,
                          {{"{number}", std::to_string(update.refusedNumber)},
                           {"{source}", update.refusedSource}});
        case SongUpdate::Refusal::kNone:
            break;
    }
    using Outcome = UpdatedBlock::Outcome;
    int replaced = 0;
    int unchanged = 0;
    int kept = 0;
    int orphaned = 0;
    std::vector<std::string> addedNumbers;
    std::vector<std::string> notes;
    for (const UpdatedBlock& b : update.blocks) {
        const std::string number = NumberName(b.number);
        switch (b.outcome) {
            case Outcome::kReplaced:
                ++replaced;
                break;
            case Outcome::kUnchanged:
                // An unchanged block counts as replaced too, so the summary covers all blocks
                // brought up to date; how many of them stayed the same is told apart.
                ++replaced;
                ++unchanged;
                break;
            case Outcome::kAdded:
                addedNumbers.push_back(number);
                // wanted is set only when the number had to move past a taken one.
                if (b.wanted) {
                    notes.push_back(FillIn(t.moved, {{"{source}", b.source},
                                                     {"{wanted}", NumberName(*b.wanted)},
                                                     {"{number}", number}}));
                }
                break;
            case Outcome::kEdited:
                ++kept;
                notes.push_back(FillIn(t.keptEdited, {{"{number}", number}}));
                break;
            case Outcome::kDiffers:
                ++kept;
                notes.push_back(
                    FillIn(t.keptDiffers, {{"{number}", number}, {"{source}", b.source}}));
                break;
            case Outcome::kMarked:
                ++kept;
                notes.push_back(FillIn(t.keptMarked, {{"{number}", number}}));
                break;
            case Outcome::kOrphaned:
                ++orphaned;
                notes.push_back(FillIn(t.orphaned, {{"{number}", number}, {"{source}", b.source}}));
                break;
        }
        // Only blocks this update wrote are checked for playable numbers. Kept and orphaned blocks
        // already have a note of their own.
        const bool written = b.outcome == Outcome::kReplaced || b.outcome == Outcome::kUnchanged ||
                             b.outcome == Outcome::kAdded;
        if (written && (b.number < kLowestPlayedNumber || b.number > kHighestPlayedNumber)) {
            notes.push_back(FillIn(t.unplayable, {{"{number}", number}, {"{source}", b.source}}));
        }
    }
    std::string numbers;
    for (std::size_t i = 0; i < addedNumbers.size(); ++i) {
        numbers += (i == 0 ? "" : ", ") + addedNumbers[i];
    }
    std::string status =
        FillIn(t.summary,
               {{"{replaced}", std::to_string(replaced)},
                {"{added}", std::to_string(addedNumbers.size())},
                {"{numbers}", numbers.empty() ? std::string()
                                              : FillIn(t.addedNumbers, {{"{numbers}", numbers}})},
                {"{kept}", std::to_string(kept)},
                {"{orphaned}", std::to_string(orphaned)}});
    if (unchanged > 0) {
        status += " " + FillIn(t.unchangedNote, {{"{count}", std::to_string(unchanged)}});
    }
    // A chosen offset matters to the user only when new blocks were numbered by it.
    if (update.chosenOffset && !addedNumbers.empty()) {
        status += "\n" + FillIn(c.chosenOffset, {{"{offset}", std::to_string(update.offset)}});
    }
    for (const std::string& note : notes) {
        status += "\n" + note;
    }
    if (update.planRemoved) {
        status += "\n" + std::string(t.planRemoved);
    }
    if (!update.changed()) {
        status += "\n" + std::string(t.nothingChanged);
    }
    return status;
}

namespace {

// A run over a song whose voices go nowhere: the update writes them into it.
class SongShell : public ConversionShell {
  public:
    SongShell(std::span<const std::uint8_t> text, bool half, ConversionModes modes)
        : text_(text), half_(half), modes_(modes) {}
    bool ReadHalfFrequencyOption() override { return half_; }
    ConversionModes ReadModes() override { return modes_; }
    // Numbered from 0, the waves' numbers all fit; the update numbers them.
    std::string ReadOffsetText() override { return "0"; }
    // Hands over the song in place of the clipboard. The bytes are not owned here, so the song
    // must live until the run is over.
    std::optional<std::int64_t> ReadClipboardText(TextBuffer& buffer) override {
        return buffer.Load(text_);
    }
    // Reports success though nothing is written: the voices are read from the converter's record
    // afterwards.
    bool WriteClipboardText(const TextBuffer&, std::int64_t) override { return true; }
    void ShowStatusMessage(const std::string&) override {}

  private:
    std::span<const std::uint8_t> text_;
    bool half_;
    ConversionModes modes_;
};

}  // namespace

// Runs the whole update in one call. The outcome's bytes hold the old song whenever the update is
// refused or the run fails, so a caller can tell these apart by the refusal and the failure text.
SongUpdateOutcome RunSongUpdate(VoiceConverter& converter, std::span<const std::uint8_t> song,
                                std::string_view name, bool half, ConversionModes modes,
                                const SongUpdateOptions& options, Language language) {
    SongUpdateOutcome outcome;
    // Set first, for the ways out that never reach UpdateSong.
    outcome.update.bytes.assign(song.begin(), song.end());
    // A song read only in part is too long, whatever its last bytes.
    if (WithoutByteOrderMark(song).size() > static_cast<std::size_t>(TextBuffer::kSize)) {
        outcome.update.refusal = SongUpdate::Refusal::kTooLong;
    } else if (!DetectSongEncoding(song)) {
        outcome.update.refusal = SongUpdate::Refusal::kEncoding;
    }
    if (outcome.update.refused()) {
        outcome.status = SongUpdateStatus(outcome.update, name, language);
        return outcome;
    }
    // The song must be searched for all its waves, whatever mode the caller chose.
    modes.wholeText = true;
    SongShell shell(WithoutByteOrderMark(song), half, modes);
    converter.RunConversion(shell);
    const ConversionRecord& run = converter.lastRun();
    // A song without waves still loses its plan and lists its orphans.
    if (!run.converted && !run.status.starts_with(ConversionTextsFor(language).noVoice)) {
        outcome.failure = run.status;
        outcome.status = run.status;
        return outcome;
    }
    outcome.update = UpdateSong(song, run, options);
    outcome.status = SongUpdateStatus(outcome.update, name, language);
    // Definitions the scanner skipped are added only to a successful status; a refusal stays a
    // single message.
    if (!outcome.update.refused()) {
        outcome.status += SkippedDefinitionsText(run.skipped, language);
    }
    return outcome;
}

namespace {

// An edit grown to whole lines of the old song: lines [first, last) give way
// to the text's lines.
struct LineEdit {
    // Counted from 0, with last one past the end. Equal values stand for an insertion before line
    // first.
    std::size_t first = 0;
    std::size_t last = 0;
    std::string text;
};

// The lines of text, each with its line end.
std::vector<std::string_view> LinesWithEnds(std::string_view text) {
    std::vector<std::string_view> out;
    for (const Line& line : SplitLines(text, 0)) {
        out.push_back(text.substr(line.begin, line.next - line.begin));
    }
    return out;
}

void AppendDiffLine(std::string& diff, char sign, std::string_view line) {
    diff.push_back(sign);
    diff.append(line);
    // A line without a line end gets the marker that patch and diff use, on a line of its own.
    if (line.empty() || (line.back() != '\n' && line.back() != '\r')) {
        diff.append("\n\\ No newline at end of file\n");
    } else if (line.back() == '\r') {
        // A CR alone ends no line for patch; the diff's own LF does.
        diff.push_back('\n');
    }
}

std::string HunkRange(std::size_t first, std::size_t count) {
    // A hunk that holds no line of a side names the line before it.
    return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

}  // namespace

// Builds a unified diff from the edits alone, without comparing the two texts. The song must be
// the same bytes the update was made from, since the edits' offsets point into it.
std::string SongUpdateDiff(std::span<const std::uint8_t> song, const SongUpdate& update,
                           std::string_view name) {
    if (!update.changed()) {
        return "";
    }
    const std::string_view text(reinterpret_cast<const char*>(song.data()), song.size());
    const std::vector<Line> lines = SplitLines(text, 0);
    // Gives the index of the first line that begins at or after the offset; at the end of the text
    // that is the number of lines.
    auto lineAt = [&](std::size_t offset) {
        return static_cast<std::size_t>(
            std::lower_bound(lines.begin(), lines.end(), offset,
                             [](const Line& l, std::size_t o) { return l.begin < o; }) -
            lines.begin());
    };
    std::vector<LineEdit> edits;
    for (const SongEdit& e : update.edits) {
        LineEdit edit{lineAt(e.begin), lineAt(e.end), e.text};
        // An insertion behind a last line without a line end changes that line.
        if (e.begin == text.size() && !lines.empty() && lines.back().next == lines.back().end &&
            e.begin > lines.back().begin) {
            // The old last line is shown as removed and added again: its text goes before the
            // inserted one, which starts with the line end that closes it.
            edit.first = lines.size() - 1;
            edit.text = std::string(text.substr(lines.back().begin)) + edit.text;
        } else if (e.end == text.size()) {
            edit.last = lines.size();
        }
        edits.push_back(std::move(edit));
    }
    std::string diff = "--- " + std::string(name) + "\n+++ " + std::string(name) + "\n";
    std::ptrdiff_t shift = 0;  // new line numbers less old ones before the hunk
    for (std::size_t e = 0; e < edits.size();) {
        std::size_t end = e + 1;
        while (end < edits.size() && edits[end].first <= edits[end - 1].last + 2 * kContextLines) {
            ++end;
        }
        const std::size_t first =
            edits[e].first >= kContextLines ? edits[e].first - kContextLines : 0;
        const std::size_t last = std::min(lines.size(), edits[end - 1].last + kContextLines);
        std::string body;
        std::size_t oldCount = 0;
        std::size_t newCount = 0;
        std::size_t l = first;
        // l walks through the old lines once for the whole hunk: lines before an edit are context
        // on both sides, lines within it count only as old, and its text only as new.
        for (std::size_t k = e; k < end; ++k) {
            for (; l < edits[k].first; ++l, ++oldCount, ++newCount) {
                AppendDiffLine(body, ' ',
                               text.substr(lines[l].begin, lines[l].next - lines[l].begin));
            }
            for (; l < edits[k].last; ++l, ++oldCount) {
                AppendDiffLine(body, '-',
                               text.substr(lines[l].begin, lines[l].next - lines[l].begin));
            }
            for (std::string_view line : LinesWithEnds(edits[k].text)) {
                AppendDiffLine(body, '+', line);
                ++newCount;
            }
        }
        for (; l < last; ++l, ++oldCount, ++newCount) {
            AppendDiffLine(body, ' ', text.substr(lines[l].begin, lines[l].next - lines[l].begin));
        }
        // Old line numbers are moved by what earlier hunks added or took: after a hunk with two
        // more new lines than old ones, old index 20 is new index 22.
        const auto newFirst = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(first) + shift);
        diff +=
            "@@ -" + HunkRange(first, oldCount) + " +" + HunkRange(newFirst, newCount) + " @@\n";
        diff += body;
        shift += static_cast<std::ptrdiff_t>(newCount) - static_cast<std::ptrdiff_t>(oldCount);
        e = end;
    }
    return diff;
}

// Gives the numbers, from 1, of the lines in the new text that hold written text, in rising order
// and each once. It needs the edits in the order of the text, as its counter only moves forward.
std::vector<int> ChangedLines(const SongUpdate& update) {
    std::vector<int> changed;
    const std::string_view bytes = update.bytes;
    int line = 1;
    std::size_t counted = 0;
    std::ptrdiff_t shift = 0;
    auto countTo = [&](std::size_t offset) {
        for (; counted < offset && counted < bytes.size(); ++counted) {
            const char c = bytes[counted];
            // CR LF is counted at its LF and a CR alone at the CR, so each line end counts once.
            if (c == '\n' ||
                (c == '\r' && (counted + 1 >= bytes.size() || bytes[counted + 1] != '\n'))) {
                ++line;
            }
        }
    };
    for (const SongEdit& edit : update.edits) {
        // The edit's offset refers to the old song; shift, the bytes gained or lost so far, turns
        // it into one in the new text.
        const auto begin =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(edit.begin) + shift);
        countTo(begin);
        const int firstLine = line;
        countTo(begin + edit.text.size());
        // The text's own last line end starts no line of the edit.
        int lastLine = line;
        if (!edit.text.empty() && lastLine > firstLine &&
            (edit.text.back() == '\n' || edit.text.back() == '\r')) {
            --lastLine;
        }
        // An edit that only removes lines leaves no text to point at and lists none. The
        // comparison with the last number keeps a line shared by two edits from appearing twice.
        for (int l = firstLine; l <= lastLine && !edit.text.empty(); ++l) {
            if (changed.empty() || changed.back() < l) {
                changed.push_back(l);
            }
        }
        shift += static_cast<std::ptrdiff_t>(edit.text.size()) -
                 static_cast<std::ptrdiff_t>(edit.end - edit.begin);
    }
    return changed;
}

}  // namespace tembrix
