#include "audiofile/AudioFile.h"

#include "audiofile/AudioFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic::test {

namespace fs = std::filesystem;

TEST(AudioFile, ContainerComesFromTheExtensionAlone) {
    const TQFDAudioFile f;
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
    try {
        f.LoadFromFile(missing);
        FAIL() << "no exception";
    } catch (const EQFDAudioFile& e) {
        EXPECT_EQ(std::string(e.what()), "File not found (" + missing + ")");
    }
    EXPECT_THROW(f.LoadFilePropertiesFromFile(missing), EQFDAudioFile);

    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const fs::path locked = dir / "locked.mp3";
    WriteFile(locked, CBRFrames(10));
    ::chmod(locked.c_str(), 0);
    EXPECT_FALSE(f.LoadFromFile(locked.string()));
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
    EXPECT_EQ(&f.ActiveFileClass(), static_cast<const TQFDAbstractFile*>(&f.MPEGObject()));
    EXPECT_EQ(f.MPEGObject().Frame().StreamPosition, static_cast<int64_t>(id3.size()));

    int64_t start = 0, end = 0;
    TQFDAudioFile::GetAudioStartAndEndPositionFromFile(path.string(), start, end);
    EXPECT_EQ(start, static_cast<int64_t>(id3.size()));
    EXPECT_EQ(end, static_cast<int64_t>(id3.size() + frames.size()));

    // Skipping ID3v1 also hides the Lyrics3v2 tag in front of it.
    ASSERT_TRUE(f.LoadFromFile(path.string(), true));
    EXPECT_FALSE(f.GetTags().ID3v1);
    EXPECT_FALSE(f.GetTags().Lyrics3v2);
    EXPECT_EQ(f.AudioEndPosition(), f.ActiveFileClass().FileSize());
}

TEST(AudioFile, ExtensionThatLiesFallsBackToTheUnknownParser) {
    TempDir dir;
    // A FLAC stream named .mp3: MPEG finds no frame; tags are still read as for MPEG.
    const fs::path flac = MakeFFmpegAudio(dir.path(), "real.flac", {"-c:a", "flac"}, 1);
    const fs::path named = dir / "fake.mp3";
    WriteFile(named, ReadFile(flac) + ID3v1Tag("T", "A", "B", "1999", "C", 2, 0));
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(named.string()));
    EXPECT_EQ(f.ActiveFileType(), aftMPEG);
    EXPECT_FALSE(f.MPEGObject().Exists());
    EXPECT_TRUE(f.IsUnknownFile());
    EXPECT_EQ(f.ActiveFileClass().Version(), "N/A");
    EXPECT_EQ(f.ActiveFileClass().FileSize(), fs::file_size(named));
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
    // Musepack: measured and skipped, then dropped from the model.
    WriteFile(dir / "a.mpc", id3 + std::string(3000, 'm'));
    ASSERT_TRUE(f.LoadFromFile((dir / "a.mpc").string()));
    EXPECT_FALSE(f.GetTags().ID3v2);
    EXPECT_EQ(f.AudioStartPosition(), 0u);
    // FLAC: only marked as there; Monkey's Audio: loaded although not supported.
    WriteFile(dir / "a.flac", id3 + std::string(3000, 'f'));
    ASSERT_TRUE(f.LoadFromFile((dir / "a.flac").string()));
    EXPECT_TRUE(f.GetTags().ID3v2);
    WriteFile(dir / "a.ape", id3 + std::string(3000, 'a'));
    ASSERT_TRUE(f.LoadFromFile((dir / "a.ape").string()));
    EXPECT_TRUE(f.GetTags().ID3v2);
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
    EXPECT_EQ(f.GetTitle(), "L3 title");
    EXPECT_EQ(f.GetArtist(), "v1 artist");
    EXPECT_EQ(f.GetLyrics(), "words");
    EXPECT_EQ(f.GetGenre(), "Jazz");
    EXPECT_EQ(f.GetAlbum(), "");
    EXPECT_EQ(f.GetLyricist(), ""); // AUT is not one of the Lyrics3v2 properties
    EXPECT_EQ(f.GetCurrentTrack(), 4);
    EXPECT_EQ(f.GetTotalTrack(), -1);
    EXPECT_EQ(f.GetCurrentCD(), -1);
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
