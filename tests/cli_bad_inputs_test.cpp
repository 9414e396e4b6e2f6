// Inputs a user may paste or leave beside the program, run through
// tembrix-convert: each ends with its one message and exit status, and a
// failure writes nothing. Empty input, a missing or "." table, a table that is
// too short, capital "@S", "@v" headers and numbers above 99 are in cli_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "command_run.h"
#include "conversion_run.h"
#include "conversion_texts.h"
#include "scratch_dir.h"
#include "synthetic_table.h"
#include "voice_text.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferBytes = 1048576;
constexpr int kUnprivileged = 65534;

using testing::Pairs;

// A voice line: header, the pairs each after `separator`, " }" and the line end.
std::string Voice(const std::string& header,
                  const std::vector<std::string>& pairs = testing::TrianglePairs(),
                  const std::string& separator = " ", const std::string& end = "\r\n") {
    return testing::VoiceText(header, pairs, separator, " }" + end);
}

// Voices spread out by as much white space as the parser passes over, so that
// a text of exactly `size` bytes ends with a voice's "}" in its last byte.
struct SpreadText {
    std::string text;
    std::string compact;  // the same voices, one plain line each
    int voices = 0;
    std::vector<std::size_t> ends;  // the end of each voice's line in text
};

SpreadText Spread(std::size_t size) {
    constexpr std::size_t kMaxBlank = 256;  // white space passed over at one place
    SpreadText s;
    for (;;) {
        const std::string header = "@s" + std::to_string(s.voices % 80) + " = {";
        const std::size_t least = header.size() + 2 * testing::TrianglePairs().size() + 1;
        const std::size_t room = size - s.text.size() - least;  // white space of the last voice
        std::size_t pad = kMaxBlank;                            // before each pair
        std::size_t closing = kMaxBlank;
        std::size_t lead = 0;
        const bool last = room <= testing::TrianglePairs().size() * kMaxBlank + 2 * kMaxBlank;
        if (last) {
            pad = std::min(kMaxBlank, room / (testing::TrianglePairs().size() + 1));
            closing = std::min(kMaxBlank, room - pad * testing::TrianglePairs().size());
            lead = room - pad * testing::TrianglePairs().size() - closing;
        }
        s.text += std::string(lead, ' ') + header;
        for (const std::string& pair : testing::TrianglePairs()) {
            s.text += std::string(pad, ' ') + pair;
        }
        s.text += std::string(closing, ' ') + "}";
        s.compact += Voice(header);
        ++s.voices;
        if (last) {
            s.ends.push_back(s.text.size());
            return s;
        }
        s.text += "\r\n";
        s.ends.push_back(s.text.size());
    }
}

// The plain lines of the first n voices of a spread text.
std::string FirstVoices(const SpreadText& s, int n) {
    std::size_t end = 0;
    for (int i = 0; i < n; ++i) {
        end = s.compact.find('\n', end) + 1;
    }
    return s.compact.substr(0, end);
}

using Outcome = testing::CommandOutcome;
using testing::ReadWholeFile;

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class BadInputs : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        scratch_ = new testing::ScratchDir("tembrix-bad");
        dir_ = new fs::path(scratch_->path());
        table_ =
            new std::vector<std::uint8_t>(testing::ToFileBytes(testing::MakeSyntheticRecords()));
        testing::WriteFile((*dir_ / "fm_table1.dat").string(), *table_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        delete scratch_;
        delete table_;
    }

    // Runs tembrix-convert in `in` (default: the directory with the table).
    static Outcome Convert(const std::string& args, const std::string& input,
                           const fs::path& in = {}, const std::string& prefix = "") {
        const fs::path dir = in.empty() ? *dir_ : in;
        return testing::RunInDirectory(
            dir, prefix + testing::ConverterCommand(TEMBRIX_CONVERT) + " " + args, input);
    }

    static inline testing::ScratchDir* scratch_ = nullptr;
    static fs::path* dir_;
    static std::vector<std::uint8_t>* table_;
};
fs::path* BadInputs::dir_ = nullptr;
std::vector<std::uint8_t>* BadInputs::table_ = nullptr;

// A converted text gives the same output as a plain text that says the same.
struct Reference {
    std::string args;
    std::string input;
};

