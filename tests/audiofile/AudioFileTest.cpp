/*
 * Builds small audio files from generated frames and tags, loads them and compares the reported
 * tags, audio bounds and text properties with the sizes of the pieces. The file type follows from
 * the name, the leading tag and the tags at the end then narrow the audio range, and a parser that
 * finds nothing hands over to the one for unknown files. Several tests load one file after another
 * into the same object, so they also show that a load replaces the earlier state. Later parts
 * cover the ID3v2.4 footer, with a save, and offsets beyond 2 GiB.
 */
#include "audiofile/AudioFile.h"

#include "audiofile/AudioFixtures.h"
#include "audiofile/FileDescription.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic::test {

namespace fs = std::filesystem;

TEST(AudioFile, ContainerComesFromTheExtensionAlone) {
    const TQFDAudioFile f;
    // None of these files exists, so the answer can come only from the name. Letter case does not
    // count, only the last extension does ("x.mp3.txt" is unknown), and a dot in a folder name is
    // no extension. Similar names differ: .l3 is a Lyrics3 cache, .l32 is unknown.
    const std::pair<const char*, TQFDAudioFileFileTypes> cases[] = {
        {"SONG.Mp3", aftMPEG},     {"song.MP3", aftMPEG},
        {"a.mp2", aftMPEG},        {"x.wvc", aftWavePack},
        {"x.wv", aftWavePack},     {"x.l32", aftUnknown},
        {"x.l3", aftLyrics3Cache}, {"x.mp4", aftM4A},
        {"x.m4b", aftM4A},         {"x.FLA", aftFLAC},
        {"x.flac", aftFLAC},       {"x.ogg", aftOGG},
        {"x.mpc", aftMPEGPlus},    {"x.mp+", aftMPEGPlus},
        {"x.ape", aftMonkey},      {"x.wma", aftWMA},
        {"x.aac", aftAAC},         {"x.id32", aftID3v2Cache},
        {"x.wave", aftWAVE},       {"/dir.mp3/noext", aftUnknown},
        {"x.mp3.txt", aftUnknown},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(f.DetectFileType(name), type) << name;
}

TEST(AudioFile, MissingFileRaisesAndUnreadableFileReturnsFalse) {
    TempDir dir;
    TQFDAudioFile f;
    const std::string missing = (dir / "none.mp3").string();
    // Caught by hand because the message is checked too: it has to name the path. FAIL is reached
    // only if nothing was thrown.
    try {
        f.LoadFromFile(missing);
        FAIL() << "no exception";
    } catch (const EQFDAudioFile& e) {
        EXPECT_EQ(std::string(e.what()), "File not found (" + missing + ")");
    }
    // A missing file and a folder raise; a file that is there but cannot be used returns false.
    // LoadError gives the reason in either case.
    EXPECT_THROW(f.LoadFilePropertiesFromFile(missing), EQFDAudioFile);
    EXPECT_EQ(f.LoadError(), "no such file or folder");
    fs::create_directory(dir / "folder.mp3");
    EXPECT_THROW(f.LoadFromFile((dir / "folder.mp3").string()), EQFDAudioFile);
    EXPECT_EQ(f.LoadError(), "is a folder");
    // A device (like a FIFO) is refused at once, never read or waited for.
    EXPECT_FALSE(f.LoadFromFile("/dev/null"));
    EXPECT_EQ(f.LoadError(), "not a regular file");
    WriteFile(dir / "fine.mp3", CBRFrames(10));
    EXPECT_TRUE(f.LoadFromFile((dir / "fine.mp3").string()));
    // A successful load clears the error of the one before.
    EXPECT_EQ(f.LoadError(), "");

    // Permission bits do not stop root. The skip comes this late so that the checks above run for
    // every user.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const fs::path locked = dir / "locked.mp3";
    WriteFile(locked, CBRFrames(10));
    ::chmod(locked.c_str(), 0);
    EXPECT_FALSE(f.LoadFromFile(locked.string()));
    EXPECT_EQ(f.LoadError(), "permission denied");
    // Type and name are set even though the file could not be opened; only Exists tells that
    // nothing was read.
    EXPECT_EQ(f.ActiveFileType(), aftMPEG);
    EXPECT_EQ(f.ActiveFilename(), locked.string());
    EXPECT_FALSE(f.ActiveFileClass().Exists());
}

TEST(AudioFile, TagsAtBothEndsPlaceTheAudio) {
    TempDir dir;
    const std::string id3 = ID3v2WithTitle("v2 title");
    const std::string frames = CBRFrames(100);
    const std::string lyrics = Lyrics3v2Tag({{"ETT", "L3 title"}, {"LYR", "la la"}});
    const std::string v1 =
        ID3v1Tag("v1 title", "v1 artist", "v1 album", "2003", "v1 comment", 9, 17);
    const fs::path path = dir / "all.mp3";
    // The order on disc is ID3v2, frames, Lyrics3v2, ID3v1, so each expected offset below is the
    // sum of the sizes in front of it.
    WriteFile(path, id3 + frames + lyrics + v1);

    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(path.string()));
    const TContainedTags tags = f.GetTags();
    EXPECT_TRUE(tags.ID3v2);
    EXPECT_TRUE(tags.ID3v1);
    EXPECT_TRUE(tags.Lyrics3v2);
    EXPECT_FALSE(tags.APEv2);
    EXPECT_EQ(f.AudioStartPosition(), id3.size());
    EXPECT_EQ(f.AudioEndPosition(), id3.size() + frames.size());
    EXPECT_EQ(f.AudioDataSize(), frames.size());
    EXPECT_EQ(f.ID3v1Offset(), static_cast<int32_t>(id3.size() + frames.size() + lyrics.size()));
    EXPECT_EQ(f.Lyrics3v2Size(), static_cast<int32_t>(lyrics.size()));
    // Compares addresses: the active class must be the MPEG object itself, not a copy or the
    // parser for unknown files.
    EXPECT_EQ(&f.ActiveFileClass(), static_cast<const TQFDAbstractFile*>(&f.MPEGObject()));
    EXPECT_EQ(f.MPEGObject().Frame().StreamPosition, static_cast<int64_t>(id3.size()));

    int64_t start = 0, end = 0;
    // Works without an object and must come to the same bounds as the full load.
    TQFDAudioFile::GetAudioStartAndEndPositionFromFile(path.string(), start, end);
    EXPECT_EQ(start, static_cast<int64_t>(id3.size()));
    EXPECT_EQ(end, static_cast<int64_t>(id3.size() + frames.size()));

    // Skipping ID3v1 also hides the Lyrics3v2 tag in front of it.
    ASSERT_TRUE(f.LoadFromFile(path.string(), true));
    EXPECT_FALSE(f.GetTags().ID3v1);
    EXPECT_FALSE(f.GetTags().Lyrics3v2);
    // With both end tags ignored, their bytes count as audio and the range runs to the end of the
    // file.
    EXPECT_EQ(f.AudioEndPosition(), f.ActiveFileClass().FileSize());
}

