/*
 * Checks how APEv2 tags are read, mapped to properties and written, using tags put together byte
 * by byte. The small builders produce items, header and footer, and Load passes the bytes to the
 * tag class through a memory stream, so reading is tested independently of the class's own writer.
 * Damage is made by patching fixed offsets in a sound tag. Several tests load one tag object more
 * than once, so each load has to replace what the one before it left.
 */
#include "tags/apev2/APEv2Tag.h"

#include "tags/Stream.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"

#include <gtest/gtest.h>

namespace zelvic::test {

namespace {

// Lowest byte first, as APE tags store numbers: 2000 is 0x7D0 and becomes D0 07 00 00.
std::string U32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The stored size counts the value alone, not the key or its zero: "Title" with "kept" stores 4
// and takes 4 + 4 + 5 + 1 + 4 = 18 bytes. In flags, bit 0 is read-only, and the next two bits give
// the kind: 0 text, 2 binary, 4 a link.
std::string Item(const std::string& key, const std::string& value, uint32_t flags = 0) {
    return U32(static_cast<uint32_t>(value.size())) + U32(flags) + key + '\0' + value;
}

// Header and footer share this 32-byte layout: version at 8, size at 12, count at 16, flags at 20.
// Counted from the end of a footer, size is at -20, count at -16 and flags at -12; the patches and
// checks below rely on these offsets.
std::string Block(uint32_t version, uint32_t size, uint32_t count, uint32_t flags) {
    return "APETAGEX" + U32(version) + U32(size) + U32(count) + U32(flags) + std::string(8, '\0');
}

// A tag of items as taggers write it: header (unless version 1.0) and footer.
std::string Tag(const std::vector<std::string>& items, uint32_t version = 2000,
                uint32_t flags = 0) {
    std::string body;
    for (const auto& i : items)
        body += i;
    // The size field covers the items and the footer but not the header. One 18-byte item gives
    // 50, while the whole tag takes 82 bytes.
    const auto size = static_cast<uint32_t>(body.size() + 32);
    const auto count = static_cast<uint32_t>(items.size());
    if (version == 1000) return body + Block(version, size, count, flags);
    // Bit 31 says that the tag has a header, and bit 29 marks the block that is the header. Hence
    // 0xA0000000 in front and 0x80000000 behind.
    return Block(version, size, count, flags | 0xA0000000) + body +
           Block(version, size, count, flags | 0x80000000);
}

// end is measured from the end of the stream, so it is 0 or negative: -3 looks for a tag that ends
// before three trailing bytes.
void Load(TQFDAPEv2Tag& tag, const std::string& bytes, int64_t end = 0) {
    TQFDMemoryStream stream(bytes);
    tag.LoadFromStream(stream, "", end, TSeekOrigin::soEnd);
}

// Just the opening bytes of a JPEG, enough to tell the picture's type; the rest is filler.
std::string Jpeg(size_t n) {
    return "\xFF\xD8\xFF\xE0" + std::string(n, 'j');
}

} // namespace

TEST(APEv2Tag, ReadsItemsPicturesAndHeaderFields) {
    // A picture item's value is a description, a zero, then the image bytes.
    const std::string picture = "front.jpg" + std::string(1, '\0') + Jpeg(300);
    const std::string tag =
        Tag({Item("Title", "T\xC3\xADtle"), Item("Artist", std::string("A\0B\0", 4)),
             Item("Cover Art (Front)", picture, 2), Item("cover art (back)", "not a picture", 0),
             Item("Blob", std::string("\x00\x01\xFF", 3), 2), Item("Homepage", "http://x/", 4)},
            2000, 1);
    TQFDAPEv2Tag t;
    // The last 32 bytes here end in "TAG", so they are no footer. The second load skips those
    // three bytes and finds the same tag.
    Load(t, "audio" + tag + "TAG");
    EXPECT_FALSE(t.Exists()) << "a tag must end where it is looked for";
    Load(t, "audio" + tag + "TAG", -3);
    ASSERT_TRUE(t.Exists());
    EXPECT_EQ(t.GetVersion(), "2.0");
    EXPECT_EQ(t.OffsetInStream(), 5);
    // GetSize follows the stored field, which leaves out the 32-byte header; SizeOnDisc includes
    // it.
    EXPECT_EQ(t.GetSize(), static_cast<int64_t>(tag.size() - 32));
    EXPECT_EQ(t.SizeOnDisc(), static_cast<int64_t>(tag.size()));
    EXPECT_TRUE(t.HasHeader());
    EXPECT_TRUE(t.ReadOnly());
    EXPECT_FALSE(t.BadHeader());
    EXPECT_EQ(t.NumberOfItems(), 6u);
    ASSERT_EQ(t.TagList().size(), 6u);

    // The key was stored as "Title": lookup ignores case.
    EXPECT_EQ(t.GetContentByKey("title"), "T\xC3\xADtle");
    // Several values are kept apart and joined for the property.
    const auto* artist = dynamic_cast<const TQFDAPE2TextField*>(t.ItemByKey("Artist"));
    ASSERT_NE(artist, nullptr);
    // The value is "A\0B\0"; its closing zero does not add an empty third value.
    EXPECT_EQ(artist->Values(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(t.PropertyGetter()->GetText(pArtist), "A,B");

    // Of the two cover keys only the one with the binary flag counts as a picture.
    ASSERT_EQ(t.Iterator()->APICCount(), 1);
    const TQFDAPE2ImageField* front = t.Iterator()->APIC(0);
    // Picture types use the ID3v2 numbers, where 3 is the front cover.
    EXPECT_EQ(front->PictureType(), 3);
    EXPECT_EQ(front->ImageDescription(), "front.jpg");
    EXPECT_EQ(front->Data(), Jpeg(300));
    EXPECT_EQ(front->MIME(), "Image/jpg");
    // A picture key with item flags 0 is text; a binary item keeps its bytes.
    EXPECT_EQ(t.GetContentByKey("Cover Art (Back)"), "not a picture");
    const auto* blob = dynamic_cast<const TQFDAPE2TextField*>(t.ItemByKey("Blob"));
    ASSERT_NE(blob, nullptr);
    EXPECT_TRUE(blob->IsBinary());
    EXPECT_EQ(blob->RawValue(), std::string("\x00\x01\xFF", 3));
    EXPECT_EQ(t.GetContentByKey("Homepage"), "http://x/");
}

TEST(APEv2Tag, VersionOneAndTagsWithoutHeader) {
    TQFDAPEv2Tag t;
    // The items take 17 + 15 = 32 bytes and the stored size is 64 with the footer. The stream
    // holds 66 bytes, so the tag starts at 66 - 64 = 2.
    Load(t, "xx" + Tag({Item("Title", "old"), Item("Track", "7")}, 1000));
    ASSERT_TRUE(t.Exists());
    EXPECT_EQ(t.GetVersion(), "1.0");
    EXPECT_FALSE(t.HasHeader());
    EXPECT_EQ(t.OffsetInStream(), 2) << "without a header the tag starts at its first item";
    EXPECT_EQ(t.GetContentByKeyAsInteger("Track"), 7);
    EXPECT_EQ(t.PropertyGetter()->GetText(pTitle), "old");
}

// Damaged tags: what can be read is read, nothing outside the tag, no item
// invented.
TEST(APEv2Tag, DamagedTagsReadWhatIsThere) {
    const std::string good = Item("Title", "kept");
    struct Case {
        const char* what;
        std::string bytes;
        bool exists;
        size_t items;
    };
    // The count is changed in header and footer alike, so that the two still agree and only the
    // number of items is false.
    std::string lyingCount = Tag({good});
    lyingCount.replace(16, 4, U32(0xFFFFFFFF));
    lyingCount.replace(lyingCount.size() - 16, 4, U32(0xFFFFFFFF));
    // This size would put the first item far before the start of the stream.
    std::string beforeStart = Tag({good});
    beforeStart.replace(beforeStart.size() - 20, 4, U32(0x7FFFFFF0));
    std::string tooSmall = Tag({good});
    // 8 is less than the 32 bytes the footer alone takes up.
    tooSmall.replace(tooSmall.size() - 20, 4, U32(8));
    // Ten digits go in front, so the header's signature is at offset 10. The footer stays intact,
    // which is why the checks after the loop expect a valid footer together with a bad header.
    std::string badHeader = "0123456789" + Tag({good});
    badHeader.replace(10, 8, "XXXXXXXX");
    // The header now claims version 1.0 and one item, while the footer still says 2.0 and two. One
    // item is expected, because the header's fields are used.
    std::string disagree = Tag({good, Item("Artist", "a")});
    disagree.replace(8, 4, U32(1000));
    disagree.replace(16, 4, U32(1));
    // A bad item ends the list but does not undo the tag: items before it are kept, those after it
    // are not read. In the one-character case "Title" stays and "Album" is dropped; with an empty
    // key in front the tag exists with no items. The unterminated key is followed directly by the
    // footer, whose zero bytes must not be taken for the key's end.
    const Case cases[] = {
        {"no footer", "audio" + std::string(40, 'x'), false, 0},
        {"shorter than a footer", "APETAGEX", false, 0},
        {"item count larger than the tag", lyingCount, true, 1},
        {"size reaching before the file", beforeStart, false, 0},
        {"size smaller than a footer", tooSmall, false, 0},
        {"key without terminator", Tag({good, U32(1) + U32(0) + "Artistxyz"}), true, 1},
        {"value larger than the tag", Tag({good, U32(5000) + U32(0) + "Artist" + '\0' + "v"}), true,
         1},
        {"one-character key ends the list", Tag({good, Item("A", "x"), Item("Album", "y")}), true,
         1},
        {"empty key ends the list", Tag({Item("", "x"), good}), true, 0},
        {"wrong header signature", badHeader, false, 0},
        {"header and footer disagree", disagree, true, 1},
        {"version 1.0 with a picture",
         Tag({Item("Cover Art (Front)", std::string("d\0", 2) + Jpeg(10), 2)}, 1000), true, 1},
        {"picture without description end", Tag({Item("Cover Art (Back)", "nozero", 2)}), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQFDAPEv2Tag t;
        Load(t, c.bytes);
        EXPECT_EQ(t.Exists(), c.exists);
        EXPECT_EQ(t.TagList().size(), c.items);
        // Whatever the damage, a tag that is reported must lie inside the bytes given.
        if (t.Exists()) {
            EXPECT_GE(t.OffsetInStream(), 0);
            EXPECT_LE(t.OffsetInStream() + t.SizeOnDisc(), static_cast<int64_t>(c.bytes.size()));
        }
    }
    TQFDAPEv2Tag t;
    Load(t, badHeader);
    EXPECT_TRUE(t.BadHeader());
    EXPECT_TRUE(t.ValidFooter());
    Load(t, disagree);
    EXPECT_TRUE(t.VersionMismatch());
    EXPECT_EQ(t.GetVersion(), "1.0") << "the header's fields win";
}

TEST(APEv2Tag, PropertiesFromTheKeyTable) {
    TQFDAPEv2Tag t;
    // Several properties are given under two keys here, one of them holding 0 or nothing, to show
    // which value gets through.
    Load(t, Tag({Item("Album Artist", "Band"), Item("Disc", "0/3"), Item("Q9_CD", "2"),
                 Item("Q9_BPM", ""), Item("BPM", "120.7"), Item("ReleaseType", "0"),
                 Item("Q9_ReleaseType", "2"), Item("Obscure", "0"), Item("Q9_Obscure", "51"),
                 Item("Q9_Rating", "other@x=51;Default=204"),
                 Item("Q9_TIPL", std::string("a\0b", 3)), Item("Year", "2004-07-15"),
                 Item("Record Location", "Studio 1"), Item("q9_custom1", "legacy custom"),
                 Item("Track", "x/12"), Item("REPLAYGAIN_TRACK_GAIN", "-7.03 dB")}));
    const auto& g = *t.PropertyGetter();
    EXPECT_EQ(g.GetText(pAlbumArtist), "Band");
    // Each disc part from the first key whose part is above 0.
    EXPECT_EQ(g.GetNumber(pCurrentCD), 2);
    // "0/3" supplies the total, while its current part of 0 gives way to the 2 from Q9_CD.
    EXPECT_EQ(g.GetNumber(pTotalCD), 3);
    // The empty Q9_BPM does not hide BPM, and "120.7" is cut to 120, not rounded.
    EXPECT_EQ(g.GetText(pBPM), "120");
    EXPECT_EQ(g.GetNumber(pReleaseType), rtAlbum);
    // A 0 does not block the other key: Obscure 0 and Q9_Obscure 51 give 51.
    EXPECT_EQ(g.GetNumber(pObscure), 51);
    // The rating is a list of name=value entries separated by semicolons. Default wins although it
    // comes second, so the result is 204 and not 51.
    EXPECT_EQ(g.GetNumber(pRating), 204);
    // The separator depends on the property: values are joined with a line break here, but with a
    // comma for the artist in the first test.
    EXPECT_EQ(g.GetText(pTIPL), "a\r\nb");
    EXPECT_EQ(g.GetDate(pRecordingDate).Month, 7);
    EXPECT_EQ(g.GetText(pStudio), "Studio 1");
    EXPECT_EQ(g.GetText(pCustomTagField1), "legacy custom");
    // In "x/12" the unreadable part becomes -1 without spoiling the total. The integer getter
    // gives the same -1 for a missing key, so a caller cannot tell the two apart by it.
    EXPECT_EQ(g.GetNumber(pCurrentTrack), -1);
    EXPECT_EQ(g.GetNumber(pTotalTrack), 12);
    EXPECT_EQ(t.GetContentByKeyAsInteger("Track"), -1);
    EXPECT_EQ(t.GetContentByKeyAsInteger("Missing"), -1);
    // Without a Default entry the first rating counts.
    Load(t, Tag({Item("Q9_Rating", "a@b=76;c@d=51")}));
    EXPECT_EQ(t.PropertyGetter()->GetNumber(pRating), 76);
}

TEST(APEv2Tag, WrittenTagReadsBackWithHeaderFooterAndFlags) {
    TQFDAPEv2Tag t;
    Load(t, Tag({Item("Title", "T"), Item("Artist", std::string("A\0B", 3), 1),
                 Item("Blob", std::string("\x00\x01", 2), 2), Item("ReleaseType", "0"),
                 Item("Obscure", "0"), Item("Q9_Custom2", "old")},
                2000, 1));
    // The existing item is changed, not doubled: it keeps its place and its spelling "Title" in
    // the key list below, while the new Genre goes behind the old items.
    t.SetContentByKey("title", "New \xE2\x9C\x93");
    t.SetContentByKey("Genre", "Rock");
    t.ClearLegacyItems();
    TQFDID3v2AttachedPictureField apic;
    // Type 4 is the back cover, and it decides the item's key, "Cover Art (Back)".
    apic.SetPictureType(4);
    apic.SetDescription("back");
    // No MIME type is set; the "Image/png" expected further down has to come from these first
    // bytes.
    apic.SetData("\x89PNG" + std::string(100, 'p'));
    t.AddPictureFromAPIC(apic);

    const std::string bytes = t.Render();
    // Header: version 2000, has header, is header; footer: has header.
    EXPECT_EQ(bytes.substr(0, 8), "APETAGEX");
    EXPECT_EQ(bytes.substr(8, 4), U32(2000));
    // The whole flags field is compared, so a read-only bit carried over from the loaded tag would
    // show here.
    EXPECT_EQ(bytes.substr(20, 4), U32(0xA0000000));
    EXPECT_EQ(bytes.substr(bytes.size() - 12, 4), U32(0x80000000));
    // Again the size without the header: everything rendered less 32 bytes.
    EXPECT_EQ(bytes.substr(12, 4), U32(static_cast<uint32_t>(bytes.size() - 32)));

    TQFDAPEv2Tag back;
    Load(back, "audio" + bytes);
    ASSERT_TRUE(back.Exists());
    EXPECT_FALSE(back.ReadOnly()) << "the read-only flag is not written back";
    std::vector<std::string> keys;
    for (const auto& f : back.TagList())
        keys.push_back(f->Key());
    // "ReleaseType" 0 and the emptied legacy item are not written; Obscure 0 is.
    EXPECT_EQ(keys, (std::vector<std::string>{"Title", "Artist", "Blob", "Obscure", "Genre",
                                              "Cover Art (Back)"}));
    EXPECT_EQ(back.GetContentByKey("Title"), "New \xE2\x9C\x93");
    const auto* artist = dynamic_cast<const TQFDAPE2TextField*>(back.ItemByKey("Artist"));
    EXPECT_EQ(artist->Values(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(artist->Flags(), 0u) << "text items are written with flags 0";
    const auto* blob = dynamic_cast<const TQFDAPE2TextField*>(back.ItemByKey("Blob"));
    EXPECT_EQ(blob->RawValue(), std::string("\x00\x01", 2)) << "binary items stay binary";
    ASSERT_EQ(back.Iterator()->APICCount(), 1);
    EXPECT_EQ(back.Iterator()->APIC(0)->PictureType(), 4);
    EXPECT_EQ(back.Iterator()->APIC(0)->Flags(), 2u);
    EXPECT_EQ(back.Iterator()->APIC(0)->ImageDescription(), "back");
    EXPECT_EQ(back.Iterator()->APIC(0)->MIME(), "Image/png");

    // A key other readers would stop at is refused before anything is written.
    back.SetContentByKey("K", "v");
    // Setting the one-character key is accepted; it is Render that throws, so a caller must be
    // ready for the exception at that point.
    EXPECT_THROW(back.Render(), EQFDAudioFile);
}

TEST(APEv2Tag, CopyRuleKeepsWhatTheModelDoesNotMap) {
    // The prefix does not decide: Q9_Subtracks is copied, Q9_Rating is not. Keys that feed a
    // property, such as Disc or Title, must answer false, since the model writes them itself and a
    // copy would compete with its value.
    const struct {
        const char* key;
        bool copied;
    } cases[] = {{"REPLAYGAIN_TRACK_GAIN", true},
                 {"replaygain_album_peak", true},
                 {"MP3GAIN_MINMAX", true},
                 {"ISBN", true},
                 {"Q9_Subtracks", true},
                 {"MyCustomKey", true},
                 {"Album Artist", false}, // the key the model writes
                 {"Disc", false},
                 {"Title", false},
                 {"Track", false},
                 {"Q9_Rating", false},
                 {"CatalogNumber", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The item is given no value: the answer has to follow from the key alone.
        TQFDAPE2TextField f(c.key);
        EXPECT_EQ(f.IsCopyNeeded(), c.copied);
    }
    EXPECT_TRUE(TQFDAPE2ImageField("Cover Art (Front)").IsCopyNeeded());
}

} // namespace zelvic::test
