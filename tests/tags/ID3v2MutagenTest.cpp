// Tags written by mutagen load with every value right; tags we save read back
// through mutagen; the audio after the tag never changes.

#include "tags/ID3v2TestSupport.h"
#include "tags/PropertyList.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2POPMField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"
#include "tags/id3v2/frames/ID3v2USLTField.h"

#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace zelvic::test {

using namespace std::string_literals;

using namespace id3;

namespace {

// One row of the parameter table for the load test: the second number of the ID3v2 version, the
// encoding byte of the text frames (0 Latin-1, 1 UTF-16 with a byte-order mark, 3 UTF-8) and
// whether the tag is written unsynchronised.
struct Variant {
    int version;
    int encoding;
    bool unsync;
};

// Wording for a failure message, such as "v2.4 encoding 3 unsynchronised". The test names are
// built separately, since gtest allows no dots or spaces in them.
std::string Name(const Variant& v) {
    return "v2." + std::to_string(v.version) + " encoding " + std::to_string(v.encoding) +
           (v.unsync ? " unsynchronised" : "");
}

// What mutagen_tool.py writes, in UTF-8.
struct Expected {
    std::string title, artist, album, comment, lyrics;
};

// Latin-1 cannot hold the second set of texts, so encoding 0 gets its own. The second title ends
// in a character beyond U+FFFF, which UTF-16 stores as a surrogate pair; a reader taking two bytes
// for one character would fail on it.
Expected ExpectedTexts(int encoding) {
    if (encoding == 0)
        return {"Caf\xC3\xA9 Ol\xC3\xA9", "Bj\xC3\xB6rk", "D\xC3\xA9j\xC3\xA0 vu",
                "Tr\xC3\xA8s bien", "Line one\r\nLine \xC3\xA9 two"};
    // One literal below is split before "ber" because a hex escape swallows the hex digits that
    // follow it, and b and e are such digits.
    return {"\xE6\x9D\xB1\xE4\xBA\xAC Caf\xC3\xA9 \xF0\x9F\x8E\xB5",
            "\xD0\x91\xD1\x8C\xD0\xBE\xD1\x80\xD0\xBA", "\xCE\xB1\xCE\xB2\xCE\xB3 Album",
            "\xC3\x9C"
            "ber \xE2\x98\x83",
            "\xE7\xAC\xAC\xE4\xB8\x80\xE8\xA1\x8C\r\nSecond line"};
}

// The bytes follow from the seed, so two pictures cannot be mistaken for each other: seed 1 starts
// 31, 38, 45 and wraps at 256. The result is 11 bytes longer than size, for the header put in
// front.
std::string Picture(int seed, size_t size) {
    std::string body;
    for (size_t i = 0; i < size; ++i)
        body += char((seed * 31 + i * 7) % 256);
    // The s suffix keeps the zero bytes; a plain literal would end after the fourth byte.
    return "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00"s + body;
}

class MutagenTags : public ::testing::TestWithParam<Variant> {};

} // namespace

