/*
 * Checks UpdateSong, which writes converted voice blocks for the waves of an MML song into its
 * text and leaves the rest of the song alone. Apart from the checksum test, a test builds a song
 * as a string, takes a conversion record from a synthetic run over that same string, and hands
 * both to UpdateSong. It then judges the new bytes, the outcome listed for a block or the status
 * text. Record and bytes must belong together, so a second update starts with a new run over the
 * first one's result. The helpers find blocks with their own patterns, not with the update's
 * parser.
 */
#include "song_update.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "conversion_texts.h"
#include "fm_voice_writer.h"
#include "song_plan.h"
#include "song_update_run.h"
#include "synthetic_run.h"
#include "text_shell.h"

namespace tembrix {
namespace {

using Outcome = UpdatedBlock::Outcome;
using testing::StandInWholeTextRun;

const std::string kSine =
    "@s0 = { 00 19 31 47 5A 6A 75 7D 7F 7D 75 6A 5A 47 31 19 00 E7 CF B9 A6 96 8B 83 81 83 8B 96 "
    "A6 B9 CF E7 } ; sine";
const std::string kSquare =
    "@s1 = { 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 80 80 80 80 80 80 80 80 80 80 80 80 "
    "80 80 80 80 } ; square";
// Unlike the two waves above, this one has no blanks around its equals sign or between its digit
// pairs, and no comment. All three hold 32 bytes, so a run has to read either layout.
const std::string kSaw = "@s2={80889098A0A8B0B8C0C8D0D8E0E8F0F8 00081018202830384048505860687078}";
// The song's own voice. It takes number 15, but its name line has ;BRASS where a written block
// names its wave, so it isn't treated as one. A song that includes it pushes the automatic offset
// past 15.
const std::string kOwnVoice =
    "@v15 = { ;BRASS\n        25, 7,\n  15, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0,\n"
    "  15, 0, 0,15, 0, 1, 0, 0, 1, 0, 0 }";

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Puts a CR before every LF without looking at what precedes it, so the input must use plain LF. A
// CRLF would become CR CR LF.
std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

SongUpdate Update(const std::string& song, SongUpdateOptions options = {}, bool builtin = false,
                  Language language = Language::kEnglish) {
    return UpdateSong(Bytes(song), StandInWholeTextRun(song, builtin, language), options);
}

// The block a whole-text run writes for the song's voice of source, as pasted
// (no check) with number.
std::string PastedBlock(const std::string& song, const std::string& source, int number) {
    for (const ConvertedVoice& voice : StandInWholeTextRun(song, false).voices) {
        if (voice.source == source) {
            std::string block = FmVoiceBlockString(number, voice.fields, " " + source);
            // The block comes with CRLF ends, so the blank line is two characters. The cut has to
            // precede the loop that drops the CRs, or it would take one character too many.
            block.resize(block.size() - 2);  // the blank line after it
            std::string lf;
            for (char c : block) {
                if (c != '\r') {
                    lf += c;
                }
            }
            return lf;
        }
    }
    ADD_FAILURE() << "no voice " << source;
    return "";
}

// The song without what Tembrix writes, found without the update's own code:
// its blocks (name line to closing brace, the built-ins' lines after), its
// plan, and every blank line.
std::string WithoutTembrixLines(const std::string& song) {
    // The leads stand in both encodings because the scan compares raw bytes. The conversions are
    // dereferenced unchecked, so a lead added here must have a CP932 form. A song's own comment
    // with one of these leads is dropped too, which goes unnoticed because both sides of a
    // comparison pass through here.
    const std::vector<std::string> leads = {"; built-ins: ",
                                            "; 内蔵: ",
                                            *Cp932FromUtf8("; 内蔵: "),
                                            "; song plan",
                                            "; 曲の割り当て",
                                            *Cp932FromUtf8("; 曲の割り当て"),
                                            "; why: ",
                                            "; 理由: ",
                                            *Cp932FromUtf8("; 理由: "),
                                            "; VRC7: ",
                                            "; @"};
    // Knows a written block by the wave named after the semicolon and allows more text behind it,
    // such as a check or the word edited. @v15 = { ;BRASS doesn't match, so the song's own voice
    // stays in the text compared.
    const std::regex name("^@v[0-9]{2} = \\{ ; @[sS][0-9]+( .*)?$");
    std::vector<std::string> lines;
    std::string line;
    // Going one step past the end flushes a last line that has no LF. After a final LF that extra
    // line is empty and is dropped with the blank ones, so the result doesn't show whether the
    // song ended in an LF.
    for (std::size_t i = 0; i <= song.size(); ++i) {
        if (i == song.size() || song[i] == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(line);
            line.clear();
        } else {
            line += song[i];
        }
    }
    std::string kept;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (std::regex_match(lines[l], name)) {
            // Stops on the line with the closing brace, which the outer loop then steps over. The
            // bound covers a block that is never closed.
            while (l < lines.size() && lines[l].find('}') == std::string::npos) {
                ++l;
            }
            continue;
        }
        bool tembrixs = lines[l].empty();
        for (const std::string& lead : leads) {
            tembrixs = tembrixs || lines[l].starts_with(lead);
        }
        if (!tembrixs) {
            kept += lines[l] + "\n";
        }
    }
    return kept;
}

// Each name line's number by its source: "@v18 = { ; @s2 ..." gives @s2 → 18.
std::map<std::string, int> BlockNumbers(const std::string& text) {
    std::map<std::string, int> numbers;
    // Takes two-digit numbers after a small v, and only where a wave is named behind the brace, so
    // the song's own voices stay out of the map. If a wave had two blocks, the later number would
    // win.
    const std::regex name("@v([0-9]{2}) = \\{ ; (@[sS][0-9]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name);
         it != std::sregex_iterator(); ++it) {
        numbers[(*it)[2]] = std::stoi((*it)[1]);
    }
    return numbers;
}

struct Fixture {
    const char* name;
    std::string song;
    bool builtin = false;
    Language language = Language::kEnglish;
    fmchip::OpllChip chip = fmchip::kDefaultChip;
};

std::vector<Fixture> Fixtures() {
    const std::string fresh = "; a song\n#opll_mode 1\n" + kSine + "\n" + kSquare + "\n" +
                              kOwnVoice + "\n\n9 @15 v12 o3 c2g2\n";
    // A song that was updated before: @s0 and @s1 have blocks 16 and 17 without checks, and @s2
    // has none. An update has both to replace and to add.
    const std::string earlier = "#opll_mode 1\n" + kSine + "\n" + kSquare + "\n" + kSaw + "\n" +
                                kOwnVoice + "\n\n" + PastedBlock(kSine, "@s0", 16) + "\n\n" +
                                PastedBlock(kSquare, "@s1", 17) + "\n\n1 @1 v15 o5 c4\n";
    std::string edited = earlier;
    // The 14 characters are exactly the text searched for, so this only adds the word edited. The
    // numbers have to stay right, because a marked block is kept as it stands and the first test
    // looks for each voice's numbers in the result.
    edited.replace(edited.find("@v17 = { ; @s1"), 14, "@v17 = { ; @s1 edited");
    const std::string orphan = "; orphan\n" + kSine + "\n\n" + PastedBlock(kSine, "@s0", 16) +
                               "\n\n" + PastedBlock(kSquare, "@s1", 17) + "\n";
    const std::string sjisComment = *Cp932FromUtf8("; 内蔵の波形") + "\xB1\xB2";
    return {
        {"fresh_lf", fresh},
        {"fresh_bom_crlf", "\xEF\xBB\xBF" + Crlf(fresh)},
        {"cp932_crlf_builtin",
         Crlf(sjisComment + "\n#opll_mode 1\n" + kSine + "\n" + kSaw + "\n\n1 @0 c\n"), true,
         Language::kJapanese},
        {"open_end", "#opll_mode 1\n" + kSine + "\n" + kSquare},
        {"earlier_builtin", earlier, true},
        {"earlier_crlf_japanese", Crlf(earlier), true, Language::kJapanese},
        {"vrc7_plan", earlier, true, Language::kEnglish, fmchip::OpllChip::kVrc7},
        {"edited", edited},
        {"orphan", orphan},
    };
}

TEST(SongUpdateTest, KeepsEveryByteOutsideItsBlocksAndASecondRunChangesNothing) {
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        const ConversionRecord run = StandInWholeTextRun(f.song, f.builtin, f.language, f.chip);
        const SongUpdate first = UpdateSong(Bytes(f.song), run, {});
        ASSERT_FALSE(first.refused());
        EXPECT_TRUE(first.changed());
        EXPECT_EQ(WithoutTembrixLines(first.bytes), WithoutTembrixLines(f.song));
        EXPECT_EQ(DetectSongEncoding(Bytes(first.bytes)), DetectSongEncoding(Bytes(f.song)));
        // Line ends as the song's; a last line without one stays so.
        const bool crlf = f.song.find("\r\n") != std::string::npos;
        // Looks for an LF with no CR before it. A CRLF song must have none after the update, so
        // each inserted line has to follow the song. For an LF song a single match is enough.
        EXPECT_EQ(std::regex_search(first.bytes, std::regex("[^\r]\n")), !crlf);
        EXPECT_EQ(first.bytes.back() == '\n', f.song.back() == '\n');
        // Every wave of the run has a block with its voice's numbers.
        const std::map<std::string, int> numbers = BlockNumbers(first.bytes);
        for (const ConvertedVoice& voice : run.voices) {
            ASSERT_EQ(numbers.count(voice.source), 1u) << voice.source;
            // Number and comment don't matter, since the name line is cut off. The slice starts
            // after the first LF and ends on the brace itself: with the LF at 10 and the brace at
            // 90, it takes 80 characters, 11 to 90.
            std::string body = FmVoiceBlockString(0, voice.fields, "");
            body = body.substr(body.find('\n') + 1, body.find('}') - body.find('\n'));
            if (!crlf) {
                body = std::regex_replace(body, std::regex("\r"), "");
            }
            EXPECT_NE(first.bytes.find(body), std::string::npos) << voice.source;
        }
        // The result converts to the same voices, and a second run is a no-op.
        // A plan for the VRC7 says it has six channels.
        EXPECT_EQ(first.bytes.find("VRC7: 6 channels") != std::string::npos,
                  f.chip == fmchip::OpllChip::kVrc7);
        const ConversionRecord again =
            StandInWholeTextRun(first.bytes, f.builtin, f.language, f.chip);
        ASSERT_EQ(again.voices.size(), run.voices.size());
        for (std::size_t v = 0; v < run.voices.size(); ++v) {
            EXPECT_EQ(again.voices[v].fields, run.voices[v].fields);
        }
        const SongUpdate second = UpdateSong(Bytes(first.bytes), again, {});
        EXPECT_FALSE(second.changed()) << second.bytes;
        EXPECT_EQ(second.bytes, first.bytes);
        EXPECT_TRUE(SongUpdateDiff(Bytes(first.bytes), second, "song.mml").empty());
    }
}

