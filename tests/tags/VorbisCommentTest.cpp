// Vorbis comment bodies read and written field by field: names, repeated
// names, legacy names, ratings, damage, pictures and the property getter.

#include "support/TestSupport.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/vorbis/Base64.h"
#include "tags/vorbis/VorbisCommentTag.h"

#include <gtest/gtest.h>

namespace zelvic::test {

namespace {

// Gives the four bytes lowest first, whatever the machine's own byte order: each char() keeps the
// low 8 bits of the shifted value. 7 becomes 07 00 00 00, and the zero bytes count as part of the
// string.
std::string LE32(uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A comment body: vendor, count and the fields as given.
std::string Body(const std::vector<std::string>& fields, const std::string& vendor = "vendor",
                 int64_t count = -1) {
    // A negative count means the true number of fields. Any other value is written as given, so a
    // test can make the count disagree with what follows. The parameter is 64 bits wide so that
    // 0xFFFFFFFF stays distinct from the -1 default.
    std::string b = LE32(uint32_t(vendor.size())) + vendor +
                    LE32(count < 0 ? uint32_t(fields.size()) : uint32_t(count));
    for (const std::string& f : fields)
        b += LE32(uint32_t(f.size())) + f;
    return b;
}

// Reads a body without any packet prefix and asserts nothing about the outcome, so tests of
// damaged input can look at IsErrorFile and LostFields themselves.
std::unique_ptr<TQFDAudioFileVorbisCommentTag> Load(const std::string& body) {
    auto tag = std::make_unique<TQFDAudioFileVorbisCommentTag>();
    TQFDMemoryStream s(body);
    tag->LoadFromStream(s, "memory", 0, TSeekOrigin::soBeginning);
    return tag;
}

std::string Save(TQFDAudioFileVorbisCommentTag& tag) {
    TQFDMemoryStream out;
    tag.SaveToStream(out);
    return out.Data();
}

// One key for each field, not for each value, in the order the tag holds them; a repeated name
// therefore shows up once.
std::vector<std::string> Keys(const TQFDAudioFileVorbisCommentTag& tag) {
    std::vector<std::string> keys;
    for (const auto* f : tag.Fields())
        keys.push_back(f->Key());
    return keys;
}

// The length written for the data is a parameter of its own, so a body can claim more bytes than
// it carries. Width, height, depth and colour count are fixed at 10, 20, 24 and 0.
std::string PictureBody(uint32_t type, const std::string& mime, const std::string& desc,
                        const std::string& data, uint32_t dataLength) {
    // Numbers in a picture body are stored highest byte first, the opposite of LE32 above.
    const auto be = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    return be(type) + be(uint32_t(mime.size())) + mime + be(uint32_t(desc.size())) + desc + be(10) +
           be(20) + be(24) + be(0) + be(dataLength) + data;
}

} // namespace

TEST(VorbisComment, NamesAreUpperCasedRenamedAndRepeatsKeptAsValues) {
    const auto tag =
        Load(Body({"title=T", "ARTIST=A", "artist=B", "Artist=C", "albumartist=X", "Q9_CD=2/3",
                   "Q9_ORIGINAL_TITLE=O", "Q9_CONTENTGROUPDESCRIPTION=G", "no equals sign",
                   "=no name", " lyrics =one\r\ntwo\nthree", "EMPTY=", "GENRE=Rock"}));
    // The entry without an equals sign and the one without a name are dropped, and neither makes
    // the whole body an error.
    EXPECT_FALSE(tag->IsErrorFile);
    // Fields stand in the order their name first came. The three spellings of ARTIST share one
    // entry, and the spaces around "lyrics" are gone.
    EXPECT_EQ(Keys(*tag), (std::vector<std::string>{"TITLE", "ARTIST", "ALBUMARTIST", "DISCNUMBER",
                                                    "ORIGINALTITLE", "CONTENCTGROUPDESCRIPTION",
                                                    "LYRICS", "EMPTY", "GENRE"}));
    // The lower case name finds the field stored as ARTIST, so the lookup ignores case too.
    const TQFDVorbisCommentField* artist = tag->FindField("artist");
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(artist->Values(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(tag->GetContentByKey("ARTIST"), "A,B,C");
    // The artist list is answered, not made up as a field of the tag.
    EXPECT_EQ(tag->FindField("Q9_MULTIPLE_ARTISTS"), nullptr);
    EXPECT_EQ(tag->Getter()->GetText(pMultipleArtists), "|A|,|B|,|C|");
    // Line breaks stay as they were read.
    EXPECT_EQ(tag->GetContentByKey("LYRICS"), "one\r\ntwo\nthree");

    const auto& g = *tag->Getter();
    EXPECT_EQ(g.GetText(pAlbumArtist), "X");
    // The one value "2/3" answers both properties: the part before the slash is the disc, the part
    // after it the total.
    EXPECT_EQ(g.GetNumber(pCurrentCD), 2);
    EXPECT_EQ(g.GetNumber(pTotalCD), 3);
    EXPECT_EQ(g.GetText(pOriginalTitle), "O");
    EXPECT_EQ(g.GetText(pContentGroupDescription), "G");
    EXPECT_EQ(g.GetText(pArtist), "A,B,C");
}

TEST(VorbisComment, SavedBodyLoadsTheSameAndWritesEachValueAsAField) {
    auto tag = Load(Body({"TITLE=\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\xB5", "GENRE=Rock",
                          "GENRE=Pop", "CUSTOM=c", "EMPTY="},
                         "my vendor"));
    const std::string saved = Save(*tag);
    // GENRE comes out as two fields again because each value is written by itself, and EMPTY is
    // left out because it has no value to write.
    EXPECT_EQ(saved, Body({"TITLE=\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\xB5", "GENRE=Rock",
                           "GENRE=Pop", "CUSTOM=c"},
                          "my vendor"));
    EXPECT_EQ(tag->GetSize(), static_cast<int64_t>(saved.size()));
    // Bytes that are no UTF-8 read as the Latin-1 characters they would be.
    const auto latin = Load(Body({"TITLE=Caf\xE9"}));
    // 0xE9 would open a three-byte UTF-8 sequence, but the text ends there. It is taken as Latin-1
    // and comes back as the two bytes C3 A9.
    EXPECT_EQ(latin->GetContentByKey("TITLE"), "Caf\xC3\xA9");

    // The Ogg form: packet type and "vorbis" in front; pictures as fields.
    TQFDAudioFileVorbisCommentTag ogg;
    ogg.SetIsFLAC(false);
    EXPECT_EQ(ogg.VendorName, TQFDAudioFileVorbisCommentTag::kOggVendor);
    ogg.SetContentByKey("TITLE", "t");
    auto picture = std::make_unique<TFLACPicture>();
    picture->SetMIMEType("image/png");
    picture->SetData("data");
    // The body has to be taken before the move below, which leaves the pointer empty.
    const std::string pictureBody = picture->Body();
    ogg.AddPicture(std::move(picture));
    const std::string packet = Save(ogg);
    EXPECT_EQ(packet, std::string("\x03vorbis", 7) +
                          Body({"TITLE=t", "METADATA_BLOCK_PICTURE=" + Base64Encode(pictureBody)},
                               TQFDAudioFileVorbisCommentTag::kOggVendor));
    // GetSize counts the comment body only; the 7 bytes are the packet type and "vorbis" in front
    // of it.
    EXPECT_EQ(ogg.GetSize() + 7, static_cast<int64_t>(packet.size()));
    TQFDAudioFileVorbisCommentTag back;
    back.LoadFromPacket(packet, "memory", 0);
    ASSERT_EQ(back.Iterator()->APICCount(), 1);
    EXPECT_EQ(back.Iterator()->APIC(0)->Data(), "data");
}

TEST(VorbisComment, RatingsFollowEachOther) {
    // What other players write is read as it stands; no field is made up for it.
    struct Other {
        const char* field;
        int32_t rating;
    };
    // All scales end at 255: 4 of 5 stars is 204, the fraction 0.6 is 153 and 60 of 100 is 153.
    // 0.5 gives 127.5, which is cut to 127, and text that is no number gives 0.
    for (const Other& o :
         {Other{"RATING=4", 204}, Other{"FMPS_RATING=0.6", 153}, Other{"RATING=0.8", 204},
          Other{"RATING=60", 153}, Other{"FMPS_RATING=x", 0}, Other{"FMPS_RATING=0.5", 127}}) {
        const auto tag = Load(Body({o.field}));
        EXPECT_EQ(tag->Getter()->GetNumber(pRating), o.rating) << o.field;
        EXPECT_EQ(tag->GetContentByKey("Q9_RATING"), "") << o.field;
    }

    // A small number in this field is taken as stars, 51 apiece: 3 becomes 153.
    const auto small = Load(Body({"Q9_RATING=3"}));
    EXPECT_EQ(small->GetContentByKey("Q9_RATING"), "153");

    // One field can hold several ratings, as name=value pairs parted by semicolons. The name is
    // found whatever its case, and the getter answers with the first pair, 51, not the larger 255.
    const auto several = Load(Body({"Q9_RATING=a@b.c=51;Default=255"}));
    ASSERT_EQ(several->Iterator()->RatingCount(), 2);
    EXPECT_EQ(several->Iterator()->FindRating("A@B.C")->Rating, 51);
    EXPECT_EQ(several->Getter()->GetNumber(pRating), 51);

    TQFDAudioFileVorbisCommentTag tag;
    // Setting this field also writes RATING in stars: 204 / 51 = 4.
    tag.SetContentByKey("Q9_RATING", "204");
    EXPECT_EQ(tag.GetContentByKey("RATING"), "4");
    EXPECT_EQ(tag.Getter()->GetNumber(pRating), 204);
    // 20 is less than one star of 51, so the RATING of 4 written before is removed while the exact
    // number stays readable.
    tag.SetContentByKey("Q9_RATING", "20");
    EXPECT_EQ(tag.GetContentByKey("RATING"), "");
    EXPECT_EQ(tag.Getter()->GetNumber(pRating), 20);
}

TEST(VorbisComment, DamagedBodiesNeverReadPastTheirEnd) {
    // The two flags differ: error means the body was refused and gave no fields, lost means the
    // body was accepted but a field in it could not be read.
    struct Case {
        const char* name;
        std::string body;
        bool error;
        bool lost;
        std::vector<std::string> keys;
    };
    // The length is given because a plain literal would end at the NUL.
    const std::string nul("ven\0dor", 7);
    // Body({}, "v", 2) writes only the header, so the damaged entries can be appended by hand. A
    // length of 0x7FFFFFF0 reaches past the end, and the entry after it is lost as well.
    // 0xFFFFFFFF is -1 when read as signed: nothing is skipped for it, the next length is read
    // right behind it, and A=b survives. A count that is merely too high sets neither flag.
    const std::vector<Case> cases = {
        {"count of 2^32-1", Body({"TITLE=t"}, "v", 0xFFFFFFFF), true, false, {}},
        {"count above 10000", Body({"TITLE=t"}, "v", 10001), true, false, {}},
        {"NUL in the vendor", Body({"TITLE=t"}, nul), true, false, {}},
        {"vendor longer than the body", LE32(1000) + "vendor", true, false, {}},
        {"empty body", "", true, false, {}},
        {"more fields counted than there are", Body({"TITLE=t"}, "v", 3), false, false, {"TITLE"}},
        {"field longer than the body",
         Body({}, "v", 2) + LE32(0x7FFFFFF0) + "TITLE=t" + LE32(5) + "A=b",
         false,
         true,
         {}},
        {"negative field length",
         Body({}, "v", 2) + LE32(0xFFFFFFFF) + LE32(3) + "A=b",
         false,
         true,
         {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tag = Load(c.body);
        EXPECT_EQ(tag->IsErrorFile, c.error);
        EXPECT_EQ(tag->LostFields, c.lost);
        EXPECT_EQ(Keys(*tag), c.keys);
    }
}

TEST(VorbisComment, ClearingKeepsReplayGainUnknownFieldsAndPictures) {
    auto tag = Load(Body({"TITLE=t", "ARTIST=a", "REPLAYGAIN_TRACK_GAIN=-1 dB",
                          "REPLAYGAIN_REFERENCE_LOUDNESS=89", "MY_KEY=m", "Q9_SUBTRACKS=s"}));
    auto picture = std::make_unique<TFLACPicture>();
    picture->SetData("x");
    tag->AddPicture(std::move(picture));
    for (const bool preserve : {true, false}) {
        // Clearing changes the tag, so each round starts from a fresh copy. The saved body does
        // not carry the picture in this form, which is why it is added again by hand.
        auto copy = Load(Save(*tag));
        copy->AddPicture(std::make_unique<TFLACPicture>(*tag->Iterator()->APIC(0)));
        copy->ClearVorbisTag(preserve);
        // Both values of preserve must give the same result for these fields. Q9_SUBTRACKS goes
        // along with TITLE and ARTIST, although its name begins like no standard field.
        EXPECT_EQ(Keys(*copy),
                  (std::vector<std::string>{"REPLAYGAIN_TRACK_GAIN",
                                            "REPLAYGAIN_REFERENCE_LOUDNESS", "MY_KEY"}));
        EXPECT_EQ(copy->Iterator()->APICCount(), 1);
    }
    // Being marked for copying is a different matter from surviving a clear: Q9_SUBTRACKS is
    // marked here, yet it was removed above.
    const auto* subtracks = tag->FindField("Q9_SUBTRACKS");
    ASSERT_NE(subtracks, nullptr);
    EXPECT_TRUE(subtracks->GetKnowField());
    EXPECT_TRUE(subtracks->GetIsCopyNeeded());
    EXPECT_TRUE(tag->FindField("MY_KEY")->GetIsCopyNeeded());
    EXPECT_FALSE(tag->FindField("TITLE")->GetIsCopyNeeded());
}

TEST(VorbisComment, TrackAndDiscNumbersFallBackOnTheirSeparateFields) {
    struct Case {
        std::vector<std::string> fields;
        int32_t track, totalTracks, disc, totalDiscs;
    };
    // -1 means that no field gave an answer, while a TRACKNUMBER that is no number gives 0. In
    // "/5" the disc is missing and comes from CDNUMBER, but the total 5 is kept over the 7 of
    // TOTALDISCS. A disc of 0 counts as missing too, so DISC=3/6 supplies both numbers.
    const std::vector<Case> cases = {
        {{"TRACKNUMBER=3/12", "DISCNUMBER=1/2"}, 3, 12, 1, 2},
        {{"TRACKNUMBER=3", "TRACKTOTAL=9", "DISC=2", "DISCTOTAL=4"}, 3, 9, 2, 4},
        {{"TRACKNUMBER=x"}, 0, -1, -1, -1},
        {{"DISCNUMBER=/5", "CDNUMBER=2", "TOTALDISCS=7"}, -1, -1, 2, 5},
        {{"DISCNUMBER=0", "DISC=3/6"}, -1, -1, 3, 6},
        {{"CDNUMBER=4", "CDCOUNT=8"}, -1, -1, 4, 8},
        {{}, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // The case without fields has no first element to name it by.
        SCOPED_TRACE(c.fields.empty() ? std::string("none") : c.fields[0]);
        const auto tag = Load(Body(c.fields));
        const auto& g = *tag->Getter();
        EXPECT_EQ(g.GetNumber(pCurrentTrack), c.track);
        EXPECT_EQ(g.GetNumber(pTotalTrack), c.totalTracks);
        EXPECT_EQ(g.GetNumber(pCurrentCD), c.disc);
        EXPECT_EQ(g.GetNumber(pTotalCD), c.totalDiscs);
    }
}

TEST(FLACPicture, BodiesParseOnlyWithinTheirLengths) {
    TFLACPicture p;
    const std::string good = PictureBody(3, "image/png", "Front \xC3\xA9", "DATA", 4);
    ByteReader r(good);
    ASSERT_TRUE(p.ParseBody(r));
    EXPECT_EQ(p.PictureType(), 3u);
    EXPECT_EQ(p.Description(), "Front \xC3\xA9");
    EXPECT_EQ(p.Width(), 10u);
    EXPECT_EQ(p.Data(), "DATA");
    // Writing the parsed picture gives back the same bytes, so nothing was lost or altered in
    // reading.
    EXPECT_EQ(p.Body(), good);
    // The first claims far more data than its 4 bytes. The second stops 4 bytes into the MIME
    // type, after two 4-byte numbers. The third is too short even for the first number.
    for (const std::string& bad : {PictureBody(3, "image/png", "", "DATA", 0xFFFFFFF0),
                                   good.substr(0, 12), std::string(3, '\0')}) {
        ByteReader b(bad);
        TFLACPicture q;
        EXPECT_FALSE(q.ParseBody(b));
        EXPECT_FALSE(q.Exists());
    }
}

TEST(FLACPicture, PicturesFromID3v2AreMeasured) {
    TempDir dir;
    struct Case {
        const char* file;
        const char* pixels;
        const char* mime;
        uint32_t depth;
    };
    // Depth is the bits of a whole pixel: four channels of 8 make 32, one grey channel of 16 makes
    // 16. The JPEG counts as 3 x 8 = 24 although its colour planes are stored at a lower
    // resolution.
    for (const Case& c :
         {Case{"p.png", "rgba", "image/png", 32}, Case{"p.jpg", "yuvj420p", "image/jpg", 24},
          Case{"p.bmp", "bgr24", "image/bmp", 24}, Case{"g.png", "gray16be", "image/png", 16}}) {
        SCOPED_TRACE(c.file);
        const auto path = dir / c.file;
        const ProcessResult made =
            RunProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48",
                        "-frames:v", "1", "-pix_fmt", c.pixels, path.string()});
        // The images are made on the spot, so the test needs an ffmpeg it can run and stops here
        // without one.
        ASSERT_EQ(made.exitCode, 0) << made.err;
        TQFDID3v2AttachedPictureField apic;
        apic.SetMIMEType(c.mime);
        apic.SetPictureType(3);
        apic.SetDescription("d");
        apic.SetData(ReadFile(path));
        TFLACPicture p;
        p.AssignFromAPIC(apic);
        EXPECT_EQ(p.Width(), 64u);
        EXPECT_EQ(p.Height(), 48u);
        EXPECT_EQ(p.ColorDepth(), c.depth);
        EXPECT_EQ(p.ColorsUsed(), 0u);
        // "image/jpg" is turned into the registered name "image/jpeg"; the other types pass
        // through unchanged.
        EXPECT_EQ(p.MIMEType(), std::string(c.mime) == "image/jpg" ? "image/jpeg" : c.mime);
        EXPECT_EQ(p.Data(), apic.Data());
    }
    // Another kind, or a damaged image, gives no dimensions.
    TQFDID3v2AttachedPictureField gif;
    gif.SetMIMEType("image/gif");
    gif.SetData("GIF89a....");
    TFLACPicture p;
    p.AssignFromAPIC(gif);
    EXPECT_EQ(p.Width(), 0u);
    EXPECT_EQ(p.ColorDepth(), 0u);
}

TEST(Base64, RoundTripsAndRefusesWhatIsNotBase64) {
    std::string bytes;
    // Lengths 0 to 3 cover each padding: "f" needs two signs, "fo" one and "foo" none. The last
    // string has its length given so that its leading NUL is kept.
    for (const std::string& s : {std::string(), std::string("f"), std::string("fo"),
                                 std::string("foo"), std::string("\0\xFF\x10 binary", 10)}) {
        ASSERT_TRUE(Base64Decode(Base64Encode(s), bytes));
        EXPECT_EQ(bytes, s);
    }
    EXPECT_EQ(Base64Encode("foob"), "Zm9vYg==");
    // In order: a length that is no multiple of 4, a character outside the alphabet, a single
    // character that holds only 6 bits, padding in the middle, nothing but padding, and a
    // character after the padding.
    for (const char* bad : {"Zm9", "Zm9v!===", "Z===", "Zm=v", "====", "Zm9vYg=x"})
        EXPECT_FALSE(Base64Decode(bad, bytes)) << bad;
}

} // namespace zelvic::test
