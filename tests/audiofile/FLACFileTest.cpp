// FLAC files: tags written by mutagen load with every value right; a tag we
// save reads back identically through mutagen, metaflac and flac accept the
// file and the decoded audio does not change; damaged files are never replaced.

#include "audiofile/FLACFile.h"

#include "audiofile/AudioFile.h"
#include "audiofile/AudioFixtures.h"
#include "audiofile/VorbisFixtures.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2POPMField.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zelvic::test {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The metadata blocks of a FLAC file and what follows them.
struct TRawBlock {
    // The low 7 bits of the header byte; the "last block" flag is dropped here and set again by
    // JoinFLAC.
    int Type;
    // The payload without its 4-byte header.
    std::string Body;
};
// The two parts that SplitFLAC takes apart and JoinFLAC puts together. Audio is everything after
// the last metadata block, so bytes appended to the stream would land in it too.
struct TRawFLAC {
    std::vector<TRawBlock> Blocks;
    std::string Audio;
};

// Walks the block chain by hand, independently of the parser under test. The bytes must begin with
// the marker (no ID3v2 tag in front) and hold a whole chain that ends in a block flagged as last.
TRawFLAC SplitFLAC(const std::string& bytes) {
    TRawFLAC f;
    size_t pos = 4;
    for (bool last = false; !last;) {
        const auto* h = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
        // The flag is read before the block is stored, so the flagged block itself is still taken
        // before the loop ends.
        last = h[0] & 0x80;
        // A 24-bit big-endian length that does not count the header: bytes 00 00 22 mean a body of
        // 34, the size of STREAMINFO.
        const size_t length = size_t(h[1]) << 16 | size_t(h[2]) << 8 | h[3];
        f.Blocks.push_back({h[0] & 0x7F, bytes.substr(pos + 4, length)});
        pos += 4 + length;
    }
    f.Audio = bytes.substr(pos);
    return f;
}

// Rebuilds the bytes from the parts. Lengths and the last flag are worked out anew, so a test may
// erase, move or patch blocks in between and still get a well-formed chain.
std::string JoinFLAC(const TRawFLAC& f) {
    std::string out = "fLaC";
    for (size_t i = 0; i < f.Blocks.size(); ++i) {
        const auto& b = f.Blocks[i];
        const auto n = static_cast<uint32_t>(b.Body.size());
        // Only the block now at the end gets 0x80. A flag kept from the old order would make a
        // reader take the following blocks for audio.
        out += char(b.Type | (i + 1 == f.Blocks.size() ? 0x80 : 0));
        out += {char(n >> 16), char(n >> 8), char(n)};
        out += b.Body;
    }
    return out + f.Audio;
}

// Two independent judges: metaflac walks the metadata blocks, and flac --test decodes the whole
// stream without writing output.
void ExpectFlacAccepts(const fs::path& file) {
    const ProcessResult list = RunProcess({"metaflac", "--list", file.string()});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    const ProcessResult test = RunProcess({"flac", "--test", "--silent", file.string()});
    EXPECT_EQ(test.exitCode, 0) << test.err;
}

// The names are those VorbisDump reports, such as "VCFLACDict" for the comment block, in file
// order.
std::vector<std::string> BlockNames(const fs::path& file) {
    return VorbisDump(file)["blocks"].get<std::vector<std::string>>();
}

// The offset of the first audio byte after the metadata. Comparing it before and after a save
// shows whether the audio had to move.
int64_t AudioStart(const fs::path& file) {
    TQFDFileStream s(file.string(), TQFDFileStream::TMode::fmOpenRead);
    TQFDAudioFileFLACFile flac;
    flac.LoadFromStream(s, file.string(), 0);
    return flac.RawDataStart();
}

// Loads a file and saves its comment with change applied.
void Rewrite(const fs::path& file,
             const std::function<void(TQFDAudioFileVorbisCommentTag&)>& change = {}) {
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but goes on
    // with the unsaved file.
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    // Without a change the tag goes back as it was loaded, so what differs afterwards is the work
    // of the save alone.
    if (change) change(f.VorbisTag());
    TQFDAudioFileFLACFile::SaveTag(file.string(), f.VorbisTag());
}

