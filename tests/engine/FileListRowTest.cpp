// The rows of the main window's file list: what is read from a file, how it is shown
// and how rows compare; and the reader that streams them in batches.

#include "engine/FileListRow.h"

#include "engine/FileListReader.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

TFileListRow Row(std::string name, std::uint32_t seconds = 0, std::uint64_t size = 0) {
    TFileListRow r;
    r.Filename = r.Artist = r.Title = r.Album = r.Format = std::move(name);
    r.Duration = r.Bitrate = seconds;
    r.Size = size;
    return r;
}

} // namespace

TEST(FileListRow, DisplayTexts) {
    struct Case {
        TFileListRow Row;
        TFileListColumn Column;
        const char* Text;
    };
    const std::uint64_t MB = 1024 * 1024;
    TFileListRow tagged;
    tagged.Title = RowTitleText("Song", "Live", "Club Mix");
    tagged.Album = RowAlbumText("Album", "Disc 2");
    const Case cases[] = {
        {Row("", 0), flcLength, "00:00"},
        {Row("", 61), flcLength, "01:01"},
        {Row("", 6007), flcLength, "100:07"},
        {Row("", 128), flcBitrate, "128 kbps"},
        {Row("", 0, 0), flcSize, "0.00 MB"},
        {Row("", 0, 1024 * MB), flcSize, "1024.00 MB"},
        {Row("", 0, 1025 * MB), flcSize, "1.00 GB"},
        // Past 2 and 4 GiB: no wrap into a negative or small number.
        {Row("", 0, 3 * 1024 * MB), flcSize, "3.00 GB"},
        {Row("", 0, 5 * 1024 * MB + 512 * MB), flcSize, "5.50 GB"},
        {tagged, flcTitle, "Song [Live] (Club Mix)"},
        {tagged, flcAlbum, "Album [Disc 2]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowText(c.Row, c.Column), c.Text) << c.Text;
    EXPECT_EQ(RowTitleText("Song", "", "Remix"), "Song (Remix)");
    EXPECT_EQ(RowAlbumText("Album", ""), "Album");
    for (auto c : {flcLength, flcBitrate, flcSize})
        EXPECT_TRUE(IsNumberColumn(c));
    for (auto c : {flcFilename, flcArtist, flcTitle, flcAlbum, flcFormat})
        EXPECT_FALSE(IsNumberColumn(c));
}

TEST(FileListRow, TextsCompareNaturallyAndNumbersByValue) {
    EXPECT_LT(CompareRows(Row("Track 2"), Row("track 10"), flcTitle), 0);
    EXPECT_GT(CompareRows(Row("Track 10"), Row("Track 9"), flcFilename), 0);
    EXPECT_EQ(CompareRows(Row("ABBA"), Row("abba"), flcArtist), 0);
    EXPECT_LT(CompareRows(Row("x", 9), Row("x", 10), flcLength), 0);
    EXPECT_LT(CompareRows(Row("x", 0, 2ull << 30), Row("x", 0, 5ull << 30), flcSize), 0);
    EXPECT_GT(CompareRows(Row("x", 0, 5ull << 30), Row("x", 0, 1ull << 30), flcSize), 0);
}

TEST(FileListRow, ReadsTagsAndStreamOfARealFile) {
    TempDir dir;
    const fs::path mp3 = dir / "song.mp3";
    MakeLameMp3(mp3, 3, {"--tt", "Title", "--ta", "Artist", "--tl", "Album"});
    const TFileListRow r = ReadFileListRow(mp3.string());
    EXPECT_EQ(r.Filename, mp3.string());
    EXPECT_EQ(r.Artist, "Artist");
    EXPECT_EQ(r.Title, "Title");
    EXPECT_EQ(r.Album, "Album");
    EXPECT_EQ(r.Duration, 3u);
    EXPECT_EQ(r.Bitrate, 128u);
    EXPECT_EQ(r.Size, fs::file_size(mp3));
    EXPECT_EQ(r.Format, "MPEG");
    EXPECT_EQ(r.ReadError, "");
}

TEST(FileListRow, FilesThatCannotBeReadKeepTheirRow) {
    LogCapture log;
    TempDir dir;
    // Gone before it was read.
    const TFileListRow gone = ReadFileListRow((dir / "gone.mp3").string());
    EXPECT_EQ(gone.Filename, (dir / "gone.mp3").string());
    EXPECT_EQ(gone.ReadError, "no such file or folder");
    EXPECT_EQ(gone.Format, "");
    EXPECT_TRUE(log.Logged({"gone.mp3", "no such file or folder"}));

    // Not audio at all: shown for what it is, with its size.
    WriteFile(dir / "junk.mp3", std::string(5000, 'j'));
    const TFileListRow junk = ReadFileListRow((dir / "junk.mp3").string());
    EXPECT_EQ(junk.Size, 5000u);
    EXPECT_EQ(junk.Duration, 0u);
    EXPECT_EQ(junk.Format, "unknown") << "the user's word, not the reader's";

    // A name that is no UTF-8, with a line break: the bytes stay as they are.
    const std::string odd = (dir / "bad\xff\nname.mp3").string();
    MakeLameMp3(odd, 1);
    const TFileListRow r = ReadFileListRow(odd);
    EXPECT_EQ(r.Filename, odd);
    EXPECT_EQ(r.Format, "MPEG");

    // A pipe in a file's place is looked at, never waited on.
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0644), 0);
    EXPECT_EQ(ReadFileListRow((dir / "pipe.mp3").string()).ReadError, "not a regular file");

    // A file of 3 GiB (sparse): its size, not a negative number.
    const fs::path big = dir / "big.wav";
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 3ll << 30), 0);
        ::close(fd);
    }
    EXPECT_EQ(ReadFileListRow(big.string()).Size, 3ull << 30);
}

