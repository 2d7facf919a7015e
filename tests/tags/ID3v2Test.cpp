// The ID3v2 container, frames and property mapping on small hand-made tags.

#include "support/LogCapture.h"
#include "tags/ID3v2TestSupport.h"
#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2PCNTField.h"
#include "tags/id3v2/frames/ID3v2POPMField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"

#include <gtest/gtest.h>

namespace zelvic::test {

using namespace std::string_literals;

using namespace id3;
using H = TID3v2TagHelper;

namespace {

// The length 10 is given because the header contains a zero byte that would end the literal early.
// The filler depends on the position (70, 77, 84 and so on), so shifted or cut data does not
// compare equal. A size below 10 still gives 10 bytes.
std::string Jpeg(size_t size) {
    std::string d("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    while (d.size() < size)
        d += char(d.size() * 7);
    return d;
}

// Lays out an APIC body: encoding byte 0 for Latin-1, MIME type and terminator, type byte,
// description and terminator, then the picture. Starting from a std::string makes each + append
// instead of moving a pointer.
std::string Apic(uint8_t type, const std::string& data, const std::string& desc = "d") {
    return std::string(1, '\0') + "image/jpeg" + '\0' + char(type) + desc + '\0' + data;
}

// The keys of the frames a saved tag holds, in order.
std::vector<std::string> SavedKeys(const std::string& bytes) {
    // Walks the raw bytes without the tag class, so the order and presence of frames are checked
    // independently of the reader under test.
    std::vector<std::string> keys;
    ByteReader r(bytes);
    r.Seek(10);
    // Byte 3 is the major version. The length test comes first because a tag without frames is
    // saved as an empty string.
    const bool v24 = bytes.size() > 3 && bytes[3] == 4;
    // Stops at padding, which begins with a zero byte where a key would stand, or when fewer than
    // the 10 bytes of a frame header are left.
    while (r.Remaining() >= 10 && r.Peek(1)[0] != 0) {
        keys.emplace_back(r.Bytes(4));
        // Version 2.4 stores 7 bits of the size in each byte, version 2.3 all 8; the wrong choice
        // would miss the next header once a frame exceeds 127 bytes.
        const uint32_t size = v24 ? r.SyncSafe32() : r.U32BE();
        // The 2 are the flag bytes between the size and the body.
        r.Skip(2 + size);
    }
    return keys;
}

} // namespace

// Version 2.2 uses three-letter keys, so the load has to translate them before properties and
// lookups can work. The second half saves the tag and reads it back, to show that the translated
// frames can be written as well.
TEST(ID3v2Tag, Version22FixtureLoadsUnderNewKeysAndSavesAs23) {
    const std::string bytes = ReadFile(std::string(ZELVIC_TESTDATA_DIR) + "/id3v22-sample.id3");
    auto tag = LoadBytes(bytes);
    ASSERT_TRUE(tag->Exists());
    EXPECT_EQ(tag->GetVersion(), "2.0");
    const auto& g = *tag->Getter();
    EXPECT_EQ(g.GetText(pTitle), "Title 22");
    EXPECT_EQ(g.GetText(pArtist), "Artist 22");
    EXPECT_EQ(g.GetText(pAlbum), "Alb\xC3\xBCm");
    EXPECT_EQ(g.GetDate(pRecordingDate).Year, 1999);
    EXPECT_EQ(g.GetNumber(pCurrentTrack), 5);
    EXPECT_EQ(g.GetNumber(pTotalTrack), 9);
    EXPECT_EQ(g.GetText(pGenre), "Rock");
    EXPECT_EQ(g.GetNumber(pReleaseType), rtCompilation); // from TCP
    const auto& it = *tag->Iterator();
    ASSERT_EQ(it.COMMCount(), 1);
    EXPECT_EQ(it.COMM(0)->Description(), "desc");
    EXPECT_EQ(it.COMM(0)->Content(), "A comment");
    ASSERT_EQ(it.APICCount(), 1); // the picture of 64 bytes or less is skipped
    EXPECT_EQ(it.APIC(0)->MIMEType(), "image/jpg");
    EXPECT_EQ(it.APIC(0)->PictureType(), 3);
    EXPECT_EQ(it.APIC(0)->Description(), "cover");
    EXPECT_EQ(it.APIC(0)->PictureSize(), 111u);

    const std::string saved = SaveBytes(*tag);
    EXPECT_EQ(saved[3], 3);
    const auto keys = SavedKeys(saved);
    // Presence is checked, not order.
    for (const char* k :
         {"TIT2", "TPE1", "TALB", "TYER", "TRCK", "TCON", "COMM", "APIC", "TXXX", "TCMP"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << k;
    auto again = LoadBytes(saved);
    EXPECT_EQ(again->Getter()->GetText(pAlbum), "Alb\xC3\xBCm");
    EXPECT_EQ(again->Iterator()->APIC(0)->Data(), it.APIC(0)->Data());
}

// One tag object is saved twice, first as 2.3 and then as 2.4, so the first save must not alter
// the frames held in memory.
TEST(ID3v2Tag, Version24IsSavedAs23WithPlainSizes) {
    const std::string frames = Frame("TDRC", Text("2001-02-03"), 4) +
                               Frame("TDOR", Text("1990"), 4) + Frame("TSOP", Text("Sort"), 4) +
                               Frame("TIT2", Text(std::string(200, 'x')), 4);
    auto tag = LoadBytes(Tag(4, frames, 10));
    EXPECT_TRUE(tag->ID3v2TagModes.Has(tmTrueID3v24));
    // 200 characters and the encoding byte make 201, which is 1 * 128 + 73. Read as a plain number
    // the same two bytes would mean 329, so a title over 127 bytes is needed to tell the two size
    // formats apart.
    EXPECT_EQ(tag->Getter()->GetText(pTitle), std::string(200, 'x')); // sync-safe size 0x01 0x49
    const std::string saved = SaveBytes(*tag);
    EXPECT_EQ(saved[3], 3);
    // TDRC becomes TYER and TDAT, in its old place at the front; TDOR and TSOP keep their 2.4
    // names in a 2.3 tag.
    EXPECT_EQ(SavedKeys(saved), (std::vector<std::string>{"TYER", "TDAT", "TDOR", "TSOP", "TIT2"}));
    auto again = LoadBytes(saved);
    EXPECT_EQ(again->Getter()->GetText(pTitle), std::string(200, 'x'));
    EXPECT_EQ(again->Getter()->GetDate(pRecordingDate),
              (TQFDAudioFileDateRecord{2001, 2, 3, -1, -1, -1}));

    tag->ID3v2TagModes.Include(tmSaveID3v24);
    const std::string v24 = SaveBytes(*tag);
    EXPECT_EQ(v24[3], 4);
    // TDRC is whole again, which shows that the split for version 2.3 touched the written copy and
    // not the tag.
    EXPECT_EQ(SavedKeys(v24), (std::vector<std::string>{"TDRC", "TDOR", "TSOP", "TIT2"}));
}

// Two kinds of empty are kept apart: a tag that holds no frame gives no bytes, while a tag whose
// frames have nothing to write gives a 10-byte header and sets EmptyTagWritten.
TEST(ID3v2Tag, EmptyFramesGiveABareHeaderAndNoFramesNothing) {
    auto tag = LoadBytes(Tag(3, Frame("TIT2", Text("x"))));
    TQFDAudioFileID3v2TagClass none;
    EXPECT_EQ(SaveBytes(none), "");
    tag->SetTextFrame("TIT2", "");
    const std::string saved = SaveBytes(*tag);
    EXPECT_TRUE(tag->EmptyTagWritten);
    // The bare header claims no bytes, so nothing after it is taken for a tag.
    EXPECT_EQ(saved, "ID3\x03\x00\x00\x00\x00\x00\x00"s);
}

TEST(ID3v2Tag, LoadTimeConversions) {
    // The artist frame ends in a NUL, which must not count as a third, empty value. "2-05" is disc
    // 2 and track 05 in one field, and the popularimeter has no play counter after its rating
    // byte.
    const std::string frames = Frame("TPE1", "\0A\0B\0"s, 4) + Frame("TRCK", Text("2-05"), 4) +
                               Frame("POPM", "x\0"s + char(100), 4) +
                               Frame("TCON", "\0Rock\0Pop"s, 4);
    auto tag = LoadBytes(Tag(4, frames));
    const auto& g = *tag->Getter();
    EXPECT_EQ(g.GetText(pArtist), "A,B");
    EXPECT_EQ(g.GetText(pMultipleArtists), "|A|,|B|");
    EXPECT_TRUE(tag->HasConvertedMultipleArtists);
    EXPECT_FALSE(tag->Iterator()->FindTXXXFrame("#Zelvic Multiple Artists"));
    EXPECT_EQ(g.GetNumber(pCurrentTrack), 5);
    EXPECT_EQ(g.GetNumber(pCurrentCD), 2);
    EXPECT_EQ(g.GetNumber(pRating), 127);
    // Several values are kept apart: in the list, and joined as the artists are.
    EXPECT_EQ(g.GetText(pGenre), "Rock,Pop");
    EXPECT_EQ(tag->FindTextFrame("TCON")->Values(), (std::vector<std::string>{"Rock", "Pop"}));
    EXPECT_EQ(tag->FindTextFrame("TPE1")->Values(), (std::vector<std::string>{"A", "B"}));
    // The disc is cut off the front and the leading zero stays in the text, though the number is
    // read as 5.
    EXPECT_EQ(tag->FindTextFrame("TRCK")->Values(), std::vector<std::string>{"05"});

    struct Case {
        int in, out;
    };
    // Ratings between two levels move up to the next one, as 22 does to 51, and 76 is already a
    // level. 240 does not fit a signed char, so it also shows that the byte is read as unsigned.
    for (const Case c : {Case{22, 51}, Case{100, 127}, Case{240, 255}, Case{76, 76}}) {
        auto t = LoadBytes(Tag(3, Frame("POPM", "e\0"s + char(c.in))));
        EXPECT_EQ(t->Getter()->GetNumber(pRating), c.out) << c.in;
    }
    // The featured artist and the private rating of older versions.
    auto old = LoadBytes(Tag(3, Frame("TPE1", Text("Main")) +
                                    Frame("TXXX", Text("#Zelvic Featured Artist\0feat.|Guest"s)) +
                                    Frame("TXXX", Text("#Zelvic2 Rating\0"
                                                       "4"s))));
    // The bar in the old frame separates the joining word from the name. In the artist text the
    // parts are joined by spaces; in the list below, the joining word stands without bars of its
    // own.
    EXPECT_EQ(old->Getter()->GetText(pArtist), "Main feat. Guest");
    EXPECT_EQ(old->Getter()->GetText(pMultipleArtists), "|Main|feat.|Guest");
    EXPECT_TRUE(old->FeaturedArtistConverted);
    // The old private rating 4 is brought to the scale of the popularimeter.
    EXPECT_EQ(old->Getter()->GetNumber(pRating), 204);
    // Nothing is converted when asked not to.
    TQFDAudioFileID3v2TagClass raw;
    // Must be set before the load, because the conversions happen while loading.
    raw.ID3v2TagModes.Include(tmNoFrameConversion);
    TQFDMemoryStream s(Tag(3, Frame("TRCK", Text("2-05"))));
    raw.LoadFromStream(s, "m", 0, TSeekOrigin::soBeginning);
    // -1 stands for a number that is not set: "2-05" was left as it is, so no disc came out of it.
    EXPECT_EQ(raw.Getter()->GetNumber(pCurrentCD), -1);
}

TEST(ID3v2Tag, ReaderToleratesOtherTaggersDamage) {
    // A frame one byte too long, so that the picture header is met one byte late.
    const std::string pic = Apic(3, Jpeg(100));
    const std::string late =
        FrameWithSize("TIT2", 6, Text("Title")) + Frame("APIC", pic) + std::string(20, '\0');
    auto tag = LoadBytes(Tag(3, late));
    EXPECT_EQ(tag->Getter()->GetText(pTitle), "Title");
    ASSERT_EQ(tag->Iterator()->APICCount(), 1);
    EXPECT_EQ(tag->Iterator()->APIC(0)->Data(), Jpeg(100));

    // A body that begins like a frame header means the frame has none.
    auto noBody = LoadBytes(Tag(3, FrameWithSize("TIT1", 14, "") + Frame("TALB", Text("Album"))));
    // TIT1 claims 14 bytes but has no body. Believing the size would swallow the 10-byte TALB
    // header and 4 of its 6 body bytes, and the album would be lost.
    EXPECT_EQ(noBody->Getter()->GetText(pAlbum), "Album");

    // Garbage between frames is scanned byte by byte.
    auto garbage = LoadBytes(Tag(3, Frame("TIT2", Text("T")) + "xx?z" + Frame("TALB", Text("A"))));
    EXPECT_EQ(garbage->Getter()->GetText(pAlbum), "A");

    // A stray identifier in front of a header, a two-byte comment.
    auto stray = LoadBytes(Tag(3, "TPE1" + Frame("TIT2", Text("T")) + FrameWithSize("COMM", 2, "") +
                                      Frame("TALB", Text("A"))));
    EXPECT_EQ(stray->Getter()->GetText(pTitle), "T");
    // A comment needs an encoding byte and three language bytes, so a size of 2 cannot be right.
    // No body follows here, and skipping 2 bytes would cut into the key of TALB.
    EXPECT_EQ(stray->Getter()->GetText(pAlbum), "A");

    // Compressed frames of version 2.3 are dropped, not read as text.
    auto compressed =
        LoadBytes(Tag(3, Frame("TIT2", "\x01\x02xyz", 3, 0x80) + Frame("TALB", Text("A"))));
    // Bit 0x80 in the second flag byte marks compression in version 2.3. The size is still
    // honoured, so the album behind the frame is found.
    EXPECT_EQ(compressed->Getter()->GetText(pTitle), "");
    EXPECT_EQ(compressed->Getter()->GetText(pAlbum), "A");
}

// Frames that other programs write, each with its own treatment: some are merged into a property,
// some renamed, some dropped, and an unknown one is kept. They share one tag, so a frame treated
// wrongly can also upset those after it.
TEST(ID3v2Tag, OtherTaggersFrames) {
    const std::string frames = Frame("TPE1", Text("Main")) + Frame("NCON", "xyz") +
                               Frame("MCDI", std::string(8, '\x01')) +
                               Frame("TFEA", Text("feat.|Guest")) + Frame("TORY", Text("1990")) +
                               Frame("IPLS", Text("mix\0Someone"s)) + Frame("XABC", "raw") +
                               Frame("TXXX", Text("MOOD\0"
                                                  "Calm"s)) +
                               Frame("WOAR", "x") + Frame("NORM", std::string(86, 'n')) +
                               Frame("COM ", Text("engd\0Old comment"s));
    auto tag = LoadBytes(Tag(3, frames, 20) + std::string(40, '\xAA'));
    const auto& g = *tag->Getter();
    // TFEA holds the joining word and the guest; both are added to the TPE1 artist during the
    // load.
    EXPECT_EQ(g.GetText(pArtist), "Main feat. Guest");
    EXPECT_EQ(g.GetText(pMultipleArtists), "|Main|feat.|Guest");
    EXPECT_EQ(g.GetDate(pOriginalRecordingDate).Year, 1990);
    // The NUL between role and name becomes a line break in the property text.
    EXPECT_EQ(g.GetText(pTIPL), "mix\r\nSomeone");
    EXPECT_EQ(g.GetText(pMood), "Calm");
    EXPECT_EQ(g.GetText(pArtistURL), "");
    EXPECT_TRUE(tag->Iterator()->ContainsConvertedID3v23Tags);
    ASSERT_NE(tag->Iterator()->FindCOMMFrame("d"), nullptr);
    // The key "COM " with a trailing space is taken as a comment: language eng, description d, and
    // the text after the NUL.
    EXPECT_EQ(tag->Iterator()->FindCOMMFrame("d")->Content(), "Old comment");
    EXPECT_EQ(tag->FindFrame("MCDI"), nullptr);
    EXPECT_EQ(tag->FindFrame("NCON"), nullptr);
    // An unknown key is not a reason to drop a frame; MCDI and NCON above are removed, XABC stays.
    EXPECT_NE(tag->FindFrame("XABC"), nullptr);
    // After a NORM frame the size is taken from where non-zero bytes resume.
    EXPECT_EQ(tag->GetSize(), 10 + int(frames.size()) + 23);
}

TEST(ID3v2Tag, MalformedTagsLoadWhatCanBeRead) {
    // bytes is the input, the last three fields are the outcome. exists and throws are
    // independent: a load may throw and still leave a tag with the frames read up to then.
    struct Case {
        const char* name;
        std::string bytes;
        bool exists;
        bool throws;
        std::string title;
    };
    const std::string tit2 = Frame("TIT2", Text("Kept"));
    // Whether an oversized frame throws depends on the stream, not on the tag. A TALB of 500 bytes
    // runs past the end of the data and throws; one of 40 bytes leaves the tag too, but 100 more
    // bytes follow it, so the load ends quietly. In the odd UTF-16 row the single last byte is
    // dropped.
    const std::vector<Case> cases = {
        {"size past the end", "ID3\x03\0\0" + SyncSafe(1000) + tit2, false, false, ""},
        {"size zero", "ID3\x03\0\0" + SyncSafe(0) + tit2, false, false, ""},
        {"version 5", "ID3\x05\0\0" + SyncSafe(uint32_t(tit2.size())) + tit2, false, false, ""},
        {"frame of 2^31 bytes", Tag(3, tit2 + FrameWithSize("TALB", 0x80000000u, "xyz")), true,
         true, "Kept"},
        {"frame past the stream", Tag(3, tit2 + FrameWithSize("TALB", 500, Text("abc"))), true,
         true, "Kept"},
        {"frame past the tag, audio after it",
         Tag(3, tit2 + FrameWithSize("TALB", 40, Text("abc"))) + std::string(100, '\xAA'), true,
         false, "Kept"},
        {"zero sizes", Tag(3, FrameWithSize("TIT1", 0, "") + FrameWithSize("TPE1", 0, "") + tit2),
         true, false, "Kept"},
        {"odd UTF-16", Tag(3, Frame("TIT2", "\x01\xFF\xFEK\0e\0p\0t\0x"s)), true, false, "Kept"},
        {"unknown encoding", Tag(3, Frame("TIT2", "\x07Kept")), true, false, ""},
        {"missing terminators",
         Tag(3, tit2 + Frame("TXXX", Text("desc")) + Frame("COMM", Text("engdesc")) +
                    Frame("USLT", "\x01"
                                  "eng\xFF") +
                    Frame("APIC", "\0image/jpeg", 3)),
         true, false, "Kept"},
        {"unsynchronised garbage",
         Tag(3, "\xFF\x00\xFF\xE0\xFF\x00\x00\x00TIT2\0\0\0\x05\0\0\0Kept\xFF"s, 0, 0x80), true,
         false, "Kept"},
        {"a picture header entered late, forever",
         Tag(3, "\0PIC\0\0\0\0\0\0"s + std::string(30, '\x01')), true, false, ""},
        {"extended header claiming everything", Tag(3, BigEndian(0x7FFFFFFF) + tit2, 0, 0x40), true,
         false, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TQFDAudioFileID3v2TagClass> tag;
        // Created outside the try block, because the checks below look at the object after a load
        // that threw.
        auto t = std::make_unique<TQFDAudioFileID3v2TagClass>();
        TQFDMemoryStream s(c.bytes);
        bool threw = false;
        try {
            t->LoadFromStream(s, "m", 0, TSeekOrigin::soBeginning);
        } catch (const EQFDAudioFile& e) {
            threw = true;
            // The "\rm" is a carriage return followed by m, the name handed to LoadFromStream.
            EXPECT_NE(std::string(e.what()).find("Unable to decode tags for the file: \rm"),
                      std::string::npos);
        }
        EXPECT_EQ(t->Exists(), c.exists) << c.name;
        EXPECT_EQ(threw, c.throws) << c.name;
        EXPECT_EQ(t->Getter()->GetText(pTitle), c.title) << c.name;
        // Whatever was read can be saved and read again.
        const std::string saved = SaveBytes(*t);
        EXPECT_NO_THROW(LoadBytes(saved)) << c.name;
    }
}

TEST(ID3v2Frames, TextFrameRules) {
    // Numbers in brackets refer to the ID3v1 genre list, where 17 is Rock and 6 is Grunge. Text
    // after a number is added as a further genre unless it repeats the name, and a number without
    // a name, such as 200, gives nothing.
    EXPECT_EQ(H::TranslateGenre("(17)(6)"), "Rock, Grunge");
    EXPECT_EQ(H::TranslateGenre("Rock"), "Rock");
    EXPECT_EQ(H::TranslateGenre("(17)Rock"), "Rock");
    EXPECT_EQ(H::TranslateGenre("(17)Hard"), "Rock, Hard");
    EXPECT_EQ(H::TranslateGenre("(200)"), "");
    EXPECT_EQ(H::TranslateGenre("(RX)(CR)"), "Remix, Cover");

    struct Bpm {
        std::string in, out;
        bool exists;
    };
    // 12000 is taken as hundredths and gives 120, and decimals are cut off, not rounded up. Text
    // without a number gives "000" and a frame that can still be found but reports itself as not
    // existing.
    for (const Bpm& b : {Bpm{"12000", "120", true}, Bpm{"120.5", "120", true},
                         Bpm{"abc", "000", false}, Bpm{"95", "95", true}}) {
        auto tag = LoadBytes(Tag(3, Frame("TBPM", Text(b.in))));
        const auto* f = tag->FindTextFrame("TBPM");
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Content(), b.out) << b.in;
        EXPECT_EQ(f->GetExists(), b.exists) << b.in;
    }
}

TEST(ID3v2Frames, CommentPopmPcntPicture) {
    auto tag = LoadBytes(Tag(
        3, Frame("COMM", "\0\0Only description"s) +
               Frame("POPM", "Zelvic Music Manager\0"s + char(255)) + Frame("PCNT", "\x05\0\0\0"s) +
               Frame("APIC", Apic(25, Jpeg(100))) + Frame("APIC", Apic(3, Jpeg(64)))));
    const auto& it = *tag->Iterator();
    ASSERT_EQ(it.COMMCount(), 1);
    EXPECT_EQ(it.COMM(0)->Content(), "Only description");
    EXPECT_EQ(it.COMM(0)->Language(), "");
    EXPECT_EQ(it.POPM(0)->EMail(), "Default");
    // The counter is read with the lowest byte first. In the byte order of the ID3v2 standard the
    // same four bytes would be 83886080.
    EXPECT_EQ(tag->PCNTValue(), 5u);
    ASSERT_EQ(it.APICCount(), 1); // 64 bytes of picture are not a picture
    // Picture type 25 lies beyond 20, the highest one the standard defines, and falls back to 0,
    // "other".
    EXPECT_EQ(it.APIC(0)->PictureType(), 0);

    it.POPM(0)->SetRating(0);
    const std::string saved = SaveBytes(*tag);
    const auto keys = SavedKeys(saved);
    // With its rating set to 0 the popularimeter is left out of the saved tag; the other frames
    // keep their order.
    EXPECT_EQ(keys, (std::vector<std::string>{"COMM", "PCNT", "APIC"}));
    // An empty language is written as ENG; the counter little-endian.
    EXPECT_NE(saved.find("\0ENGOnly"s), std::string::npos);
    EXPECT_NE(saved.find("PCNT\0\0\0\x04\0\0\x05\0\0\0"s), std::string::npos);
}

TEST(ID3v2Frames, DefaultModesWriteLatin1AndUnicodeOnlyWhereNeeded) {
    TQFDAudioFileID3v2TagClass tag;
    tag.ID3v2TagModes.Include(tmCompatible);
    tag.SetTextFrame("TIT2", "Caf\xC3\xA9");
    tag.SetTextFrame("TPE1", "\xE6\x97\xA5");
    tag.SetTXXX("ReleaseType", "0");
    tag.SetCOMM("", "c");
    const std::string saved = SaveBytes(tag);
    // Five bytes: encoding 0 and four Latin-1 characters, since the accented e fits into the
    // single byte E9.
    EXPECT_NE(saved.find("TIT2\0\0\0\x05\0\0\0Caf\xE9"s), std::string::npos);
    // This character is not in Latin-1, so this one frame switches to encoding 1: the encoding
    // byte, the mark FF FE and U+65E5 as E5 65, again five bytes.
    EXPECT_NE(saved.find("TPE1\0\0\0\x05\0\0\x01\xFF\xFE\xE5\x65"s), std::string::npos);
    // The release type 0 means undefined and is not written, hence no TXXX among the keys.
    EXPECT_EQ(SavedKeys(saved), (std::vector<std::string>{"TIT2", "TPE1", "COMM"}));
}

TEST(ID3v2Mapping, LookupsAndSetters) {
    auto tag = LoadBytes(Tag(3, Frame("COMM", "\0engx\0comm text"s) +
                                    Frame("TXXX", Text("AlbumArtist\0AA"s)) +
                                    Frame("TXXX", Text("ReleaseType\0"
                                                       "5"s))));
    auto& g = *tag->Getter();
    EXPECT_EQ(g.GetText(pComment), ""); // a COMM is not the comment
    tag->SetTXXX("Comment", "the comment");
    // The getter was obtained before the change and answers from the current frames; it need not
    // be fetched again.
    EXPECT_EQ(g.GetText(pComment), "the comment");
    // Descriptions are matched without regard to case.
    EXPECT_EQ(tag->Iterator()->FindTXXXFrame("albumartist")->Content(), "AA");

    tag->SetTextFrame("TDRC", "");
    // The tag takes over ownership of the field. The empty TDRC set just before must not hide the
    // year in TYER.
    tag->AddTagItem(std::make_unique<TQFDID3v2TextField>("TYER", "1999"));
    EXPECT_EQ(g.GetDate(pRecordingDate).Year, 1999);

    EXPECT_EQ(g.GetNumber(pReleaseType), rtSampler);
    tag->SetTXXXInteger("ReleaseType", 0);
    EXPECT_EQ(g.GetNumber(pReleaseType), rtUndefined);
    // Three frames were there: AlbumArtist, ReleaseType and Comment. Setting the release type to 0
    // removed its frame, which leaves two.
    EXPECT_EQ(tag->Iterator()->TXXXCount(), 2); // the index holds no removed frame

    tag->ClearTXXX();
    EXPECT_EQ(tag->Iterator()->TXXXCount(), 0);
    EXPECT_EQ(tag->TagList().size(), 3u); // COMM, TDRC, TYER

    // A rating set is the rating read, even behind another popularimeter.
    auto rated = LoadBytes(Tag(3, Frame("POPM", "x@y\0"s + char(51))));
    rated->SetRating(204);
    EXPECT_EQ(rated->Getter()->GetNumber(pRating), 204);
    // The foreign popularimeter is left alone and the new rating goes into a second frame, which
    // then takes precedence when reading.
    EXPECT_EQ(rated->Iterator()->POPMCount(), 2);

    EXPECT_EQ(H::ConvertID3v22Key("TCP"), "TXXX");
    // A key without a translation gives an empty string, not the old key.
    EXPECT_EQ(H::ConvertID3v22Key("XYZ"), "");
}

TEST(ID3v2Mapping, TagOperations) {
    auto tag = LoadBytes(Tag(3, Frame("TPE1", Text("Artist")) + Frame("TIT2", Text("Title")) +
                                    Frame("TXXX", Text("AlbumArtist\0AA"s)) +
                                    Frame("APIC", Apic(3, Jpeg(100), "")) +
                                    Frame("COMM", Text("engMusicMatch_Preference\0Good"s)) +
                                    Frame("COMM", Text("eng\0native"s))));
    tag->ConvertITunesTags();
    EXPECT_EQ(tag->FindTextFrame("TPE2")->Content(), "AA");
    // The picture had an empty description, so the conversion fills in artist and title.
    EXPECT_EQ(tag->Iterator()->APIC(0)->Description(), "Artist - Title");

    EXPECT_EQ(tag->PCNTValue(), 0u);
    // -1 adds one play: without a PCNT frame the count goes from 0 to 1, then to 2. A number such
    // as 40 replaces the count.
    tag->SetPCNT(-1);
    tag->SetPCNT(-1);
    EXPECT_EQ(tag->PCNTValue(), 2u);
    tag->SetPCNT(40);
    EXPECT_EQ(tag->PCNTValue(), 40u);

    tag->DeleteMMJBRating();
    // The frame is emptied, not removed, so the lookup still finds it and the call on its result
    // is valid.
    EXPECT_FALSE(tag->Iterator()->FindCOMMFrame("MusicMatch_Preference")->GetExists());
    tag->ClearComments(true);
    EXPECT_EQ(tag->Iterator()->COMMCount(), 1); // the MusicMatch comment is not native

    TempDir dir;
    const auto picture = dir / "cover.png";
    WriteFile(picture, std::string("\x89PNG") + std::string(200, 'p'));
    tag->Iterator()->AddAPICArtistFromFile(picture.string(), "");
    const int artist = tag->Iterator()->FindAPICIndexForType(8);
    // Stops the test before a negative index, meaning no picture of type 8 (artist), is used
    // below.
    ASSERT_GE(artist, 0);
    const auto* pic = tag->Iterator()->APIC(artist);
    // An empty description is replaced by this one, which then serves as the name of the exported
    // file.
    EXPECT_EQ(pic->Description(), "Autocreated");
    EXPECT_EQ(pic->MIMEType(), "image/png");
    const std::string written =
        pic->SavePictureToFilename(dir.path().string(), 0, false, false, "");
    EXPECT_EQ(std::filesystem::path(written).filename(), "Autocreated.png");
    EXPECT_EQ(ReadFile(written), ReadFile(picture));
    // The first export is still in the folder, so the second must choose another name and not
    // overwrite it.
    EXPECT_NE(pic->SavePictureToFilename(dir.path().string(), 0, false, false, ""), written);
}

} // namespace zelvic::test

namespace zelvic::test {

namespace {

// A stream that counts the bytes handed out, to see what a load really read.
class CountingStream : public TQFDMemoryStream {
  public:
    using TQFDMemoryStream::TQFDMemoryStream;
    size_t Read(void* buffer, size_t count) override {
        const size_t got = TQFDMemoryStream::Read(buffer, count);
        // Counts what was delivered, not what was asked for, so a read that comes up short at the
        // end adds no bytes it did not get.
        bytesRead += got;
        return got;
    }
    size_t bytesRead = 0;
};

} // namespace

// The fast load skips the bodies of rarely used frames without reading them, so
// that large private or object frames cost neither time nor memory.
TEST(ID3v2Tag, FastLoadSkipsBodiesWithoutReadingThem) {
    // Two bodies of 4 MB each set the scale: a fast load must stay below 1 MB, less than a quarter
    // of one body, while a full load has to read at least 8 MB.
    const std::string big(4 << 20, '\x5A');
    // Both versions are needed, because skipping relies on the frame size and the two store it
    // differently.
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        const std::string bytes =
            Tag(version, Frame("TIT2", Text("Head"), version) +
                             Frame("PRIV", "owner\0"s + big, version) +
                             Frame("GEOB", "\0mime\0file\0desc\0"s + big, version) +
                             Frame("TALB", Text("Tail"), version)) +
            std::string(1000, '\xAA');
        for (const bool fast : {true, false}) {
            SCOPED_TRACE(fast ? "fast" : "full");
            CountingStream s(bytes);
            TQFDAudioFileID3v2TagClass tag;
            tag.FastDecoding = fast;
            tag.LoadFromStream(s, "m", 0, TSeekOrigin::soBeginning);
            EXPECT_EQ(tag.Getter()->GetText(pTitle), "Head");
            // TALB stands behind both large frames, so finding it proves that the skips ended
            // exactly on the next header.
            EXPECT_EQ(tag.Getter()->GetText(pAlbum), "Tail");
            // Skipped bodies still count towards the size of the tag; the 1000 bytes of audio do
            // not.
            EXPECT_EQ(tag.GetSize(), static_cast<int64_t>(bytes.size() - 1000));
            EXPECT_EQ(tag.Iterator()->PRIVCount(), fast ? 0 : 1);
            if (fast)
                EXPECT_LT(s.bytesRead, size_t(1) << 20);
            else
                EXPECT_GE(s.bytesRead, 2 * big.size());
        }
    }
}

// A tag that claims more bytes than the file holds is not read, and the log says
// why; the frames of a tag that fits are bounded by the file all the same.
TEST(ID3v2Tag, ATagLargerThanTheFileIsRefusedAndLogged) {
    LogCapture log;
    const std::string tit2 = Frame("TIT2", Text("Kept"));
    // The header claims 5000 bytes, but just 115 follow it: 15 for the title frame and 100 zeros.
    TQFDMemoryStream s("ID3\x03\0\0"s + SyncSafe(5000) + tit2 + std::string(100, '\0'));
    TQFDAudioFileID3v2TagClass tag;
    // The name is there for the log alone, as the data comes from memory. The refusal must not
    // throw, or the test would end here.
    tag.LoadFromStream(s, "big.mp3", 0, TSeekOrigin::soBeginning);
    EXPECT_FALSE(tag.Exists());
    EXPECT_TRUE(log.Logged({"big.mp3", "5000"})) << testing::PrintToString(log.Lines());
}

// A picture is taken from a regular file of at most 64 MB; a larger one is
// refused with the reason, an unreadable one leaves no picture and is logged.
TEST(ID3v2Frames, PictureFilesAreBounded) {
    LogCapture log;
    TempDir dir;
    const auto small = dir / "small.jpg", large = dir / "large.jpg";
    WriteFile(small, Jpeg(5000));
    WriteFile(large, "");
    // One byte over the limit: 64 MB are 67108864 bytes. The file gets its length without its
    // content being written.
    std::filesystem::resize_file(large, (uint64_t(64) << 20) + 1); // sparse
    TQFDID3v2AttachedPictureField pic;
    pic.LoadPictureFromFile(small.string());
    EXPECT_EQ(pic.Data(), Jpeg(5000));
    EXPECT_EQ(pic.MIMEType(), "image/jpg");

    try {
        pic.LoadPictureFromFile(large.string());
        // Reached when the load does not throw; FAIL leaves the test at once.
        FAIL() << "a picture of more than 64 MB was taken";
    } catch (const EQFDAudioFile& e) {
        EXPECT_NE(std::string(e.what()).find(large.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("64 MB"), std::string::npos) << e.what();
    }
    // The same field held the 5000-byte picture a moment ago, so a refused file also clears what
    // was loaded before.
    EXPECT_EQ(pic.PictureSize(), 0u);

    // Unlike the oversized file, a missing one does not throw, which is why this call needs no try
    // block.
    pic.LoadPictureFromFile((dir / "none.png").string());
    EXPECT_EQ(pic.PictureSize(), 0u);
    EXPECT_TRUE(log.Logged({"none.png", "no such file or folder"}))
        << testing::PrintToString(log.Lines());
}

} // namespace zelvic::test
