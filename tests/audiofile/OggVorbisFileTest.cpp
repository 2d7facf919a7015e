// Ogg Vorbis files: comments written by mutagen load with every value right
// whatever pages they span; the comment header we write reads back through
// mutagen and ogginfo, other pages stay as they were (renumbered when the
// header needs more or fewer pages) and the audio decodes the same; files
// that cannot be rewritten safely are never replaced.

#include "audiofile/OggVorbisFile.h"

#include "audiofile/AudioFile.h"
#include "audiofile/AudioFixtures.h"
#include "audiofile/VorbisFixtures.h"
#include "tags/ogg/OggPage.h"
#include "tags/vorbis/RemoveOggVorbisTagsHelper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zelvic::test {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Position counts from the start of the file even when the walk begins behind a leading tag. Bytes
// is a copy of header and body together, so a test may alter a page without touching the file it
// came from.
struct TPage {
    size_t Position;
    TOggPageHeader Header;
    std::string Bytes;
};

// Every page of the file from start, as ogginfo would walk them.
std::vector<TPage> Pages(const std::string& bytes, size_t start = 0) {
    std::vector<TPage> pages;
    // The walk ends without an error at the first position where no page header parses, so a
    // damaged file gives a shorter list. A last page cut off by the end of the file has fewer
    // Bytes than Header.PageSize(), because substr clips.
    for (size_t pos = start; pos < bytes.size();) {
        TOggPageHeader h;
        if (!ParseOggPageHeader(std::string_view(bytes).substr(pos), h)) break;
        pages.push_back({pos, h, bytes.substr(pos, h.PageSize())});
        pos += h.PageSize();
    }
    return pages;
}

// ogginfo reads the whole stream: checksums, page sequence, header packets.
void ExpectOgginfoAccepts(const fs::path& file) {
    const ProcessResult r = RunProcess({"ogginfo", file.string()});
    EXPECT_EQ(r.exitCode, 0);
    // Warnings are looked for besides the exit code, so a complaint that leaves the exit code at 0
    // still fails the test.
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out.substr(0, 2000);
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out.substr(0, 2000);
}

// Loads the file, lets change edit the loaded tag in place and writes that tag back to the same
// path. The function must return void for ASSERT_TRUE to compile, and a failed load leaves this
// function, not the test that called it. An EQFDAudioFile thrown by SaveTag is not caught here and
// fails the test.
void Save(const fs::path& file, const std::function<void(TQFDAudioFileVorbisCommentTag&)>& change) {
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    change(f.VorbisTag());
    TQFDAudioFileOGGVorbisFile::SaveTag(file.string(), f.VorbisTag());
}

// GoogleTest builds a new fixture object for each test, so files made in dir by one test are not
// seen by another.
class OggVorbisFile : public ::testing::Test {
  protected:
    TempDir dir;
};

} // namespace

