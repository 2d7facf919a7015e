/*
 * Builds MP3 files from one run of frames and a chosen mix of tags, loads them into a
 * TQFDAudioFile and checks which tag each getter answers from. The values name their source ("v2
 * title", "l3 title", "v1 title"), so a wrong order of lookup shows in the failing string. Later
 * tests go the other way: setters, ID3v1 copying and remapping write into the ID3v2 model, which
 * is then read back through getters, frame keys or mutagen. Replay gain parsing, the iTunNORM text
 * made from gains and the guard around lookups are tested on their own values.
 */
#include "audiofile/AudioFile.h"
#include "audiofile/AudioFixtures.h"
#include "audiofile/PropertyGuard.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "tags/Stream.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

// Tags a file with mutagen: an ID3v2.3 tag at the start.
const char* kTagWithMutagen = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TCON, TDRC, TXXX, COMM, USLT, POPM
tag = ID3()
tag.add(TIT2(encoding=1, text='v2 title'))
tag.add(TPE1(encoding=1, text='v2 artist'))
tag.add(TRCK(encoding=0, text='3/12'))
tag.add(TCON(encoding=0, text='Jazz'))
tag.add(TDRC(encoding=0, text='2001-05-06'))
tag.add(USLT(encoding=1, lang='eng', desc='', text='v2 lyrics'))
tag.add(TXXX(encoding=0, desc='REPLAYGAIN_TRACK_GAIN', text='-7.03 dB'))
tag.add(TXXX(encoding=0, desc='REPLAYGAIN_ALBUM_GAIN', text='150'))
tag.add(TXXX(encoding=0, desc='REPLAYGAIN_TRACK_PEAK', text='0.988'))
tag.add(POPM(email='Default', rating=100, count=1))
tag.save(sys.argv[1], v2_version=3)
)";

// The parts a test file is put together from. The frames are kept as a member so that a test can
// compare the audio size with them after loading.
struct Files {
    TempDir dir;
    std::string frames = CBRFrames(40);
    std::string lyrics = Lyrics3v2Tag({{"ETT", "l3 title"}, {"LYR", "l3 lyrics"}});
    std::string v1 = ID3v1Tag("v1 title", "v1 artist", "v1 album", "1999", "v1 comment", 9, 17);

    // An MP3 carrying the chosen tags.
    fs::path Make(bool id3v2, bool lyrics3, bool id3v1) {
        // The name spells out the three flags, so the combinations do not overwrite one another:
        // ID3v2 with ID3v1 alone gives f101.mp3.
        const fs::path p = dir / ("f" + std::to_string(id3v2) + std::to_string(lyrics3) +
                                  std::to_string(id3v1) + ".mp3");
        // The frames have to be in the file before Python runs. Mutagen puts its tag in front of
        // them, and writing the frames afterwards would wipe the tag out.
        WriteFile(p, frames);
        if (id3v2) RunPython(kTagWithMutagen, {p.string()});
        std::string bytes = ReadFile(p);
        // Lyrics3v2 goes in before ID3v1, because an ID3v1 tag is looked for in the last 128 bytes
        // of a file and a Lyrics3v2 block stands directly in front of it.
        if (lyrics3) bytes += lyrics;
        if (id3v1) bytes += v1;
        WriteFile(p, bytes);
        return p;
    }
};

} // namespace