TEST(AudioFile, ExtensionThatLiesFallsBackToTheUnknownParser) {
    TempDir dir;
    // A FLAC stream named .mp3: MPEG finds no frame; tags are still read as for MPEG.
    const fs::path flac = MakeFFmpegAudio(dir.path(), "real.flac", {"-c:a", "flac"}, 1);
    const fs::path named = dir / "fake.mp3";
    WriteFile(named, ReadFile(flac) + ID3v1Tag("T", "A", "B", "1999", "C", 2, 0));
    TQFDAudioFile f;
    // The load succeeds even though no MPEG frame is found; ActiveFileType keeps the type from the
    // name, and IsUnknownFile tells which parser answers.
    ASSERT_TRUE(f.LoadFromFile(named.string()));
    EXPECT_EQ(f.ActiveFileType(), aftMPEG);
    EXPECT_FALSE(f.MPEGObject().Exists());
    EXPECT_TRUE(f.IsUnknownFile());
    EXPECT_EQ(f.ActiveFileClass().Version(), "N/A");
    EXPECT_EQ(f.ActiveFileClass().FileSize(), fs::file_size(named));
    // The title comes from the ID3v1 tag appended to the FLAC stream.
    EXPECT_EQ(f.GetTitle(), "T");

    // MP3 data named .flac: the FLAC container does not recognise it either.
    const fs::path mp3 = dir / "fake.flac";
    WriteFile(mp3, CBRFrames(20));
    ASSERT_TRUE(f.LoadFromFile(mp3.string()));
    EXPECT_EQ(f.ActiveFileType(), aftFLAC);
    EXPECT_TRUE(f.IsUnknownFile());
    EXPECT_EQ(f.ActiveFileClass().FileType(), "DB");
}