TEST(SongUpdateTest, ASongWithoutBlocksGetsTheNumbersOfTheWholeTextMode) {
    // The song's own @v15 and a bare @17 leave offset 18 to the automatic choice.
    const std::string song = "#opll_mode 1\n" + kSine + "\n" + kSquare + "\n" + kOwnVoice +
                             "\n@17 = { 1,1, 1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1 }\n" +
                             "@s3 = { 00 10 20 30 40 50 60 70 7F 70 60 50 40 30 20 10 00 F0 E0 "
                             "D0 C0 B0 A0 90 80 90 A0 B0 C0 D0 E0 F0 }\n";
    testing::TextShell whole;
    whole.clipboard = song;
    whole.offsetText = "auto";
    whole.modes.wholeText = true;
    testing::RunOnSyntheticTable(whole);
    testing::TextShell numbered;
    numbered.clipboard = song;
    // The record given to the update comes from a run with offset 0. The update still has to
    // arrive at 18, so it finds the offset from the song and not from the run.
    numbered.offsetText = "0";
    numbered.modes.wholeText = true;
    const ConversionRecord run = testing::RunOnSyntheticTable(numbered);

    const SongUpdate update = UpdateSong(Bytes(song), run, {});
    ASSERT_FALSE(update.refused());
    EXPECT_EQ(update.offset, 18);
    // A wave's number is added to the offset, and gaps stay: 18 + 0, 18 + 1 and 18 + 3 give 18, 19
    // and 21, with 20 left free.
    const std::map<std::string, int> expected{{"@s0", 18}, {"@s1", 19}, {"@s3", 21}};
    EXPECT_EQ(BlockNumbers(whole.handedOver), expected);
    EXPECT_EQ(BlockNumbers(update.bytes), expected);
    // They stand after the last wave, in the run's order.
    EXPECT_LT(update.bytes.find("@s3 = {"), update.bytes.find("@v18 = { ; @s0"));
}

