// The tembrix-make-table command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "make_table_cli.h"
#include "patch_render.h"
#include "record_voice.h"
#include "scratch_dir.h"
#include "table_file.h"
#include "wide_set.h"

namespace tembrix::tablegen {
namespace {

// Expected in two places: as the last line on stderr after a usage error, in either language, and
// as the first line of --help.
constexpr char kUsageLine[] = "usage: tembrix-make-table [OUTPUT] | --record R | --help\n";

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

CliResult RunWith(const std::vector<std::string>& args, Language language = Language::kEnglish) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunMakeTable(args, out, err, language);
    return {status, out.str(), err.str()};
}

TEST(MakeTableCli, BadUsageNamesTheProblemAndShowsUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string problem;  // in English; then in Japanese
        std::string japanese;
    };
    // 16384 is the first number past the range and 12x only begins with a number. -1 must be taken
    // as the value of --record, dash and all, and not looked up as an option.
    const Case kCases[] = {
        {{"--record"}, "--record needs a value (R)", "--record には値 (R) が必要です"},
        {{"--record", "16384"},
         "record must be a number from 0 to 16383, not '16384'",
         "レコードは 0〜16383 の数で指定して下さい ('16384' ではなく)"},
        {{"--record", "-1"},
         "record must be a number from 0 to 16383, not '-1'",
         "レコードは 0〜16383 の数で指定して下さい ('-1' ではなく)"},
        {{"--record", "12x"},
         "record must be a number from 0 to 16383, not '12x'",
         "レコードは 0〜16383 の数で指定して下さい ('12x' ではなく)"},
        {{"--bins"}, "--bins: no such option", "--bins: そのようなオプションはありません"},
        {{"--wide=1"}, "--wide takes no value", "--wide には値を付けられません"},
        {{"a.dat", "b.dat"}, "more than one OUTPUT", "OUTPUT は 1 つだけです"},
        {{"--record", "5", "a.dat"},
         "--record prints to standard output and takes no OUTPUT",
         "--record は標準出力に書くので OUTPUT は取りません"},
        // "--" ends the options: what follows is an OUTPUT, whatever it looks like.
        {{"--", "--bins", "--wide"}, "more than one OUTPUT", "OUTPUT は 1 つだけです"},
        {{"--record", "5", "--", "--help"},
         "--record prints to standard output and takes no OUTPUT",
         "--record は標準出力に書くので OUTPUT は取りません"},
    };
    for (const auto& c : kCases) {
        // Each argument list runs twice, once per language. Only the problem text may change;
        // status, program name and usage line stay the same.
        for (const auto& [language, problem] : {std::pair{Language::kEnglish, c.problem},
                                                std::pair{Language::kJapanese, c.japanese}}) {
            const CliResult run = RunWith(c.args, language);
            EXPECT_EQ(run.status, kExitUsage) << problem;
            EXPECT_EQ(run.err, "tembrix-make-table: " + problem + "\n" + kUsageLine);
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST(MakeTableCli, HelpStartsWithUsage) {
    const CliResult run = RunWith({"--help"});
    EXPECT_EQ(run.status, kExitDone);
    // rfind with position 0 looks at the start of the text only: it gives 0 if the usage line
    // stands there and npos otherwise.
    EXPECT_EQ(run.out.rfind(kUsageLine, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
}

// Header line, then 8 lines of "first bin: 16 values".
TEST(MakeTableCli, RecordPrintsItsBins) {
    constexpr int kRecord = 16375;
    const CliResult run = RunWith({"--record", std::to_string(kRecord)});
    ASSERT_EQ(run.status, kExitDone) << run.err;
    // Only the header is compared as a line. The rows are read with >>, which skips white space,
    // so their padding and line breaks may change without failing the test.
    std::istringstream lines(run.out);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "record 16375: MT 7 TL 63 FB 7 DT 1");

    const RecordBins expected = RenderRecord(kRecord);
    for (int row = 0; row < kBinsPerRecord / 16; ++row) {
        // If the output ends early, a failed read leaves -1 and 0 here, and the asserts below stop
        // the test.
        int first = -1;
        char colon = 0;
        lines >> first >> colon;
        // Row 3 must be labelled 48. A wrong label ends the test, since j below is counted from it
        // and would pick the wrong expected bins, or bins outside the record.
        ASSERT_EQ(first, row * 16);
        ASSERT_EQ(colon, ':');
        for (int j = first; j < first + 16; ++j) {
            int value = -1;
            lines >> value;
            EXPECT_EQ(value, expected[j]) << "bin " << j;
        }
    }
    std::string rest;
    EXPECT_FALSE(lines >> rest) << "unexpected " << rest;
}

TEST(MakeTableCli, UnwritableOutputFailsWithReason) {
    const tembrix::testing::ScratchDir scratch;
    // The scratch directory exists but no-such-dir in it does not, so the file cannot be created
    // and the system's reason ends the message.
    const std::string path = scratch.File("no-such-dir/fm_table1.dat");
    const CliResult run = RunWith({path});
    EXPECT_EQ(run.status, kExitWriteFailed);
    EXPECT_EQ(run.err,
              "tembrix-make-table: cannot write " + path + ": No such file or directory\n");
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The table is built before anything is written: while it is built (about a
// second), and if the run ends then, the old table stays whole under its
// name; a link planted there is replaced, not written through.
TEST(MakeTableCli, OldTableStaysWholeUntilTheNewOneReplacesIt) {
    namespace fs = std::filesystem;
    const tembrix::testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const fs::path table = dir / "fm_table1.dat";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the build looks at it.
    std::ofstream(table, std::ios::binary) << "old table";
    std::string seenWhileBuilding;
    const auto build = [&] {
        // Runs inside WriteBuiltFile, which lets the test see the target while the new content is
        // still being built.
        seenWhileBuilding = ReadAll(table);
        return std::vector<std::uint8_t>{'n', 'e', 'w'};
    };
    EXPECT_EQ(WriteBuiltFile(table.string(), build), "");
    EXPECT_EQ(seenWhileBuilding, "old table");
    EXPECT_EQ(ReadAll(table), "new");

    std::ofstream(dir / "elsewhere", std::ios::binary) << "keep";
    fs::remove(table);
    fs::create_symlink(dir / "elsewhere", table);
    EXPECT_EQ(WriteBuiltFile(table.string(), build), "");
    // ReadAll follows links and would find the new text either way, so the kind of the entry is
    // checked on its own; is_symlink looks at the entry, not at its target.
    EXPECT_FALSE(fs::is_symlink(table));
    EXPECT_EQ(ReadAll(table), "new");
    EXPECT_EQ(ReadAll(dir / "elsewhere"), "keep");
    // Just the table and elsewhere: no temporary file may stay behind after the two writes.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// The whole file: its size, and records at the ends and in between in place,
// little-endian.
TEST(MakeTableCli, WritesEveryRecordInIndexOrder) {
    const tembrix::testing::ScratchDir scratch;
    const std::string path = scratch.File("fm_table1.dat");
    const CliResult run = RunWith({path});
    ASSERT_EQ(run.status, kExitDone) << run.err;
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    // An assert, because the loops below index up to the last byte of the table.
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kTableFileBytes));
    for (int record : {0, 1, 1234, 8191, 8192, 16383}) {
        const RecordBins expected = RenderRecord(static_cast<FmPatchIndex>(record));
        for (int j = 0; j < kBinsPerRecord; ++j) {
            // Two bytes a bin, records one after another: with 128 bins, bin 5 of record 1234
            // starts at (1234 * 128 + 5) * 2 = 315914.
            const std::size_t at = (static_cast<std::size_t>(record) * kBinsPerRecord + j) * 2;
            ASSERT_EQ(bytes[at] | (bytes[at + 1] << 8), expected[j])
                << "record " << record << " bin " << j;
        }
    }
}

// --wide: the wider patch set's records and file (the set itself in
// wide_set_test.cpp).
TEST(WideSet, MakeTablePrintsAWideRecordAndRefusesOnesBeyondTheSet) {
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunMakeTable({"--wide", "--record", "1000"}, out, err), kExitDone) << err.str();
    std::istringstream lines(out.str());
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "wide record 1000: MT 2 TL 40 FB 7 DT 1, carrier MT 2 DT 0");
    const RecordBins expected = RenderWideRecord(kWideFamilies[0], 1000).bins;
    for (int row = 0; row < kBinsPerRecord / 16; ++row) {
        int first = -1;
        char colon = 0;
        lines >> first >> colon;
        ASSERT_EQ(first, row * 16);
        for (int j = first; j < first + 16; ++j) {
            int value = -1;
            lines >> value;
            EXPECT_EQ(value, expected[j]) << "bin " << j;
        }
    }

    // An excluded record (modulator MT 1, TL 1, FB 6) says so.
    std::ostringstream chaotic;
    // 1409 is 1024 + 385, record 385 of the second family, and 385 = 1 + 6 * 64 holds TL 1 and FB
    // 6. The options come in the other order here, which must not matter.
    ASSERT_EQ(RunMakeTable({"--record", "1409", "--wide"}, chaotic, err), kExitDone);
    EXPECT_NE(chaotic.str().find("excluded"), std::string::npos) << chaotic.str();

    std::ostringstream none;
    std::ostringstream why;
    // Records count from 0, so the count itself is the first number refused.
    const std::string beyond = std::to_string(kWideRecordCount);
    EXPECT_EQ(RunMakeTable({"--wide", "--record", beyond}, none, why), kExitUsage);
    EXPECT_EQ(none.str(), "");
    EXPECT_EQ(
        why.str().rfind("tembrix-make-table: with --wide, record must be a number from 0 to " +
                            std::to_string(kWideRecordCount - 1) + ", not '" + beyond + "'\n",
                        0),
        0u)
        << why.str();
}

TEST(WideSet, MakeTableWritesTheSetThatLoads) {
    const tembrix::testing::ScratchDir scratch;
    const std::string path = scratch.File("fm_wide1.dat");
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunMakeTable({"--wide", path}, out, err), kExitDone) << err.str();
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    WidePatchView view;
    ASSERT_EQ(DecodeWidePatchSet(bytes, view), "");
    // The order counts too: a record's number in the file is its family's place times the records
    // per family, plus its number in the family.
    EXPECT_EQ(view.families, std::vector<WideFamily>(kWideFamilies.begin(), kWideFamilies.end()));
    for (int i : {0, 777, kWideRecordCount - 1}) {
        // The division picks the family and the remainder the record in it: with 1024 to a family,
        // 777 is record 777 of the first, and the last number is record 1023 of the last family.
        const RecordBins bins =
            RenderWideRecord(kWideFamilies[static_cast<std::size_t>(i / kWideRecordsPerFamily)],
                             i % kWideRecordsPerFamily)
                .bins;
        for (int j = 0; j < kBinsPerRecord; ++j) {
            EXPECT_EQ(view.Bin(i, j), bins[j]);
        }
    }
}

}  // namespace
}  // namespace tembrix::tablegen
