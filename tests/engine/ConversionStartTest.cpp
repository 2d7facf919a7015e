// What the main window does around a run without a window: the list it keeps after
// the run, the sources it deletes when asked, the temporary files it clears.

#include "engine/ConversionStart.h"

#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace zelvic::test {

namespace fs = std::filesystem;

// The run's result holds the output in OldFilename and the source in Filename. The kept list needs
// them the other way round, so that the next run starts from the converted files.
TEST(ConversionStart, ListAfterTheRunHasSourceAndOutputSwapped) {
    TToolFileList result;
    result.AddFileEx("/out/a.mp3", "/src/a.flac", "{GUID}", -1, true, true, false);
    result.AddFileEx("", "/src/b.flac", "{GUID2}", 7, false, false, true);
    TToolFileList kept;
    // An entry from before the run, which rebuilding must drop: the count below is 2, not 3.
    kept.AddFile("/stale", -1, true);
    RebuildFileListFromResult(result, kept);
    ASSERT_EQ(kept.Count(), 2u);
    EXPECT_EQ(kept.Item(0).OldFilename, "/src/a.flac");
    EXPECT_EQ(kept.Item(0).Filename, "/out/a.mp3");
    // The "{GUID}" given above must not be carried over.
    EXPECT_EQ(kept.Item(0).CacheFilename, "");
    EXPECT_TRUE(kept.Item(0).Modified);
    EXPECT_TRUE(kept.Item(0).Exists);
    EXPECT_EQ(kept.Item(1).DatabaseID, 7);
    EXPECT_FALSE(kept.Item(1).Modified);
    EXPECT_TRUE(kept.Item(1).CopyOriginalContents);

    // The files of a run: each path once, in order.
    TToolFileList run;
    // The second "/a" is dropped and the first keeps its place.
    BuildToolFileList({"/a", "/b", "/a"}, run);
    ASSERT_EQ(run.Count(), 2u);
    EXPECT_EQ(run.Item(1).Filename, "/b");
}

// Of four entries only done.flac may go. The others each miss one condition: failed.flac was not
// converted, lost.flac has no output on disk, and same.mp3 is its own output seen through the
// link.
TEST(ConversionStart, DeletesOnlySourcesWhoseVerifiedOutputIsAnotherExistingFile) {
    LogCapture log;
    TempDir dir;
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "out");
    fs::create_directory_symlink(dir / "src", dir / "link");
    for (const char* n : {"done.flac", "failed.flac", "lost.flac", "same.mp3"})
        WriteFile(dir / "src" / n, "audio");
    WriteFile(dir / "out" / "done.mp3", "new");

    TToolFileList list; // as rebuilt after a run: OldFilename the source
    auto add = [&](const fs::path& source, const fs::path& output, bool converted) {
        list.AddFileEx(source.string(), output.string(), "", -1, converted, true, false);
    };
    add(dir / "src" / "done.flac", dir / "out" / "done.mp3", true);
    add(dir / "src" / "failed.flac", dir / "out" / "failed.mp3", false);
    add(dir / "src" / "lost.flac", dir / "out" / "lost.mp3", true); // output gone
    // Its own output under another spelling: it must stay.
    add(dir / "src" / "same.mp3", dir / "link" / "same.mp3", true);

    // With false nothing is deleted, even for the good entry. This has to run before the call with
    // true, which removes done.flac.
    EXPECT_TRUE(DeleteConvertedSources(list, false).empty()) << "outputs never decoded";
    EXPECT_TRUE(fs::exists(dir / "src" / "done.flac"));
    const auto deleted = DeleteConvertedSources(list, true);
    // The returned list names exactly what was removed.
    EXPECT_EQ(deleted, std::vector<std::string>{(dir / "src" / "done.flac").string()});
    EXPECT_FALSE(fs::exists(dir / "src" / "done.flac"));
    EXPECT_TRUE(fs::exists(dir / "out" / "done.mp3"));
    for (const char* n : {"failed.flac", "lost.flac", "same.mp3"})
        EXPECT_TRUE(fs::exists(dir / "src" / n)) << n;
}

TEST(ConversionStart, ClearsOnlyTheTemporaryPropertyFiles) {
    TempDir dir;
    // Two names have the prefixes to be cleared. In "xprop_1" the prefix is not at the start, so
    // that file must stay.
    for (const char* n : {"prop_{1}.jpg", "te_{2}.ID32", "other.txt", "xprop_1"})
        WriteFile(dir / n, "x");
    // A folder with a matching prefix is not a file and must be left alone.
    fs::create_directories(dir / "prop_folder");
    DeleteTemporaryPropertyFiles(dir.path().string());
    EXPECT_FALSE(fs::exists(dir / "prop_{1}.jpg"));
    EXPECT_FALSE(fs::exists(dir / "te_{2}.ID32"));
    EXPECT_TRUE(fs::exists(dir / "other.txt"));
    EXPECT_TRUE(fs::exists(dir / "xprop_1"));
    EXPECT_TRUE(fs::exists(dir / "prop_folder"));
    DeleteTemporaryPropertyFiles(""); // no folder: nothing happens
}

TEST(ConversionStart, SkippedPlanEntriesCarryTheirReasons) {
    std::vector<TPlannedFile> plan = {{"/a", "/o/a", pdNewFile},
                                      {"/b", "/o/b", pdSkipExists},
                                      {"/c", "/o/c", pdNumber},
                                      {"/d", "/d", pdSkipIsSource}};
    // The entries that convert, pdNewFile and pdNumber, are left out. The others keep the plan's
    // order, and the function passed in supplies the wording of each reason.
    const auto items = PlanSkippedItems(plan, [](TPlanDecision d) { return PlanSkipReason(d); });
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Filename, "/b");
    EXPECT_EQ(items[0].Reason, "the output exists");
    EXPECT_EQ(items[1].Filename, "/d");
    EXPECT_EQ(items[1].Reason, "the output would replace the source");
}

} // namespace zelvic::test