TEST_F(OggVorbisFile, MutagenCommentsOverManyPagesLoadWithEveryValueRight) {
    const fs::path file = MakeOgg(dir.path(), "rich.ogg", 3);
    // The 150000 is the size in bytes of the first picture, checked below. In base64 it becomes
    // 200000 characters, and a page body holds at most 255 * 255 = 65025 bytes, so the comment
    // packet needs at least four pages.
    VorbisTool({"write", file.string(), "150000"});
    ASSERT_GT(Pages(ReadFile(file)).size(), 5u);
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));

    const TQFDAbstractFile& s = f.ActiveFileClass();
    EXPECT_EQ(s.FileType(), "OGG");
    EXPECT_EQ(s.Version(), "Vorbis");
    EXPECT_EQ(s.SampleRate(), 44100u);
    EXPECT_EQ(s.Channels(), 2);
    EXPECT_EQ(s.Duration(), 3u);
    EXPECT_TRUE(s.IsVBR());
    EXPECT_EQ(f.OGGObject().Samples(), 3u * 44100);
    EXPECT_EQ(s.ProfileName(), VorbisDump(file)["vendor"].get<std::string>());

    // The title mixes UTF-8 sequences of three, two and four bytes, the last outside the 16-bit
    // range, so a conversion that loses surrogate pairs would show here.
    EXPECT_EQ(f.GetTitle(), "\xE6\x9D\xB1\xE4\xBA\xAC Caf\xC3\xA9 \xF0\x9F\x8E\xB5");
    EXPECT_EQ(f.GetArtist(), "First Artist,\xD0\x91\xD1\x8C\xD0\xBE\xD1\x80\xD0\xBA");
    EXPECT_EQ(f.GetGenre(), "Rock,\xC3\x89lectronique");
    EXPECT_EQ(f.GetComment(), LongComment());
    EXPECT_EQ(f.GetLyrics(), "Line one\r\nLine two\nLine three");
    EXPECT_EQ(f.GetTotalTrack(), 12);
    EXPECT_EQ(f.GetMusicBrainzArtistID(), "a74b1b7f-71a5-4011-9441-d0b5e4122711");
    EXPECT_DOUBLE_EQ(f.ReplayAlbumGain(), -6.5);
    EXPECT_EQ(f.GetRating(), 204);
    // The pictures Ogg comments carry in base64.
    const TVorbisCommentTagIterator* it = f.VorbisCommentIterator();
    ASSERT_EQ(it->APICCount(), 2);
    EXPECT_EQ(it->APIC(0)->PictureType(), 3u);
    EXPECT_EQ(it->APIC(0)->PictureSize(), 150000u);
    EXPECT_EQ(it->APIC(1)->MIMEType(), "image/png");
    // The pictures are held as APIC entries and no longer as a text field, so saving has to build
    // the base64 text again from them.
    EXPECT_EQ(f.VorbisTag().FindField("METADATA_BLOCK_PICTURE"), nullptr);

    // Saved as it was loaded, it reads back the same: the pictures as the same
    // base64 text, the rating the load derives beside them.
    const json before = VorbisDump(file);
    const std::string pcm = DecodePcm(file);
    TQFDAudioFileOGGVorbisFile::SaveTag(file.string(), f.VorbisTag());
    json expected = json::array();
    // The comparison covers the order of the fields and repeated names, not just their values. The
    // one text allowed to differ is Q9_RATING, which comes back as the 204 that GetRating
    // returned.
    for (const auto& kv : before["fields"]) {
        expected.push_back(kv[0] == "Q9_RATING" ? json::array({"Q9_RATING", "204"}) : kv);
    }
    EXPECT_EQ(VorbisDump(file)["fields"], expected);
    ExpectOgginfoAccepts(file);
    EXPECT_EQ(DecodePcm(file), pcm);
}

TEST_F(OggVorbisFile, SmallChangeRewritesOnlyTheCommentPage) {
    const fs::path file = MakeOgg(dir.path(), "small.ogg", 3);
    // ARTIST is given twice so that the save must write two separate fields and not one joined
    // value.
    VorbisTool({"set", file.string(), "TITLE=short", "ARTIST=A", "ARTIST=B", "CUSTOM=x"});
    const std::string before = ReadFile(file);
    const std::string vendor = VorbisDump(file)["vendor"];
    const std::string pcm = DecodePcm(file);
    struct stat old {};
    ASSERT_EQ(::stat(file.c_str(), &old), 0);

    Save(file, [](auto& tag) { tag.SetContentByKey("TITLE", "A longer title \xE2\x9C\x93"); });

    const std::string after = ReadFile(file);
    const auto oldPages = Pages(before), newPages = Pages(after);
    // The page count must match before the pages are compared: a page header holds its sequence
    // number and a checksum over the whole page, so one page more or less would change the bytes
    // of the pages that follow.
    ASSERT_EQ(oldPages.size(), newPages.size());
    EXPECT_EQ(newPages[0].Bytes, oldPages[0].Bytes);
    EXPECT_NE(newPages[1].Bytes, oldPages[1].Bytes);
    for (size_t i = 2; i < oldPages.size(); ++i)
        EXPECT_EQ(newPages[i].Bytes, oldPages[i].Bytes) << "page " << i;
    EXPECT_TRUE(OggPageChecksumValid(newPages[1].Bytes));

    const json dump = VorbisDump(file);
    EXPECT_EQ(dump["vendor"], vendor);
    EXPECT_EQ(dump["fields"], json::parse(R"([["TITLE","A longer title ✓"],["ARTIST","A"],
        ["ARTIST","B"],["CUSTOM","x"]])"));
    ExpectOgginfoAccepts(file);
    EXPECT_EQ(DecodePcm(file), pcm);
    struct stat now {};
    ASSERT_EQ(::stat(file.c_str(), &now), 0);
    // The save rewrites the file but has to carry over its modification time, compared here in
    // whole seconds.
    EXPECT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
}