TEST(AudioFile, LeadingID3v2OfOtherContainers) {
    TempDir dir;
    const std::string id3 = ID3v2WithTitle("t");
    TQFDAudioFile f;
    // Musepack: measured and skipped, then dropped from the model; the audio
    // starts behind it all the same.
    WriteFile(dir / "a.mpc", id3 + std::string(3000, 'm'));
    ASSERT_TRUE(f.LoadFromFile((dir / "a.mpc").string()));
    EXPECT_FALSE(f.GetTags().ID3v2);
    // The tag is reported as absent, yet its bytes must not be counted as audio.
    EXPECT_EQ(f.AudioStartPosition(), id3.size());
    // FLAC: only marked as there; Monkey's Audio: loaded although not supported.
    WriteFile(dir / "a.flac", id3 + std::string(3000, 'f'));
    ASSERT_TRUE(f.LoadFromFile((dir / "a.flac").string()));
    EXPECT_TRUE(f.GetTags().ID3v2);
    WriteFile(dir / "a.ape", id3 + std::string(3000, 'a'));
    ASSERT_TRUE(f.LoadFromFile((dir / "a.ape").string()));
    EXPECT_TRUE(f.GetTags().ID3v2);
    // Support and presence are separate: the tag of the .ape file is loaded and supplies the title
    // although the format does not support it.
    EXPECT_FALSE(f.SupportsID3v2());
    EXPECT_EQ(f.AudioStartPosition(), id3.size());
    EXPECT_EQ(f.GetTitle(), "t");
}