struct TextCase {
    const char* what;
    std::string args;
    std::string input;
    std::string message;
    std::optional<Reference> sameAs;  // set exactly when the conversion succeeds
};

void CheckTextCases(const std::vector<TextCase>& cases,
                    Outcome (*convert)(const std::string&, const std::string&, const fs::path&,
                                       const std::string&)) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = convert(c.args, c.input, {}, "");
        EXPECT_EQ(o.err, c.message + "\n");
        if (!c.sameAs) {
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.out, "");
            continue;
        }
        EXPECT_EQ(o.status, 0);
        const Outcome expected = convert(c.sameAs->args, c.sameAs->input, {}, "");
        ASSERT_EQ(expected.status, 0);
        EXPECT_FALSE(expected.out.empty());
        EXPECT_EQ(o.out, expected.out);
    }
}

TEST_F(BadInputs, MalformedTextsEndWithTheirMessage) {
    const std::string good = Voice("@s1 = {");
    std::string highPair = good;
    highPair.replace(highPair.find(" 40"), 3, " \x80\xFF");
    std::string zeroPair = good;
    zeroPair.replace(zeroPair.find(" 40"), 3, " 00");
    std::string nul = Voice("@s2 = {");
    nul[nul.find("E0")] = '\0';
    std::string many;
    std::string first256;
    for (int i = 0; i < 300; ++i) {
        many += Voice("@s" + std::to_string(i % 80) + " = {");
        if (i == 255) {
            first256 = many;
        }
    }
    std::string beyond256 = "256 波形変換しました\n変換しなかった定義 44 件:";
    for (int line = 257; line <= 261; ++line) {
        beyond256 += "\n" + std::to_string(line) + " 行目 @s" + std::to_string((line - 1) % 80) +
                     ": 一度に変換できる 256 波形を超えています";
    }
    beyond256 += "\n…ほか 39 件";
    const std::string noData = "データを取得できませんでした";
    const std::vector<TextCase> cases = {
        {"text without @", "", "; only notes\r\ns1 = { 00 }\r\n", noData, {}},
        {"31 pairs", "", good + Voice("@s2 = {", Pairs(31)), "1 波形変換しました", {{"", good}}},
        {"33 pairs", "", good + Voice("@s2 = {", Pairs(33)), "1 波形変換しました", {{"", good}}},
        {"tabs between pairs",
         "",
         good + Voice("@s2 = {", testing::TrianglePairs(), "\t"),
         "1 波形変換しました",
         {{"", good}}},
        {"LF line ends",
         "",
         Voice("@s1 = {", testing::TrianglePairs(), " ", "\n") +
             Voice("@s2 = {", testing::TrianglePairs(), " ", "\n"),
         "2 波形変換しました",
         {{"", good + Voice("@s2 = {")}}},
        {"CR line ends",
         "",
         Voice("@s1 = {", testing::TrianglePairs(), " ", "\r") +
             Voice("@s2 = {", testing::TrianglePairs(), " ", "\r"),
         "2 波形変換しました",
         {{"", good + Voice("@s2 = {")}}},
        // The header takes 256 bytes; the pairs are then read from inside it.
        {"300-byte header without {",
         "",
         good + Voice("@s2" + std::string(297, 'x')),
         "1 波形変換しました",
         {{"", good}}},
        // The voices beyond 256 are told on standard error, as whole-text
        // mode lists them.
        {"300 voices", "--offset 0", many, beyond256, {{"--offset 0", first256}}},
        {"UTF-8 in header and comment",
         "",
         Voice("@s1 音色 = {", testing::TrianglePairs(), " ", " ; 波形\r\n"),
         "1 波形変換しました",
         {{"", good}}},
        // 本 in Shift-JIS is 96 7B: its second byte ends the header early.
        {"Shift-JIS byte equal to {", "", Voice("@s1 \x96\x7B = {"), noData, {}},
        // A pair that is no number reads as 0.
        {"bytes 80 and FF as a pair", "", highPair, "1 波形変換しました", {{"", zeroPair}}},
        {"NUL inside a voice", "", good + nul, "1 波形変換しました", {{"", good}}},
        {"@s with a letter", "", Voice("@sA = {"), "1 波形変換しました", {{"", Voice("@s0 = {")}}},
        {"@s with a letter between digits",
         "",
         Voice("@s1A2 = {"),
         "1 波形変換しました",
         {{"", good}}},
        {"@s with -", "", Voice("@s-3 = {"), "1 波形変換しました", {{"", Voice("@s0 = {")}}},
        {"@s with +", "", Voice("@s+3 = {"), "1 波形変換しました", {{"", Voice("@s0 = {")}}},
        // 123456789012 wraps to -1097262572 in 32 bits; the offset adds 15.
        {"@s with 12 digits",
         "",
         Voice("@s123456789012 = {"),
         "@s123456789012 の出力番号 -1097262557 は範囲外です (0〜99)",
         {}},
        {"offset -3",
         "--offset -3",
         Voice("@s3 = {"),
         "1 波形変換しました",
         {{"--offset 0", Voice("@s0 = {")}}},
        {"offset -3 below 0", "--offset -3", good, "@s1 の出力番号 -2 は範囲外です (0〜99)", {}},
        // The command line takes any offset of 32 bits (one beyond is a
        // usage error): the run names the output number it gives.
        {"offset of 10 digits",
         "--offset 2000000000",
         good,
         "@s1 の出力番号 2000000001 は範囲外です (0〜99)",
         {}},
    };
    CheckTextCases(cases, Convert);
}