// mutagen writes the tag into a fresh MP3, our class loads it, and the values are checked twice:
// as properties through the getter, then frame by frame through the iterator.
TEST_P(MutagenTags, LoadWithEveryValueRight) {
    const Variant v = GetParam();
    TempDir dir;
    const auto file = dir / "t.mp3";
    MakeMp3(file);
    std::vector<std::string> args{"write", file.string(), std::to_string(v.version),
                                  std::to_string(v.encoding)};
    if (v.unsync) args.push_back("unsync");
    const auto w = Mutagen(args);
    ASSERT_EQ(w.exitCode, 0) << w.err;

    TQFDAudioFileID3v2TagClass tag;
    tag.LoadFromFile(file.string());
    ASSERT_TRUE(tag.Exists()) << Name(v);
    EXPECT_EQ(tag.MajorVersion, v.version);
    const auto& g = *tag.Getter();
    const Expected e = ExpectedTexts(v.encoding);
    EXPECT_EQ(g.GetText(pTitle), e.title);
    EXPECT_EQ(g.GetText(pArtist), e.artist);
    EXPECT_EQ(g.GetText(pAlbum), e.album);
    EXPECT_EQ(g.GetText(pSubTitle), "Subtitle");
    // TPE2 is the album artist to every reader; here a TXXX frame names that.
    EXPECT_EQ(g.GetText(pBandOrchestra), "");
    EXPECT_EQ(g.GetText(pComposer), "Composer");
    // mutagen itself rewrites the reference as a name for version 2.3.
    EXPECT_EQ(g.GetText(pGenre), v.version == 4 ? "Rock, Hard" : "Rock/Hard");
    EXPECT_EQ(g.GetNumber(pCurrentTrack), 3);
    EXPECT_EQ(g.GetNumber(pTotalTrack), 12);
    EXPECT_EQ(g.GetNumber(pCurrentCD), 1);
    EXPECT_EQ(g.GetNumber(pTotalCD), 2);
    EXPECT_EQ(g.GetText(pBPM), "120");
    const auto date = g.GetDate(pRecordingDate);
    // Version 2.3 keeps the day in TDAT beside TYER.
    EXPECT_EQ(date, (TQFDAudioFileDateRecord{2004, 7, 15, -1, -1, -1}));
    // Mood and artist sort order got their own frames with version 2.4, so nothing is claimed
    // about them for 2.3.
    if (v.version == 4) {
        EXPECT_EQ(g.GetText(pMood), "Calm");
        EXPECT_EQ(g.GetText(pArtistSortOrder), "Sort Artist");
    }
    EXPECT_EQ(g.GetText(pComment), e.comment);
    EXPECT_EQ(g.GetText(pCatalogNumber), "CAT-001");
    EXPECT_EQ(g.GetText(pCustomTagField2), "Custom two");
    EXPECT_EQ(g.GetText(pBiography), "A long biography");
    EXPECT_EQ(g.GetText(pAlbumArtist), e.artist + " & Co");
    EXPECT_EQ(g.GetText(pMusicBrainzAlbumID), "abc-123");
    EXPECT_EQ(g.GetText(pMusicBrainzRecordingID), "rec-id-42");
    EXPECT_EQ(g.GetNumber(pReleaseType), rtAlbum);
    // The property answers with the first lyrics frame, whichever of the two that is; the frames
    // are told apart by description further down.
    EXPECT_EQ(g.GetText(pLyrics), tag.Iterator()->USLT(0)->Content());
    EXPECT_EQ(g.GetText(pArtistURL), "http://artist.example.com/");
    EXPECT_EQ(g.GetNumber(pRating), 204); // 196 snapped to the next level
    const auto all = ListProperties(g);
    ASSERT_EQ(all.size(), static_cast<size_t>(pPropertyCount));
    // A name that is not in the list yields "(missing)", so the comparison fails with a readable
    // value.
    const auto named = [&](std::string_view name) {
        for (const auto& p : all)
            if (p.Name == name) return p.Text;
        return std::string("(missing)");
    };
    EXPECT_EQ(named("Title"), e.title);
    EXPECT_EQ(named("RecordingDate"), "2004-07-15");

    const auto& it = *tag.Iterator();
    // The counts catch a frame that was dropped or doubled, which lookups by description would not
    // show.
    EXPECT_EQ(it.COMMCount(), 4);
    EXPECT_EQ(it.TXXXCount(), 4);
    EXPECT_EQ(it.USLTCount(), 2);
    EXPECT_EQ(it.POPMCount(), 2);
    EXPECT_EQ(it.WXXXCount(), 1);
    EXPECT_EQ(it.UFIDCount(), 1);
    EXPECT_EQ(it.PRIVCount(), 1);
    EXPECT_EQ(it.FindWXXXFrame("SHOP")->Content(), "http://shop.example.com/");
    EXPECT_EQ(it.FindCOMMFrame("songs-db_custom2")->Language(), "deu");
    // The frame order is not assumed: if frame 0 has a description, the plain lyrics are frame 1,
    // and 1 - plain is the other one.
    const int plain = it.USLT(0)->Description().empty() ? 0 : 1;
    EXPECT_EQ(it.USLT(plain)->Content(), e.lyrics);
    EXPECT_EQ(it.USLT(1 - plain)->Description(), "other");
    EXPECT_EQ(it.USLT(1 - plain)->Language(), "fra");
    EXPECT_EQ(it.FindPOPMFrame("other@example.com")->Rating(), 51);
    ASSERT_EQ(it.APICCount(), 2);
    // Picture types 3 and 4 are the front and back cover.
    const auto* front = it.APIC(it.FindAPICIndexForType(3));
    const auto* back = it.APIC(it.FindAPICIndexForType(4));
    ASSERT_TRUE(front && back);
    EXPECT_EQ(front->MIMEType(), "image/jpeg");
    EXPECT_EQ(front->Description(), "Front");
    EXPECT_EQ(front->Data(), Picture(1, 3000));
    EXPECT_EQ(back->MIMEType(), "image/png");
    EXPECT_EQ(back->Data(), "\x89PNG\r\n\x1A\n" + Picture(2, 500));
}

