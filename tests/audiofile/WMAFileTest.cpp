// WMA files through the audio file object: stream properties against ffprobe,
// the rules of the ASF header, and the common properties from attributes that
// mutagen wrote.

#include "audiofile/AudioFile.h"
#include "support/ASFBytes.h"
#include "support/WMATestSupport.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace zelvic::test {

namespace fs = std::filesystem;
using namespace asfbytes;

namespace {

// What ffprobe says about a file: the duration in seconds as a fraction, the sample rate in Hz.
struct TProbe {
    double Duration = 0;
    uint32_t SampleRate = 0;
    int Channels = 0;
};

// Asks ffprobe for the first audio stream and the container's duration. A failed run is only noted
// by the EXPECT, but output that is not JSON then makes the parse throw, which also fails the
// test.
TProbe FFprobe(const fs::path& file) {
    const auto r =
        RunProcess({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                    "stream=sample_rate,channels:format=duration", "-of", "json", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    TProbe p;
    // ffprobe writes duration and sample_rate as JSON strings and channels as a number, so the
    // first two need converting and the third does not.
    p.Duration = std::stod(j["format"]["duration"].get<std::string>());
    p.SampleRate =
        static_cast<uint32_t>(std::stoul(j["streams"][0]["sample_rate"].get<std::string>()));
    p.Channels = j["streams"][0]["channels"];
    return p;
}

// What the encoder is asked for: Rate in Hz, Kbps in kbit/s. Kbps is also the expected bit rate,
// since TProbe carries none.
struct TEncode {
    double Seconds;
    int Rate, Channels, Kbps;
};

} // namespace

TEST(WMAStream, PropertiesAgreeWithFFprobe) {
    TempDir dir;
    // The sample rate names the file, so the four rates must stay different or one encoding would
    // overwrite another.
    for (const TEncode e : {TEncode{3, 44100, 2, 128}, TEncode{5.5, 22050, 1, 32},
                            TEncode{2.4, 48000, 2, 192}, TEncode{7, 32000, 1, 48}}) {
        const fs::path file = dir / ("t" + std::to_string(e.Rate) + ".wma");
        MakeWma(file, e.Seconds, e.Rate, e.Channels, e.Kbps);
        const TProbe probe = FFprobe(file);
        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(file.string()));
        const TQFDAbstractFile& s = f.ActiveFileClass();
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(s.FileType(), "WMA");
        EXPECT_FALSE(f.ErrorWMA());
        EXPECT_TRUE(f.GetTags().WMA);
        // The reader gives whole seconds while ffprobe gives a fraction, so the 5.5 second file
        // cannot match exactly; hence the tolerance of one second.
        EXPECT_NEAR(s.Duration(), probe.Duration, 1.0);
        EXPECT_EQ(s.SampleRate(), probe.SampleRate);
        EXPECT_EQ(s.Channels(), probe.Channels);
        EXPECT_EQ(s.Bitrate(), static_cast<uint32_t>(e.Kbps));
        EXPECT_EQ(s.FileSize(), fs::file_size(file));
        EXPECT_EQ(s.ProfileName(), "Windows Media Audio V8");
        EXPECT_EQ(s.Version(), "WMA (Unknown Version)");
        EXPECT_EQ(f.WMAObject().Reader().FStreamType, "F8699E40-5B4D-11CF-A8FD-00805F5C442B");
        // ASF keeps its tags in the header at the front, so no trailing tag is cut off and the
        // audio ends where the file does.
        EXPECT_EQ(f.AudioEndPosition(), fs::file_size(file));
    }
}

// Hand-made headers for the rules real encoders never show.
struct THeaderCase {
    // Also the suffix of the gtest name, so it must be unique and hold only letters, digits or
    // underscores. The test body compares it with "TwoCodecEntries", so renaming that case drops
    // its extra checks.
    const char* Name;
    // Header objects as raw bytes, in file order. The order counts: what stands behind an object
    // that ends the walk is not read.
    std::vector<std::string> Objects;
    bool Valid;
    // Expected seconds, kbit/s and Hz. They are checked for invalid headers too, so a rejected
    // case must still list what was read before the rejection.
    uint32_t Duration, Bitrate, SampleRate;
    uint8_t Channels;
};
// The case's name is all a test listing needs (gtest would dump the bytes).
void PrintTo(const THeaderCase& c, std::ostream* os) {
    *os << c.Name;
}

class WMAHeader : public ::testing::TestWithParam<THeaderCase> {};

// Play time is in units of 100 ns and includes the preroll, which is in milliseconds. So
// 40'000'000 and 1000 give 4 s - 1 s = 3 s, 35'000'000 and 1000 give 2.5 s, rounded to 2, and
// 5'000'000 with 2000 would be negative and gives 0.
std::vector<THeaderCase> HeaderCases() {
    // Three seconds of play with a maximum bit rate of 0, so a bit rate in the result must come
    // from the stream or the codec description.
    const std::string noRate = FileProperties(40'000'000, 1000, 0);
    // An object whose size field says 0. The audio stream placed behind it must stay unread: its
    // case expects 3 seconds from the properties before it, but sample rate and channels of 0.
    const std::string zeroSize = Object(asf::kCodecList, "", 0);
    // The bit rate given to AudioStream is in bytes per second: 5000 * 8 / 1000 = 40 kbit/s, which
    // wins over both the 576000 of the file properties and the 576 kbps of the description. A
    // rounded "22 kHz" in a description stands for 22050. A rejected codec list gives no bit rate,
    // even where an entry says 128 kbps, but the figures of the stream before it stay.
    return {
        {"Encoded", AudioObjects(), true, 3, 128, 44100, 2},
        // The description's bit rate is in kbit/s; sample rate and channels
        // come from it when no stream says them.
        {"FromTheDescription",
         {noRate, CodecList({{2, "WMA", "  64 kbps, 22 kHz, mono 1-pass CBR"}})},
         true,
         3,
         64,
         22050,
         0},
        {"FromTheDescriptionStereo",
         {noRate, CodecList({{2, "WMA", "32 kbps, 48 kHz, stereo"}})},
         true,
         3,
         32,
         48000,
         2},
        {"PrerollLongerThanThePlay",
         {FileProperties(5'000'000, 2000, 96000), AudioStream(1, 8000),
          CodecList({{2, "WMA", ""}})},
         true,
         0,
         96,
         8000,
         1},
        {"HalfASecondRoundsToEven",
         {FileProperties(35'000'000, 1000, 8000), AudioStream(2, 8000),
          CodecList({{2, "WMA", ""}})},
         true,
         2,
         8,
         8000,
         2},
        {"TwoCodecEntries",
         {noRate, AudioStream(2, 44100), CodecList({{2, "WMA", "128 kbps"}, {1, "WMV", "video"}})},
         false,
         3,
         0,
         44100,
         2},
        {"VideoCodec",
         {noRate, AudioStream(2, 44100), CodecList({{1, "WMV", ""}})},
         false,
         3,
         0,
         44100,
         2},
        {"WrongReservedGUID",
         {noRate, AudioStream(2, 44100), CodecList({{2, "WMA", "128 kbps"}}, false)},
         false,
         3,
         0,
         44100,
         2},
        // The stream's average, not the file's maximum (far above it for WMA Pro).
        {"StreamAverageOverTheFileMaximum",
         {FileProperties(30'000'000, 1000, 576000), AudioStream(2, 44100, 5000),
          CodecList({{2, "Windows Media Audio 10 Professional", "576 kbps, 44 kHz, stereo"}})},
         true,
         2,
         40,
         44100,
         2},
        // The codec list is optional: the audio stream says what the file is.
        {"NoCodecList", {noRate, AudioStream(2, 44100)}, true, 3, 0, 44100, 2},
        // A size that would not move on ends the walk.
        {"ObjectOfSizeZero", {noRate, zeroSize, AudioStream(2, 44100)}, false, 3, 0, 0, 0},
    };
}

// The generator turns the index of a case into its name, so a failure reads
// Rules/WMAHeader.FollowsTheRulesOfTheHeader/VideoCodec instead of ending in a number.
INSTANTIATE_TEST_SUITE_P(Rules, WMAHeader, ::testing::ValuesIn(HeaderCases()),
                         [](const auto& p) { return std::string(p.param.Name); });

// Writes the case's objects as a file and loads it. Loading succeeds even for a rejected header;
// the rejection shows in ErrorWMA() and IsUnknownFile(), which must both be the opposite of Valid.
TEST_P(WMAHeader, FollowsTheRulesOfTheHeader) {
    const THeaderCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir / "h.wma";
    WriteFile(file, File(c.Objects));
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    // The WMA object is asked directly, so its figures can be checked even when the audio file
    // object calls the file unknown.
    const TQFDAudioFileWMAFile& w = f.WMAObject();
    EXPECT_EQ(w.Valid(), c.Valid);
    EXPECT_EQ(f.ErrorWMA(), !c.Valid);
    EXPECT_EQ(f.IsUnknownFile(), !c.Valid);
    EXPECT_EQ(w.Duration(), c.Duration);
    EXPECT_EQ(w.Bitrate(), c.Bitrate);
    EXPECT_EQ(w.SampleRate(), c.SampleRate);
    EXPECT_EQ(w.Channels(), c.Channels);
    EXPECT_EQ(w.FileSize(), fs::file_size(file));
    // With two entries neither is taken, not even the first one, which is audio: type and name
    // stay as if there were no list.
    if (std::string(c.Name) == "TwoCodecEntries") {
        EXPECT_EQ(w.Reader().FCodecType, ctUndefined);
        EXPECT_TRUE(w.Reader().FCodecName.empty());
    }
}

// Five thousand bytes without an ASF header, under a .wma name. The load still returns true, so a
// caller has to look at ErrorWMA() to learn that the content was not accepted.
TEST(WMAStream, ContentOtherThanASFIsAWMAError) {
    TempDir dir;
    const fs::path junk = dir / "junk.wma";
    WriteFile(junk, std::string(5000, 'j'));
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(junk.string()));
    EXPECT_TRUE(f.ErrorWMA());
    EXPECT_TRUE(f.IsUnknownFile());
    EXPECT_EQ(f.ActiveFileClass().Version(), "N/A");
    EXPECT_FALSE(f.GetTags().WMA);
}