TEST_F(BadInputs, LongTextsAreReadUpToTheBufferSize) {
    auto withNul = [](std::string text, std::size_t at) {
        text[at] = '\0';
        return text;
    };
    // Texts whose last voice ends in their last byte; a NUL where it starts hides it.
    const SpreadText justBelow = Spread(kBufferBytes - 1);
    const SpreadText exact = Spread(kBufferBytes);
    // The last voice's "}" is the first byte beyond the buffer.
    const SpreadText beyond = Spread(kBufferBytes + 1);
    ASSERT_EQ(justBelow.text.size(), kBufferBytes - 1);
    ASSERT_EQ(exact.text.size(), kBufferBytes);
    ASSERT_EQ(exact.text.back(), '}');
    ASSERT_GT(exact.voices, 100);
    std::string twoMillion = beyond.text;
    while (twoMillion.size() < 2000000) {
        twoMillion += "\r\n" + Voice("@s1 = {");
    }
    twoMillion.resize(2000000, ' ');

    auto converted = [](int n) { return std::to_string(n) + " 波形変換しました"; };
    const int n = exact.voices;
    const int m = beyond.voices;
    const std::vector<TextCase> cases = {
        {"1,048,575 bytes",
         "--offset 0",
         justBelow.text,
         converted(justBelow.voices),
         {{"--offset 0", justBelow.compact}}},
        {"1,048,575 bytes with a NUL",
         "--offset 0",
         withNul(justBelow.text, justBelow.ends[justBelow.voices - 2]),
         converted(justBelow.voices - 1),
         {{"--offset 0", FirstVoices(justBelow, justBelow.voices - 1)}}},
        {"1,048,576 bytes",
         "--offset 0",
         exact.text,
         converted(n),
         {{"--offset 0", exact.compact}}},
        {"1,048,576 bytes with a NUL",
         "--offset 0",
         withNul(exact.text, exact.ends[n - 2]),
         converted(n - 1),
         {{"--offset 0", FirstVoices(exact, n - 1)}}},
        {"2,000,000 bytes",
         "--offset 0",
         twoMillion,
         converted(m - 1) + "\n" + std::string(kJapaneseConversionTexts.textCut),
         {{"--offset 0", FirstVoices(beyond, m - 1)}}},
        {"2,000,000 bytes with a NUL",
         "--offset 0",
         withNul(twoMillion, beyond.ends[0]),
         converted(1),
         {{"--offset 0", FirstVoices(beyond, 1)}}},
    };
    CheckTextCases(cases, Convert);
}

