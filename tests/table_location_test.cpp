// Where the programs look for the table, and what they say when it is nowhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fm_table.h"
#include "scratch_dir.h"
#include "table_location.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;

// A fresh folder under GoogleTest's temporary folder, with an installation's
// layout: prefix/bin and prefix/share/tembrix, and a working folder apart.
class TableLocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = scratch_.path();
        for (const char* folder : {"prefix/bin", "prefix/share/tembrix", "work", "configured"}) {
            fs::create_directories(root_ / folder);
        }
        previous_ = fs::current_path();
        fs::current_path(root_ / "work");
    }
    void TearDown() override { fs::current_path(previous_); }

    TableLocations Where() const {
        return {root_ / "prefix/bin", "../share/tembrix", root_ / "configured"};
    }
    static void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

    testing::ScratchDir scratch_{"tembrix-location"};
    fs::path root_;
    fs::path previous_;
};

TEST_F(TableLocationTest, CandidatesComeInTheirOrder) {
    const std::vector<fs::path> expected = {
        kTableFileName,
        root_ / "prefix/bin" / kTableFileName,
        root_ / "prefix/share/tembrix" / kTableFileName,
        root_ / "configured" / kTableFileName,
    };
    EXPECT_EQ(TableCandidates(Where()), expected);

    // Without the program's folder only the current and configured folders remain.
    TableLocations unknown = Where();
    unknown.programFolder.clear();
    EXPECT_EQ(TableCandidates(unknown),
              (std::vector<fs::path>{kTableFileName, root_ / "configured" / kTableFileName}));

    // A place met twice is looked at once: started from the program's folder,
    // and configured where the relative path leads anyway.
    fs::current_path(root_ / "prefix/bin");
    TableLocations same = Where();
    same.dataDirectory = root_ / "prefix/share/tembrix";
    EXPECT_EQ(
        TableCandidates(same),
        (std::vector<fs::path>{kTableFileName, root_ / "prefix/share/tembrix" / kTableFileName}));
}

TEST_F(TableLocationTest, TheFirstPlaceThatHasTheTableWins) {
    struct Case {
        const char* what;
        std::vector<fs::path> present;  // relative to the root
        fs::path expected;              // empty: none found
    };
    const Case cases[] = {
        {"nowhere", {}, {}},
        {"configured only", {"configured"}, "configured"},
        {"installed beats configured",
         {"configured", "prefix/share/tembrix"},
         "prefix/share/tembrix"},
        {"beside the program beats installed",
         {"prefix/share/tembrix", "prefix/bin"},
         "prefix/bin"},
        {"current folder beats all", {"configured", "prefix/bin", "work"}, "work"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* folder : {"work", "prefix/bin", "prefix/share/tembrix", "configured"}) {
            fs::remove(root_ / folder / kTableFileName);
        }
        for (const fs::path& folder : c.present) {
            Touch(root_ / folder / kTableFileName);
        }
        const TableChoice choice = ChooseTable(Where());
        ASSERT_EQ(choice.searched.size(), 4u);
        EXPECT_EQ(choice.searched[0], PathText(root_ / "work" / kTableFileName));
        EXPECT_EQ(choice.found, !c.expected.empty());
        if (c.expected.empty()) {
            EXPECT_EQ(choice.file, kTableFileName);  // the loader reports it missing
            EXPECT_EQ(FindFirstExisting(TableCandidates(Where())), std::nullopt);
        } else if (c.expected == "work") {
            EXPECT_EQ(choice.file, kTableFileName);  // opened by its plain name
        } else {
            EXPECT_EQ(fs::path(choice.file), root_ / c.expected / kTableFileName);
        }
    }
}

TEST_F(TableLocationTest, WhatIsNoFileStillCountsAsFound) {
    // The loader, not the search, says why a directory cannot serve.
    fs::create_directory(root_ / "prefix/bin" / kTableFileName);
    const TableChoice choice = ChooseTable(Where());
    EXPECT_TRUE(choice.found);
    EXPECT_EQ(fs::path(choice.file), root_ / "prefix/bin" / kTableFileName);
}

TEST_F(TableLocationTest, TheWarningNamesEveryPlaceOnlyWhenNothingWasFound) {
    const std::string firstLine = "fm_table1.dat ファイルを読み込めませんでした";
    // A named file, or a found one that would not load: the first line alone,
    // then the loader's reason where the program shows one.
    EXPECT_EQ(TableWarningText(TableChoice("x.dat")), firstLine);
    EXPECT_EQ(TableWarningText(TableChoice("x.dat"), "読込エラー"), firstLine + "\n読込エラー");
    Touch(root_ / "configured" / kTableFileName);
    EXPECT_EQ(TableWarningText(ChooseTable(Where())), firstLine);

    fs::remove(root_ / "configured" / kTableFileName);
    const TableChoice none = ChooseTable(Where());
    const std::string text = TableWarningText(none, "fm_table1.datファイルが見つかりません");
    const std::string expected =
        firstLine + "\nfm_table1.datファイルが見つかりません\nLooked for it in:\n  " +
        PathText(root_ / "work/fm_table1.dat") + "\n  " +
        PathText(root_ / "prefix/bin/fm_table1.dat") + "\n  " +
        PathText(root_ / "prefix/share/tembrix/fm_table1.dat") + "\n  " +
        PathText(root_ / "configured/fm_table1.dat") +
        "\nMake it with tembrix-make-table, which writes fm_table1.dat into the current "
        "directory, or with tembrix-make-table FILE.";
    EXPECT_EQ(text, expected);
}

TEST(ProgramFolder, IsTheFolderOfThisTestProgram) {
    const TableLocations here = TableLocations::ForThisProgram();
    ASSERT_FALSE(here.programFolder.empty());
    EXPECT_TRUE(fs::exists(here.programFolder / "tembrix_tests"));
    EXPECT_TRUE(here.dataFromProgram.is_relative());
    EXPECT_EQ(PathText(here.dataDirectory), ConfiguredDataDirectory());
}

}  // namespace
}  // namespace tembrix
