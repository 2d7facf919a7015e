/*
 * Builds 128-byte ID3v1 blocks by hand, loads them from a memory stream counted from its end, and
 * compares what the keys and the property getter answer. The writing half goes the other way:
 * values set by key are rendered to bytes, checked at fixed offsets and loaded into a second tag.
 * Some tests load several blocks into one tag object, so each load has to replace all that the one
 * before left.
 */
#include "tags/id3v1/ID3v1Tag.h"

#include "tags/Stream.h"

#include <gtest/gtest.h>

namespace zelvic::test {

namespace {

// 128 bytes: "TAG", then the fields at their offsets.
std::string Block(const std::string& title, const std::string& comment30, uint8_t genre,
                  const std::string& year = "1999") {
    // The zero fill ends short fields, and it also picks the version: the comment starts at 97, so
    // one of 28 bytes or fewer leaves byte 125 zero, which reads as version 1.1.
    std::string t(128, '\0');
    t.replace(0, 3, "TAG");
    t.replace(3, title.size(), title);
    t.replace(33, 6, "Artist");
    t.replace(63, 5, "Album");
    t.replace(93, year.size(), year);
    t.replace(97, comment30.size(), comment30);
    t[127] = static_cast<char>(genre);
    return t;
}

void Load(TQFDID3v1Tag& tag, const std::string& bytes) {
    TQFDMemoryStream stream(bytes);
    // The offset counts back from the end, so bytes in front of the block, such as "audio", are
    // passed over.
    tag.LoadFromStream(stream, "", -128, TSeekOrigin::soEnd);
}

} // namespace

TEST(ID3v1Tag, ReadsVersion10And11) {
    TQFDID3v1Tag tag;
    // Version 1.0: byte 28 of the comment is not zero, so all 30 bytes are text.
    Load(tag, "audio" + Block("Song", std::string(30, 'c'), 17));
    ASSERT_TRUE(tag.Exists());
    EXPECT_EQ(tag.GetVersion(), "1.0");
    EXPECT_EQ(tag.GetSize(), 128);
    // 5 bytes of "audio" and 128 of tag make 133; 133 - 128 = 5.
    EXPECT_EQ(tag.OffsetInStream(), 5);
    EXPECT_EQ(tag.GetContentByKey("title"), "Song");
    EXPECT_EQ(tag.GetContentByKey("Comment"), std::string(30, 'c'));
    EXPECT_EQ(tag.GetContentByKeyAsInteger("Track"), -1);
    EXPECT_EQ(tag.GetContentByKeyAsInteger("Year"), 1999);
    EXPECT_EQ(tag.GetContentByKey("Genre"), "Rock");

    // Version 1.1: byte 28 zero, byte 29 the track.
    std::string c11 = std::string(28, 'd') + '\0' + '\x07';
    Load(tag, Block("Song", c11, 147));
    EXPECT_EQ(tag.GetVersion(), "1.1");
    EXPECT_EQ(tag.GetContentByKey("Comment"), std::string(28, 'd'));
    EXPECT_EQ(tag.GetContentByKeyAsInteger("Track"), 7);
    EXPECT_EQ(tag.GetContentByKey("Genre"), "Synthpop");
    EXPECT_EQ(tag.PropertyGetter()->GetNumber(pCurrentTrack), 7);
    EXPECT_EQ(tag.PropertyGetter()->GetDate(pReleaseDate).Year, 1999);

    // Both bytes zero: version 1.1 with track 0, which does not exist.
    Load(tag, Block("Song", "short", 0));
    EXPECT_EQ(tag.GetVersion(), "1.1");
    EXPECT_EQ(tag.GetContentByKeyAsInteger("Track"), 0);
    EXPECT_FALSE(tag.ItemByKey("Track")->Exists());
    // The key answers the stored 0, but the property getter turns a field that does not exist into
    // -1.
    EXPECT_EQ(tag.PropertyGetter()->GetNumber(pCurrentTrack), -1);
}

TEST(ID3v1Tag, AbsentOrShortDataLeavesNoTag) {
    TQFDID3v1Tag tag;
    Load(tag, Block("Old", "x", 1));
    ASSERT_TRUE(tag.Exists());
    // Two inputs are shorter than a block, one is long enough but has no marker, and the last is
    // exactly 128 bytes with one wrong letter.
    for (const std::string& bytes : {std::string(), std::string("TAG"), std::string(200, 'x'),
                                     "TAX" + std::string(125, '\0')}) {
        Load(tag, bytes);
        EXPECT_FALSE(tag.Exists());
        EXPECT_EQ(tag.GetSize(), 0);
        // Nothing of the earlier file is left to answer with.
        EXPECT_EQ(tag.PropertyGetter()->GetText(pTitle), "");
    }
}

TEST(ID3v1Tag, YearThatIsNotANumberReadsMinusOne) {
    TQFDID3v1Tag tag;
    Load(tag, Block("T", "c", 0, "19x9"));
    EXPECT_EQ(tag.GetContentByKeyAsInteger("Year"), -1);
    EXPECT_EQ(tag.PropertyGetter()->GetDate(pReleaseDate), TQFDAudioFileDateRecord{});
}

TEST(ID3v1Tag, GenresBeyondTheListKeepTheirByte) {
    TQFDID3v1Tag tag;
    Load(tag, Block("T", "c", 200));
    EXPECT_EQ(tag.GetContentByKey("Genre"), "");
    EXPECT_TRUE(tag.ItemByKey("Genre")->Exists());
    EXPECT_EQ(static_cast<uint8_t>(tag.Render()[127]), 200);

    // A name outside the list is written as 255; a known one as its place in the list.
    tag.SetContentByKey("Genre", "No Such Genre");
    EXPECT_EQ(static_cast<uint8_t>(tag.Render()[127]), 255);
    tag.SetContentByKey("Genre", "Synthpop");
    EXPECT_EQ(static_cast<uint8_t>(tag.Render()[127]), 147);
}

TEST(ID3v1Tag, WritesAndReadsBack) {
    TQFDID3v1Tag tag; // never read: the keys create the fields
    tag.SetContentByKey("Title", std::string(40, 'T'));
    tag.SetContentByKey("Artist", "Mötley");
    tag.SetContentByKey("Comment", std::string(30, 'k'));
    // Only four digits fit, so 20245 is written as 2024.
    tag.SetContentByKeyAsInteger("Year", 20245);
    tag.SetContentByKeyAsInteger("Track", 12);
    tag.SetContentByKey("Genre", "Jazz");
    const std::string bytes = tag.Render();
    ASSERT_EQ(bytes.size(), 128u);
    EXPECT_EQ(bytes.substr(3, 30), std::string(30, 'T'));
    // UTF-8 goes in and Latin-1 comes out: the two bytes of ö become F6, so the name fills six
    // bytes and the seventh is still zero.
    EXPECT_EQ(bytes.substr(33, 7), std::string("M\xF6tley\0", 7));
    EXPECT_EQ(bytes.substr(93, 4), "2024");
    EXPECT_EQ(bytes[125], '\0');
    EXPECT_EQ(bytes[126], '\x0C');

    TQFDID3v1Tag back;
    Load(back, bytes);
    EXPECT_EQ(back.GetContentByKey("Artist"), "Mötley");
    EXPECT_EQ(back.GetContentByKey("Comment"), std::string(28, 'k'));
    EXPECT_EQ(back.GetContentByKeyAsInteger("Track"), 12);
    EXPECT_EQ(back.GetContentByKey("Genre"), "Jazz");

    // Without a track the comment keeps 30 bytes.
    tag.SetContentByKeyAsInteger("Track", 0);
    // All 30 characters return, so the cut to 28 happened in the rendered bytes and not in the
    // field.
    EXPECT_EQ(tag.Render().substr(97, 30), std::string(30, 'k'));

    tag.Clear();
    EXPECT_TRUE(tag.TagIsEmpty());
    EXPECT_EQ(tag.Render().substr(3, 124), std::string(124, '\0'));
    // Cleared means 255, since 0 is itself a genre.
    EXPECT_EQ(static_cast<uint8_t>(tag.Render()[127]), 255);
}

} // namespace zelvic::test
