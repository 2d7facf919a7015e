/*
 * Checks the Lyrics3v2 tag class on tags written out as strings: reading, damaged sizes,
 * rendering, the size limit and image links. A tag is LYRICSBEGIN, fields of a three-letter ID,
 * five-digit size and content, then a six-digit size and LYRICS200. Reading works backwards from
 * the tag's end, so the six digits must count LYRICSBEGIN and the fields but not the 15 bytes of
 * size and trailer. Several tests load what they have just rendered to check both directions.
 */
#include "tags/lyrics3/Lyrics3v2Tag.h"

#include "tags/Stream.h"

#include <gtest/gtest.h>

namespace zelvic::test {

namespace {

// The distance is given as a positive number and negated here; it says where the tag ends, 0 for
// the end of the stream and 128 in front of an ID3v1 tag.
void LoadAt(TQFDLyrics3v2Tag& tag, const std::string& bytes, int64_t fromEnd) {
    TQFDMemoryStream stream(bytes);
    tag.LoadFromStream(stream, "", -fromEnd, TSeekOrigin::soEnd);
}

} // namespace

TEST(Lyrics3v2Tag, ReadsFieldsUpToTheTrailer) {
    // The size is 11 + 8 + 5 = 24, and with the 15 bytes behind it the whole tag has 39.
    const std::string tag = "LYRICSBEGINLYR00005hello000024LYRICS200";
    TQFDLyrics3v2Tag l;
    LoadAt(l, "audio" + tag, 0);
    ASSERT_TRUE(l.Exists());
    EXPECT_EQ(l.GetSize(), 39);
    EXPECT_EQ(l.OffsetInStream(), 5);
    ASSERT_EQ(l.TagList().size(), 1u);
    EXPECT_EQ(l.GetContentByKey("lyr"), "hello");
    EXPECT_EQ(l.PropertyGetter()->GetText(pLyrics), "hello");

    // In front of an ID3v1 tag: loaded from 128 bytes before the end.
    LoadAt(l, "audio" + tag + "TAG" + std::string(125, '\0'), 128);
    ASSERT_TRUE(l.Exists());
    EXPECT_EQ(l.GetContentByKey("LYR"), "hello");
}

TEST(Lyrics3v2Tag, SkipsUnknownIDsAndBadSizes) {
    // "XYZ" is skipped three bytes at a time; "EARabcde" has no number.
    const std::string body = "LYRICSBEGINXYZETT00003TitEARabcdeEAL00002Al";
    char size[7];
    std::snprintf(size, sizeof size, "%06zu", body.size());
    TQFDLyrics3v2Tag l;
    LoadAt(l, body + size + "LYRICS200", 0);
    ASSERT_TRUE(l.Exists());
    EXPECT_EQ(l.PropertyGetter()->GetText(pTitle), "Tit");
    EXPECT_EQ(l.PropertyGetter()->GetText(pArtist), "");
    EXPECT_EQ(l.PropertyGetter()->GetText(pAlbum), "Al");
}

TEST(Lyrics3v2Tag, DamagedSizesNeverReadOutside) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"size before the start of the file", "LYRICSBEGIN999999LYRICS200"},
        {"size zero", "LYRICSBEGIN000000LYRICS200"},
        {"size not a number", "LYRICSBEGIN00x024LYRICS200"},
        {"trailer only", "000010LYRICS200"},
        {"field longer than the tag", "LYRICSBEGINLYR99999ab000024LYRICS200"},
        {"shorter than a trailer", "LYRICS200"},
    };
    // A case may load or be refused; what is required is an offset that is not negative and a size
    // of 0 when no tag exists.
    for (const Case& c : cases) {
        TQFDLyrics3v2Tag l;
        LoadAt(l, c.bytes, 0);
        EXPECT_GE(l.OffsetInStream(), 0) << c.what;
        if (!l.Exists()) {
            EXPECT_EQ(l.GetSize(), 0) << c.what;
        }
    }
    // Here the size is right, 11 + 8 + 2 = 21, so the tag is found and the field's claimed 99999
    // bytes are cut to the two present.
    TQFDLyrics3v2Tag longField;
    LoadAt(longField, "LYRICSBEGINLYR99999ab000021LYRICS200", 0);
    EXPECT_EQ(longField.GetContentByKey("LYR"), "ab");
}

