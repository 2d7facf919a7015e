/*
 * Checks how a converted file gets its final name and reaches its place, using real files in
 * temporary folders. The name is built from the source, the output folder and the encoder mode,
 * and a conflict policy decides what happens when it is taken. RenameEncodedFiles applies both to
 * a list whose entries carry the state: Filename is the source, OldFilename the temporary output
 * until a move succeeds and the final path afterwards, and FinalName a name planned beforehand.
 * Further tests cover moving and copying within and across file systems, and the scan that
 * collects files from folders.
 */
#include "engine/OutputNaming.h"

#include "app/ACGlobal.h"
#include "engine/RecursiveScan.h"
#include "engine/ToolFileList.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zelvic::test {

namespace fs = std::filesystem;

TEST(OutputNaming, FinalNameRule) {
    struct Case {
        std::string source, folder;
        TEncoderMode mode;
        std::string expected;
    };
    // Only the last extension is replaced, so Live.mp3.flac becomes Live.mp3.mp3, and a dot in a
    // folder name such as "a.b c" is not taken for one. An empty folder means beside the source,
    // where an MP3 encoded to MP3 gets its own path back.
    const Case cases[] = {
        {"/Music/Song.flac", "", emToMP3, "/Music/Song.mp3"},
        {"/Music/Song.flac", "/Out/", emToMP3, "/Out/Song.mp3"},
        {"/Music/Live.mp3.flac", "/Out/", emToMP3, "/Out/Live.mp3.mp3"},
        {"/Music/Song.mp3", "", emToMP3, "/Music/Song.mp3"},
        {"/Music/no extension", "/Out", emToOgg, "/Out/no extension.ogg"},
        {"/Mü sic/a.b c/Tï 'x' $(y).wv", "", emToM4A, "/Mü sic/a.b c/Tï 'x' $(y).m4a"},
        {"/Music/Song.flac", "", emToWAVPack, "/Music/Song.wv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFinalFilename(c.source, c.folder, c.mode), c.expected) << c.source;
    EXPECT_EQ(IncludeTrailingSeparator("/Out"), "/Out/");
    EXPECT_EQ(IncludeTrailingSeparator("/Out/"), "/Out/");
    // Empty stands for "beside the source" and must not turn into "/".
    EXPECT_EQ(IncludeTrailingSeparator(""), "");
}

TEST(OutputNaming, ConflictSettingMapsToJobFields) {
    // One job is used throughout, so each call also has to clear the flag that the call before it
    // set.
    TEncodeParams j;
    ApplyConflictPolicy(j, ConflictPolicyFromSetting(0));
    EXPECT_TRUE(j.OverwriteExistingFiles && !j.AppendNumberOnExistingFiles);
    ApplyConflictPolicy(j, ConflictPolicyFromSetting(2));
    EXPECT_TRUE(!j.OverwriteExistingFiles && j.AppendNumberOnExistingFiles);
    // 1 is the setting for skip. Values outside 0 to 2 end there too, as the choice that leaves
    // existing files alone.
    for (int v : {1, -1, 3, 99}) {
        EXPECT_EQ(ConflictPolicyFromSetting(v), cpSkip) << v;
        ApplyConflictPolicy(j, ConflictPolicyFromSetting(v));
        EXPECT_TRUE(!j.OverwriteExistingFiles && !j.AppendNumberOnExistingFiles);
    }
}

TEST(OutputNaming, ReplaceIllegalChars) {
    // Each of the nine characters becomes one replacement, so neighbouring parts of a name do not
    // run together.
    EXPECT_EQ(ReplaceIllegalChars(R"(a\b/c:d*e?f"g<h>i|j)", "_"), "a_b_c_d_e_f_g_h_i_j");
    // With an empty replacement the characters are dropped: 13:05:00 becomes 130500.
    EXPECT_EQ(ReplaceIllegalChars("2026-12-14 13:05:00", ""), "2026-12-14 130500");
    EXPECT_EQ(ReplaceIllegalChars("plain é", "_"), "plain é");
}

TEST(OutputNaming, UniqueNames) {
    TempDir dir;
    const std::string d = dir.path().string();
    WriteFile(dir / "a.mp3", "x");
    EXPECT_EQ(GetUniqueFilename(d, "a.mp3", "", ".mp3"), d + "/Copy of a.mp3");
    WriteFile(dir / "Copy of a.mp3", "x");
    // The first copy carries no number, so counting starts at 1 with the second.
    EXPECT_EQ(GetUniqueFilename(d, "a.mp3", "", ".mp3"), d + "/Copy (1) of a.mp3");
    // A free name gets no "Copy of", only the prefix and the new extension, and a folder that
    // already ends in a separator gets no second one.
    EXPECT_EQ(GetUniqueFilename(d + "/", "b.flac", "pre_", ".mp3"), d + "/pre_b.mp3");

    WriteFile(dir / "Song.mp3", "x");
    WriteFile(dir / "Song (1).mp3", "x");
    EXPECT_EQ(GetUniqueFilenameAppendNumber(d, "Song.mp3", "", ".mp3"), d + "/Song (2).mp3");
    EXPECT_EQ(GetUniqueFilenameAppendNumber(d, "Free.mp3", "", ".mp3"), d + "/Free.mp3");
    // A folder or a dangling link holds a name just as a file does.
    fs::create_directory(dir / "Dir.mp3");
    EXPECT_EQ(GetUniqueFilenameAppendNumber(d, "Dir.mp3", "", ".mp3"), d + "/Dir (1).mp3");
    // The link's target does not exist, so a test that follows links would call this name free.
    fs::create_symlink(dir / "nowhere", dir / "Link.mp3");
    EXPECT_EQ(GetUniqueFilenameAppendNumber(d, "Link.mp3", "", ".mp3"), d + "/Link (1).mp3");
    // Characters that are legal in a name here stay; a separator cannot.
    WriteFile(dir / "What? \"Live\".mp3", "x");
    EXPECT_EQ(GetUniqueFilenameAppendNumber(d, "What? \"Live\".mp3", "", ".mp3"),
              d + "/What? \"Live\" (1).mp3");
    // Left in place, the slash would make this a file b.mp3 in a folder a.
    EXPECT_EQ(GetUniqueFilename(d, "a/b.mp3", "", ".mp3"), d + "/a_b.mp3");

    // A plan numbering many sources of one name: each name is tried once, the
    // numbers go on where the last source left them.
    std::set<std::string> claimed;
    int asked = 0;
    // A name counts as taken when it is on disk or was handed out earlier in the plan, since
    // planned files do not exist yet. The counter shows how many names were tried.
    const auto taken = [&](const std::string& n) {
        ++asked;
        return NameTaken(n) || claimed.count(n) > 0;
    };
    long next = 0;
    // Song.mp3 and Song (1).mp3 exist, so the first round ends at 2. The later rounds try the
    // plain name and then go straight to the number kept in next.
    for (const char* want : {"Song (2).mp3", "Song (3).mp3", "Song (4).mp3"}) {
        asked = 0;
        claimed.insert(GetUniqueFilenameAppendNumber(d, "Song.mp3", "", ".mp3", taken, &next));
        // The set is sorted, and with one-digit numbers the newest name is also the greatest, so
        // the last element is the one just added.
        EXPECT_EQ(*claimed.rbegin(), d + "/" + want);
    }
    // asked is reset in each round, so this is the count of the last one: Song.mp3, then Song
    // (4).mp3.
    EXPECT_EQ(asked, 2) << "the plain name and the first number not handed out";
    EXPECT_EQ(next, 5);
}

namespace {

// A converted entry: its temporary output in the work folder holds text.
void AddConverted(TToolFileList& list, const fs::path& work, const std::string& tmpName,
                  const std::string& source, const std::string& text) {
    WriteFile(work / tmpName, text);
    // The entry counts as converted from the start. A test that wants a failed conversion clears
    // Modified afterwards.
    list.AddFileEx((work / tmpName).string(), source, "", -1, true, true, false);
}

// A work folder, an output folder and a source folder with an empty list and an MP3 job. The paths
// are built from dir, so dir has to be declared before them. The names hold spaces, braces and a
// non-ASCII letter, so a path that is split or expanded on the way would show up as a missing
// file.
struct RenameFixture {
    TempDir dir;
    fs::path work = dir / "work {RUN}";
    fs::path out = dir / "out é";
    fs::path music = dir / "music";
    TToolFileList list;
    TEncodeParams job;
    std::vector<std::string> log;

    RenameFixture() {
        fs::create_directories(work);
        fs::create_directories(out);
        fs::create_directories(music);
        job.EncoderMode = emToMP3;
        job.CustomFolder = out.string() + "/";
        // The job only points at the list. A copy of the fixture would still point at the list of
        // the original.
        job.FileList = &list;
    }
    // Does the rename as set up so far and keeps its log lines in log. The failures returned name
    // entries by their index in the list.
    std::vector<TMoveFailure> Run() {
        return RenameEncodedFiles(list, job, work.string(),
                                  [&](const std::string& l) { log.push_back(l); });
    }
};

} // namespace

TEST(RenameEncodedFiles, MovesConvertedFilesAndLeavesFailedOnesAlone) {
    RenameFixture f;
    // The program log receives the outcome of every move.
    auto programLog = std::make_shared<TLogger>();
    // Capturing has to be on before the rename runs, as the lines are read back from this logger
    // at the end.
    programLog->SetCapture(true);
    TACPaths paths;
    paths.ConfigHome = f.dir / "config";
    paths.ShareFolder = paths.ExecutableFolder = f.dir / "bin";
    paths.TempFolder = paths.MusicFolder = f.dir.path();
    TACGlobalScope context(
        std::make_unique<TACGlobal>(paths, programLog, std::make_unique<TSessionSecretStore>()));

    // The name is full of characters a shell would act on and has to arrive unchanged. The source
    // itself is never written: the rename needs its name only.
    AddConverted(f.list, f.work, "{1}.mp3", (f.music / "It's $(x); `y`.flac").string(), "new1");
    AddConverted(f.list, f.work, "{2}.mp3", (f.music / "failed.flac").string(), "new2");
    // Marks the conversion as failed although its temporary output exists. That output must not
    // reach the output folder, and it goes with the work folder.
    f.list.Item(1).Modified = false;
    f.list.AddFileEx((f.work / "{3}.mp3").string(), (f.music / "lost.flac").string(), "", -1, true,
                     true, false); // converted, but the output is gone
    f.Run();

    const std::string final1 = (f.out / "It's $(x); `y`.mp3").string();
    EXPECT_EQ(ReadFile(final1), "new1");
    // After a successful move OldFilename holds the final path, while Filename still names the
    // source. The failed entry below keeps its temporary path.
    EXPECT_EQ(f.list.Item(0).OldFilename, final1);
    EXPECT_EQ(f.list.Item(0).Filename, (f.music / "It's $(x); `y`.flac").string());
    EXPECT_FALSE(fs::exists(f.out / "failed.mp3"));
    EXPECT_EQ(f.list.Item(1).OldFilename, (f.work / "{2}.mp3").string());
    EXPECT_FALSE(fs::exists(f.work)) << "the work folder goes at the end";
    ASSERT_GE(f.log.size(), 3u);
    EXPECT_EQ(f.log[0], "DestFile(5): " + final1);
    EXPECT_EQ(f.log[1], "SourceFile: " + (f.work / "{1}.mp3").string());
    EXPECT_EQ(f.log[2], "File renamed to: " + final1);
    const auto captured = programLog->Captured();
    auto logged = [&](const std::string& text) {
        // Compares the end of each line only, so anything the logger puts in front does not
        // matter.
        return std::any_of(captured.begin(), captured.end(), [&](const std::string& l) {
            return l.size() >= text.size() &&
                   l.compare(l.size() - text.size(), text.size(), text) == 0;
        });
    };
    EXPECT_TRUE(logged("File renamed to: " + final1));
    EXPECT_FALSE(logged("Unable to rename file: " + (f.work / "{2}.mp3").string()))
        << "a failed conversion is not moved at all";
}

TEST(RenameEncodedFiles, BesideTheSourceWithEachConflictPolicy) {
    struct Case {
        const char* name;
        TConflictPolicy policy;
        std::string expectedFile;     // where the new output ends up, "" if nowhere
        std::string expectedExisting; // contents of the existing Song.mp3 afterwards
        const char* logLine;
    };
    // Song.mp3 and Song (1).mp3 both exist before the run, so numbering has to arrive at 2. With
    // skip the new output ends up nowhere.
    const Case cases[] = {
        {"overwrite", cpOverwrite, "Song.mp3", "new", "File renamed to: "},
        {"number", cpAppendNumber, "Song (2).mp3", "old", "File renamed to: "},
        {"skip", cpSkip, "", "old", "Unable to rename file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenameFixture f;
        // Without a custom folder the output goes beside the source, where the existing files are.
        f.job.CustomFolder.clear();
        ApplyConflictPolicy(f.job, c.policy);
        WriteFile(f.music / "Song.mp3", "old");
        WriteFile(f.music / "Song (1).mp3", "older");
        AddConverted(f.list, f.work, "{1}.mp3", (f.music / "Song.flac").string(), "new");
        f.Run();
        EXPECT_EQ(ReadFile(f.music / "Song.mp3"), c.expectedExisting);
        EXPECT_EQ(ReadFile(f.music / "Song (1).mp3"), "older");
        if (!c.expectedFile.empty()) {
            EXPECT_EQ(ReadFile(f.music / c.expectedFile), "new");
            EXPECT_EQ(f.list.Item(0).OldFilename, (f.music / c.expectedFile).string());
        }
        // rfind with position 0 tests for a prefix. The target is logged first even when the move
        // is then refused, and the last line tells the outcome.
        EXPECT_EQ(f.log[0].rfind("DestFile(6): ", 0), 0u) << f.log[0];
        EXPECT_EQ(f.log.back().rfind(c.logLine, 0), 0u) << f.log.back();
        // The work folder goes after a refused move as well, and the output that found no place
        // goes with it.
        EXPECT_FALSE(fs::exists(f.work));
    }
}

TEST(RenameEncodedFiles, NeverReplacesASourceOfTheRunHoweverItIsSpelt) {
    struct Case {
        const char* name;
        TConflictPolicy policy;
        bool linked;        // the output folder reached through a link to the source's
        const char* output; // where the output lands beside the source; none: refused
    };
    // The source is an MP3 encoded to MP3, so its output gets the source's own name. Overwrite
    // does not cover that case: it is refused, while numbering steps aside to a (1).mp3.
    const Case cases[] = {
        {"overwrite, beside", cpOverwrite, false, nullptr},
        {"overwrite, through a linked folder", cpOverwrite, true, nullptr},
        {"skip", cpSkip, false, nullptr},
        {"number, through a linked folder", cpAppendNumber, true, "a (1).mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenameFixture f;
        // Gives the source folder a second path. link/a.mp3 and music/a.mp3 are one file, which
        // comparing the path texts would not show.
        fs::create_directory_symlink(f.music, f.dir / "link");
        f.job.CustomFolder = c.linked ? (f.dir / "link").string() + "/" : "";
        ApplyConflictPolicy(f.job, c.policy);
        WriteFile(f.music / "a.mp3", "source");
        AddConverted(f.list, f.work, "{1}.mp3", (f.music / "a.mp3").string(), "encoded");
        const auto failures = f.Run();
        EXPECT_EQ(ReadFile(f.music / "a.mp3"), "source");
        if (c.output) {
            EXPECT_TRUE(failures.empty());
            EXPECT_EQ(ReadFile(f.music / c.output), "encoded");
        } else {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].Index, 0u);
            // Skip gives this reason too, although the target also exists, so being a source of
            // the run takes precedence.
            EXPECT_EQ(failures[0].Reason, "it would replace a source of this run");
        }
    }
}

TEST(RenameEncodedFiles, PlannedNamesAreKeptAndNumberingAvoidsThem) {
    RenameFixture f;
    ApplyConflictPolicy(f.job, cpAppendNumber);
    AddConverted(f.list, f.work, "{1}.mp3", (f.music / "d1" / "a.flac").string(), "first");
    AddConverted(f.list, f.work, "{2}.mp3", (f.music / "d2" / "a.flac").string(), "second");
    // The plan as made before the run: both sources would be a.mp3, so the second was given number
    // 1.
    f.list.Item(0).FinalName = (f.out / "a.mp3").string();
    f.list.Item(1).FinalName = (f.out / "a (1).mp3").string();
    // Takes the first entry's planned name before the move. That entry needs a new number, and a
    // (1).mp3 is not on disk yet but is promised to the second entry, so it has to become a
    // (2).mp3.
    WriteFile(f.out / "a.mp3", "came during the run");
    EXPECT_TRUE(f.Run().empty());
    EXPECT_EQ(ReadFile(f.out / "a.mp3"), "came during the run");
    EXPECT_EQ(ReadFile(f.out / "a (1).mp3"), "second") << "the name planned for it";
    EXPECT_EQ(ReadFile(f.out / "a (2).mp3"), "first");
}

TEST(RenameEncodedFiles, TwoSourcesWithOneFinalNameNeverOverwriteEachOther) {
    // Both sources lead to x.mp3 and the first in the list gets it. Even with overwrite the second
    // may not replace it, because the policy covers files from before the run and not results of
    // the run itself.
    for (const TConflictPolicy policy : {cpAppendNumber, cpOverwrite, cpSkip}) {
        SCOPED_TRACE(static_cast<int>(policy));
        RenameFixture f;
        ApplyConflictPolicy(f.job, policy);
        AddConverted(f.list, f.work, "{1}.mp3", (f.music / "x.flac").string(), "from flac");
        AddConverted(f.list, f.work, "{2}.mp3", (f.music / "x.ogg").string(), "from ogg");
        const auto failures = f.Run();
        EXPECT_EQ(ReadFile(f.out / "x.mp3"), "from flac");
        if (policy == cpAppendNumber) {
            EXPECT_TRUE(failures.empty());
            EXPECT_EQ(ReadFile(f.out / "x (1).mp3"), "from ogg");
        } else {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].Index, 1u);
            EXPECT_EQ(failures[0].Reason, "another file of this run has the same output name");
        }
    }
}

TEST(OutputNaming, SkipPrePassMarksEntriesWhoseOutputExists) {
    TempDir dir;
    WriteFile(dir / "a.mp3", "x");
    WriteFile(dir / "b.flac", "x");
    WriteFile(dir / "b.mp3", "x");
    WriteFile(dir / "c.flac", "x");
    TToolFileList list;
    for (const char* n : {"a.mp3", "b.flac", "c.flac"})
        list.AddFile((dir / n).string(), -1, true);

    // a.mp3 is marked because its output would be a.mp3 itself, b.flac because b.mp3 exists.
    // c.flac has no c.mp3 and stays.
    auto skipped = MarkExistingOutputsSkipped(list, "", emToMP3);
    ASSERT_EQ(skipped.size(), 2u) << "same format beside the source: its own name exists";
    EXPECT_EQ(skipped[0].FinalName, (dir / "a.mp3").string());
    EXPECT_EQ(skipped[1].Source, (dir / "b.flac").string());
    TToolFileList rest;
    // Copies only the entries that were not marked, which leaves the list still to be converted.
    rest.CopyFromWithSkipCheck(list);
    ASSERT_EQ(rest.Count(), 1u);
    EXPECT_EQ(rest.Item(0).Filename, (dir / "c.flac").string());

    TToolFileList again;
    again.AddFile((dir / "a.mp3").string(), -1, true);
    // The same file is not skipped when the output goes to another folder: what counts is whether
    // the output exists, not whether the formats match.
    EXPECT_TRUE(MarkExistingOutputsSkipped(again, (dir / "elsewhere").string(), emToMP3).empty());
}

TEST(MoveFileSafely, RefusesAnExistingTargetUnlessReplacing) {
    TempDir dir;
    WriteFile(dir / "src", "new");
    WriteFile(dir / "dst", "old");
    const TFileStatus refused =
        MoveFileSafely((dir / "src").string(), (dir / "dst").string(), false);
    // The status converts to false on failure and then carries the reason in Cause. A refusal has
    // to leave both files as they were.
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.Cause, "file exists");
    EXPECT_EQ(ReadFile(dir / "dst"), "old");
    EXPECT_TRUE(fs::exists(dir / "src"));
    EXPECT_TRUE(MoveFileSafely((dir / "src").string(), (dir / "dst").string(), true));
    EXPECT_EQ(ReadFile(dir / "dst"), "new");
    EXPECT_FALSE(fs::exists(dir / "src"));
    EXPECT_FALSE(MoveFileSafely((dir / "missing").string(), (dir / "x").string(), false));
    // A failed move must not leave an empty target behind.
    EXPECT_FALSE(fs::exists(dir / "x"));
}