// Each test gets a fixture object and so a directory of its own, which is why file names such as
// bare.flac can recur.
class FLACFile : public ::testing::Test {
  protected:
    TempDir dir;
};

} // namespace

// Mutagen writes the tag and the loader must agree with it, so an error shared by our own reader
// and writer cannot hide here.
TEST_F(FLACFile, MutagenTagsLoadWithEveryValueRight) {
    const fs::path file = MakeFlac(dir.path(), "rich.flac", 3);
    // The number is the size in bytes of the first picture, checked at the end of this test.
    // 150000 is 0x0249F0, so all three bytes of the block length are in use.
    VorbisTool({"write", file.string(), "150000"});
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));

    const TQFDAbstractFile& s = f.ActiveFileClass();
    EXPECT_EQ(s.FileType(), "FLAC");
    EXPECT_EQ(s.SampleRate(), 44100u);
    EXPECT_EQ(s.Channels(), 2);
    EXPECT_EQ(s.BitsPerSample(), 16u);
    // Duration is in whole seconds, while Samples is the exact count: 3 * 44100 = 132300.
    EXPECT_EQ(s.Duration(), 3u);
    EXPECT_EQ(f.FLACObject().Samples(), 3u * 44100);
    // The profile name of a FLAC file is the vendor string of its comment block.
    EXPECT_EQ(s.ProfileName(), VorbisDump(file)["vendor"].get<std::string>());
    EXPECT_TRUE(f.GetTags().VorbisComments);

    EXPECT_EQ(f.GetTitle(), "\xE6\x9D\xB1\xE4\xBA\xAC Caf\xC3\xA9 \xF0\x9F\x8E\xB5");
    // Every value of a repeated name, joined as ID3v2 joins its values.
    EXPECT_EQ(f.GetArtist(), "First Artist,\xD0\x91\xD1\x8C\xD0\xBE\xD1\x80\xD0\xBA");
    EXPECT_EQ(f.GetGenre(), "Rock,\xC3\x89lectronique");
    // The list is answered from them; no private field is made of it.
    EXPECT_EQ(f.GetMultipleArtists(), "|First Artist|,|\xD0\x91\xD1\x8C\xD0\xBE\xD1\x80\xD0\xBA|");
    EXPECT_EQ(f.GetAlbumArtist(), "Album \xC3\x84rtist");
    EXPECT_EQ(f.GetComment(), LongComment());
    // The mixed line ends, CRLF and a lone LF, must come through as they were stored.
    EXPECT_EQ(f.GetLyrics(), "Line one\r\nLine two\nLine three");
    EXPECT_EQ(f.GetCurrentTrack(), 3);
    EXPECT_EQ(f.GetTotalTrack(), 12);
    EXPECT_EQ(f.GetCurrentCD(), 1);
    EXPECT_EQ(f.GetTotalCD(), 2);
    // The date has no time of day, so the last three parts stay -1.
    EXPECT_EQ(f.GetRecordingDate(), (TQFDAudioFileDateRecord{2004, 7, 15, -1, -1, -1}));
    // 204 of 255 is four of five stars at 51 a star.
    EXPECT_EQ(f.GetRating(), 204);
    EXPECT_EQ(f.GetMusicBrainzRecordingID(), "8f3471b5-7e6a-48da-86a9-c1c07a0f47ae");
    EXPECT_EQ(f.GetMusicBrainzAlbumID(), "2c00d6c3-0c6e-4b4c-9b1f-e6a1b1d3a2f1");
    EXPECT_EQ(f.GetMusicBrainzArtistID(), "a74b1b7f-71a5-4011-9441-d0b5e4122711");
    // Vorbis comments are text, so these values went through number parsing. EXPECT_DOUBLE_EQ
    // leaves room for rounding in the last places only.
    EXPECT_DOUBLE_EQ(f.ReplayTrackGain(), -7.03);
    EXPECT_DOUBLE_EQ(f.ReplayTrackPeak(), 0.98765);
    EXPECT_DOUBLE_EQ(f.ReplayAlbumGain(), -6.5);
    EXPECT_DOUBLE_EQ(f.ReplayAlbumPeak(), 1.0);
    // A field for which the model has no property is still reached through the tag by its name.
    EXPECT_EQ(f.VorbisTag().GetContentByKey("my_custom_key"), "custom \xE2\x98\x83 value");

    // The pictures are compared with what mutagen reads from the same file, index by index, so
    // their order counts as well.
    const json pictures = VorbisDump(file)["pictures"];
    const TVorbisCommentTagIterator* it = f.VorbisCommentIterator();
    ASSERT_EQ(it->APICCount(), 2);
    EXPECT_TRUE(f.HasPictures());
    for (int i = 0; i < 2; ++i) {
        const TFLACPicture* p = it->APIC(i);
        const json& m = pictures[static_cast<size_t>(i)];
        EXPECT_EQ(p->PictureType(), m["type"].get<uint32_t>());
        EXPECT_EQ(p->MIMEType(), m["mime"].get<std::string>());
        EXPECT_EQ(p->Description(), m["desc"].get<std::string>());
        EXPECT_EQ(p->Width(), 256u);
        EXPECT_EQ(p->PictureSize(), m["size"].get<uint32_t>());
    }
    EXPECT_EQ(it->APIC(0)->PictureSize(), 150000u);
}