TEST(SongUpdateTest, EarlierBlocksAreReplacedWhereTheyStandAndLeftOutOfTheOffset) {
    const std::string song = "#opll_mode 1\n" + kSine + "\n" + kSquare + "\n" + kSaw + "\n" +
                             kOwnVoice + "\n\n" + PastedBlock(kSine, "@s0", 16) + "\n\n" +
                             PastedBlock(kSquare, "@s1", 17) + "\n\n1 @1 v15 o5 c4\n";
    const SongUpdate update = Update(song);
    ASSERT_FALSE(update.refused());
    ASSERT_EQ(update.blocks.size(), 3u);
    EXPECT_EQ(update.blocks[0].outcome, Outcome::kReplaced);
    EXPECT_EQ(update.blocks[1].outcome, Outcome::kReplaced);
    // Counting Tembrix's own blocks as the song's would have taken offset 18.
    EXPECT_EQ(update.offset, 16);
    EXPECT_EQ(update.blocks[2].outcome, Outcome::kAdded);
    EXPECT_EQ(update.blocks[2].number, 18);
    const std::string& out = update.bytes;
    // For missing text find gives npos, the largest value, so this line alone would pass without
    // @v18. The next line then fails, because npos isn't less than a found position.
    EXPECT_LT(out.find("@v17 = { ; @s1"), out.find("@v18 = { ; @s2"));
    EXPECT_LT(out.find("@v18 = { ; @s2"), out.find("1 @1 v15"));
    // Each name line now ends with its check.
    EXPECT_EQ(std::regex_search(out, std::regex("@v16 = \\{ ; @s0 #[0-9a-f]{4}\n")), true);
    const std::string status = SongUpdateStatus(update, "song.mml", Language::kEnglish);
    EXPECT_EQ(status.substr(0, status.find('\n')),
              "replaced 2, added 1 (@v18), kept 0, orphaned 0");
}