TEST_F(OggVorbisFile, LargeCommentIsPaginatedAndTheFollowingPagesRenumbered) {
    const fs::path file = MakeOgg(dir.path(), "large.ogg", 3);
    VorbisTool({"set", file.string(), "TITLE=t"});
    const std::string pcm = DecodePcm(file);
    const size_t pagesBefore = Pages(ReadFile(file)).size();

    // A 200 KB packet needs four pages more than the header took.
    const std::string lyrics(200000, 'l');
    Save(file, [&](auto& tag) { tag.SetContentByKey("LYRICS", lyrics); });
    const auto pages = Pages(ReadFile(file));
    // At 65025 bytes a page, 200000 bytes fill three pages and run into a fourth, which is three
    // more than a header that fitted on one page.
    EXPECT_GE(pages.size(), pagesBefore + 3);
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].Header.PageNumber, i);
        EXPECT_TRUE(OggPageChecksumValid(pages[i].Bytes)) << "page " << i;
    }
    // Pages on which no packet ends carry granule position -1.
    EXPECT_EQ(pages[1].Header.AbsolutePosition, -1);
    // A page has room for 255 lacing values, so this one is full and the packet must go on. The
    // next page then has to carry the continued flag, or a reader would take its first bytes for a
    // new packet.
    EXPECT_EQ(pages[1].Header.Segments, 255);
    EXPECT_TRUE(pages[2].Header.TypeFlag & TOggPageHeader::kContinued);
    ExpectOgginfoAccepts(file);
    EXPECT_EQ(DecodePcm(file), pcm);
    const json dump = VorbisDump(file);
    // The lyrics can be pasted into the JSON text unescaped because they consist of nothing but
    // the letter l.
    EXPECT_EQ(dump["fields"], json::parse(R"([["TITLE","t"],["LYRICS",")" + lyrics + R"("]])"));
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    EXPECT_EQ(f.GetLyrics(), lyrics);
    EXPECT_EQ(f.ActiveFileClass().Duration(), 3u);

    // And back to a small comment: fewer pages, numbered again.
    Save(file, [](auto& tag) { tag.SetContentByKey("LYRICS", ""); });
    const auto shrunk = Pages(ReadFile(file));
    // pagesBefore was counted with the short title alone, so equality shows that the pages added
    // for the lyrics are gone.
    EXPECT_EQ(shrunk.size(), pagesBefore);
    for (size_t i = 0; i < shrunk.size(); ++i)
        EXPECT_EQ(shrunk[i].Header.PageNumber, i);
    ExpectOgginfoAccepts(file);
    EXPECT_EQ(DecodePcm(file), pcm);
}

// A packet ends at the first lacing value below 255. One of exactly 255 bytes therefore needs the
// values 255 and 0; without the 0 the next packet would be read as its continuation.
TEST_F(OggVorbisFile, PacketOf255BytesEndsWithALacingValueOfZero) {
    const fs::path file = MakeOgg(dir.path(), "lacing.ogg", 1);
    VorbisTool({"set", file.string(), "TITLE=t"});
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    const std::string vendor = f.VorbisTag().VendorName;
    // What follows the fields stays: the framing bit and any padding mutagen left.
    const size_t tail =
        f.OGGObject().CommentPacket().size() - static_cast<size_t>(f.VorbisTag().EndPosition);
    // 7 + 4 + vendor + 4 + (4 + "TITLE=" + value) + tail = 255.
    const size_t value = 255 - 7 - 4 - vendor.size() - 4 - 4 - 6 - tail;
    // The sum holds because TITLE is the sole field. The fixed parts take 25 bytes, so a vendor of
    // 43 bytes and a tail of 1 give a value of 230 - 43 - 1 = 186. Vendor and tail together must
    // not exceed 230, since the subtraction is unsigned and would wrap to a huge length.
    f.VorbisTag().SetContentByKey("TITLE", std::string(value, 'v'));
    TQFDAudioFileOGGVorbisFile::SaveTag(file.string(), f.VorbisTag());
    const auto pages = Pages(ReadFile(file));
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages[1].Header.LacingValues[0], 255);
    EXPECT_EQ(pages[1].Header.LacingValues[1], 0);
    ExpectOgginfoAccepts(file);
}