// Changes two fields and expects everything else to survive: other fields and their order, vendor,
// pictures, samples, file mode and time stamp.
TEST_F(FLACFile, SavedTagReadsBackIdenticallyWithTheAudioUnchanged) {
    const fs::path file = MakeFlac(dir.path(), "save.flac", 3);
    VorbisTool({"write", file.string(), "150000"});
    // A mode that a newly created file would not normally get, so a save that replaces the file
    // without copying the mode is noticed.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const json before = VorbisDump(file);
    // Decoded before the save. The comparison is of samples rather than file bytes, as the audio
    // may sit at another offset afterwards.
    const std::string pcm = DecodePcm(file);
    ASSERT_FALSE(pcm.empty());
    struct stat old {};
    ASSERT_EQ(::stat(file.c_str(), &old), 0);

    const std::vector<std::string> genres = {"Jazz", "\xE7\x88\xB5\xE5\xA3\xAB", "Blues"};
    Rewrite(file, [&](TQFDAudioFileVorbisCommentTag& tag) {
        tag.SetContentByKey("TITLE", "New title \xE2\x9C\x93");
        tag.SetValuesByKey("GENRE", genres);
    });

    // What mutagen wrote, with our changes and the rating field the load derives.
    json expected = json::array();
    // The file holds several GENRE fields. All new values are expected at the place of the first
    // one, and the later old ones vanish without adding the list again.
    bool genresDone = false;
    for (const auto& kv : before["fields"]) {
        const std::string key = kv[0];
        if (key == "TITLE") {
            expected.push_back({"TITLE", "New title \xE2\x9C\x93"});
        } else if (key == "GENRE") {
            if (!genresDone)
                for (const auto& g : genres)
                    expected.push_back({"GENRE", g});
            genresDone = true;
        } else if (key == "Q9_RATING") {
            // The value is written back in the form the load gave it, 204, not in the form mutagen
            // stored.
            expected.push_back({"Q9_RATING", "204"});
        } else {
            expected.push_back(kv);
        }
    }
    const json after = VorbisDump(file);
    // Both sides are JSON arrays, so a field that moved fails the test just like one that changed.
    EXPECT_EQ(after["fields"], expected);
    EXPECT_EQ(after["vendor"], before["vendor"]);
    EXPECT_EQ(after["pictures"], before["pictures"]);
    ExpectFlacAccepts(file);
    EXPECT_EQ(DecodePcm(file), pcm);

    struct stat now {};
    ASSERT_EQ(::stat(file.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode, old.st_mode);
    EXPECT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
    // Compared down to the nanosecond: a time restored in whole seconds would fail.
    EXPECT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);

    // What we saved loads the same again.
    TQFDAudioFile again;
    ASSERT_TRUE(again.LoadFromFile(file.string()));
    EXPECT_EQ(again.GetGenre(), "Jazz,\xE7\x88\xB5\xE5\xA3\xAB,Blues");
    EXPECT_EQ(again.GetComment(), LongComment());
    EXPECT_EQ(again.VorbisCommentIterator()->APICCount(), 2);
}

