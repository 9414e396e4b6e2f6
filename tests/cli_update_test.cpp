// tembrix-convert --update: a song rewritten in place, its diff, its backup,
// and writes that fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_run.h"
#include "scratch_dir.h"
#include "synthetic_table.h"
#include "voice_text.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;

using testing::CommandOutcome;

// Runs the converter as a command of its own in a scratch folder, so the paths in its arguments
// are relative to that folder and the songs edited are copies, never the fixtures themselves.
class SongUpdateCommand : public ::testing::Test {
  protected:
    // No test here passes --table, so the FM table is put in the folder the command runs in before
    // each test starts.
    void SetUp() override {
        testing::WriteFile((dir_ / "fm_table1.dat").string(),
                           testing::ToFileBytes(testing::MakeSyntheticRecords()));
    }

    // A fixture copied into the scratch folder under name.
    fs::path Song(const std::string& fixture, const std::string& name = "song.mml") {
        const fs::path song = dir_ / name;
        // Overwriting lets a loop put one fixture after another under the same name; without it
        // the second copy_file would throw, because song.mml is already there.
        fs::copy_file(fs::path(TEMBRIX_MUSIC_DIR) / "update" / fixture, song,
                      fs::copy_options::overwrite_existing);
        return song;
    }

    // prefix goes in front of the command line with nothing between, so it must end in a space. It
    // carries a variable for that one run, as in "TEMBRIX_TEST_WRITE_ERROR=ENOSPC ", or a wrapper
    // command such as setpriv.
    CommandOutcome Convert(const std::string& args,
                           std::string_view environment = testing::kJapaneseEnvironment,
                           const std::string& prefix = "") {
        return testing::RunInDirectory(
            dir_, prefix + testing::ConverterCommand(TEMBRIX_CONVERT) + " " + args, "",
            environment);
    }

    // Must stay above dir_, whose initializer reads it: members are initialized in the order they
    // are declared.
    testing::ScratchDir scratch_{"tembrix-update"};
    fs::path dir_ = scratch_.path();
};

const char* const kFixtures[] = {"harbour_bom_crlf.mml", "harbour_cp932.mml", "open_end_lf.mml"};