TEST(SongUpdateTest, BlocksEditedByHandAreKeptUnlessForced) {
    const std::string base = "#opll_mode 1\n" + kSine + "\n";
    const std::string updated = Update(base).bytes;
    const std::size_t name = updated.find("@v15 = { ; @s0");
    ASSERT_NE(name, std::string::npos);
    // The first run of eight blanks is before the first numbers, as the heading above them has
    // only seven after its semicolon. The ten characters replaced below are these blanks and the
    // two after them. The 12 put in must differ from the voice's own number.
    const std::size_t tl = updated.find("        ", name);
    struct Case {
        const char* what;
        std::string song;
        Outcome outcome;
        const char* words;
    };
    std::string numberChanged = updated;
    numberChanged.replace(tl, 10, "        12");
    std::string marked = updated;
    // The check still fits the numbers here, so the mark alone is what keeps the block.
    marked.insert(updated.find(" #", name), " edited");
    std::string unchecked = updated;
    // Six characters are the blank, the # and four hex digits. Losing the check isn't enough to
    // keep a block, since one with the run's numbers is replaced anyway, so the numbers are
    // changed as well.
    unchecked.erase(updated.find(" #", name), 6);
    unchecked.replace(unchecked.find("        ", name), 10, "        12");
    const std::vector<Case> cases = {
        {"numbers edited", numberChanged, Outcome::kEdited, "was edited by hand; --force"},
        {"marked", marked, Outcome::kMarked, "marked edited; --force"},
        {"other numbers, no check", unchecked, Outcome::kDiffers, "no check; --force"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SongUpdate kept = Update(c.song);
        ASSERT_EQ(kept.blocks.size(), 1u);
        EXPECT_EQ(kept.blocks[0].outcome, c.outcome);
        EXPECT_EQ(kept.bytes, c.song);
        const std::string status = SongUpdateStatus(kept, "song.mml", Language::kEnglish);
        EXPECT_NE(status.find("kept 1"), std::string::npos) << status;
        EXPECT_NE(status.find(c.words), std::string::npos) << status;
        SongUpdateOptions force;
        force.force = true;
        const SongUpdate forced = Update(c.song, force);
        EXPECT_EQ(forced.blocks[0].outcome, Outcome::kReplaced);
        EXPECT_EQ(forced.bytes, updated);
    }
}

TEST(SongUpdateTest, ABlockWhoseWaveIsGoneIsKeptAndListed) {
    const std::string song = "; orphan\n" + kSine + "\n\n" + PastedBlock(kSine, "@s0", 16) +
                             "\n\n" + PastedBlock(kSquare, "@s1", 17) + "\n";
    const SongUpdate update = Update(song);
    ASSERT_EQ(update.blocks.size(), 2u);
    EXPECT_EQ(update.blocks[1].outcome, Outcome::kOrphaned);
    const std::string orphan = PastedBlock(kSquare, "@s1", 17);
    EXPECT_NE(update.bytes.find(orphan), std::string::npos);
    const std::string status = SongUpdateStatus(update, "song.mml", Language::kEnglish);
    EXPECT_NE(status.find("orphaned 1"), std::string::npos);
    EXPECT_NE(status.find("@v17: its wave @s1 is no longer in the song"), std::string::npos);
    EXPECT_NE(SongUpdateStatus(update, "song.mml", Language::kJapanese)
                  .find("@v17: 波形 @s1 はもう曲にありません"),
              std::string::npos);
}

TEST(SongUpdateTest, ATakenNumberMovesUpAndUnplayableNumbersAreWarned) {
    // The song's @V16 counts as taken despite its capital V. With offset 15, @s0 gets 15. @s1
    // wants 16 and moves to 17. @s2 wants 17, which @s1 has just taken, and moves to 18.
    const std::string song = kSine + "\n" + kSquare + "\n" + kSaw + "\n" +
                             "@V16 = { 1,1, 1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1 }\n";
    SongUpdateOptions fifteen;
    fifteen.offset = 15;
    const SongUpdate moved = Update(song, fifteen);
    EXPECT_EQ(BlockNumbers(moved.bytes),
              (std::map<std::string, int>{{"@s0", 15}, {"@s1", 17}, {"@s2", 18}}));
    const std::string status = SongUpdateStatus(moved, "song.mml", Language::kEnglish);
    EXPECT_NE(status.find("@s1: @v16 was taken, so it is @v17"), std::string::npos) << status;
    EXPECT_NE(status.find("@s2: @v17 was taken, so it is @v18"), std::string::npos) << status;
    EXPECT_EQ(status.find("only as @15 to @31"), std::string::npos);

    SongUpdateOptions zero;
    zero.offset = 0;
    const std::string low = SongUpdateStatus(Update(song, zero), "song.mml", Language::kEnglish);
    EXPECT_NE(low.find("@v00 (@s0): MGSDRV plays a user voice only as @15 to @31"),
              std::string::npos)
        << low;

    SongUpdateOptions high;
    // 98 for @s0 and 99 for @s1 still fit two digits, but @s2 would need 100. One number out of
    // range refuses the whole update, and the song comes back unchanged.
    high.offset = 98;
    const SongUpdate refused = Update(song, high);
    EXPECT_EQ(refused.refusal, SongUpdate::Refusal::kNumberOutOfRange);
    EXPECT_EQ(refused.bytes, song);
}

TEST(SongUpdateTest, RefusesASongInNeitherEncodingNamingIt) {
    // The mark at the front announces UTF-8, but the byte 82 can't begin a UTF-8 character,
    // although 82 A0 is a valid pair in CP932.
    const std::string song = "\xEF\xBB\xBF; \x82\xA0\n" + kSine + "\n";
    const SongUpdate update = Update(song);
    EXPECT_EQ(update.refusal, SongUpdate::Refusal::kEncoding);
    EXPECT_EQ(update.bytes, song);
    EXPECT_FALSE(update.changed());
    EXPECT_EQ(SongUpdateStatus(update, "night.mml", Language::kEnglish),
              "night.mml: neither UTF-8 nor CP932 (Shift-JIS); not updated");
}

TEST(SongUpdateTest, WordsGoInTheSongsEncoding) {
    const std::string song = Crlf(*Cp932FromUtf8("; 波形の音色") + "\n" + kSine + "\n");
    const SongUpdate update = Update(song, {}, true, Language::kJapanese);
    ASSERT_EQ(update.encoding, SongEncoding::kCp932);
    EXPECT_NE(update.bytes.find("\r\n; \x93\xE0\x91\xA0: @"), std::string::npos);
    EXPECT_NE(update.bytes.find(*Cp932FromUtf8(kJapaneseBuiltinTexts.planHeading)),
              std::string::npos);
    EXPECT_EQ(update.bytes.find("内蔵"), std::string::npos);
    // Every Japanese word the update may write has its CP932 form.
    for (std::string_view word :
         {kJapaneseBuiltinTexts.builtinsLead, kJapaneseBuiltinTexts.decays,
          kJapaneseBuiltinTexts.planHeading, kJapaneseBuiltinTexts.arrow,
          kJapaneseBuiltinTexts.planReasonLead, kJapaneseBuiltinTexts.planReason,
          kJapaneseBuiltinTexts.planReasonNone}) {
        // A word the conversion can't express gives an empty optional, so a changed text without a
        // CP932 form fails here and is named.
        EXPECT_TRUE(Cp932FromUtf8(word).has_value()) << word;
    }
    EXPECT_FALSE(Cp932FromUtf8("鬱").has_value());
}

TEST(SongUpdateTest, WithoutTheBuiltInsTheirLinesAndThePlanGo) {
    const std::string song = "#opll_mode 1\n" + kSine + "\n" + kSquare + "\n; end\n";
    const SongUpdate with = Update(song, {}, true);
    ASSERT_TRUE(with.planWritten);
    EXPECT_NE(with.bytes.find("; song plan"), std::string::npos);
    EXPECT_NE(with.bytes.find("; built-ins: @"), std::string::npos);
    // This run has no built-ins, but its song holds the lines and the plan of the first update.
    // The last check compares with an update that never had them, so not even a blank line may be
    // left over.
    const SongUpdate without = Update(with.bytes);
    EXPECT_TRUE(without.planRemoved);
    EXPECT_EQ(without.bytes.find("; song plan"), std::string::npos);
    EXPECT_EQ(without.bytes.find("; built-ins"), std::string::npos);
    EXPECT_EQ(without.bytes, Update(song).bytes);
}

// Blanks inside the lines don't count, so a change of spacing alone is no edit. The name line
// isn't among the lines given, which leaves a block's number and its mark out of the check. The
// leading zero of 0a98 has to stay, because a check is four digits long.
TEST(SongUpdateTest, TheCheckIsTheLow16BitsOfTheBlocksCrc) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32(""), 0u);
    // zlib's crc32 of ";TLFB\n53,0,\n;ARDRSLRRKLMTAMVBEGKRDT\n15,0,0,0,0,3,0,0,1,0,1,\n
    // 15,0,0,15,0,1,0,0,1,0,0}" is ...0a98.
    EXPECT_EQ(
        BlockCheck({";       TL FB", "        53, 0,", "; AR DR SL RR KL MT AM VB EG KR DT",
                    "  15, 0, 0, 0, 0, 3, 0, 0, 1, 0, 1,", "  15, 0, 0,15, 0, 1, 0, 0, 1, 0, 0 }"}),
        "0a98");
}