// Pins the order of blocks after a save and when padding is kept, used up or added. Each part
// starts from a different layout.
TEST_F(FLACFile, BlockLayoutOfTheRewrite) {
    // No padding and no pictures: none is added; the seek table stays.
    const fs::path bare = MakeFlac(dir.path(), "bare.flac", 1, {"--no-padding"});
    Rewrite(bare, [](auto& tag) { tag.SetContentByKey("TITLE", "t"); });
    // The comment goes straight after STREAMINFO, ahead of the seek table that was there already.
    EXPECT_EQ(BlockNames(bare),
              (std::vector<std::string>{"StreamInfo", "VCFLACDict", "SeekTable"}));
    ExpectFlacAccepts(bare);

    // Pictures bring padding; other blocks follow it in their old order.
    const fs::path pics = MakeFlac(dir.path(), "pics.flac", 1, {"--no-padding"});
    VorbisTool({"write", pics.string(), "3000"});
    // No change is passed: the new order comes from saving alone.
    Rewrite(pics);
    EXPECT_EQ(BlockNames(pics), (std::vector<std::string>{"StreamInfo", "VCFLACDict", "Picture",
                                                          "Picture", "Padding", "SeekTable"}));
    ExpectFlacAccepts(pics);

    // Padding that has room for the new comment keeps the audio in place;
    // without room the default padding follows.
    const fs::path padded = MakeFlac(dir.path(), "padded.flac", 1);
    const int64_t audioAt = AudioStart(padded);
    // 3000 bytes fit into the padding flac left, so the audio offset must be the same. The next
    // save, with 20000 bytes, does not fit.
    Rewrite(padded, [](auto& tag) { tag.SetContentByKey("TITLE", std::string(3000, 'x')); });
    EXPECT_EQ(AudioStart(padded), audioAt);
    Rewrite(padded, [](auto& tag) { tag.SetContentByKey("TITLE", std::string(20000, 'y')); });
    // 2040 is the body of the one padding block; with its 4-byte header it takes 2044 bytes.
    EXPECT_EQ(VorbisDump(padded)["padding"], json::array({2040}));
    ExpectFlacAccepts(padded);

    // A lone STREAMINFO is flagged the last block; the comment then follows it.
    const fs::path lone = MakeFlac(dir.path(), "lone.flac", 1);
    // Without --dont-use-padding metaflac would put padding where the removed blocks were, and
    // STREAMINFO would not be alone.
    ASSERT_EQ(RunProcess({"metaflac", "--remove", "--block-type=VORBIS_COMMENT,SEEKTABLE,PADDING",
                          "--dont-use-padding", lone.string()})
                  .exitCode,
              0);
    ASSERT_EQ(BlockNames(lone), std::vector<std::string>{"StreamInfo"});
    const std::string pcm = DecodePcm(lone);
    Rewrite(lone, [](auto& tag) { tag.SetContentByKey("ARTIST", "a"); });
    // The last flag has to move from STREAMINFO to the comment. If it stayed, a decoder would look
    // for audio where the comment begins.
    EXPECT_EQ(BlockNames(lone), (std::vector<std::string>{"StreamInfo", "VCFLACDict"}));
    ExpectFlacAccepts(lone);
    EXPECT_EQ(DecodePcm(lone), pcm);
}