TEST(FileListReader, CollectsWhatEachKindOfSourceStandsFor) {
    TempDir dir;
    const fs::path album = dir / "album";
    fs::create_directories(album / ".hidden");
    fs::create_directories(album / "sub");
    WriteFile(album / "1.mp3", "x");
    WriteFile(album / "empty.mp3", "");
    WriteFile(album / "notes.txt", "x");
    WriteFile(album / ".hidden" / "2.FLAC", "x");
    WriteFile(album / "sub" / "3.ogg", "x");
    fs::create_directory_symlink(album, album / "sub" / "loop"); // never followed
    WriteFile(dir / "loose.aac", "");
    WriteFile(dir / "loose.txt", "x");

    const std::string audio = "*.MP3;*.FLAC;*.OGG;*.AAC";
    auto collect = [&](std::vector<TAddSource> sources, const std::string& folderMasks) {
        std::vector<std::string> names;
        for (const auto& f : TFileListReader::CollectFiles(sources, folderMasks, audio))
            names.push_back(fs::relative(f, dir.path()).string());
        return names;
    };
    using V = std::vector<std::string>;
    // A dropped folder: every subfolder, hidden ones too, by the audio masks; empty
    // files are not taken. Dropped files: known types only, also when empty; a name
    // that is not there adds nothing.
    EXPECT_EQ(collect({{(dir / "loose.txt").string(), TAddSource::akDropped},
                       {album.string(), TAddSource::akDropped},
                       {(dir / "loose.aac").string(), TAddSource::akDropped},
                       {(dir / "missing.mp3").string(), TAddSource::akDropped}},
                      "*.*"),
              (V{"album/.hidden/2.FLAC", "album/1.mp3", "album/sub/3.ogg", "loose.aac"}));
    // Add Folders: the folder masks; a folder on its own without its subfolders.
    EXPECT_EQ(collect({{album.string(), TAddSource::akFolderTree}}, "*.OGG;*.TXT;"),
              (V{"album/notes.txt", "album/sub/3.ogg"}));
    EXPECT_EQ(collect({{album.string(), TAddSource::akFolderOnly}}, "*.mp3"), (V{"album/1.mp3"}));
    // The open-file dialog's choice is taken as it is.
    EXPECT_EQ(collect({{(dir / "loose.txt").string(), TAddSource::akFile}}, ""), (V{"loose.txt"}));
}

TEST(FileListReader, StreamsRowsInOrderInBatchesAndCanBeCancelled) {
    TempDir dir;
    MakeLameMp3(dir / "one.mp3", 1, {"--ta", "Someone"});
    const int count = 700;
    std::vector<TAddSource> sources;
    for (int i = 0; i < count; ++i) {
        const fs::path f = dir / ("f" + std::to_string(i) + ".mp3");
        fs::copy_file(dir / "one.mp3", f);
        sources.push_back({f.string(), TAddSource::akFile});
    }
    // One that went missing in between: it still gets its row.
    sources.insert(sources.begin() + 5, {(dir / "gone.mp3").string(), TAddSource::akFile});

    std::mutex lock;
    std::vector<TFileListRow> rows;
    std::size_t batches = 0, largest = 0;
    int doneCalls = 0;
    bool wasCancelled = true;
    {
        TFileListReader reader(sources, "", "");
        reader.Start(
            [&](std::vector<TFileListRow> batch) {
                std::lock_guard<std::mutex> g(lock);
                ++batches;
                largest = std::max(largest, batch.size());
                for (auto& r : batch)
                    rows.push_back(std::move(r));
            },
            [&](bool cancelled, const std::string& failure) {
                ++doneCalls;
                wasCancelled = cancelled;
                EXPECT_EQ(failure, "");
            });
        reader.Wait();
    }
    ASSERT_EQ(rows.size(), sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i)
        ASSERT_EQ(rows[i].Filename, sources[i].Path) << i;
    EXPECT_EQ(rows[5].ReadError, "no such file or folder");
    EXPECT_EQ(rows[6].Artist, "Someone");
    EXPECT_GE(batches, 3u);
    EXPECT_LE(largest, TFileListReader::kBatchRows);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_FALSE(wasCancelled);

    // Cancelled after the first batch: it stops, says so, and what came stays whole.
    rows.clear();
    std::atomic<bool> cancelledSeen{false};
    {
        TFileListReader reader(sources, "", "");
        reader.Start(
            [&](std::vector<TFileListRow> batch) {
                std::lock_guard<std::mutex> g(lock);
                for (auto& r : batch)
                    rows.push_back(std::move(r));
                reader.Cancel();
            },
            [&](bool cancelled, const std::string&) { cancelledSeen = cancelled; });
        reader.Wait();
    }
    EXPECT_TRUE(cancelledSeen);
    EXPECT_LT(rows.size(), sources.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].Filename, sources[i].Path);
}

} // namespace zelvic::test
