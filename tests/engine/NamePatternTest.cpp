/*
 * Checks how a pattern with fields in braces becomes an output name, which patterns are refused,
 * and how such a name is planned and then used for a move. The first two tests are tables of plain
 * string calls. The third changes one job and one list entry step by step, so each expectation
 * depends on the values set above it. The last one moves real files in a temporary folder and
 * looks at what is left on disc.
 */
#include "engine/NamePattern.h"

#include "engine/OutputNaming.h"
#include "engine/ToolFileList.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

// The tables rely on ExampleNameFields giving "Artist", "Album" and "Title" for the text fields
// that are not set here.
TNameFields Tagged() {
    TNameFields f = ExampleNameFields();
    f.AlbumArtist.clear(); // falls back to the artist
    f.Track = 7;
    f.Disc = 2;
    f.Year = 1999;
    f.Genre = "Rock";
    f.Filename = "source";
    return f;
}

} // namespace

TEST(NamePattern, ExpandsFieldsWithPlaceholdersPaddingAndPortableCharacters) {
    struct Case {
        const char* pattern;
        TNameFields fields;
        const char* expected;
    };
    // Without tags the text fields become "Unknown ..." and the numbers 0. {track} without a width
    // still pads to two digits and gives "00", while {disc} gives a plain "0".
    TNameFields empty;
    empty.Filename = "src";
    TNameFields slashes = Tagged();
    // Each forbidden character becomes one underscore and runs are not merged: the question mark,
    // the tab and "<" after "Live" give three of them.
    slashes.Title = "AC/DC: Live?\t<1>|\"x\"*\\";
    TNameFields dots = Tagged();
    dots.Album = "..";
    dots.Artist = ".";
    // The title is not blank, because its slash turns into an underscore before the spaces around
    // it are dropped, so "_" is left. The album is nothing but white space and counts as missing.
    TNameFields blank = Tagged();
    blank.Title = "  / ";
    blank.Album = " \n ";
    TNameFields various = Tagged();
    various.AlbumArtist = "Various";
    const Case cases[] = {
        {"{albumartist}/{album}/{track:02} - {title}", Tagged(), "Artist/Album/07 - Title"},
        {"{albumartist}/{album}/{track:02} - {title}", various, "Various/Album/07 - Title"},
        {"{artist}/{album}/{track:02} - {title}", empty,
         "Unknown Artist/Unknown Album/00 - Unknown Title"},
        {"{track} {disc} {disc:03} {year} {genre} {filename}", empty,
         "00 0 000 Unknown Year Unknown Genre src"},
        {"{TRACK:3}-{Disc}-{year}-{genre}-{filename}", Tagged(), "007-2-1999-Rock-source"},
        {"{title}", slashes, "AC_DC_ Live___1___x___"},
        // A value of dots never becomes a folder "." or "..", alone or with literal text.
        {"{album}/{artist}/{artist}./{title}", dots, "__/_/__/Title"},
        {"{album}/{title}", blank, "Unknown Album/_"},
        // Literal text is made portable too, keeping the pattern's own folders.
        {"a:b/{title}?", Tagged(), "a_b/Title_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamePatternProblem(c.pattern), "") << c.pattern;
        EXPECT_EQ(ExpandNamePattern(c.pattern, c.fields), c.expected) << c.pattern;
    }
    // A long value is cut at a character, within a portable name length.
    TNameFields longTitle = Tagged();
    // 150 letters of two bytes each make 300 bytes, over the limit of 200. An odd size afterwards
    // would mean that the cut went through the middle of a letter.
    longTitle.Title.clear();
    for (int i = 0; i < 150; ++i)
        longTitle.Title += "é";
    const std::string name = ExpandNamePattern("{title}", longTitle);
    EXPECT_LE(name.size(), 200u);
    EXPECT_EQ(name.size() % 2, 0u) << "no half character";
}

TEST(NamePattern, BadPatternsAreRefusedWithTheReason) {
    // The second value is only a part of the message, so the wording around it may change. Spaces
    // around a folder name do not hide it: " .. " is refused like ".." and " " like an empty name.
    // A width is accepted for numbers only, and neither 0 nor 100 is in its range.
    const std::pair<const char*, const char*> cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"{foo}", "unknown field {foo}"},
        {"{title", "unbalanced"},
        {"title}", "unbalanced"},
        {"{ti{tle}}", "unbalanced"},
        {"../{title}", "'..'"},
        {"{artist}/../{title}", "'..'"},
        {"{artist}/ .. /{title}", "'..'"},
        {"./{title}", "'.'"},
        {"/music/{title}", "relative"},
        {"{title}/", "empty file name"},
        {"{artist}//{title}", "empty folder name"},
        {"{artist}/ /{title}", "empty folder name"},
        {"{title:02}", "only {track} and {disc}"},
        {"{track:}", "width"},
        {"{track:x}", "width"},
        {"{track:0}", "width"},
        {"{track:100}", "width"},
    };
    for (const auto& [pattern, reason] : cases)
        EXPECT_NE(NamePatternProblem(pattern).find(reason), std::string::npos)
            << "'" << pattern << "' gave: " << NamePatternProblem(pattern);
}