TEST_F(BadInputs, UnusableTablesStopBeforeAnyConversion) {
    const std::string voices = Voice("@s1 = {") + Voice("@s2 = {");
    const std::vector<std::uint8_t>& whole = *table_;
    auto cut = [&](std::size_t less) {
        return std::vector<std::uint8_t>(whole.begin(), whole.end() - static_cast<long>(less));
    };
    auto longer = whole;
    longer.resize(whole.size() + 4096, 0xFF);
    testing::RawRecords flagged(static_cast<std::size_t>(kPatchCount) * kBinsPerRecord, 0);
    for (std::size_t r = 0; r < static_cast<std::size_t>(kPatchCount); ++r) {
        flagged[r * kBinsPerRecord + 1] = 1;  // an odd bin above even bins of 0
    }
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::string reason;  // empty: the table is used
    };
    const Case cases[] = {
        {"empty", {}, "メモリを確保できませんでした"},
        {"one byte short", cut(1), "ファイルのサイズが足りません"},
        {"one record short", cut(2 * kBinsPerRecord), "ファイルのサイズが足りません"},
        {"all records flagged", testing::ToFileBytes(flagged), "選択できる音色がありません"},
        {"longer than needed", longer, ""},
    };
    // A text with no voice to convert never needs the table, but is refused
    // all the same when the table is: empty, or with a NUL first.
    const std::pair<const char*, std::string> inputs[] = {
        {"voices", voices}, {"empty text", ""}, {"NUL first", std::string(1, '\0') + voices}};
    for (const auto& [label, input] : inputs) {
        SCOPED_TRACE(label);
        const Outcome usual = Convert("", input);
        ASSERT_EQ(usual.status, input == voices ? 0 : 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            testing::WriteFile((*dir_ / "case.dat").string(), c.file);
            const Outcome o = Convert("--table case.dat", input);
            if (c.reason.empty()) {
                EXPECT_EQ(o.status, usual.status);
                EXPECT_EQ(o.out, usual.out);
                EXPECT_EQ(o.err, usual.err);
                continue;
            }
            EXPECT_EQ(o.status, 3);
            EXPECT_EQ(o.err, "fm_table1.dat ファイルを読み込めませんでした\n" + c.reason + "\n");
            EXPECT_EQ(o.out, "");
        }
    }
}

TEST_F(BadInputs, WhatIsNoRegularFileIsRefused) {
    // Found by its usual name in the current directory, as when nothing is named.
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"directory", [](const fs::path& p) { fs::create_directory(p); }},
        // Opening a FIFO for reading waits for a writer, which never comes.
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path work = *dir_ / c.what;
        fs::create_directory(work);
        c.make(work / "fm_table1.dat");
        // A watchdog, so that a converter that hangs fails instead of stalling the suite.
        const Outcome o = Convert("", Voice("@s1 = {"), work, "timeout 60 ");
        EXPECT_EQ(o.status, 3);
        EXPECT_EQ(o.err,
                  "fm_table1.dat ファイルを読み込めませんでした\nファイルをオープンできません\n");
        EXPECT_EQ(o.out, "");
    }
}

TEST_F(BadInputs, AnUnreadableTableIsRefused) {
    // Everyone may enter and write here; only the table is locked.
    const fs::path work = *dir_ / "locked";
    fs::permissions(*dir_, fs::perms::others_exec, fs::perm_options::add);
    fs::create_directory(work);
    fs::permissions(work, fs::perms::all);
    testing::WriteFile((work / "fm_table1.dat").string(), *table_);
    fs::permissions(work / "fm_table1.dat", fs::perms::none);
    Write(work / "stdin", Voice("@s1 = {"));
    fs::permissions(work / "stdin", fs::perms::owner_read | fs::perms::others_read);
    const std::string command =
        "cd '" + work.string() + "' && '" TEMBRIX_CONVERT "' < stdin > stdout 2> stderr";

    // Permissions do not stop root: run the converter as an unprivileged user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(kUnprivileged) != 0 || ::setuid(kUnprivileged) != 0)) {
            ::_exit(125);
        }
        if (::access(TEMBRIX_CONVERT, X_OK) != 0) {
            ::_exit(124);
        }
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFEXITED(raw));
    const int status = WEXITSTATUS(raw);
    if (status == 124) {
        GTEST_SKIP() << "an unprivileged user cannot run " TEMBRIX_CONVERT;
    }
    ASSERT_NE(status, 125) << "could not drop privileges";
    EXPECT_EQ(status, 3);
    EXPECT_EQ(ReadWholeFile(work / "stderr"),
              "fm_table1.dat ファイルを読み込めませんでした\nファイルをオープンできません\n");
    EXPECT_EQ(ReadWholeFile(work / "stdout"), "");
}

}  // namespace
}  // namespace tembrix