// Encoding 3 is paired with version 4 alone, because UTF-8 text came with ID3v2.4.
INSTANTIATE_TEST_SUITE_P(Variants, MutagenTags,
                         ::testing::Values(Variant{3, 0, false}, Variant{3, 1, false},
                                           Variant{4, 0, false}, Variant{4, 1, false},
                                           Variant{4, 3, false}, Variant{3, 1, true},
                                           Variant{4, 3, true}),
                         [](const auto& param) {
                             // Gives names like v4enc3unsync, which must be unique within the
                             // suite; without the suffix the last row would clash with Variant{4,
                             // 3, false}.
                             const Variant& v = param.param;
                             return "v" + std::to_string(v.version) + "enc" +
                                    std::to_string(v.encoding) + (v.unsync ? "unsync" : "");
                         });

} // namespace zelvic::test

namespace zelvic::test {

namespace {

// A failing tool throws its own error text, which says more than a JSON parse error on empty
// output would.
nlohmann::json MutagenDump(const std::filesystem::path& file) {
    const auto r = Mutagen({"dump", file.string()});
    if (r.exitCode != 0) throw std::runtime_error(r.err);
    return nlohmann::json::parse(r.out);
}

// Keyed by mutagen's hash, such as "POPM:Default", so that two dumps compare without regard to
// frame order.
std::map<std::string, nlohmann::json> ByHash(const nlohmann::json& dump) {
    std::map<std::string, nlohmann::json> out;
    for (const auto& f : dump["frames"])
        out[f["hash"].get<std::string>()] = f;
    return out;
}

} // namespace

TEST(ID3v2Save, ReadsBackThroughMutagenWithTheAudioUnchanged) {
    for (const int encoding : {1, 3}) {
        TempDir dir;
        const auto file = dir / "t.mp3";
        MakeMp3(file);
        // Taken before a tag exists, and from the decoded sound rather than the file, so a tag of
        // another size does not change it.
        const std::string audioBefore = DecodedMd5(file);
        ASSERT_EQ(Mutagen({"write", file.string(), "4", std::to_string(encoding)}).exitCode, 0);
        const auto before = ByHash(MutagenDump(file));

        TQFDAudioFileID3v2TagClass tag;
        tag.ID3v2TagModes.Include(tmCompatible);
        tag.LoadFromFile(file.string());
        tag.SaveToFile(file.string());

        EXPECT_EQ(DecodedMd5(file), audioBefore);
        const auto dump = MutagenDump(file);
        EXPECT_EQ(dump["version"][1], 3); // written as version 2.3
        auto after = ByHash(dump);
        // What the load deliberately normalises.
        auto expected = before;
        expected["TBPM"]["text"] = {"120"};
        expected["POPM:Default"]["rating"] = 204;
        for (auto& [hash, frame] : expected) {
            // Must come before after[hash]: indexing the map with a missing key would insert an
            // empty entry and falsify the size check below.
            ASSERT_TRUE(after.count(hash)) << hash << " lost (encoding " << encoding << ")";
            EXPECT_EQ(after[hash], frame) << hash;
        }
        // The loop finds lost or altered frames; this finds added ones.
        EXPECT_EQ(after.size(), expected.size());
    }
}

TEST(ID3v2Save, SameSizeIsPatchedInPlaceOtherwiseRewritten) {
    TempDir dir;
    const auto file = dir / "t.mp3";
    MakeMp3(file);
    const std::string audio = DecodedMd5(file);
    ASSERT_EQ(Mutagen({"write", file.string(), "3", "0"}).exitCode, 0);
    // The inode tells the two ways of saving apart: writing in place keeps it, while a new file
    // renamed over the old one brings its own.
    const auto inode = [&] { return RunProcess({"stat", "-c", "%i", file.string()}).out; };

    TQFDAudioFileID3v2TagClass tag;
    tag.LoadFromFile(file.string());
    const std::string first = inode();
    tag.SaveToFile(file.string()); // mutagen's padding goes: a new file
    const std::string second = inode();
    EXPECT_NE(first, second);
    tag.LoadFromFile(file.string());
    // Both titles take 8 bytes in Latin-1, so the frame and the tag keep their size. In UTF-8 the
    // accented title would have taken 10.
    tag.SetTextFrame("TIT2", "Cafe Ole"); // as many Latin-1 characters as before
    tag.SaveToFile(file.string());
    EXPECT_EQ(inode(), second);
    EXPECT_EQ(DecodedMd5(file), audio);
    TQFDAudioFileID3v2TagClass again;
    again.LoadFromFile(file.string());
    EXPECT_EQ(again.Getter()->GetText(pTitle), "Cafe Ole");
}

} // namespace zelvic::test