// Lines are numbered from 1 in the updated text. The song's closing comment moves down behind the
// block but isn't listed, because its text is the same.
TEST(SongUpdateTest, ChangedLinesAreTheBlocksWritten) {
    const std::string song = "; one\n" + kSine + "\n; two\n";
    const SongUpdate update = Update(song);
    // The blank line and seven lines of the block after the wave's line 2.
    EXPECT_EQ(ChangedLines(update), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(update.bytes.substr(update.bytes.rfind('\n', update.bytes.size() - 2) + 1),
              "; two\n");
}

}  // namespace
}  // namespace tembrix

namespace tembrix {
namespace {

// Songs where the lines Tembrix adds meet the song's own in awkward ways:
// each is updated once, and a second update changes nothing.
TEST(SongUpdateTest, LinesNextToTheSongsOwnStayApart) {
    // In the first case the note stands where the update would put its own built-ins' line. In the
    // others the wave's line ends in a CR without an LF, and the last song has no LF at all.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a line that reads like a built-ins' line after the new block",
         kSine + "\n; built-ins: my own note\n"},
        {"a lone CR before the new block in an LF song", "; lf\n" + kSine + "\r; after\n"},
        {"a lone CR song", "; cr\r" + kSine + "\r; after\r"},
    };
    for (const auto& [what, song] : cases) {
        SCOPED_TRACE(what);
        const SongUpdate first = Update(song);
        // One block inserted, nothing of the song's taken away.
        ASSERT_EQ(first.edits.size(), 1u);
        const SongEdit& edit = first.edits.front();
        // Equal positions mean a pure insertion. They count in the song's bytes, but with a single
        // edit nothing before begin has shifted, so begin also holds in the new text.
        EXPECT_EQ(edit.begin, edit.end);
        EXPECT_EQ(
            first.bytes.substr(0, edit.begin) + first.bytes.substr(edit.begin + edit.text.size()),
            song);
        const SongUpdate second = Update(first.bytes);
        EXPECT_FALSE(second.changed()) << first.bytes;
    }
    // The blank line between the closing brace and the note keeps them apart. Without it the note
    // would follow the block directly, as a built-ins' line does.
    const std::string noted = Update(kSine + "\n; built-ins: my own note\n").bytes;
    EXPECT_NE(noted.find("0, 0 }\n\n; built-ins: my own note\n"), std::string::npos) << noted;
    // Text a run never reads (after a NUL) is no song to update.
    EXPECT_EQ(Update(kSine + "\n" + std::string(1, '\0') + "\n").refusal,
              SongUpdate::Refusal::kEncoding);
}

}  // namespace
}  // namespace tembrix