TEST_F(OggVorbisFile, PageChecksumsMatchThoseOfTheEncoder) {
    const fs::path file = MakeOgg(dir.path(), "crc.ogg", 2);
    for (TPage& p : Pages(ReadFile(file))) {
        const uint32_t stored = p.Header.Checksum;
        // The page is passed in with its stored checksum still inside, so the function has to
        // count that field as zero, as the Ogg format defines it.
        EXPECT_EQ(OggPageChecksum(p.Bytes), stored);
        // Byte 30 lies behind the 27 fixed header bytes and so outside the checksum field.
        // Depending on the number of segments it is a lacing value or part of the body, and the
        // checksum covers both.
        p.Bytes[30] ^= 1;
        EXPECT_NE(OggPageChecksum(p.Bytes), stored);
    }
}

TEST_F(OggVorbisFile, LeadingID3v2TagIsSkippedAndKept) {
    const fs::path file = MakeOgg(dir.path(), "id3.ogg", 1);
    VorbisTool({"set", file.string(), "TITLE=inside"});
    const std::string id3v2 = ID3v2WithTitle("lead");
    WriteFile(file, id3v2 + ReadFile(file));
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    EXPECT_TRUE(f.OGGObject().Exists());
    EXPECT_EQ(f.GetTitle(), "inside");
    f.VorbisTag().SetContentByKey("TITLE", "changed");
    TQFDAudioFileOGGVorbisFile::SaveTag(file.string(), f.VorbisTag());
    const std::string after = ReadFile(file);
    EXPECT_EQ(after.substr(0, id3v2.size()), id3v2);
    TQFDAudioFile again;
    ASSERT_TRUE(again.LoadFromFile(file.string()));
    EXPECT_EQ(again.GetTitle(), "changed");
    // The walk has to start behind the ID3v2 tag; from offset 0 it would find no page and return
    // an empty list.
    const auto pages = Pages(after, id3v2.size());
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(OggPageChecksumValid(pages[1].Bytes));
}

TEST_F(OggVorbisFile, DamagedFilesLoadWhatCanBeReadAndAreNeverReplaced) {
    const fs::path good = MakeOgg(dir.path(), "good.ogg", 1);
    VorbisTool({"set", good.string(), "TITLE=good"});
    const std::string bytes = ReadFile(good);
    const auto pages = Pages(bytes);
    ASSERT_GE(pages.size(), 3u);
    const size_t second = pages[1].Position, body = second + pages[1].Header.HeaderSize();
    // Overwrites bytes in a copy without changing the length, so the offsets taken from the intact
    // file stay right. The page checksum is not updated, which means that each patched case also
    // has a wrong checksum.
    const auto with = [&](size_t at, const std::string& patch) {
        std::string b = bytes;
        b.replace(at, patch.size(), patch);
        return b;
    };
    // The body of the comment: 7 + vendor length + vendor, then the count.
    const size_t countAt = body + 7 + 4 + uint8_t(bytes[body + 7]);

    // recognised is the expected result of Exists() and title that of GetTitle(). LoadFromFile
    // itself must return true in each case, even for a file without an Ogg page.
    struct Case {
        const char* name;
        std::string bytes;
        bool recognised;
        const char* title;
    };
    // Offset body + 20 falls inside the vendor text, which starts at body + 11, so the title stays
    // readable. With a vendor of 43 bytes the count sits at body + 54; countAt reads just the low
    // byte of the length and so needs a vendor shorter than 256 bytes. Cutting at body + 30 leaves
    // a page header that promises more bytes than the file has.
    const std::vector<Case> cases = {
        {"wrong checksum on the comment page", with(body + 20, "\x7F"), true, "good"},
        {"second page is no comment header", with(body, "\x05"), true, ""},
        {"cut inside the comment page", bytes.substr(0, body + 30), true, ""},
        {"comment count 2^32-1", with(countAt, "\xFF\xFF\xFF\xFF"), false, ""},
        {"no Ogg page", "RIFF" + bytes.substr(4), false, ""},
        {"identification header only", bytes.substr(0, second), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "damaged.ogg";
        WriteFile(file, c.bytes);
        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(file.string()));
        EXPECT_EQ(f.OGGObject().Exists(), c.recognised);
        EXPECT_EQ(f.GetTitle(), c.title);
        // Reading is lenient but writing is strict: even the case whose title still loads must be
        // refused. The exception has to name the file, and the comparison after it proves that the
        // refused save left the content as it was.
        try {
            TQFDAudioFileOGGVorbisFile::SaveTag(file.string(), f.VorbisTag());
            ADD_FAILURE() << "a damaged file was rewritten";
        } catch (const EQFDAudioFile& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadFile(file), c.bytes);
    }
}