TEST(PropertyResolution, EveryTagCombinationFollowsTheMPEGChain) {
    Files files;
    // Bit 0 stands for ID3v2, bit 1 for Lyrics3v2 and bit 2 for ID3v1, so mask 5 is ID3v2 with
    // ID3v1. Mask 0 is left out: with no tag at all the last branch of the title chain would not
    // hold.
    for (int mask = 1; mask < 8; ++mask) {
        const bool v2 = mask & 1, l3 = mask & 2, v1 = mask & 4;
        SCOPED_TRACE(testing::Message()
                     << "ID3v2 " << v2 << " Lyrics3v2 " << l3 << " ID3v1 " << v1);
        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(files.Make(v2, l3, v1).string()));
        EXPECT_EQ(f.GetTags().ID3v2, v2);
        EXPECT_EQ(f.GetTags().Lyrics3v2, l3);
        EXPECT_EQ(f.GetTags().ID3v1, v1);
        ASSERT_TRUE(f.MPEGObject().Exists());

        EXPECT_EQ(f.GetTitle(), v2 ? "v2 title" : l3 ? "l3 title" : "v1 title");
        // The Lyrics3v2 fixture has a title and lyrics but no artist, so the chain passes over it
        // here. Absent text reads as an empty string, absent numbers below as -1.
        EXPECT_EQ(f.GetArtist(), v2 ? "v2 artist" : v1 ? "v1 artist" : "");
        // The mutagen script adds no album frame, so even with ID3v2 present the album comes from
        // ID3v1.
        EXPECT_EQ(f.GetAlbum(), v1 ? "v1 album" : "");
        EXPECT_EQ(f.GetLyrics(), v2 ? "v2 lyrics" : l3 ? "l3 lyrics" : "");
        EXPECT_EQ(f.GetGenre(), v2 ? "Jazz" : v1 ? "Rock" : "");
        // The ID3v1 track is only a fallback for the current track.
        EXPECT_EQ(f.GetCurrentTrack(), v2 ? 3 : v1 ? 9 : -1);
        EXPECT_EQ(f.GetTotalTrack(), v2 ? 12 : -1);
        EXPECT_EQ(f.GetRecordingDate().Year, v2 ? 2001 : -1);
        // The two dates have different sources: the ID3v2 date is the recording date, while the
        // ID3v1 year counts as the release date.
        EXPECT_EQ(f.GetReleaseDate().Year, v1 ? 1999 : -1);
        EXPECT_EQ(f.GetRating(), v2 ? 127 : 0); // 100 snaps up to a level

        // Tags in front and behind must both be left out, whichever of them the file has.
        EXPECT_EQ(f.AudioDataSize(), files.frames.size());
    }
}

TEST(PropertyResolution, ReplayGainReadsTheSameInEveryLocale) {
    Files files;
    const fs::path p = files.Make(true, false, false);
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the string the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // German and French write a decimal comma. A parser bound to the locale would stop at the dot
    // and read -7.03 as -7.
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        // setlocale returns null for a locale that is not installed; it is skipped then, and "C"
        // is there on any system.
        if (!std::setlocale(LC_NUMERIC, locale)) continue;
        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(p.string()));
        EXPECT_DOUBLE_EQ(f.ReplayTrackGain(), -7.03) << locale;
        EXPECT_DOUBLE_EQ(f.ReplayAlbumGain(), 1.0) << locale; // 150 is no gain
        EXPECT_DOUBLE_EQ(f.ReplayTrackPeak(), 0.988) << locale;
        // The file has no album peak. A missing peak reads as 0.0, while an unreadable gain reads
        // as 1.0.
        EXPECT_DOUBLE_EQ(f.ReplayAlbumPeak(), 0.0) << locale;
        EXPECT_TRUE(f.ID3v2TrackGain());
        EXPECT_FALSE(f.ID3v2AlbumPeak());
    }
    std::setlocale(LC_NUMERIC, saved.c_str());

    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(p.string()));
    // The text added last is what the getter must go by, not the -7.03 loaded from the file.
    f.AddTXXXItemToID3v2List("REPLAYGAIN_TRACK_GAIN", "loud");
    EXPECT_DOUBLE_EQ(f.ReplayTrackGain(), 1.0);
}

// Gains a file may carry that are no gain at all read as unreadable text does,
// and the iTunNORM numbers made from them stay numbers (no undefined casts).
TEST(PropertyResolution, ReplayGainBeyondHundredDecibelsOrNotFiniteIsUnreadable) {
    // The limit itself still counts as a gain: -100 and 100 are kept, 100.5 is not and reads as
    // 1.0.
    const struct {
        const char* text;
        double gain;
    } cases[] = {
        {"-200 dB", 1.0},   {"nan", 1.0},      {"-nan", 1.0}, {"1e23", 1.0},
        {"-1e23", 1.0},     {"inf", 1.0},      {"-inf", 1.0}, {"100.5", 1.0},
        {"-100.5 dB", 1.0}, {"-100 dB", -100}, {"100", 100},  {"-7.03 dB", -7.03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TQFDAudioFile f;
        // No file is loaded here. The object is told that it has an ID3v2 tag, and the items go
        // straight into its list.
        f.SetHasID3v2();
        for (const char* name : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_ALBUM_GAIN",
                                 "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_PEAK"})
            f.AddTXXXItemToID3v2List(name, c.text);
        EXPECT_DOUBLE_EQ(f.ReplayTrackGain(), c.gain);
        EXPECT_DOUBLE_EQ(f.ReplayAlbumGain(), c.gain);
        EXPECT_TRUE(std::isfinite(f.ReplayTrackPeak()));
        // Ten fields of one space and eight hex digits make 90 characters, so a number that
        // outgrew its field would show here.
        EXPECT_EQ(TQFDAudioFile::ITunNORMText(f.ReplayTrackGain()).size(), 90u);
    }
    // The first nine characters are the first field. NaN and huge negative gains end at the upper
    // cap, huge positive ones at zero.
    EXPECT_EQ(TQFDAudioFile::ITunNORMText(std::nan("")).substr(0, 9), " 0000FFFE");
    EXPECT_EQ(TQFDAudioFile::ITunNORMText(-1e300).substr(0, 9), " 0000FFFE");
    EXPECT_EQ(TQFDAudioFile::ITunNORMText(1e300).substr(0, 9), " 00000000");
}