// The format wants STREAMINFO first. A file that breaks this must still load in full, and the save
// puts the blocks into the proper order.
TEST_F(FLACFile, PictureBeforeStreamInfoIsReadAndWrittenBack) {
    const fs::path file = MakeFlac(dir.path(), "first.flac", 1);
    VorbisTool({"write", file.string(), "3000"});
    TRawFLAC raw = SplitFLAC(ReadFile(file));
    const auto picture = std::find_if(raw.Blocks.begin(), raw.Blocks.end(),
                                      [](const TRawBlock& b) { return b.Type == 6; });
    ASSERT_NE(picture, raw.Blocks.end());
    // Copied before the erase, which invalidates the iterator and shifts the later blocks down.
    const TRawBlock moved = *picture;
    raw.Blocks.erase(picture);
    raw.Blocks.insert(raw.Blocks.begin(), moved);
    // Decoded while the blocks are still in order, since flac need not accept the file once a
    // picture leads.
    const std::string pcm = DecodePcm(file);
    WriteFile(file, JoinFLAC(raw));

    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    EXPECT_EQ(f.ActiveFileClass().SampleRate(), 44100u);
    EXPECT_EQ(f.VorbisCommentIterator()->APICCount(), 2);
    EXPECT_EQ(f.GetCurrentTrack(), 3);
    TQFDAudioFileFLACFile::SaveTag(file.string(), f.VorbisTag());
    const std::vector<std::string> blocks = BlockNames(file);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front(), "StreamInfo");
    // Both pictures are written once: the one found ahead of STREAMINFO is neither lost nor
    // doubled.
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), "Picture"), 2);
    ExpectFlacAccepts(file);
    EXPECT_EQ(DecodePcm(file), pcm);
}

// An ID3v2 tag in front and an ID3v1 tag behind belong to the file, not to the stream. A save must
// copy both byte for byte.
TEST_F(FLACFile, TagsAroundTheStreamAreKept) {
    const fs::path file = MakeFlac(dir.path(), "wrapped.flac", 1);
    const std::string id3v2 = ID3v2WithTitle("lead"),
                      id3v1 = ID3v1Tag("tail", "", "", "1999", "", 4, 17);
    WriteFile(file, id3v2 + ReadFile(file) + id3v1);
    const std::string pcm = DecodePcm(file);

    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    EXPECT_TRUE(f.GetTags().ID3v2);
    EXPECT_TRUE(f.GetTags().ID3v1);
    // The stream begins at the marker right after the ID3v2 tag and ends before the 128 bytes of
    // ID3v1.
    EXPECT_EQ(f.AudioStartPosition(), id3v2.size());
    EXPECT_EQ(f.AudioEndPosition(), fs::file_size(file) - 128);
    f.VorbisTag().SetContentByKey("TITLE", "inside");
    TQFDAudioFileFLACFile::SaveTag(file.string(), f.VorbisTag());

    const std::string after = ReadFile(file);
    EXPECT_EQ(after.substr(0, id3v2.size()), id3v2);
    EXPECT_EQ(after.substr(after.size() - 128), id3v1);
    EXPECT_EQ(after.substr(id3v2.size(), 4), "fLaC");
    EXPECT_EQ(DecodePcm(file), pcm);
    TQFDAudioFile again;
    ASSERT_TRUE(again.LoadFromFile(file.string()));
    // All three tags now have a title; the one from the Vorbis comment wins.
    EXPECT_EQ(again.GetTitle(), "inside");
    EXPECT_EQ(again.ID3v1Tag().GetContentByKey("Title"), "tail");
}

