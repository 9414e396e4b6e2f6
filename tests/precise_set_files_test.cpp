// The files of the precise set as tembrix-convert --precise reads them: in
// a folder holding the generated table and a wide set that is whole,
// damaged or missing, found beside the table and read only as far as used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "command_run.h"
#include "conversion_run.h"
#include "conversion_texts.h"
#include "precise_patch_source.h"
#include "scratch_dir.h"
#include "synthetic_table.h"
#include "text_shell.h"
#include "wave_set.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;

using testing::WaveSetVoiceText;

// tembrix-convert --precise in a folder holding the generated table and a
// wide set that is whole, damaged or missing.
class PreciseCommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = scratch_.path();
        fs::copy_file(TEMBRIX_GENERATED_TABLE, dir_ / "fm_table1.dat");
    }

    testing::CommandOutcome Convert(const std::string& args, const std::string& input) {
        return testing::RunInDirectory(dir_, "'" TEMBRIX_CONVERT "' " + args, input);
    }
    testing::ScratchDir scratch_{"tembrix-precise"};
    fs::path dir_;
};

TEST_F(PreciseCommandLine, ConvertsLikeThePreciseRun) {
    fs::copy_file(TEMBRIX_GENERATED_WIDE_SET, dir_ / "fm_wide1.dat");
    const std::string input = WaveSetVoiceText(3);
    const auto outcome = Convert("--precise --offset 20", input);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "3 波形変換しました\n");

    PrecisePatchSource source(
        ReadPreciseSetLater(TEMBRIX_GENERATED_TABLE, TEMBRIX_GENERATED_WIDE_SET));
    SpectrumTable unused;
    VoiceConverter converter(unused, &source);
    testing::TextShell shell;
    shell.clipboard = input;
    shell.offsetText = "20";
    shell.modes.precise = true;
    converter.RunConversion(shell);
    EXPECT_EQ(outcome.out, *shell.clipboard);

    // --table FILE: the wide set is looked for beside FILE.
    fs::create_directory(dir_ / "other");
    fs::rename(dir_ / "fm_table1.dat", dir_ / "other" / "t.dat");
    EXPECT_EQ(Convert("--precise --offset 20 --table other/t.dat", input).status, 3);
    fs::rename(dir_ / "fm_wide1.dat", dir_ / "other" / "fm_wide1.dat");
    EXPECT_EQ(Convert("--precise --offset 20 --table other/t.dat", input).out, outcome.out);
}

// A table file longer than its records: only the records are read (a sparse
// 256 MB file here), and the voices come out as from the table itself.
TEST_F(PreciseCommandLine, ReadsOnlyTheTableRecords) {
    fs::copy_file(TEMBRIX_GENERATED_WIDE_SET, dir_ / "fm_wide1.dat");
    const std::string input = WaveSetVoiceText(3);
    const auto outcome = Convert("--precise", input);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    fs::resize_file(dir_ / "fm_table1.dat", std::uintmax_t{256} << 20U);
    const auto longer = Convert("--precise", input);
    EXPECT_EQ(longer.status, 0) << longer.err;
    EXPECT_EQ(longer.out, outcome.out);
}

TEST_F(PreciseCommandLine, MissingOrDamagedWideSetRefusesOnlyPreciseMode) {
    const std::string input = WaveSetVoiceText(2);
    const std::string whole = testing::ReadWholeFile(TEMBRIX_GENERATED_WIDE_SET);
    std::string flipped = whole;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 1);
    struct Case {
        const char* name;
        std::optional<std::string> content;  // nothing: no file
        const char* reason;
    };
    // A set never made: how to make it follows the reason.
    const Case cases[] = {
        {"missing", std::nullopt,
         "fm_wide1.datファイルが見つかりません\ntembrix-make-table --wide で作れます "
         "(今のフォルダーに "
         "fm_wide1.dat を書きます。tembrix-make-table --wide FILE でその名前に)\n"},
        {"one byte flipped", flipped, "ファイルが壊れています"},
        {"cut short", whole.substr(0, whole.size() - 1), "ファイルのサイズが合いません"},
        {"empty", std::string(), "ファイルのサイズが合いません"},
        // Read no further than the largest set: refused for its size.
        {"longer than any set",
         whole + std::string(static_cast<std::size_t>(WideSetFileBytes(kMaxWideFamilies)), '\0'),
         "ファイルのサイズが合いません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir_ / "fm_wide1.dat");
        if (c.content) {
            testing::WriteFile((dir_ / "fm_wide1.dat").string(),
                               std::vector<std::uint8_t>(c.content->begin(), c.content->end()));
        }
        const auto refused = Convert("--precise", input);
        EXPECT_EQ(refused.status, 3);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err.rfind(
                      std::string(kJapaneseConversionTexts.preciseSetUnavailable) + "\n", 0),
                  0u);
        EXPECT_NE(refused.err.find(c.reason), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find("--wide") != std::string::npos, c.content == std::nullopt)
            << refused.err;

        const auto plain = Convert("", input);
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(plain.err, "2 波形変換しました\n");
    }
}

}  // namespace
}  // namespace tembrix
