/*
 * Drives TToolFileList through its public calls: adding, renaming, copying between lists,
 * filtering, skipping and clearing entries. Real files are written only where the result depends
 * on whether an entry's file exists; the other tests use bare names that need nothing on disk.
 * Within a test the steps build on the list left by the earlier ones, so their order matters. The
 * last test repeats the changing operations and uses AddFile as a probe after them, to show that
 * duplicates are still recognised.
 */
#include "engine/ToolFileList.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <regex>
#include <stdexcept>

namespace zelvic::test {

TEST(ToolFileList, AddFileKeepsOneEntryPerNameAndIdWithCaseCounting) {
    TempDir dir;
    WriteFile(dir / "a.mp3", "x");
    const std::string a = (dir / "a.mp3").string();
    const std::string upper = (dir / "A.mp3").string();

    // Four calls leave three entries: the second call repeats both name and id, the third differs
    // in letter case, and the fourth has the same name under id 7.
    TToolFileList list;
    list.AddFile(a, -1, true);
    list.AddFile(a, -1, true);
    list.AddFile(upper, -1, true);
    list.AddFile(a, 7, false);
    ASSERT_EQ(list.Count(), 3u);

    const auto& first = list.Item(0);
    EXPECT_EQ(first.Filename, a);
    EXPECT_TRUE(first.Exists);
    EXPECT_FALSE(first.Modified);
    EXPECT_TRUE(first.CopyOriginalContents);
    EXPECT_EQ(first.DatabaseID, -1);
    // The pattern is a random (version 4) UUID in upper case with braces: the third group starts
    // with 4, the fourth with 8, 9, A or B.
    EXPECT_TRUE(std::regex_match(
        first.CacheFilename,
        std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})")))
        << first.CacheFilename;
    EXPECT_NE(first.CacheFilename, list.Item(1).CacheFilename);
    // Only a.mp3 was written, so this holds on a file system that tells letter case apart.
    EXPECT_FALSE(list.Item(1).Exists) << "A.mp3 does not exist";
    EXPECT_EQ(list.Item(2).DatabaseID, 7);
}

TEST(ToolFileList, CopiesAreIndependentAndDropVolumeFields) {
    TToolFileList a;
    a.AddFileEx("old", "src", "{C}", -1, true, true, false);
    a.Item(0).NewVolumeID = 5;
    a.Item(0).NewVolumeName = "vol";
    a.Item(0).Skipped = true;

    TToolFileList b;
    // The entry already in b shows that CopyFrom replaces the contents: the count is 1 afterwards,
    // not 2.
    b.AddFileEx("x", "y", "z", 1, false, false, false);
    b.CopyFrom(a);
    ASSERT_EQ(b.Count(), 1u);
    EXPECT_EQ(b.Item(0).OldFilename, "old");
    EXPECT_TRUE(b.Item(0).Skipped) << "CopyFrom keeps Skipped";
    EXPECT_EQ(b.Item(0).NewVolumeID, 0);
    EXPECT_EQ(b.Item(0).NewVolumeName, "");

    b.UpdateFilenames(0, "tmp", "out");
    EXPECT_EQ(a.Item(0).Filename, "src") << "entries are copied, never shared";

    // A copy that emptied its target before reading the source would lose everything here.
    b.CopyFrom(b); // onto itself
    EXPECT_EQ(b.Count(), 1u);
}

TEST(ToolFileList, CopyFromFlagsFilterModifiedAndExisting) {
    TempDir dir;
    WriteFile(dir / "here.flac", "x");
    TToolFileList a;
    // The three entries are modified and present, modified and missing, and unmodified and
    // present. The first flag keeps the two modified ones; the second flag also drops gone.flac,
    // which leaves one.
    a.AddFileEx("", (dir / "here.flac").string(), "", -1, true, true, false);
    a.AddFileEx("", (dir / "gone.flac").string(), "", -1, true, true, false);
    a.AddFileEx("", (dir / "here.flac").string(), "", -1, false, true, false);
    TToolFileList b;
    b.CopyFrom(a, true, false);
    EXPECT_EQ(b.Count(), 2u);
    b.CopyFrom(a, true, true);
    EXPECT_EQ(b.Count(), 1u);
}

TEST(ToolFileList, SkipCheckAndSkippedByFilename) {
    TToolFileList a;
    a.AddFileEx("", "one", "", -1, false, true, false);
    a.AddFileEx("", "two", "", -1, false, true, false);
    a.SetSkippedByFilename("TWO", true); // letter case counts: nothing
    a.SetSkippedByFilename("missing", true);
    EXPECT_FALSE(a.Item(0).Skipped || a.Item(1).Skipped);

    a.SetSkippedByFilename("two", true);
    TToolFileList b;
    b.CopyFromWithSkipCheck(a);
    ASSERT_EQ(b.Count(), 1u);
    EXPECT_EQ(b.Item(0).Filename, "one");

    a.SetSkippedByFilename("one", true);
    // With both entries skipped the copy is empty, and "one" from the copy before must not stay
    // behind in b.
    b.CopyFromWithSkipCheck(a);
    EXPECT_EQ(b.Count(), 0u);
}

TEST(ToolFileList, IndexesAreCheckedAndClearResetsWarning) {
    TToolFileList a;
    a.AddFileEx("", "one", "", -1, false, true, false);
    a.UpdateFilename(0, "uno");
    // The vector starts with an entry so that a GetFileList that only appended would be noticed.
    std::vector<std::string> names{"stale"};
    a.GetFileList(names);
    EXPECT_EQ(names, std::vector<std::string>{"uno"});
    EXPECT_THROW(a.Item(1), std::out_of_range);
    EXPECT_THROW(a.UpdateFilename(1, "x"), std::out_of_range);
    EXPECT_THROW(a.UpdateFilenames(99, "x", "y"), std::out_of_range);

    // Set by hand, so that the false after ClearList can only come from the reset.
    a.FWMAWarningShown = true;
    a.ClearList();
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_FALSE(a.FWMAWarningShown);
}

// The duplicate check of AddFile answers from an index beside the list: every
// operation that changes the list must keep it in step.
TEST(ToolFileList, DuplicateCheckFollowsEveryChangeOfTheList) {
    TToolFileList list;
    // Adds name and tells whether it was taken as new.
    const auto added = [&](const std::string& name, std::int32_t id = -1) {
        // A name taken as new really goes into the list, so a probe that returns true also changes
        // what later probes find.
        const std::size_t before = list.Count();
        list.AddFile(name, id, true);
        return list.Count() > before;
    };
    list.AddFileEx("", "a", "", -1, false, false, false);
    list.AddFileEx("", "a", "", -1, false, false, false); // AddFileEx takes duplicates
    EXPECT_FALSE(added("a"));
    EXPECT_TRUE(added("a", 3));

    list.UpdateFilename(0, "b");
    EXPECT_FALSE(added("a")) << "the second entry still has the name";
    EXPECT_FALSE(added("b"));
    list.UpdateFilenames(1, "tmp", "c");
    // The entry under id 3 is still called "a", but the check pairs name with id, so "a" with id
    // -1 is new.
    EXPECT_TRUE(added("a")) << "no entry has the name any more";
    EXPECT_FALSE(added("c"));

    TToolFileList other;
    other.AddFileEx("", "x", "", -1, true, false, false);
    other.AddFileEx("", "y", "", -1, false, false, false);
    other.Item(1).Skipped = true;
    // Only x is flagged modified, so the list is now just x; the probes then add b and y.
    list.CopyFrom(other, true);
    EXPECT_TRUE(added("b")) << "gone with the copy";
    EXPECT_FALSE(added("x"));
    EXPECT_TRUE(added("y")) << "filtered out by the copy";

    list.CopyFromWithSkipCheck(other);
    EXPECT_FALSE(added("x"));
    EXPECT_TRUE(added("y")) << "skipped entries are not copied";
    // Copying the list onto itself must not leave the index empty: y, added just before, is still
    // found.
    list.CopyFrom(list);
    EXPECT_FALSE(added("y"));

    list.ClearList();
    EXPECT_TRUE(added("x"));
    EXPECT_EQ(list.Count(), 1u);
}

} // namespace zelvic::test