// Each case damages one spot of a good file. Loading must return what can still be read, and
// saving must throw and leave the bytes as they were.
TEST_F(FLACFile, DamagedFilesLoadWhatCanBeReadAndAreNeverReplaced) {
    const fs::path good = MakeFlac(dir.path(), "good.flac", 1);
    VorbisTool({"set", good.string(), "TITLE=good", "ARTIST=a"});
    const std::string bytes = ReadFile(good);
    const TRawFLAC raw = SplitFLAC(bytes);
    // Offsets of two block headers, of the comment and of the last block. Both start behind the
    // 4-byte marker and add 4 + body for each block passed over.
    size_t commentAt = 4, lastAt = 4;
    for (const TRawBlock& b : raw.Blocks) {
        if (b.Type == 4) break;
        commentAt += 4 + b.Body.size();
    }
    for (size_t i = 0; i + 1 < raw.Blocks.size(); ++i)
        lastAt += 4 + raw.Blocks[i].Body.size();
    // The last block claims 16 bytes less than it has, so the parser looks for the first audio
    // frame inside that block.
    const auto shorter = static_cast<uint32_t>(raw.Blocks.back().Body.size() - 16);
    // The offset of the field count: 4 bytes of block header, 4 of vendor length, then the vendor
    // text. With the block at 42 and a vendor of 32 bytes it is 42 + 8 + 32 = 82. Only the low
    // byte of the little-endian length is read, so the vendor must be shorter than 256 bytes.
    const size_t fieldsAt = commentAt + 8 + uint8_t(bytes[commentAt + 4]);
    // Overwrites without inserting, so the file size and all other offsets stay the same.
    const auto with = [&](size_t at, const std::string& patch) {
        std::string b = bytes;
        b.replace(at, patch.size(), patch);
        return b;
    };
    const std::string le4 = "\xFF\xFF\xFF\xFF";

    struct Case {
        const char* name;
        std::string bytes;
        bool recognised;   // the FLAC parser accepts the stream
        const char* title; // what the comment gives
    };
    const std::vector<Case> cases = {
        {"cut inside the metadata", bytes.substr(0, commentAt + 20), true, ""},
        {"comment block longer than the file", with(commentAt + 1, "\xFF\xFF\xFF"), true, ""},
        {"comment count 2^32-1", with(fieldsAt, le4), true, ""},
        // The rest of the comment cannot be found again: its fields are lost.
        {"field length past the end", with(fieldsAt + 4, le4), true, ""},
        {"no fLaC marker", "RIFF" + bytes.substr(4), false, ""},
        {"audio does not follow the metadata",
         with(lastAt + 1, {char(shorter >> 16), char(shorter >> 8), char(shorter)}), true, "good"},
        {"nothing but the marker", "fLaC", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "damaged.flac";
        WriteFile(file, c.bytes);
        TQFDAudioFile f;
        // Loading reports success even for the damaged files; whether the stream was recognised is
        // asked of the FLAC object.
        ASSERT_TRUE(f.LoadFromFile(file.string()));
        EXPECT_EQ(f.FLACObject().Exists(), c.recognised);
        EXPECT_EQ(f.GetTitle(), c.title);
        try {
            TQFDAudioFileFLACFile::SaveTag(file.string(), f.VorbisTag());
            ADD_FAILURE() << "a damaged file was rewritten";
        } catch (const EQFDAudioFile& e) {
            // The message has to name the file, which is why the exception is caught here instead
            // of using EXPECT_THROW.
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadFile(file), c.bytes);
    }
}

TEST_F(FLACFile, DamagedPictureBlockIsSkippedAndItsBytesKept) {
    const fs::path file = MakeFlac(dir.path(), "pic.flac", 1);
    VorbisTool({"write", file.string(), "3000"});
    TRawFLAC raw = SplitFLAC(ReadFile(file));
    auto picture = std::find_if(raw.Blocks.begin(), raw.Blocks.end(),
                                [](const TRawBlock& b) { return b.Type == 6; });
    ASSERT_NE(picture, raw.Blocks.end());
    // The data length claims 4 GB.
    std::string& body = picture->Body;
    // A picture body is type (4 bytes), MIME length (4) and text, description length (4) and text,
    // four 32-bit image values, data length (4), data. Bytes 7 and 11 + mime are the low bytes of
    // the two text lengths, enough for texts under 256 bytes.
    const size_t mime = uint32_t(uint8_t(body[7])), desc = uint32_t(uint8_t(body[11 + mime]));
    // With "image/png" (9) and a description of 5 bytes, the data length is at 8 + 9 + 4 + 5 + 16
    // = 42. The block header is left alone, so the chain itself stays intact.
    body.replace(8 + mime + 4 + desc + 16, 4, "\xFF\xFF\xFF\xF0");
    const std::string damaged = body;
    WriteFile(file, JoinFLAC(raw));

    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    EXPECT_EQ(f.VorbisCommentIterator()->APICCount(), 1);
    TQFDAudioFileFLACFile::SaveTag(file.string(), f.VorbisTag());
    const TRawFLAC after = SplitFLAC(ReadFile(file));
    // Exactly one block with the damaged bytes: the save neither drops what it could not read nor
    // writes it twice.
    EXPECT_EQ(std::count_if(after.Blocks.begin(), after.Blocks.end(),
                            [&](const TRawBlock& b) { return b.Type == 6 && b.Body == damaged; }),
              1);
    EXPECT_EQ(after.Audio, raw.Audio);
}

// Under a second: no whole second of length, but the bit rate comes from the exact
// length, so it is there all the same.
TEST_F(FLACFile, ShortFileHasNoWholeSecondButItsBitRate) {
    const fs::path file = MakeFlac(dir.path(), "short.flac", 0.5);
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    EXPECT_EQ(f.ActiveFileClass().Duration(), 0u);
    const auto audio = fs::file_size(file) - uint64_t(f.FLACObject().RawDataStart());
    // Bytes to kbit/s over the exact half second: 20000 bytes of audio would give 20000 * 8 / 0.5
    // / 1000 = 320. Dividing by the whole-second duration would divide by zero.
    EXPECT_NEAR(f.ActiveFileClass().Bitrate(), double(audio) * 8 / 0.5 / 1000, 1.0);
    EXPECT_EQ(f.FLACObject().Samples(), 22050u);
}

// Loads a tagged file and then an untagged one into the same object. Nothing of the first may show
// through, in the full load or in the light one.
TEST_F(FLACFile, AReusedObjectAnswersOnlyFromTheFileItLoaded) {
    const fs::path tagged = MakeFlac(dir.path(), "tagged.flac", 1);
    VorbisTool({"write", tagged.string(), "3000"});
    const fs::path bare = MakeFlac(dir.path(), "bare.flac", 1);
    ASSERT_EQ(
        RunProcess({"metaflac", "--remove", "--block-type=VORBIS_COMMENT", bare.string()}).exitCode,
        0);
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(tagged.string()));
    ASSERT_FALSE(f.GetTitle().empty());
    for (const bool light : {false, true}) {
        ASSERT_TRUE(light ? f.LoadFilePropertiesFromFile(bare.string())
                          : f.LoadFromFile(bare.string()));
        EXPECT_EQ(f.GetTitle(), "");
        EXPECT_FALSE(f.HasPictures());
        EXPECT_FALSE(f.GetTags().VorbisComments);
        // Without a comment block there is no vendor string, and the profile name falls back to
        // the file type.
        EXPECT_EQ(f.ActiveFileClass().ProfileName(), "FLAC");
    }
}