// Each property lookup runs guarded: a tag that fails to answer is logged and
// the property reads as absent, but running out of memory is never swallowed.
TEST(PropertyResolution, AFailedLookupIsLoggedAndOutOfMemoryPassedOn) {
    LogCapture log;
    // The return type is spelled out because a lambda that only throws would otherwise return
    // void.
    const auto failing = []() -> std::string { throw std::runtime_error("broken frame"); };
    EXPECT_EQ(GuardedLookup("a.mp3", "Title", std::string("none"), failing), "none");
    EXPECT_TRUE(log.Logged({"Title", "a.mp3", "broken frame"}))
        << testing::PrintToString(log.Lines());
    // An int is no std::exception and has no message to log, hence the word "unknown".
    EXPECT_EQ(GuardedLookup("a.mp3", "Rating", -1, []() -> int { throw 42; }), -1);
    EXPECT_TRUE(log.Logged({"Rating", "a.mp3", "unknown"}));
    // std::bad_alloc is itself a std::exception, so it has to be told apart from the errors that
    // are swallowed.
    EXPECT_THROW(GuardedLookup("a.mp3", "Album", 0, []() -> int { throw std::bad_alloc(); }),
                 std::bad_alloc);
    EXPECT_EQ(GuardedLookup("a.mp3", "TotalTrack", -1, [] { return 12; }), 12);
}

TEST(PropertyResolution, ITunNORMFromAGain) {
    // The first pair fits 1000 x 10^(6/10) = 3981 = F8D, the second 2500 x 10^(6/10) = 9953 =
    // 26E1.
    EXPECT_EQ(TQFDAudioFile::ITunNORMText(-6.0), " 00000F8D 00000F8D 000026E1 000026E1 00024CA8 "
                                                 "00024CA8 00007FFF 00007FFF 00024CA8 00024CA8");
    // Very quiet gains cap at 65534.
    EXPECT_EQ(TQFDAudioFile::ITunNORMText(-60.0).substr(0, 9), " 0000FFFE");
}