namespace {

// A folder on /dev/shm (a tmpfs on Linux) named after here, when that is another file
// system than here's (the test folder usually is); else empty.
fs::path OnSecondFileSystem(const TempDir& here) {
    struct stat a {
    }, b{};
    // Equal device numbers mean one file system. A failed stat gives an empty path as well, so the
    // caller skips its test instead of failing it.
    if (::stat("/dev/shm", &b) != 0 || ::stat(here.path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
        return {};
    // Only the path is made here. It lies outside the TempDir, so the caller has to create the
    // folder and remove it again.
    return fs::path("/dev/shm") / here.path().filename();
}

} // namespace

TEST(MoveFileSafely, CrossesFileSystems) {
    TempDir here;
    const fs::path other = OnSecondFileSystem(here);
    if (other.empty()) GTEST_SKIP() << "no second file system to move across";
    fs::create_directory(other);
    // 3 MiB. A plain rename cannot cross file systems, so the content has to be copied and the
    // source removed.
    const std::string big(3 << 20, 'z');
    WriteFile(here / "src.mp3", big);
    ::chmod((here / "src.mp3").c_str(), 0640);
    WriteFile(other / "taken.mp3", "keep");

    EXPECT_FALSE(
        MoveFileSafely((here / "src.mp3").string(), (other / "taken.mp3").string(), false));
    EXPECT_EQ(ReadFile(other / "taken.mp3"), "keep");
    EXPECT_TRUE(MoveFileSafely((here / "src.mp3").string(), (other / "moved.mp3").string(), false));
    EXPECT_EQ(ReadFile(other / "moved.mp3"), big);
    EXPECT_FALSE(fs::exists(here / "src.mp3"));
    // The mode 0640 set on the source has to come along, which a newly created file would not have
    // by itself.
    EXPECT_EQ(fs::status(other / "moved.mp3").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::size_t leftovers = 0;
    // Counts names ending in .part, each comparison adding 0 or 1. Neither the refused nor the
    // finished move may leave one.
    for (const auto& e : fs::directory_iterator(other))
        leftovers += e.path().extension() == ".part";
    EXPECT_EQ(leftovers, 0u);
    fs::remove_all(other);
}

// The private copy of a source: the kernel copies within one file system (a tmpfs
// cannot reflink, so copy_file_range does it there), read and write across two; each
// way is a whole copy that a later change of the source leaves alone.
TEST(CopyToNewFile, TakesTheCheapestWayAndStaysPrivate) {
    TempDir here;
    const fs::path shm = OnSecondFileSystem(here);
    if (shm.empty()) GTEST_SKIP() << "no tmpfs beside the test folder";
    fs::create_directory(shm);
    std::string audio(5 << 20, '\0');
    // Fills 5 MiB with changing bytes. In a block of equal bytes a piece copied to the wrong place
    // would go unnoticed.
    for (std::size_t i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<char>((i * 2654435761u) >> 13);
    const fs::path source = shm / "source.flac";
    WriteFile(source, audio);
    struct Case {
        const char* what;
        fs::path target;
        TCopyWay way;
    } cases[] = {
        {"same tmpfs", shm / "copy.flac", TCopyWay::InKernel},
        {"across file systems", here / "copy.flac", TCopyWay::ReadWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with a way that neither case expects, so a result that was never written fails
        // the check below.
        TCopyWay way = TCopyWay::Reflink;
        ASSERT_TRUE(CopyToNewFile(source.string(), c.target.string(), &way));
        EXPECT_EQ(way, c.way);
        EXPECT_EQ(ReadFile(c.target), audio);
        // The copy is readable and writable by its owner alone.
        EXPECT_EQ(fs::status(c.target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(CopyToNewFile(source.string(), c.target.string())) << "a name taken";
    }
    // The source rewritten in place and cut short: both copies keep what they had.
    {
        // Opened without O_TRUNC, so the same file is changed in place. A copy that was really a
        // hard link would change with it.
        const int fd = ::open(source.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "changed", 7, 4096), 7);
        // Cuts the source from 5 MiB to 1 MiB. The bytes written at 4096 lie in the part that
        // stays.
        ASSERT_EQ(::ftruncate(fd, 1 << 20), 0);
        ::close(fd);
    }
    for (const Case& c : cases)
        EXPECT_EQ(ReadFile(c.target), audio) << c.what;

    // The plain way alone, as a file system without either fast way would give.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open((shm / "plain").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    TCopyWay way = TCopyWay::Reflink;
    // Both files are on the tmpfs where the kernel copied before, so ReadWrite here shows that the
    // way passed in holds the copy to the plain one.
    EXPECT_TRUE(CopyWholeFile(in, out, "plain", TCopyWay::ReadWrite, &way));
    EXPECT_EQ(way, TCopyWay::ReadWrite);
    ::close(in);
    ::close(out);
    // Compared with the source as it is now, changed and 1 MiB long, and not with the bytes it
    // started with.
    EXPECT_EQ(ReadFile(shm / "plain"), ReadFile(source));
    fs::remove_all(shm);
}

TEST(RecursiveScan, FindsMatchingNonEmptyFilesInEveryFolder) {
    TempDir dir;
    fs::create_directories(dir / "sub" / ".hidden");
    WriteFile(dir / "b.FLAC", "x");
    WriteFile(dir / "a.mp3", "x");
    WriteFile(dir / "empty.mp3", "");
    WriteFile(dir / "notes.txt", "x");
    WriteFile(dir / "sub" / "c.Mp3", "x");
    WriteFile(dir / "sub" / ".hidden" / "d.ogg", "x");
    // A link back to the top folder. Following it would list the same files again at ever deeper
    // paths.
    fs::create_directory_symlink(dir.path(), dir / "sub" / "loop");

    TRecursiveScan scan;
    scan.AddDirectories(dir.path().string(), "*.MP3;*.flac;*.ogg;");
    // The list is sorted by path, so .hidden comes before c.Mp3. The masks match in either letter
    // case, and the empty file is missing.
    const std::vector<std::string> expected{(dir / "a.mp3").string(), (dir / "b.FLAC").string(),
                                            (dir / "sub" / ".hidden" / "d.ogg").string(),
                                            (dir / "sub" / "c.Mp3").string()};
    EXPECT_EQ(scan.FileList(), expected);

    scan.AddDirectories(dir.path().string(), "*.mp3");
    // The list is replaced by each call and not added to: four entries before, now a.mp3 and
    // sub/c.Mp3.
    EXPECT_EQ(scan.FileList().size(), 2u) << "a single mask without a semicolon still counts";
    scan.AddDirectories(dir.path().string(), "*.*");
    // The four audio files and notes.txt. The empty file is left out even by *.*.
    EXPECT_EQ(scan.FileList().size(), 5u);
    scan.AddSingleDirectory(dir.path().string(), "*.MP3;*.*;");
    // A file is listed once for each mask it matches: one hit for *.MP3 and three for *.*, with
    // the subfolders left out.
    EXPECT_EQ(scan.FileList().size(), 4u) << "a.mp3 twice, b.FLAC and notes.txt";
    scan.AddDirectories((dir / "missing").string(), "*.*");
    // A folder that does not exist adds nothing, and the four entries from before are gone.
    EXPECT_TRUE(scan.FileList().empty());
    // An output folder below the folder scanned is left out, however it is spelt.
    scan.SetExcludedFolder((dir / "sub" / "loop" / "sub").string());
    scan.AddDirectories(dir.path().string(), "*.MP3;*.flac;*.ogg;");
    // sub/loop/sub leads back through the link to sub itself, so both files below sub drop out and
    // the two at the top remain.
    EXPECT_EQ(scan.FileList(),
              (std::vector<std::string>{(dir / "a.mp3").string(), (dir / "b.FLAC").string()}));
}

} // namespace zelvic::test