TEST(WMAStream, AHeaderSmallerThanItselfEndsTheWalk) {
    // Its size (29) is below the header's fixed part, its count four billion:
    // the walk once took every announced object.
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(std::string(ZELVIC_TESTDATA_DIR) +
                               "/infloop-asf-header-smaller-than-itself.wma"));
    EXPECT_TRUE(f.ErrorWMA());
    EXPECT_TRUE(f.IsUnknownFile());
}

TEST(WMAStream, EncryptedContentIsProtected) {
    TempDir dir;
    const fs::path file = dir / "drm.wma";
    auto objects = AudioObjects();
    // The object is added behind complete audio objects, so its presence is all that sets this
    // file apart from a playable one.
    objects.push_back(Object(asf::kContentEncryption, LE(0, 16)));
    WriteFile(file, File(objects));
    TQFDAudioFile f;
    f.LoadFromFile(file.string());
    EXPECT_TRUE(f.IsProtectedFile());
    // The same path and the same audio file object are used again: the protected state of the
    // first load must not survive the second.
    WriteFile(file, File(AudioObjects({})));
    f.LoadFromFile(file.string());
    EXPECT_FALSE(f.IsProtectedFile());
}

// Encodes a file, lets the mutagen tool write attributes into it and reads them back through the
// common properties. A second round changes attributes and loads into the same object, so values
// of the first round must not linger.
TEST(WMATag, CommonPropertiesFromMutagenAttributes) {
    TempDir dir;
    const fs::path file = dir / "rich.wma";
    MakeWma(file);
    AsfTool({"write", file.string()});
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    EXPECT_TRUE(f.ASFTag().Exists());
    EXPECT_EQ(f.ASFTag().TagList().size(), 35u);
    EXPECT_EQ(f.ASFIterator()->APICCount(), 2);
    // Picture type 3 is the front cover. Indexes start at 0, so it is the second of the two
    // pictures.
    EXPECT_EQ(f.ASFIterator()->FindAPICIndexForType(3), 1);
    ASSERT_NE(f.ASFIterator()->FindTXXXFrame("mood NOTE"), nullptr);
    EXPECT_TRUE(f.HasPictures());
    EXPECT_FALSE(f.IsProtectedFile());

    // Expected texts in UTF-8, written as escapes. Several values are joined by property: artists
    // with " & ", genres and composers with a comma, and the involved people as role and name on
    // alternating CRLF lines. The multiple artists text puts each name between bars and keeps the
    // joiner, as in |A|&|B|.
    const std::vector<std::pair<TQFDProperty, std::string>> texts = {
        {pTitle, "\xE6\x9D\xB1\xE4\xBA\xAC Caf\xC3\xA9 \xF0\x9F\x8E\xB5"},
        {pArtist, "First Artist & \xD0\x91\xD1\x8C\xD0\xBE\xD1\x80\xD0\xBA"},
        {pMultipleArtists, "|First Artist|&|\xD0\x91\xD1\x8C\xD0\xBE\xD1\x80\xD0\xBA|"},
        {pAlbumArtist, "Album Artist"},
        {pAlbum, "\xCE\xB1\xCE\xB2\xCE\xB3 Album"},
        {pComment, "A comment \xE2\x98\x83"},
        {pGenre, "Rock,\xC3\x89lectronique"},
        {pComposer, "Anna,Bj\xC3\xB6rn"},
        {pCopyright, "(c) 2024"},
        {pLyrics, "\xE7\xAC\xAC\xE4\xB8\x80\xE8\xA1\x8C\r\nSecond line"},
        {pISRC, "USRC17607839"},
        {pMusicBrainzAlbumID, "abc-123"},
        {pLanguage, "de"},
        {pBPM, "120"},
        {pTIPL, "producer\r\nPat\r\nengineer\r\nSam"},
    };
    for (const auto& [p, value] : texts)
        EXPECT_EQ(f.GetText(p), value) << Property(p).Name;
    EXPECT_EQ(f.GetCurrentTrack(), 7);
    // -1 means that the tag gives no total; the disc below has one, 1 of 2.
    EXPECT_EQ(f.GetTotalTrack(), -1);
    EXPECT_EQ(f.GetCurrentCD(), 1);
    EXPECT_EQ(f.GetTotalCD(), 2);
    EXPECT_EQ(f.GetRating(), 153);
    EXPECT_EQ(f.GetReleaseDate().Year, 2004);

    // Numbers as text, text as numbers, and the fallbacks of BPM and rating.
    AsfTool({"textnumber", file.string()});
    // An empty text must not count as an answer: GetBPM() gives 128 below, where the first round
    // read 120.
    AsfTool({"set", file.string(), "WM/BeatsPerMinute", "unicode", ""});
    // A stored text of this name comes back unchanged, in place of the artists seen in the first
    // round.
    AsfTool({"set", file.string(), "Q9/MultipleArtists", "unicode", "|X|&|Y|"});
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    EXPECT_EQ(f.GetCurrentTrack(), 3);
    EXPECT_EQ(f.GetTotalTrack(), 12);
    EXPECT_EQ(f.GetCurrentCD(), 2);
    EXPECT_EQ(f.GetTotalCD(), -1);
    EXPECT_EQ(f.GetReleaseDate().Year, 1999);
    EXPECT_EQ(f.GetBPM(), "128");
    // The tag's own answer; the audio file object then applies the rating bounds.
    EXPECT_EQ(f.ASFTag().PropertyGetter()->GetNumber(pRating), 200);
    EXPECT_EQ(f.GetMultipleArtists(), "|X|&|Y|");
}