// Carries the Vorbis side into the ID3v2 model in three separate steps: fields, pictures, ratings.
TEST_F(FLACFile, RemapsCarryUnknownFieldsPicturesAndRatingsIntoTheModel) {
    const fs::path file = MakeFlac(dir.path(), "remap.flac", 1);
    VorbisTool({"write", file.string(), "3000"});
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    f.RemapVorbisCommentsToID3v2();
    f.RemapVorbisPicturesToID3v2();
    f.RemapVorbisRatingsToID3v2();
    f.RemapVorbisRatingsToID3v2(); // a rating already there is not added again

    const TID3v2TagIterator* it = f.ID3v2Tag().Iterator();
    // A field of the user's own is a user text of that name, not a comment.
    const auto* custom = it->FindTXXXFrame("MY_CUSTOM_KEY");
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->Content(), "custom \xE2\x98\x83 value");
    EXPECT_EQ(it->FindCOMMFrame("MY_CUSTOM_KEY"), nullptr);
    EXPECT_EQ(it->FindTXXXFrame("MUSICBRAINZ_TRACKID"), nullptr); // a property of its own
    EXPECT_EQ(it->FindTXXXFrame("TITLE"), nullptr);
    ASSERT_EQ(it->APICCount(), 2);
    const TFLACPicture* source = f.VorbisCommentIterator()->APIC(0);
    // The picture is looked up by type 3 and its description, so the test does not depend on the
    // order the remap gives.
    const int front = it->FindAPICIndexByTypeAndDescription(3, source->Description());
    ASSERT_GE(front, 0);
    EXPECT_EQ(it->APIC(front)->Data(), source->Data());
    EXPECT_EQ(it->APIC(front)->MIMEType(), "image/png");
    ASSERT_EQ(it->POPMCount(), 1);
    // A rating that names no user is filed under "Default", and after two remaps there is still
    // one entry.
    EXPECT_EQ(it->POPM(0)->EMail(), "Default");
    EXPECT_EQ(it->POPM(0)->Rating(), 204);
}

} // namespace zelvic::test