TEST(AudioFile, BadInputNeverCrashes) {
    TempDir dir;
    const std::string id3 = ID3v2WithTitle("t");
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Strings with zero bytes need an explicit length. The size 7F 7F 7F 7F holds 7 bits per byte,
    // 268435455, far beyond the file. "000031" claims 31 bytes before a 15-byte trailer, where
    // only the ID3v2 tag lies. In the last case 00 00 01 00 means 128, exactly one ID3v1 tag, so
    // the ID3v2 tag covers the whole file.
    const Case cases[] = {
        {"empty", ""},
        {"a few bytes", "ID3"},
        {"no valid frame", std::string(50000, '\x7F')},
        {"ID3v2 larger than the file", std::string("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10) + "xx"},
        {"Lyrics3v2 size before the start", "LYRICSBEGIN999999LYRICS200"},
        {"Lyrics3v2 overlapping the ID3v2 tag", id3 + "000031LYRICS200"},
        {"ID3v1 only", ID3v1Tag("", "", "", "", "", -1, 255)},
        {"ID3v1 inside an ID3v2 tag",
         std::string("ID3\x03\x00\x00\x00\x00\x01\x00", 10) + ID3v1Tag("a", "", "", "", "", 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir / "bad.mp3";
        WriteFile(path, c.bytes);
        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(path.string()));
        EXPECT_TRUE(f.ActiveFileClass().Exists());
        // The upper bounds also catch a wrapped subtraction: an end before the start would turn
        // into a huge unsigned number.
        EXPECT_LE(f.AudioEndPosition(), c.bytes.size());
        EXPECT_LE(f.AudioDataSize(), c.bytes.size());
        (void)f.GetTitle();
        ASSERT_TRUE(f.LoadFilePropertiesFromFile(path.string()));
    }
}

TEST(AudioFile, TextPropertiesFollowTheMPEGChain) {
    TempDir dir;
    const fs::path path = dir / "chain.mp3";
    const std::string frames = CBRFrames(20);
    // Lyrics3v2 outranks ID3v1 for the fields both have; ID3v1 fills the rest.
    WriteFile(path,
              frames + Lyrics3v2Tag({{"ETT", "  L3 title "}, {"LYR", "words"}, {"AUT", "author"}}) +
                  ID3v1Tag("v1 title", "v1 artist", "", "1987", "", 4, 8));
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(path.string()));
    // The spaces around the stored Lyrics3v2 title are trimmed.
    EXPECT_EQ(f.GetTitle(), "L3 title");
    EXPECT_EQ(f.GetArtist(), "v1 artist");
    EXPECT_EQ(f.GetLyrics(), "words");
    EXPECT_EQ(f.GetGenre(), "Jazz");
    EXPECT_EQ(f.GetAlbum(), "");
    EXPECT_EQ(f.GetLyricist(), ""); // AUT is not one of the Lyrics3v2 properties
    EXPECT_EQ(f.GetCurrentTrack(), 4);
    // Numbers and years that no tag holds read as -1, whereas a missing rating reads as 0.
    EXPECT_EQ(f.GetTotalTrack(), -1);
    EXPECT_EQ(f.GetCurrentCD(), -1);
    // The ID3v1 year counts as the release date only; the recording date stays unset.
    EXPECT_EQ(f.GetReleaseDate().Year, 1987);
    EXPECT_EQ(f.GetRecordingDate().Year, -1);
    EXPECT_EQ(f.GetRating(), 0);

    // A Lyrics3 cache: only Lyrics3v2 answers, and the ID3v1 leftovers do not exist.
    const fs::path cache = dir / "chain.l3";
    WriteFile(cache, Lyrics3v2Tag({{"ETT", "L3 title"}}));
    ASSERT_TRUE(f.LoadFromFile(cache.string()));
    EXPECT_EQ(f.GetTitle(), "L3 title");
    EXPECT_EQ(f.GetArtist(), "");
    EXPECT_FALSE(f.GetTags().ID3v1);

    // A reused object forgets the tags the next file does not have.
    const fs::path bare = dir / "bare.mp3";
    WriteFile(bare, frames);
    ASSERT_TRUE(f.LoadFromFile(bare.string()));
    EXPECT_EQ(f.GetTitle(), "");
    EXPECT_EQ(f.GetCurrentTrack(), -1);
}

} // namespace zelvic::test

namespace zelvic::test {

namespace {

std::string SyncSafe(uint32_t n) {
    // Puts 7 bits into each byte and leaves the top bit clear, as ID3v2 sizes require: 200 becomes
    // 00 00 01 48. Only values below 2^28 fit.
    return {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
}

} // namespace

// Version 2.4 may end its tag with a 10-byte copy of the header ("3DI"), which the
// size in the header leaves out. It belongs to the tag: the audio starts behind
// it and a save replaces it. Other versions have no footer, whatever the flag.
TEST(AudioFile, ID3v24FooterBelongsToTheTag) {
    TempDir dir;
    const fs::path plain = MakeLameMP3(dir.path(), "plain.mp3", {"-b", "128"}, 2);
    const std::string audio = ReadFile(plain);
    const std::string pcm = DecodePcm(plain);
    ASSERT_FALSE(pcm.empty());
    // One frame of 19 bytes: id 4, size 4, flags 2, then a body of 9, which is the encoding byte
    // and the eight letters. A size below 128 has the same bytes in 2.3 and 2.4, so one frame
    // serves both versions.
    const std::string title = "TIT2" + SyncSafe(9) + std::string(2, '\0') + '\0' + "Footnote";
    struct Case {
        const char* what;
        int version;
        bool footer;
        // The header takes 10 bytes, the frame 19 and a footer 10 more: 39 with a footer, 29
        // without.
        size_t tagBytes; // what the audio file object must count
    };
    const Case cases[] = {
        {"2.4 with its footer", 4, true, 10 + title.size() + 10},
        {"2.4 flag without a footer", 4, false, 10 + title.size()},
        {"2.3 has no footer", 3, false, 10 + title.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Version, revision 0 and the flag 0x10, which announces a footer in 2.4; then the size
        // 19, which counts neither header nor footer. All cases set the flag, so the reader has to
        // look at the version and at the bytes themselves.
        const std::string flagsAndSize =
            std::string{char(c.version), 0, 0x10} + SyncSafe(uint32_t(title.size()));
        const std::string tag =
            "ID3" + flagsAndSize + title + (c.footer ? "3DI" + flagsAndSize : std::string());
        const fs::path file = dir / "tagged.mp3";
        WriteFile(file, tag + audio);

        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(file.string()));
        EXPECT_EQ(f.GetTitle(), "Footnote");
        EXPECT_EQ(f.AudioStartPosition(), c.tagBytes);
        EXPECT_EQ(f.ID3v2Size(), static_cast<int64_t>(c.tagBytes));
        // The first frame must be found where the tag really ends; a footer counted wrongly would
        // shift it by 10 bytes.
        EXPECT_EQ(f.MPEGObject().Frame().StreamPosition, static_cast<int64_t>(tag.size()));

        // A save replaces the whole tag, footer and all: the audio follows it unchanged.
        f.ID3v2Tag().SetTextFrame("TIT2", "Longer title than before");
        f.ID3v2Tag().SaveToFile(file.string());
        const std::string saved = ReadFile(file);
        TQFDAudioFile again;
        ASSERT_TRUE(again.LoadFromFile(file.string()));
        EXPECT_EQ(again.GetTitle(), "Longer title than before");
        // Must be fatal, because substr throws when its start lies past the end.
        ASSERT_LE(again.AudioStartPosition(), saved.size());
        // In these cases tagBytes is the whole tag, so the part cut from it is empty and exactly
        // the old audio has to follow the new tag.
        EXPECT_TRUE(saved.substr(again.AudioStartPosition()) == tag.substr(c.tagBytes) + audio);
        // Looks 16 bytes past the start of the audio, so that a 10-byte footer left in front of
        // the frames would be found.
        EXPECT_EQ(saved.substr(0, again.AudioStartPosition() + 16).find("3DI"), std::string::npos);
        EXPECT_TRUE(DecodePcm(file) == pcm) << "the decoded audio changed";
    }
}

} // namespace zelvic::test

namespace zelvic::test {

// Tags at the end of a file beyond 2 GiB. The file is sparse: only its first
// frames and its last bytes take room on the disc.
TEST(AudioFile, TagsBeyond2GiBKeepTheirPlace) {
    TempDir dir;
    const fs::path path = dir / "long.mp3";
    const std::string frames = CBRFrames(20);
    const std::string lyrics = Lyrics3v2Tag({{"ETT", "far title"}, {"LYR", "far words"}});
    const std::string v1 = ID3v1Tag("v1 title", "far artist", "", "2020", "", 3, 17);
    // Widened before the shift, since 3 << 30 does not fit into 32 bits. The size is 3221226706,
    // above the signed 32-bit limit of 2147483647.
    const int64_t size = (int64_t(3) << 30) + 1234;
    WriteFile(path, frames);
    // Opened without truncation, so the frames written before stay in place.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string tail = lyrics + v1;
    const int64_t tailStart = size - static_cast<int64_t>(tail.size());
    // Writing far behind the end leaves a hole that reads as zeros; the file ends exactly at size.
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), tailStart), static_cast<ssize_t>(tail.size()));
    ::close(fd);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_EQ(st.st_size, size);
    // st_blocks counts units of 512 bytes. More than 64 MiB in use means that the hole was filled
    // with real blocks, and the test is skipped.
    if (st.st_blocks * 512 > (int64_t(64) << 20)) GTEST_SKIP() << "this file system has no holes";

    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(path.string()));
    ASSERT_TRUE(f.GetTags().ID3v1);
    ASSERT_TRUE(f.GetTags().Lyrics3v2);
    // An ID3v1 tag is the last 128 bytes, here at 3221226578; an offset cut to 32 bits would come
    // out negative.
    EXPECT_EQ(f.ID3v1Offset(), size - 128);
    EXPECT_EQ(f.Lyrics3v2Offset(), tailStart);
    EXPECT_EQ(f.Lyrics3v2Size(), static_cast<int64_t>(lyrics.size()));
    EXPECT_EQ(f.AudioEndPosition(), static_cast<uint64_t>(tailStart));
    // Equal to the end position, because the audio starts at 0; the hole counts as audio.
    EXPECT_EQ(f.AudioDataSize(), static_cast<uint64_t>(tailStart));
    EXPECT_EQ(f.GetTitle(), "far title");
    EXPECT_EQ(f.GetArtist(), "far artist");
    const auto tags = DescribeTags(f);
    // Fatal because both entries are read next; they must come in file order, Lyrics3v2 before
    // ID3v1.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].Offset, tailStart);
    EXPECT_EQ(tags[1].Offset, size - 128);
}

} // namespace zelvic::test