// The diff is taken before the update, since afterwards the song has nothing left to change and
// its diff is empty. Patching the old bytes with it must give the same bytes as the real update.
TEST_F(SongUpdateCommand, TheDiffAppliedByPatchGivesTheUpdatedSong) {
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        const fs::path song = Song(fixture);
        // Mode 640 is set by hand so that an update which leaves a file with other permissions,
        // such as 644, fails the check further down.
        fs::permissions(song,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const std::string old = testing::ReadWholeFile(song);

        const CommandOutcome diff = Convert("--update song.mml --diff");
        EXPECT_EQ(diff.status, 0) << diff.err;
        // Two header lines of 13 characters each and the 4 that open the hunk make the 30; the
        // line numbers after them are not compared.
        EXPECT_EQ(diff.out.substr(0, 30), "--- song.mml\n+++ song.mml\n@@ -");
        EXPECT_EQ(testing::ReadWholeFile(song), old);

        const CommandOutcome update = Convert("--update song.mml");
        EXPECT_EQ(update.status, 0) << update.err;
        EXPECT_EQ(update.out, "");
        // The first line of stderr counts the blocks replaced, added, kept and orphaned, in that
        // order. Only the added count is above 0 here, and its voice numbers depend on the
        // fixture.
        EXPECT_EQ(
            update.err.substr(0, update.err.find('\n')),
            "置き換え 0、追加 " +
                std::string(std::string(fixture) == "open_end_lf.mml" ? "2 (@v15, @v16)"
                                                                      : "3 (@v16, @v17, @v18)") +
                "、残した 0、孤立 0");
        const std::string updated = testing::ReadWholeFile(song);
        // Without this check, a diff and an update that both did nothing would still agree in the
        // comparison after patch.
        EXPECT_NE(updated, old);
        EXPECT_EQ(fs::status(song).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

        // song.mml has changed by now, so the old text is written back from memory for patch to
        // work on, and -o sends the result to a third file.
        testing::WriteFile((dir_ / "old.mml").string(),
                           std::vector<std::uint8_t>(old.begin(), old.end()));
        testing::WriteFile((dir_ / "change.diff").string(),
                           std::vector<std::uint8_t>(diff.out.begin(), diff.out.end()));
        const CommandOutcome patch =
            testing::RunInDirectory(dir_, "patch --quiet -o patched.mml old.mml change.diff", "");
        ASSERT_EQ(patch.status, 0) << patch.out << patch.err;
        EXPECT_TRUE(testing::ReadWholeFile(dir_ / "patched.mml") == updated);

        // A second run changes nothing, and says so in either language.
        const CommandOutcome again = Convert("--update song.mml", testing::kEnglishEnvironment);
        EXPECT_EQ(again.status, 0);
        EXPECT_NE(again.err.find("The song is unchanged"), std::string::npos) << again.err;
        EXPECT_NE(again.err.find("replaced "), std::string::npos) << again.err;
        EXPECT_TRUE(testing::ReadWholeFile(song) == updated);
        EXPECT_EQ(Convert("--update song.mml --diff").out, "");
    }
}

// The runs build on each other: the first adds the blocks, the second meets one changed by hand,
// and the third replaces it.
TEST_F(SongUpdateCommand, KeepsThePreviousSongOnRequestAndEditsUnlessForced) {
    const fs::path song = Song("harbour_bom_crlf.mml");
    const std::string old = testing::ReadWholeFile(song);
    ASSERT_EQ(Convert("--update song.mml --backup").status, 0);
    EXPECT_TRUE(testing::ReadWholeFile(dir_ / "song.mml~") == old);
    std::string updated = testing::ReadWholeFile(song);

    // A number changed by hand no longer matches its block's check.
    const std::size_t block = updated.find("@v16 = { ; @s0");
    ASSERT_NE(block, std::string::npos);
    // The 10 is the length of the search text (CR, LF and 8 spaces), so tl points at the first two
    // characters after the indentation. The search needs a song with CRLF line ends.
    const std::size_t tl = updated.find("\r\n        ", block) + 10;
    // Two characters replace two, so nothing after them moves, and 11 is used when 10 is already
    // there, so the text is sure to change.
    updated.replace(tl, 2, updated.substr(tl, 2) == "10" ? "11" : "10");
    testing::WriteFile(song.string(), std::vector<std::uint8_t>(updated.begin(), updated.end()));
    const CommandOutcome kept = Convert("--update song.mml", testing::kEnglishEnvironment);
    EXPECT_EQ(kept.status, 0);
    EXPECT_NE(kept.err.find("kept: @v16 was edited by hand; --force replaces it"),
              std::string::npos)
        << kept.err;
    EXPECT_TRUE(testing::ReadWholeFile(song) == updated);
    ASSERT_EQ(Convert("--update song.mml --force").status, 0);
    EXPECT_FALSE(testing::ReadWholeFile(song) == updated);
}

TEST_F(SongUpdateCommand, AWriteThatFailsLeavesTheSongAsItWas) {
    const fs::path song = Song("open_end_lf.mml");
    const std::string old = testing::ReadWholeFile(song);
    const CommandOutcome full = Convert("--update song.mml", testing::kEnglishEnvironment,
                                        "TEMBRIX_TEST_WRITE_ERROR=ENOSPC ");
    // Status 4 is a song that could not be written, as against 1 for text in an unknown encoding
    // and 2 for bad arguments in the last test.
    EXPECT_EQ(full.status, 4);
    EXPECT_EQ(full.err,
              "tembrix-convert: song not updated (the file is as it was): song.mml: No space left "
              "on device\n");
    EXPECT_TRUE(testing::ReadWholeFile(song) == old);

    // The failed write above is checked for any user; the rest needs root, both to give the song
    // away and to start the command as someone else.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a folder that refuses root needs root to be left";
    }
    // A folder its user may not write: root's, and the song nobody's.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // The command runs as 65534 and so owns the song; what stops it is the folder, where it can
    // read but not create a file.
    ASSERT_EQ(::chown(song.c_str(), 65534, 65534), 0);
    const CommandOutcome locked = Convert("--update song.mml", testing::kEnglishEnvironment,
                                          "setpriv --reuid=65534 --regid=65534 --clear-groups ");
    EXPECT_EQ(locked.status, 4) << locked.err;
    EXPECT_NE(locked.err.find("song not updated (the file is as it was): "), std::string::npos)
        << locked.err;
    EXPECT_TRUE(testing::ReadWholeFile(song) == old);
    // Both failed runs used this folder, so a temporary file left behind by either would be found
    // here.
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tembrix-")) << entry.path();
    }
}

TEST_F(SongUpdateCommand, RefusesWhatItCannotUpdate) {
    // 0xE9 opens a longer sequence in both encodings, but 0xFF is neither a UTF-8 byte nor a valid
    // second byte in CP932, so both readings fail.
    testing::WriteFile((dir_ / "latin1.mml").string(), {'@', 's', '0', ' ', 0xE9, 0xFF, '\n'});
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    const std::string usage =
        "\nusage: tembrix-convert [--offset TEXT] [--half] [--table FILE] [INPUT|-]\n";
    // No song.mml is copied in this test: the cases with status 2 must be refused for their
    // arguments even though the song does not exist.
    const Case cases[] = {
        {"--update latin1.mml", 1,
         "tembrix-convert: latin1.mml: neither UTF-8 nor CP932 (Shift-JIS); not updated\n"},
        {"--force song.mml", 2,
         "tembrix-convert: --force, --backup and --diff: only with --update" + usage},
        {"--update song.mml other.mml", 2,
         "tembrix-convert: --update song.mml: the song is the only input, without --report, "
         "--wav, --fui or --fti" +
             usage},
        {"--update song.mml --fti out", 2,
         "tembrix-convert: --update song.mml: the song is the only input, without --report, "
         "--wav, --fui or --fti" +
             usage},
    };
    for (const Case& c : cases) {
        const CommandOutcome o = Convert(c.args, testing::kEnglishEnvironment);
        EXPECT_EQ(o.status, c.status) << c.args;
        EXPECT_EQ(o.err, c.err) << c.args;
        EXPECT_EQ(o.out, "") << c.args;
    }
}

}  // namespace
}  // namespace tembrix