// Points TMPDIR at an empty folder while tags and pictures are copied into the ID3v2 model, so a
// picture that took the way over a temporary file there and stayed behind would be found.
TEST(WMATag, PicturesGoIntoTheModelWithoutImageFiles) {
    TempDir dir, temp;
    const fs::path file = dir / "pictures.wma";
    MakeWma(file);
    AsfTool({"write", file.string()});
    const char* before = std::getenv("TMPDIR");
    // setenv may invalidate the pointer getenv gave, so the text is copied first. Afterwards the
    // pointer only tells whether the variable was set at all, which an empty copy could not.
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    f.RemapTagContentsToID3v2();
    f.RemapWMAPicturesToID3v2();
    if (before)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(temp.path())) << "a picture file was left behind";

    TID3v2TagIterator* model = f.ID3v2Tag().Iterator();
    ASSERT_EQ(model->APICCount(), 2);
    const auto* front = model->APIC(model->FindAPICIndexForType(3));
    EXPECT_EQ(front->Description(), "Front \xC3\xA9");
    EXPECT_EQ(front->MIMEType(), "image/jpeg");
    // Index 1 is the front cover on the ASF side, as the test above finds it; the bytes must
    // arrive unchanged.
    EXPECT_EQ(front->Data(), f.ASFIterator()->APIC(1)->Data());
    EXPECT_EQ(f.ID3v2Tag().PropertyGetter()->GetText(pTitle), f.GetTitle());
    // Twice is the same: a picture of that type and description is replaced.
    f.RemapWMAPicturesToID3v2();
    EXPECT_EQ(model->APICCount(), 2);
}

// The file gets the same attributes as in the tests above, so the missing tag and the empty title
// come from the light load and not from the file.
TEST(WMATag, TheLightLoadReadsTheStreamOnly) {
    TempDir dir;
    const fs::path file = dir / "light.wma";
    MakeWma(file);
    AsfTool({"write", file.string()});
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFilePropertiesFromFile(file.string()));
    EXPECT_EQ(f.ActiveFileClass().FileType(), "WMA");
    EXPECT_EQ(f.ActiveFileClass().SampleRate(), 44100u);
    EXPECT_FALSE(f.ASFTag().Exists());
    EXPECT_EQ(f.GetTitle(), "");
}

} // namespace zelvic::test