namespace zelvic::test {

// Several values in one version 2.4 text frame are separated by NUL; they must
// neither be glued together nor lose their order, in any text encoding.
TEST(ID3v2MultipleValues, StayApartInEveryEncoding) {
    for (const int encoding : {0, 1, 3}) {
        SCOPED_TRACE("encoding " + std::to_string(encoding));
        TempDir dir;
        const auto file = dir / "t.mp3";
        MakeMp3(file);
        const auto w = Mutagen({"multi", file.string(), std::to_string(encoding)});
        ASSERT_EQ(w.exitCode, 0) << w.err;

        TQFDAudioFileID3v2TagClass tag;
        tag.LoadFromFile(file.string());
        const auto& g = *tag.Getter();
        EXPECT_EQ(g.GetText(pTitle), "One value");
        EXPECT_EQ(g.GetText(pGenre), "Rock,\xC3\x89lectronique");
        EXPECT_EQ(g.GetText(pComposer), "Anna,Bj\xC3\xB6rn,Cl\xC3\xA9o");
        EXPECT_EQ(g.GetText(pArtist), "First,Second");
        // The artists are the frame's values; the list is answered from them.
        EXPECT_EQ(g.GetText(pMultipleArtists), "|First|,|Second|");
        using Values = std::vector<std::string>;
        // The extra parentheses stop the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ(tag.FindTextFrame("TCON")->Values(), (Values{"Rock", "\xC3\x89lectronique"}));
        EXPECT_EQ(tag.FindTextFrame("TCOM")->Values(),
                  (Values{"Anna", "Bj\xC3\xB6rn", "Cl\xC3\xA9o"}));
        EXPECT_EQ(tag.FindTextFrame("TPE1")->Values(), (Values{"First", "Second"}));
        EXPECT_EQ(tag.FindTextFrame("TIT2")->Values(), Values{"One value"});
    }
}

} // namespace zelvic::test
