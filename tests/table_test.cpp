/*
 * Tests how a spectrum table gets from a file into memory, from the block bookkeeping underneath
 * up to the object that owns the result. The loaders read a file into a block recorded in an
 * AllocationRegistry and return their error as text. Preparation turns each record of 128 bins
 * into 64 values, a sum and a flag, and LoadSpectrumTable leaves a SpectrumTable pointing into
 * that one block. LoadedTable wraps this view and gives the block back on reload, on release and
 * at its end, so the tests follow ownership through the registry's count and slots. Files are
 * written to a scratch folder and whole tables are synthetic, so no real table is needed.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fm_table.h"
#include "large_block.h"
#include "load_whole_file.h"
#include "loaded_table.h"
#include "scratch_dir.h"
#include "synthetic_table.h"
#include "table_texts.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;
using testing::MakeSyntheticRecords;
using testing::RawRecords;
using testing::ToFileBytes;
using testing::WriteFile;

using TempDir = testing::ScratchDir;

// Slots fill in the order of the requests, so after three calls slot 2 holds the third block.
TEST(AllocationRegistry, RecordsBlocksAndReleasesThemAll) {
    AllocationRegistry registry;
    void* a = registry.TrackedAlloc(10);
    void* b = registry.TrackedAlloc(20);
    void* c = registry.TrackedAlloc(30);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(registry.count(), 3);
    EXPECT_EQ(registry.slot(2), c);

    // A request for zero bytes is the command to release everything: it returns null, sets the
    // count to 0 and clears the slots. A caller that computes a size of 0 by accident would lose
    // all its recorded blocks.
    EXPECT_EQ(registry.TrackedAlloc(0), nullptr);
    EXPECT_EQ(registry.count(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(registry.slot(i), nullptr);
    }
    EXPECT_EQ(registry.TrackedAlloc(0), nullptr);  // nothing left: no effect
    EXPECT_EQ(registry.count(), 0);
}

// Releasing from the middle closes the gap: with a, b, c recorded, releasing b moves c from slot 1
// + 1 to slot 1 and clears slot 2. Slot numbers are therefore not stable handles across a release;
// the pointer is what identifies a block.
TEST(AllocationRegistry, ReleasesOneBlockAndKeepsTheOthersInOrder) {
    AllocationRegistry registry;
    void* a = registry.TrackedAlloc(10);
    void* b = registry.TrackedAlloc(20);
    void* c = registry.TrackedAlloc(30);
    registry.Release(b);
    ASSERT_EQ(registry.count(), 2);
    EXPECT_EQ(registry.slot(0), a);
    EXPECT_EQ(registry.slot(1), c);
    EXPECT_EQ(registry.slot(2), nullptr);
    // Not recorded (any more): nothing changes.
    registry.Release(b);
    registry.Release(nullptr);
    // The address of a local variable was never recorded. Release has to look a pointer up before
    // freeing it, since freeing this one would corrupt the heap.
    int local = 0;
    registry.Release(&local);
    EXPECT_EQ(registry.count(), 2);
    // The slot freed is used again.
    void* d = registry.TrackedAlloc(40);
    EXPECT_EQ(registry.slot(2), d);
    EXPECT_EQ(registry.count(), 3);
}

// A request that fails still uses up a slot, which then holds null, so the count tells requests
// recorded and not blocks obtained.
TEST(AllocationRegistry, FailedRequestsTakeASlotAndTheCapacityIsEnforced) {
    AllocationRegistry registry;
    EXPECT_EQ(registry.TrackedAlloc(-1), nullptr);
    EXPECT_EQ(registry.count(), 1);
    // Starts at 1 because the failed request above already holds slot 0; 255 more requests fill
    // the 256 slots.
    for (int i = 1; i < AllocationRegistry::kCapacity; ++i) {
        ASSERT_NE(registry.TrackedAlloc(1), nullptr) << i;
    }
    EXPECT_EQ(registry.count(), 256);
    EXPECT_EQ(registry.TrackedAlloc(1), nullptr);  // the 257th is refused
    EXPECT_EQ(registry.count(), 256);
    // Releasing everything must also work at full capacity and with a null slot among the recorded
    // ones.
    registry.TrackedAlloc(0);
    EXPECT_EQ(registry.count(), 0);
    EXPECT_NE(registry.TrackedAlloc(1), nullptr);  // usable again after the release
}

TEST(LoadWholeFile, ReadsTheFileAndZeroesTheExtraBytes) {
    TempDir dir;
    WriteFile(dir.File("five"), {1, 2, 3, 4, 5});
    AllocationRegistry registry;
    // Null and -1 are values that a successful load of this file cannot leave behind, so the
    // checks below prove that both were stored.
    std::uint8_t* block = nullptr;
    std::int32_t length = -1;
    // The last argument asks for 2 bytes beyond the file's content. They are not part of the
    // reported length: the block holds 5 + 2 = 7 bytes and the length stays 5.
    EXPECT_EQ(LoadWholeFile(dir.File("five"), registry, &block, &length, 2), "");
    EXPECT_EQ(length, 5);
    ASSERT_NE(block, nullptr);
    const std::vector<std::uint8_t> expected = {1, 2, 3, 4, 5, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + 7), expected);
    EXPECT_EQ(registry.count(), 1);
    EXPECT_EQ(registry.slot(0), block);
}

// Only the start of a file that is longer than what is used: a sparse
// 256 MB file costs no more than the bytes asked for.
TEST(LoadFileStart, ReadsNoMoreThanAskedFor) {
    TempDir dir;
    WriteFile(dir.File("five"), {1, 2, 3, 4, 5});
    WriteFile(dir.File("big"), {});
    fs::resize_file(dir.File("big"), std::uintmax_t{256} << 20U);
    WriteFile(dir.File("empty"), {});
    struct Case {
        const char* name;
        std::int64_t maxBytes;
        std::int32_t length;
    };
    // The limits lie just below, at and just above the size of the five-byte file; the length is
    // the smaller of file size and limit. The empty file succeeds here because one extra byte is
    // asked for, so there is still a block to allocate.
    const Case cases[] = {
        {"five", 4, 4}, {"five", 5, 5}, {"five", 6, 5}, {"big", 4096, 4096}, {"empty", 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.maxBytes));
        AllocationRegistry registry;
        std::uint8_t* block = nullptr;
        std::int32_t length = -1;
        EXPECT_EQ(LoadFileStart(dir.File(c.name), c.maxBytes, registry, &block, &length, 1), "");
        EXPECT_EQ(length, c.length);
        ASSERT_NE(block, nullptr);
        // The extra byte follows the bytes actually read, not the limit: for "five" with limit 6
        // it is block[5].
        EXPECT_EQ(block[length], 0);
    }
    AllocationRegistry registry;
    std::uint8_t* block = nullptr;
    std::int32_t length = -1;
    EXPECT_EQ(LoadFileStart(dir.File("none"), 8, registry, &block, &length, 1),
              dir.File("none") + "ファイルが見つかりません");
}

TEST(LoadWholeFile, ReportsEachFailureInItsOwnWords) {
    TempDir dir;
    WriteFile(dir.File("empty"), {});
    WriteFile(dir.File("plain"), {1});
    fs::create_directory(dir.File("folder"));
    struct Case {
        std::string name;
        std::string expected;
        bool storesLength;
    };
    // Only a path that does not exist gets the "not found" text; a folder, or a path leading
    // through a plain file, is reported as impossible to open. The empty file is opened and
    // measured, and with no extra bytes asked for it fails at the allocation.
    const Case cases[] = {
        {dir.File("missing"), dir.File("missing") + "ファイルが見つかりません", false},
        {dir.File("folder"), "ファイルをオープンできません", false},
        {dir.File("plain/below"), "ファイルをオープンできません", false},  // not a folder
        {dir.File("empty"), "メモリを確保できませんでした", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocationRegistry registry;
        // Gives block a starting value that is neither null nor a real result, so a pointer left
        // alone can be told from one set to null. The -7 does the same for the length.
        std::uint8_t untouched = 0;
        std::uint8_t* block = &untouched;
        std::int32_t length = -7;
        EXPECT_EQ(LoadWholeFile(c.name, registry, &block, &length, 0), c.expected);
        // Failures before the file is measured leave both outputs as they were; a failure at the
        // allocation has already stored the length 0 and stores a null block.
        EXPECT_EQ(length, c.storesLength ? 0 : -7);
        EXPECT_EQ(block, c.storesLength ? nullptr : &untouched);
    }
}

TEST(LoadWholeFile, UnreadableFileCannotBeOpened) {
    TempDir dir;
    WriteFile(dir.File("locked"), {1});
    fs::permissions(dir.File("locked"), fs::perms::none);
    // Each call uses its own registry and outputs, so the same check can run here or in the child
    // process.
    auto load = [&] {
        AllocationRegistry registry;
        std::uint8_t* block = nullptr;
        std::int32_t length = 0;
        return LoadWholeFile(dir.File("locked"), registry, &block, &length, 0);
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(load(), "ファイルをオープンできません");
        return;
    }
    // Permissions do not stop root: try as an unprivileged user in a child.
    fs::permissions(dir.File(""), fs::perms::owner_all | fs::perms::others_exec);
    // The privileges are dropped in a child because root cannot be regained after setuid, and the
    // remaining tests run in this process. The folder was opened to others for traversal just
    // before, so that the refusal comes from the file itself.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user id is dropped, the process may no longer change its
        // group. The result travels as the exit status, since a failed expectation in the child
        // would not reach the parent's report, and _exit skips the destructors and exit handlers
        // the child has inherited.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(!dropped ? 2 : load() == "ファイルをオープンできません" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if a signal ended the child, in which case there is no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not drop privileges, 1: wrong text";
}

// One record's bins, put at record `at` of an otherwise empty table.
struct RecordCase {
    // Also becomes the test's name through RecordCaseName, so it must stay unique after its
    // punctuation has turned into underscores.
    const char* what;
    std::vector<std::pair<int, std::uint16_t>> bins;
    // Total of the raw bins, odd ones and bin 0 included, before weighting and clamping.
    std::int32_t sum;
    // 1 when 16 times the odd bins exceeds the even bins. With 10 in bin 1 the odd side is 160:
    // against 160 in bin 2 the flag is 0, against 159 it is 1.
    std::int32_t flag;
    std::vector<std::pair<int, std::uint16_t>> prepared;  // value k -> expected
};

// Failures name the case, not its bytes.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.what;
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so "bin 18 by 1.25"
// becomes "bin_18_by_1_25".
std::string RecordCaseName(const ::testing::TestParamInfo<RecordCase>& info) {
    std::string name = info.param.what;
    for (char& ch : name) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

class PrepareRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PrepareRecord, GivesSumFlagAndPreparedValues) {
    const RecordCase& c = GetParam();
    // Record 0 is prepared over itself; later records over earlier ones.
    for (int at : {0, 1, 9000, kPatchCount - 1}) {
        SCOPED_TRACE(at);
        // The cast comes before the multiplication so that the product is computed as size_t.
        RawRecords records(static_cast<std::size_t>(kPatchCount) * kBinsPerRecord, 0);
        for (auto [bin, value] : c.bins) {
            records[static_cast<std::size_t>(at) * kBinsPerRecord + bin] = value;
        }
        // A neighbour full of ones shows any spill between records.
        const int neighbour = at == 0 ? 1 : at - 1;
        // Ones go into the even bins because those are the ones that reach the prepared values.
        for (int j = 0; j < kBinsPerRecord; j += 2) {
            records[static_cast<std::size_t>(neighbour) * kBinsPerRecord + j] = 1;
        }
        testing::PreparedTable prepared(records);
        const SpectrumTable& t = prepared.table();
        EXPECT_EQ(t.EntrySum[at], c.sum);
        EXPECT_EQ(t.OddBinFlag[at], c.flag);
        // Values the case does not list must be zero, so a bin landing at the wrong place fails
        // too.
        std::vector<std::uint16_t> expected(kPreparedValuesPerEntry, 0);
        for (auto [k, value] : c.prepared) {
            expected[k] = value;
        }
        EXPECT_EQ(std::vector<std::uint16_t>(t.Entry(at), t.Entry(at) + 64), expected);
        // Values 7 and 8 come from bins 14 and 16, which carry no extra weight, so the neighbour's
        // ones must still be ones.
        EXPECT_EQ(t.Entry(neighbour)[7], 1);
        EXPECT_EQ(t.Entry(neighbour)[8], 1);
    }
}

// Even bin 2k becomes value k; odd bins count in the sum and the flag but give no value. Up to bin
// 16 the weight is 1, and the cases above it fit 1 + (bin - 16) / 8: 1.25 for bin 18, 2 for bin
// 24, 14.75 for bin 126. Results are held to 16 bits: 4443 × 14.75 = 65534.25 gives 65534, while
// 4444 × 14.75 = 65549 is clamped to 65535.
INSTANTIATE_TEST_SUITE_P(
    Records, PrepareRecord,
    ::testing::Values(RecordCase{"zeros", {}, 0, 0, {}},
                      RecordCase{"only bin 0", {{0, 1000}}, 1000, 0, {{0, 1000}}},
                      RecordCase{
                          "odd weight equal to even", {{1, 10}, {2, 160}}, 170, 0, {{1, 160}}},
                      RecordCase{"odd weight above even", {{1, 10}, {2, 159}}, 169, 1, {{1, 159}}},
                      RecordCase{"only an odd bin", {{37, 500}}, 500, 1, {}},
                      RecordCase{"bin 16 unweighted", {{16, 777}}, 777, 0, {{8, 777}}},
                      RecordCase{"bin 18 by 1.25", {{18, 1000}}, 1000, 0, {{9, 1250}}},
                      RecordCase{"bin 24 by 2", {{24, 32767}}, 32767, 0, {{12, 65534}}},
                      RecordCase{"bin 24 clamped", {{24, 32768}}, 32768, 0, {{12, 65535}}},
                      RecordCase{"bin 126 by 14.75", {{126, 4443}}, 4443, 0, {{63, 65534}}},
                      RecordCase{"bin 126 clamped", {{126, 4444}}, 4444, 0, {{63, 65535}}},
                      RecordCase{"sum before weighting", {{126, 1000}}, 1000, 0, {{63, 14750}}}),
    RecordCaseName);

TEST(PrepareSpectrumTable, LargestValuesSumWithoutOverflow) {
    RawRecords records(static_cast<std::size_t>(kPatchCount) * kBinsPerRecord, 65535);
    testing::PreparedTable prepared(records);
    // 128 bins × 65535 = 8388480, far beyond 16 bits, so the sum needs the wider type.
    EXPECT_EQ(prepared.table().EntrySum[kPatchCount - 1], 8388480);
    EXPECT_EQ(prepared.table().OddBinFlag[5], 1);  // 16·64 odd bins against 63 even ones
}

TEST(LoadSpectrumTable, AcceptsAWholeTableAndRefusesWhatTheMatcherCannotUse) {
    TempDir dir;
    const auto bytes = ToFileBytes(MakeSyntheticRecords());
    const std::string name = dir.File("fm_table1.dat");

    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::string expected;
    };
    // Bytes after the last record are ignored, whatever they hold.
    auto longer = bytes;
    longer.resize(bytes.size() + 1000, 0xAB);
    RawRecords allFlagged(static_cast<std::size_t>(kPatchCount) * kBinsPerRecord, 0);
    for (int r = 0; r < kPatchCount; ++r) {
        // A lone 1 in bin 1 weighs 16 against an even side of 0, which flags the record. With all
        // records flagged the matcher has no candidate left, and the table is refused although its
        // size is right.
        allFlagged[static_cast<std::size_t>(r) * kBinsPerRecord + 1] = 1;
    }
    RawRecords oneCandidate = allFlagged;
    // Clearing the bin leaves entry 9 all zero and so unflagged, and one such entry is enough for
    // the table to be accepted.
    oneCandidate[9 * kBinsPerRecord + 1] = 0;  // entry 9 has MT 9

    const Case cases[] = {
        {"whole", bytes, ""},
        {"longer", longer, ""},
        {"empty", {}, "メモリを確保できませんでした"},
        {"one byte short",
         {bytes.begin(), bytes.end() - 1},
         std::string(kJapaneseTableTexts.tableTooShort)},
        {"one record short",
         {bytes.begin(), bytes.end() - 256},
         std::string(kJapaneseTableTexts.tableTooShort)},
        {"all flagged", ToFileBytes(allFlagged),
         std::string(kJapaneseTableTexts.tableWithoutCandidates)},
        {"one candidate", ToFileBytes(oneCandidate), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(name, c.file);
        AllocationRegistry registry;
        SpectrumTable table;
        EXPECT_EQ(LoadSpectrumTable(name, registry, table), c.expected);
        // The view points at values exactly when the load succeeded, so callers can test the
        // pointer.
        EXPECT_EQ(table.values != nullptr, c.expected.empty());
        // The check alone refuses the same files in the same words.
        EXPECT_EQ(CheckSpectrumTable(name), c.expected);
        EXPECT_EQ(CheckSpectrumTable(name, Language::kEnglish),
                  LoadSpectrumTable(name, registry, table, Language::kEnglish));
    }
    AllocationRegistry registry;
    SpectrumTable table;
    const std::string missing = LoadSpectrumTable(dir.File("missing.dat"), registry, table);
    EXPECT_NE(missing, "");
    EXPECT_EQ(CheckSpectrumTable(dir.File("missing.dat")), missing);
}

// Loading reads a whole table a slice at a time and prepares it straight into
// its block: the result must be the preparation in place, value for value.
TEST(LoadSpectrumTable, PreparesWhileReadingAsThePreparationInPlace) {
    TempDir dir;
    const RawRecords records = MakeSyntheticRecords(7);
    WriteFile(dir.File("table"), ToFileBytes(records));
    AllocationRegistry registry;
    SpectrumTable loaded;
    ASSERT_EQ(LoadSpectrumTable(dir.File("table"), registry, loaded), "");
    ASSERT_EQ(registry.count(), 1);
    testing::PreparedTable inPlace(records);
    const SpectrumTable& expected = inPlace.table();

    EXPECT_EQ(loaded.EntrySum, expected.EntrySum);
    EXPECT_EQ(loaded.OddBinFlag, expected.OddBinFlag);
    // Compares the raw bytes of all prepared values; the sums and flags above are held in the
    // table object, outside this block.
    EXPECT_EQ(std::memcmp(loaded.values, expected.values, kPreparedValueBytes), 0);
    EXPECT_EQ(std::memcmp(loaded.bounds, expected.bounds, sizeof(EntryBounds)), 0);
    // The bounds follow the values in the same block, as in place.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(loaded.bounds),
              reinterpret_cast<const std::uint8_t*>(loaded.values) + kPreparedValueBytes);
}

TEST(LargeBlock, ZeroedBlocksReadAsZeroAndAreUsable) {
    for (std::size_t size : {std::size_t{1}, std::size_t{1} << 20, std::size_t{5} << 20}) {
        SCOPED_TRACE(size);
        auto* block = static_cast<std::uint8_t*>(AllocateZeroedLargeBlock(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::count(block, block + size, 0), static_cast<std::ptrdiff_t>(size));
        // Writing over the whole block after the zero check shows that the memory is writable up
        // to its last byte, not just readable.
        std::memset(block, 0x5A, size);
        EXPECT_EQ(block[size - 1], 0x5A);
        FreeLargeBlock(block);
    }
}

TEST(LargeBlock, EveryByteAskedForIsUsable) {
    for (std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{1} << 20,
                             static_cast<std::size_t>(kPreparedBlockBytes), std::size_t{5} << 20}) {
        SCOPED_TRACE(size);
        auto* block = static_cast<std::uint8_t*>(AllocateLargeBlock(size));
        ASSERT_NE(block, nullptr);
        // Blocks start on a 64-byte boundary whatever their size, even for a single byte.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
        std::memset(block, 0xA5, size);
        EXPECT_EQ(block[0], 0xA5);
        EXPECT_EQ(block[size - 1], 0xA5);
        FreeLargeBlock(block);
    }
    FreeLargeBlock(nullptr);  // allowed, like delete
}

// The one owner of the table's memory: loading records one block, and the
// release frees every recorded block and leaves no view into them.
TEST(LoadedTable, OwnsTheViewAndReleasesEveryBlockWithIt) {
    TempDir dir;
    const std::string name = dir.File("fm_table1.dat");
    WriteFile(name, ToFileBytes(MakeSyntheticRecords()));
    AllocationRegistry registry;
    ASSERT_NE(registry.TrackedAlloc(100), nullptr);  // another long-lived block
    LoadedTable table(registry);
    // Taken before the first load, so the check after the release can show that the view object
    // itself stays in place and only its contents change.
    const SpectrumTable* view = &table.view();
    EXPECT_FALSE(table.loaded());

    ASSERT_EQ(table.Load(name), "");
    EXPECT_TRUE(table.loaded());
    EXPECT_EQ(registry.count(), 2);
    EXPECT_NE(table.view().values, nullptr);
    EXPECT_NE(table.view().bounds, nullptr);

    // Releases the whole registry, not just the table's block: the 100-byte block recorded above
    // goes too, and pointers to it are dangling afterwards.
    table.ReleaseAllBlocks();
    EXPECT_EQ(registry.count(), 0);
    EXPECT_FALSE(table.loaded());
    EXPECT_EQ(table.view().values, nullptr);
    EXPECT_EQ(table.view().bounds, nullptr);
    EXPECT_EQ(&table.view(), view);  // a converter holding the view keeps a valid object
    table.ReleaseAllBlocks();        // nothing left: no effect
    EXPECT_EQ(registry.count(), 0);

    // A failed load keeps its block recorded, unreleased, and loads nothing.
    WriteFile(name, {1, 2, 3});
    EXPECT_EQ(table.Load(name), std::string(kJapaneseTableTexts.tableTooShort));
    EXPECT_FALSE(table.loaded());
    EXPECT_EQ(registry.count(), 1);
}

TEST(LoadedTable, FreesItsOwnBlockOnReloadAndAtItsEnd) {
    TempDir dir;
    const std::string name = dir.File("fm_table1.dat");
    WriteFile(name, ToFileBytes(MakeSyntheticRecords()));
    AllocationRegistry registry;
    // Stands for a block of some other owner; it must outlive each reload and the table itself.
    void* other = registry.TrackedAlloc(100);
    {
        LoadedTable table(registry);
        ASSERT_EQ(table.Load(name), "");
        const void* first = table.view().values;
        ASSERT_EQ(registry.count(), 2);
        EXPECT_EQ(registry.slot(1), first);

        // A second load replaces the first block rather than adding one.
        ASSERT_EQ(table.Load(name), "");
        // Still two: the old table's block has left the registry and the new one has taken slot 1,
        // behind the other block. The addresses of the two tables are not compared, as an
        // allocator may hand out the same one again.
        EXPECT_EQ(registry.count(), 2);
        EXPECT_EQ(registry.slot(0), other);
        EXPECT_EQ(registry.slot(1), table.view().values);

        // A failed load frees the table it replaces; its own block stays
        // recorded, as the loader leaves it.
        WriteFile(name, {1, 2, 3});
        EXPECT_NE(table.Load(name), "");
        EXPECT_FALSE(table.loaded());
        EXPECT_EQ(registry.count(), 2);
        // The block of the failed load is not the table's to free, so it is released by hand. The
        // count of 2 after the next load then means the other block and the new table.
        registry.Release(registry.slot(1));

        WriteFile(name, ToFileBytes(MakeSyntheticRecords()));
        ASSERT_EQ(table.Load(name), "");
        EXPECT_EQ(registry.count(), 2);
    }
    // Gone with its owner; the other block is still there.
    ASSERT_EQ(registry.count(), 1);
    EXPECT_EQ(registry.slot(0), other);
}

}  // namespace
}  // namespace tembrix