TEST(PropertyResolution, SettersWriteTheModel) {
    Files files;
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(files.Make(true, false, false).string()));
    f.SetCurrentTrack(5);
    // Only the part before the slash changes; the total of the loaded "3/12" stays.
    EXPECT_EQ(f.ID3v2Tag().GetContentByKey("TRCK"), "5/12");
    f.SetTotalCD(4);
    EXPECT_EQ(f.GetTotalCD(), 4);
    f.SetReleaseType(rtAlbum);
    EXPECT_EQ(f.GetReleaseType(), rtAlbum);
    f.SetReleaseType(rtUndefined);
    // Setting the undefined type removes the frame instead of leaving one with empty text.
    EXPECT_EQ(f.ID3v2Tag().Iterator()->FindTXXXFrame("ReleaseType"), nullptr);
    f.SetRating(204);
    // 204 comes back as written, unlike the fixture's 100, which reads as 127.
    EXPECT_EQ(f.GetRating(), 204);
    f.SetTitle("new");
    f.SetComment("remark");
    f.SetTIPL("a\r\nb");
    f.SetCustomTagField2("c2");
    f.SetQuality(tqGood);
    f.SetMusicBrainzRecordingID("mbid");
    // The -1 fields are parts of the date that are not set, so the saved frame ends with the day.
    f.SetReleaseDate({2020, 2, 3, -1, -1, -1});
    EXPECT_EQ(f.GetTitle(), "new");
    EXPECT_EQ(f.GetComment(), "remark");
    // Line breaks are dropped, not turned into spaces.
    EXPECT_EQ(f.GetTIPL(), "ab");
    EXPECT_EQ(f.GetCustomTagField2(), "c2");
    EXPECT_EQ(f.GetQuality(), tqGood);
    EXPECT_EQ(f.GetMusicBrainzRecordingID(), "mbid");
    EXPECT_EQ(f.GetReleaseDate().Month, 2);

    // A fresh model: a new track frame holds the number alone.
    TQFDAudioFile bare;
    ASSERT_TRUE(bare.LoadFromFile(files.Make(false, false, true).string()));
    bare.SetCurrentTrack(5);
    EXPECT_EQ(bare.ID3v2Tag().GetContentByKey("TRCK"), "5");
    bare.SetTotalCD(4); // a total alone must not read back as the disc number
    EXPECT_EQ(bare.GetCurrentCD(), -1);
    EXPECT_EQ(bare.GetTotalCD(), 4);

    // An independent reader sees the frames the setters made.
    TQFDMemoryStream out;
    f.ID3v2Tag().SaveToStream(out);
    const fs::path saved = files.dir / "model.id3";
    WriteFile(saved, out.Data());
    // The quality is kept in a COMM frame too, under its own description, so the script picks the
    // comment whose description is empty.
    const ProcessResult dump = RunProcess(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom mutagen.id3 import ID3\nt=ID3(sys.argv[1])\n"
         "print(t['TIT2'].text[0], t['TRCK'].text[0], [c for c in t.getall('COMM') if not "
         "c.desc][0].text[0],"
         " t['TXXX:#Zelvic Custom Field 2'].text[0], t['COMM:Songs-DB_Preference:ENG'].text[0],"
         " t['UFID:http://musicbrainz.org'].data.decode(), t['TDRL'].text[0], sep='|')",
         saved.string()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(dump.out, "new|5/12|remark|c2|Good copy|mbid|2020-02-03\n");
}

TEST(PropertyResolution, ID3v1AndRemapFillTheModel) {
    Files files;
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(files.Make(false, true, true).string()));
    f.CopyID3v1ToID3v2(false);
    const auto& model = *f.ID3v2Tag().PropertyGetter();
    // The file also has a Lyrics3v2 title, which this copy must pass by.
    EXPECT_EQ(model.GetText(pTitle), "v1 title");
    EXPECT_EQ(model.GetNumber(pCurrentTrack), 9);
    EXPECT_EQ(model.GetDate(pReleaseDate).Year, 1999);

    // Without overwrite the model keeps what it has.
    TQFDAudioFile g;
    ASSERT_TRUE(g.LoadFromFile(files.Make(true, false, true).string()));
    g.CopyID3v1ToID3v2(false);
    EXPECT_EQ(g.ID3v2Tag().PropertyGetter()->GetText(pTitle), "v2 title");
    EXPECT_EQ(g.ID3v2Tag().PropertyGetter()->GetNumber(pCurrentTrack), 3);
    // A gap is filled even without overwrite: the loaded ID3v2 tag had no album.
    EXPECT_EQ(g.ID3v2Tag().PropertyGetter()->GetText(pAlbum), "v1 album");
    g.CopyID3v1ToID3v2(true);
    EXPECT_EQ(g.ID3v2Tag().PropertyGetter()->GetText(pTitle), "v1 title");

    // Remapping writes every resolved value into the model.
    TQFDAudioFile h;
    ASSERT_TRUE(h.LoadFromFile(files.Make(false, true, true).string()));
    h.RemapTagContentsToID3v2();
    const auto& remapped = *h.ID3v2Tag().PropertyGetter();
    // Unlike the plain ID3v1 copy, remapping follows the lookup chain, so Lyrics3v2 wins the
    // title.
    EXPECT_EQ(remapped.GetText(pTitle), "l3 title");
    EXPECT_EQ(remapped.GetText(pLyrics), "l3 lyrics");
    EXPECT_EQ(remapped.GetText(pArtist), "v1 artist");
    EXPECT_EQ(remapped.GetText(pComment), "v1 comment");
    EXPECT_EQ(remapped.GetNumber(pCurrentTrack), 9);
    EXPECT_EQ(remapped.GetNumber(pTotalTrack), -1);
    // The unknown total of -1 must not get into the frame text.
    EXPECT_EQ(h.ID3v2Tag().GetContentByKey("TRCK"), "9");
}

} // namespace zelvic::test