TEST_F(OggVorbisFile, AudioPageWithAWrongChecksumKeepsItsDamage) {
    const fs::path file = MakeOgg(dir.path(), "hole.ogg", 3);
    VorbisTool({"set", file.string(), "TITLE=t"});
    std::string bytes = ReadFile(file);
    const auto pages = Pages(bytes);
    ASSERT_GE(pages.size(), 4u);
    // Copied before the damage is done, so its Bytes are still the intact ones; the damaged page
    // is cut out of bytes further down instead.
    const TPage damaged = pages[3];
    // XOR with a value other than zero is certain to change the byte, whereas writing a fixed
    // value might match what was there.
    bytes[damaged.Position + damaged.Header.HeaderSize() + 10] ^= 0x55;
    WriteFile(file, bytes);
    // 100000 bytes do not fit on one page, so the header grows and the audio pages behind it have
    // to be renumbered, which is what puts the damaged page to the test.
    Save(file, [](auto& tag) { tag.SetContentByKey("LYRICS", std::string(100000, 'x')); });
    const std::string after = ReadFile(file);
    const auto now = Pages(after);
    // The damaged page is copied as it was: number and checksum unchanged.
    const std::string copy = bytes.substr(damaged.Position, damaged.Header.PageSize());
    EXPECT_NE(after.find(copy), std::string::npos);
    size_t valid = 0;
    for (const TPage& p : now)
        valid += OggPageChecksumValid(p.Bytes);
    // Exactly one page may fail: the renumbered pages need fresh checksums, while a fresh one on
    // the damaged page would hide the damage from players.
    EXPECT_EQ(valid, now.size() - 1);
}

TEST_F(OggVorbisFile, RemoveHelperEmptiesTheCommentAndKeepsTheVendor) {
    const fs::path file = MakeOgg(dir.path(), "clear.ogg", 1);
    VorbisTool({"set", file.string(), "TITLE=t", "ARTIST=", "PERFORMER=p", "DESCRIPTION=d",
                "TRACKNUMBER=7", "DATE=2001"});
    const std::string pcm = DecodePcm(file);
    TRemoveOggVorbisTagsHelper helper;
    ASSERT_TRUE(helper.ReadFromFile(file.string()));
    EXPECT_EQ(helper.Title, "t");
    // ARTIST is present but empty, so the helper falls back to PERFORMER. In the same way the
    // comment is taken from DESCRIPTION, as no COMMENT field is set.
    EXPECT_EQ(helper.Artist, "p");
    EXPECT_EQ(helper.Comment, "d");
    EXPECT_EQ(helper.Track, 7);
    EXPECT_EQ(helper.Date, "2001");
    const std::string vendor = helper.Vendor;
    ASSERT_TRUE(TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(file.string()));
    const json dump = VorbisDump(file);
    EXPECT_EQ(dump["fields"], json::array());
    EXPECT_EQ(dump["vendor"], vendor);
    ExpectOgginfoAccepts(file);
    EXPECT_EQ(DecodePcm(file), pcm);

    if (::geteuid() == 0) return; // root writes every file
    // The directory stays writable, so replacing the file by a rename would still be possible. The
    // helper must respect the read-only mode of the file itself and report the refusal as false,
    // not as an exception. Root has already returned, so checks meant for root too belong above
    // this block.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const std::string locked = ReadFile(file);
    EXPECT_FALSE(TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(file.string()));
    EXPECT_EQ(ReadFile(file), locked);
}

} // namespace zelvic::test