TEST(NamePattern, PlannedNameKeepsStructureOnlyBelowTheFolderGiven) {
    TEncodeParams job;
    job.EncoderMode = emToMP3;
    job.CustomFolder = "/out/";
    TFileListItemEx e;
    e.Filename = "/music/A/x/y/song.flac";
    e.SourceRoot = "/music/A";
    EXPECT_EQ(PlannedOutputName(e, job), "/out/song.mp3") << "flat unless asked";
    job.KeepStructure = true;
    EXPECT_EQ(PlannedOutputName(e, job), "/out/x/y/song.mp3");
    e.SourceRoot = "/music/A/";
    EXPECT_EQ(PlannedOutputName(e, job), "/out/x/y/song.mp3");
    // The root is the file's own folder, so no folders remain between the two to be mirrored.
    e.SourceRoot = "/music/A/x/y";
    EXPECT_EQ(PlannedOutputName(e, job), "/out/song.mp3");
    e.SourceRoot.clear(); // a file given by itself
    EXPECT_EQ(PlannedOutputName(e, job), "/out/song.mp3");
    // This root does not contain the file. A relative path from it would start with ".." and lead
    // out of the output folder, so the name falls back to the flat one.
    e.SourceRoot = "/elsewhere";
    EXPECT_EQ(PlannedOutputName(e, job), "/out/song.mp3") << "nothing above the output folder";
    // Beside the source there is nothing to mirror; a pattern names it there.
    e.SourceRoot = "/music/A";
    // KeepStructure is still set here, which shows that it has no effect without an output folder.
    job.CustomFolder.clear();
    job.NamePattern = "{filename} ({track:02})";
    EXPECT_EQ(PlannedOutputName(e, job), "/music/A/x/y/song (00).mp3");
    job.CustomFolder = "/out/";
    EXPECT_EQ(PlannedOutputName(e, job), "/out/x/y/song (00).mp3");
}

TEST(NamePattern, MoveCreatesFoldersAndRemovesThemWhenTheMoveFails) {
    TempDir dir;
    const fs::path work = dir / "work";
    const fs::path out = dir / "out";
    fs::create_directories(work);
    fs::create_directories(out);
    TToolFileList list;
    WriteFile(work / "1.mp3", "one");
    WriteFile(work / "2.mp3", "two");
    list.AddFileEx((work / "1.mp3").string(), "/music/a.flac", "", -1, true, true, false);
    list.AddFileEx((work / "2.mp3").string(), "/music/b.flac", "", -1, true, true, false);
    // FinalName is used as it stands, and its missing folders are made on the way.
    list.Item(0).FinalName = (out / "Artist/Album/01 - a.mp3").string();
    // A folder name no file system takes: the move fails after "Other" was made.
    list.Item(1).FinalName = (out / "Other" / std::string(300, 'x') / "b.mp3").string();
    TEncodeParams job;
    job.EncoderMode = emToMP3;
    job.CustomFolder = out.string() + "/";
    const auto failures = RenameEncodedFiles(list, job, work.string());

    EXPECT_EQ(ReadFile(out / "Artist/Album/01 - a.mp3"), "one");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Index, 1u);
    EXPECT_EQ(failures[0].Reason, "file name too long");
    EXPECT_FALSE(fs::exists(out / "Other")) << "no empty folder stays behind";
}

} // namespace zelvic::test