TEST(Lyrics3v2Tag, WritesIndicatorsAndFields) {
    TQFDLyrics3v2Tag none;
    none.SetContentByKey("ETT", "T");
    // Render puts an IND field first even if none was set; the total is 11 + 11 + 9 = 31.
    EXPECT_EQ(none.Render(), "LYRICSBEGININD00003000ETT00001T000031LYRICS200");

    TQFDLyrics3v2Tag stamped;
    stamped.SetContentByKey("LYR", "la\r\n[01:02]la");
    // Offset 11 skips LYRICSBEGIN. The first digit is 1 when there are lyrics, the second when
    // they hold a time stamp.
    EXPECT_EQ(stamped.Render().substr(11, 11), "IND00003110");

    TQFDLyrics3v2Tag plain;
    plain.SetContentByKey("LYR", "héllo");
    const std::string bytes = plain.Render();
    EXPECT_EQ(bytes.substr(11, 11), "IND00003100");
    // Field sizes count bytes, not characters: é takes two in UTF-8, which makes 6.
    EXPECT_NE(bytes.find("LYR00006h\xC3\xA9llo"), std::string::npos);

    TQFDLyrics3v2Tag back;
    LoadAt(back, "x" + bytes, 0);
    EXPECT_EQ(back.GetContentByKey("LYR"), "héllo");
    EXPECT_EQ(back.GetContentByKey("IND"), "100");
    // An IND field read from a file is not written twice.
    EXPECT_EQ(back.Render(), bytes);
}

// The tag's size has six digits: a tag that needs a seventh is refused before a
// byte is written, rather than written with a trailer no reader can find.
TEST(Lyrics3v2Tag, RefusesATagItsSizeFieldCannotHold) {
    std::string body = "LYRICSBEGININD00003000";
    for (int i = 0; i < 9; ++i)
        body += "INF99999" + std::string(99999, 'i');
    // The body has 22 + 9 * 100007 = 900085 bytes. A LYR field adds 8 and its text, so 99906
    // letters reach exactly 999999 and one more needs a seventh digit.
    TQFDLyrics3v2Tag tag;
    LoadAt(tag, body + std::to_string(body.size()) + "LYRICS200", 0);
    ASSERT_TRUE(tag.Exists());
    ASSERT_EQ(tag.TagList().size(), 10u);
    const struct {
        size_t lyrics;
        bool fits;
    } cases[] = {{99906, true}, {99907, false}, {99999, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lyrics);
        tag.SetContentByKey("LYR", std::string(c.lyrics, 'l'));
        TQFDMemoryStream out;
        if (!c.fits) {
            EXPECT_THROW(tag.SaveToStream(out), EQFDAudioFile);
            EXPECT_EQ(out.GetSize(), 0);
            continue;
        }
        tag.SaveToStream(out);
        EXPECT_EQ(out.GetSize(), 999999 + 15);
        TQFDLyrics3v2Tag back;
        LoadAt(back, out.Data(), 0);
        EXPECT_TRUE(back.Exists());
        EXPECT_EQ(back.GetSize(), 999999 + 15);
        EXPECT_EQ(back.GetContentByKey("LYR").size(), c.lyrics);
    }
}

TEST(Lyrics3v2Tag, ImageLinksDropAnEmptyTimeStamp) {
    TQFDLyrics3v2ImageField f;
    f.SetContent("cover.jpg||front||[00:00]\r\nback.jpg||back||[00:12]\r\nplain.jpg\r\n||nameless");
    EXPECT_EQ(f.Count(), 4);
    // The link without a file name is counted but not written, and a link without a description
    // still gets its separator.
    EXPECT_EQ(f.Content(), "cover.jpg||front\r\nback.jpg||back||[00:12]\r\nplain.jpg||");

    const std::string body = "LYRICSBEGINIMG00027cover.jpg||front||[00:12] ";
    char size[7];
    std::snprintf(size, sizeof size, "%06zu", body.size());
    TQFDLyrics3v2Tag l;
    LoadAt(l, body + size + "LYRICS200", 0);
    auto* image = dynamic_cast<TQFDLyrics3v2ImageField*>(l.ItemByKey("IMG"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Items()[0].TimeStamp, "[00:12]");
    EXPECT_EQ(l.GetContentByKey("IMG"), "");
}

} // namespace zelvic::test
