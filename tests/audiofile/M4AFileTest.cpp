// MP4 files made by FFmpeg and by our AAC tool, tagged by mutagen, load with
// every value right; tags we write read back through mutagen while the audio
// stays bit for bit what it was; damaged files load what can be read and are
// never rewritten.

#include "audiofile/AudioFile.h"
#include "audiofile/M4ATagConversion.h"
#include "audiofile/mp4/M4AHelper.h"
#include "audiofile/mp4/M4AWriter.h"
#include "audiofile/mp4/fields/M4ACustomField.h"
#include "audiofile/mp4/fields/M4AInt16Field.h"
#include "audiofile/mp4/fields/M4APictureContainerAtom.h"
#include "audiofile/mp4/fields/M4ATextField.h"
#include "support/TestSupport.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"

#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace zelvic::test {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::string_literals;

namespace {

// One script with subcommands; the tests use tag, dump, strip and co64. The path comes from the
// source directory, so the tests run from any working directory.
const std::string kTool = (fs::path(ZELVIC_SOURCE_DIR) / "tests/tags/mutagen_mp4.py").string();

// Runs the script for its effect on a file. The interpreter is given by its full path, so a
// different python3 earlier in PATH is not picked up. A failure leaves only this helper, and the
// caller carries on.
void Mutagen(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/python3", kTool};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Returns the tag as mutagen sees it, an object of key to value. If the script fails, the
// expectation records its error output before the parse of the missing JSON throws.
json Dump(const fs::path& file) {
    const ProcessResult r = RunProcess({"/usr/bin/python3", kTool, "dump", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out);
}

// Three layouts. With the moov atom first, a growing tag pushes the audio back and every chunk
// offset must follow; with it last, the audio lies in front of the tag. Faac is the file of our
// own encoder.
enum class TMaker { MoovFirst, MoovLast, Faac };

// gtest builds test names from this, so the words must be plain letters and digits.
std::string Name(TMaker m) {
    return m == TMaker::MoovFirst ? "MoovFirst" : m == TMaker::MoovLast ? "MoovLast" : "Faac";
}

// Two seconds of stereo AAC.
fs::path MakeM4A(const fs::path& dir, TMaker maker, const std::string& name = "a.m4a") {
    const fs::path out = dir / name;
    ProcessResult r;
    if (maker == TMaker::Faac) {
        // Our encoder reads a WAV file, while FFmpeg makes its own sine wave and needs no source
        // file.
        MakeWave(dir / "src.wav", 2);
        r = RunProcess({std::string(ZELVIC_BIN_DIR) + "/Encoders/faac", "-w", "-o", out.string(),
                        (dir / "src.wav").string()});
    } else {
        std::vector<std::string> argv{"ffmpeg", "-v",    "error", "-y",
                                      "-f",     "lavfi", "-i",    "sine=frequency=440:duration=2",
                                      "-ac",    "2",     "-c:a",  "aac"};
        // FFmpeg writes moov at the end by default; this flag moves it in front of the audio.
        if (maker == TMaker::MoovFirst) argv.insert(argv.end(), {"-movflags", "+faststart"});
        argv.push_back(out.string());
        r = RunProcess(argv);
    }
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
}

// A real JPEG of FFmpeg grown to about size bytes by comment segments, which
// decoders pass over: covers that FFmpeg reads without complaint.
fs::path Jpeg(const fs::path& dir, size_t size, int seed) {
    const fs::path file = dir / ("p" + std::to_string(seed) + ".jpg");
    const auto r = RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc=size=32x32", "-frames:v", "1", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string base = ReadFile(file);
    std::string segments;
    // The size is a target, not a promise: an image already that large gets no segments, and each
    // segment adds 4 bytes of marker and length on top. Callers that need the exact size ask the
    // file.
    for (size_t left = size > base.size() ? size - base.size() : 0; left > 0;) {
        // The 16-bit segment length counts its own two bytes, so 65535 leaves 65533 for the text.
        const size_t n = std::min<size_t>(left, 65533);
        // FF FE opens a JPEG comment segment.
        segments += "\xFF\xFE";
        // Big-endian, and including the two length bytes: for n = 1000 the value is 1002, written
        // as 03 EA.
        segments += static_cast<char>((n + 2) >> 8);
        segments += static_cast<char>((n + 2) & 0xFF);
        // The pattern differs from seed to seed and, being taken modulo 251, never yields an FF
        // byte that could look like a marker.
        for (size_t i = 0; i < n; ++i)
            segments += static_cast<char>((seed * 13 + i * 5) % 251);
        left -= n;
    }
    // The segments go right behind the first two bytes, the start-of-image marker, and ahead of
    // everything else.
    WriteFile(file, base.substr(0, 2) + segments + base.substr(2));
    return file;
}

// The model a conversion writes: its own values, whatever the file held.
// Returns the size of the picture.
size_t FillModel(TQFDAudioFile& model, const fs::path& dir, size_t pictureSize) {
    // The model has loaded no file, so the values set below are all it holds.
    model.SetForceSaveContentsFromID3v2(true);
    model.SetTitle("New title \xC3\xA9");
    model.SetArtist("New artist");
    model.SetAlbum("New album");
    model.SetGenre("Jazz");
    model.SetComposer("New composer");
    model.SetLyrics("One\nTwo");
    model.SetCurrentTrack(7);
    model.SetTotalTrack(9);
    model.SetCurrentCD(2);
    model.SetTotalCD(3);
    model.SetBPM("99");
    model.SetRecordingDate({2010, 3, 4, -1, -1, -1});
    model.SetMultipleArtists("X and Y");
    // A soundtrack ends up in two items, the release type and the compilation flag;
    // ExpectModelWritten checks the flag.
    model.SetReleaseType(rtSoundtrack);
    // 153 of 255 is three of five stars.
    model.SetRating(153);
    model.SetMusicBrainzAlbumID("mb-album");
    const fs::path picture = Jpeg(dir, pictureSize, 7);
    model.AddAPICItemToID3v2List(3, "Front", picture.string());
    // The real size, as Jpeg only comes near the requested one. ExpectModelWritten compares it
    // with the stored cover.
    return fs::file_size(picture);
}

// Checks the values of FillModel through mutagen. Both functions must be changed together.
void ExpectModelWritten(const json& d, size_t pictureSize) {
    // Text items come as lists, so json({"..."}), an array of one string, also proves that no old
    // value stayed beside the new one.
    EXPECT_EQ(d["\u00a9nam"], json({"New title \u00e9"}));
    EXPECT_EQ(d["\u00a9ART"], json({"New artist"}));
    EXPECT_EQ(d["\u00a9alb"], json({"New album"}));
    EXPECT_EQ(d["\u00a9gen"], json({"Jazz"}));
    EXPECT_EQ(d["\u00a9wrt"], json({"New composer"}));
    EXPECT_EQ(d["\u00a9lyr"], json({"One\nTwo"}));
    EXPECT_EQ(d["\u00a9day"], json({"2010-03-04"}));
    // Number and total share one item, hence the pair inside the list.
    EXPECT_EQ(d["trkn"], json::parse("[[7, 9]]"));
    EXPECT_EQ(d["disk"], json::parse("[[2, 3]]"));
    EXPECT_EQ(d["tmpo"], json({99}));
    EXPECT_EQ(d["cpil"], true);
    // Free-form items are keyed by "----", the owner's domain and the name.
    EXPECT_EQ(d["----:com.apple.iTunes:MusicBrainz Album Id"], json({"mb-album"}));
    // Asserted, as the next lines index into the list.
    ASSERT_EQ(d["covr"].size(), 1u);
    // 13 is the MP4 data type for JPEG.
    EXPECT_EQ(d["covr"][0]["format"], 13);
    EXPECT_EQ(d["covr"][0]["size"], pictureSize);
}

// FFmpeg's decode of one audio stream, and what FFmpeg complained of.
std::string DecodeStream(const fs::path& file, int stream, std::string& errors) {
    // Decodes to raw 16-bit samples on standard output. Equal output before and after a save means
    // that every chunk was found where the offset tables point.
    const auto r = RunProcess({"ffmpeg", "-v", "error", "-i", file.string(), "-map",
                               "0:a:" + std::to_string(stream), "-f", "s16le", "-"});
    // Not empty if FFmpeg failed or merely complained, so comparing with "" covers both.
    errors = r.exitCode == 0 ? r.err : "exit " + std::to_string(r.exitCode) + ": " + r.err;
    return r.out;
}

// Loads, converts the model and saves, as the MP4 writer does.
TM4AWriter::TMethod SaveModel(const fs::path& file, const TQFDAudioFile& model) {
    // The destination is loaded first, because its tag brings along the items the model does not
    // know and the free space that decides between patching and rebuilding.
    TQFDAudioFile dest;
    EXPECT_TRUE(dest.LoadFromFile(file.string()));
    ConvertModelToM4ATag(model, dest.M4ATag(), false);
    return TM4AWriter::SaveTag(file.string(), dest.M4ATag());
}

// Bytes of atoms for hand-made files.
std::string Atom(const std::string& name, const std::string& body) {
    // The size is big-endian and counts the 8 bytes of size and name: a body of 100 bytes gives
    // 108.
    const auto size = static_cast<uint32_t>(body.size() + 8);
    std::string h(4, '\0');
    for (int i = 0; i < 4; ++i)
        h[size_t(i)] = static_cast<char>(size >> (24 - 8 * i));
    return h + name + body;
}
// Big-endian, as MP4 numbers are: 1000 becomes 00 00 03 E8.
std::string U32(uint32_t v) {
    // Built from a character list, which keeps zero bytes that a C string would end at.
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
// The value atom inside an item: a type, a locale of 0, the payload. Here type 1 is UTF-8 text, 21
// a signed integer and 0 leaves the kind to the item's key.
std::string Data(uint32_t type, const std::string& payload) {
    return Atom("data", U32(type) + U32(0) + payload);
}
// A whole meta atom: 4 bytes of version and flags, the hdlr atom that marks iTunes-style metadata,
// the item list, then whatever the test wants behind it, such as padding.
std::string Meta(const std::string& items, const std::string& after = {}) {
    return Atom("meta",
                U32(0) + Atom("hdlr", std::string(8, '\0') + "mdirappl" + std::string(10, '\0')) +
                    Atom("ilst", items) + after);
}

// Every TEST_P below runs once for each maker.
class M4AMakers : public ::testing::TestWithParam<TMaker> {};

} // namespace

// Mutagen writes the tag, our loader reads it. The stream properties are checked as well, since
// they come from the same atom tree.
TEST_P(M4AMakers, TagOfMutagenLoadsWithEveryValueRight) {
    TempDir dir;
    const fs::path file = MakeM4A(dir.path(), GetParam());
    Mutagen({"tag", file.string()});

    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    EXPECT_EQ(f.ActiveFileType(), aftM4A);
    EXPECT_TRUE(f.GetTags().M4A);
    const TQFDAbstractFile& s = f.ActiveFileClass();
    EXPECT_EQ(s.FileType(), "M4A");
    EXPECT_EQ(s.Version(), "AAC");
    EXPECT_EQ(s.ProfileName(), "AAC");
    EXPECT_EQ(s.Duration(), 2u);
    EXPECT_EQ(s.SampleRate(), 44100u);
    EXPECT_EQ(s.Channels(), 2);
    // The rate depends on the encoder, so anything from 90 to 170 kbit/s will do.
    EXPECT_NEAR(s.Bitrate(), 130, 40);
    EXPECT_EQ(s.FileSize(), fs::file_size(file));

    // Several values of one key appear joined by a comma, as with artist and genre.
    const std::pair<TQFDProperty, std::string> texts[] = {
        {pTitle, "T\xC3\xAFtle \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\xB5"},
        {pArtist, "First Artist,Second Artist"},
        {pGenre, "Rock,Pop"},
        {pAlbum, "Album"},
        {pAlbumArtist, "Album Artist"},
        {pComposer, "Composer"},
        {pComment, "A comment"},
        {pLyrics, "Line one\nLine two"},
        {pContentGroupDescription, "Grouping"},
        {pSoftwareSettings, "Encoder"},
        {pCopyright, "(c) Someone"},
        {pAlbumSortOrder, "Album sort"},
        {pArtistSortOrder, "Artist sort"},
        {pTitleSortOrder, "Title sort"},
        {pAlbumArtistSortOrder, "Album artist sort"},
        {pSubTitle, "Subtitle"},
        {pPublisher, "Label"},
        {pISRC, "USRC17607839"},
        {pCatalogNumber, "CAT-001"},
        {pMood, "Calm"},
        {pInitialKey, "Am"},
        {pCustomTagField1, "Custom one"},
        {pBPM, "128"},
        {pMusicBrainzAlbumID, "album-id-1"},
        {pMusicBrainzArtistID, "artist-id-2"},
        {pMusicBrainzRecordingID, "track-id-3"},
        {pAcoustID_ID, "acoustid-4"},
    };
    // The property name goes into the message, because the line number is the same for all
    // entries.
    for (const auto& [p, value] : texts)
        EXPECT_EQ(f.GetText(p), value) << Property(p).Name;
    const std::pair<TQFDProperty, int32_t> numbers[] = {
        {pCurrentTrack, 3}, {pTotalTrack, 12}, {pCurrentCD, 1},   {pTotalCD, 2}, {pRating, 204},
        {pObscure, 51},     {pQuality, 3},     {pReleaseType, 2}, // "rtyp" wins over the
                                                                  // compilation flag
    };
    for (const auto& [p, value] : numbers)
        EXPECT_EQ(f.GetNumber(p), value) << Property(p).Name;
    EXPECT_EQ(f.GetRecordingDate().Year, 2004);
    EXPECT_EQ(f.GetRecordingDate().Day, 15);

    // Both covers, whole; they become front covers of the model.
    const TM4ATagIterator& it = *f.M4AIterator();
    ASSERT_EQ(it.APICCount(), 2);
    EXPECT_NEAR(static_cast<double>(it.APIC(0).Data.size()), 150 * 1024, 100);
    EXPECT_EQ(it.APIC(0).MIMEType(), "image/jpeg");
    EXPECT_EQ(it.APIC(1).MIMEType(), "image/png");
    EXPECT_TRUE(f.HasPictures());
    f.RemapM4APicturesToID3v2();
    TID3v2TagIterator& model = *f.ID3v2Tag().Iterator();
    ASSERT_EQ(model.APICCount(), 2);
    // MP4 covers have neither a type nor a description. The remap makes them front covers (3) and
    // numbers them from 1, so the second is "Attached picture 2".
    EXPECT_EQ(model.APIC(0)->PictureType(), 3);
    EXPECT_EQ(model.APIC(1)->Description(), "Attached picture 2");
    EXPECT_EQ(model.APIC(1)->MIMEType(), "image/png");
    EXPECT_EQ(model.APIC(0)->Data(), it.APIC(0).Data);

    // The light load reads the stream properties, not the tag.
    TQFDAudioFile light;
    // A fresh object, so an empty title cannot be confused with one left from the full load above.
    ASSERT_TRUE(light.LoadFilePropertiesFromFile(file.string()));
    EXPECT_EQ(light.ActiveFileClass().Duration(), 2u);
    EXPECT_EQ(light.GetTitle(), "");
}

// Saves two models in turn into the same file: one that fits into the existing room and one that
// does not. Both write methods are thus checked on each layout.
TEST_P(M4AMakers, SavedTagReadsBackThroughMutagenAndTheAudioStays) {
    TempDir dir;
    const fs::path file = MakeM4A(dir.path(), GetParam());
    Mutagen({"tag", file.string()});
    std::string errors;
    // The reference for both saves. It must decode without complaint first, or later errors could
    // not be blamed on the writer.
    const std::string audio = DecodeStream(file, 0, errors);
    ASSERT_EQ(errors, "");
    ASSERT_FALSE(audio.empty());

    // Small enough for the meta atom mutagen left: patched in place.
    {
        TQFDAudioFile model;
        const size_t picture = FillModel(model, dir.path(), 150 * 1024);
        // Patching in place must not change the length of the file; the padding inside the meta
        // atom takes up the difference.
        const auto size = fs::file_size(file);
        EXPECT_EQ(SaveModel(file, model), TM4AWriter::TMethod::InPlace);
        EXPECT_EQ(fs::file_size(file), size);
        const json d = Dump(file);
        ExpectModelWritten(d, picture);
        // What the model does not write stays.
        EXPECT_EQ(d["----:org.example:Keep Me"], json({"kept"}));
        // The AcoustID is one of the model's own fields now: it has none.
        EXPECT_FALSE(d.contains("----:com.apple.iTunes:Acoustid Id"));
        // The gapless flag is another item the model does not write.
        EXPECT_EQ(d["pgap"], true);
        EXPECT_EQ(DecodeStream(file, 0, errors), audio);
        EXPECT_EQ(errors, "");
    }
    // Much larger: rebuilt, the chunks moved with the tag.
    {
        TQFDAudioFile model;
        // 600 KB is more than the room left, so the moov atom has to grow.
        const size_t picture = FillModel(model, dir.path(), 600 * 1024);
        EXPECT_EQ(SaveModel(file, model), TM4AWriter::TMethod::Rebuilt);
        const json d = Dump(file);
        ExpectModelWritten(d, picture);
        EXPECT_EQ(d["----:org.example:Keep Me"], json({"kept"}));
        // With moov in front, the audio now lies further back. The decode succeeds only if the
        // chunk offsets were moved by the same amount.
        EXPECT_EQ(DecodeStream(file, 0, errors), audio);
        EXPECT_EQ(errors, "");

        TQFDAudioFile again;
        ASSERT_TRUE(again.LoadFromFile(file.string()));
        EXPECT_EQ(again.GetTitle(), "New title \xC3\xA9");
        EXPECT_EQ(again.GetReleaseType(), rtSoundtrack);
        EXPECT_EQ(again.GetRating(), 153);
        EXPECT_EQ(again.ActiveFileClass().Duration(), 2u);
        // The two covers of mutagen gave way to the one of the model.
        EXPECT_EQ(again.M4AIterator()->APICCount(), 1);
        // The rebuilt tag keeps padding for the next change.
        EXPECT_GE(again.M4ATag().FreeSize(), 8u);
    }
}

// The generator turns the parameter into a readable test name in place of a bare index.
INSTANTIATE_TEST_SUITE_P(M4A, M4AMakers,
                         ::testing::Values(TMaker::MoovFirst, TMaker::MoovLast, TMaker::Faac),
                         [](const auto& param) { return Name(param.param); });

// Each track has an offset table of its own, one with 64-bit and one with 32-bit entries. When the
// tag grows, both must be shifted, each in its own width.
TEST(M4AFile, TwoTracksAndAChunkOffsetTableOf64BitsKeepTheirAudioWhenTheTagGrows) {
    for (const bool moovFirst : {true, false}) {
        SCOPED_TRACE(moovFirst ? "moov first" : "moov last");
        TempDir dir;
        const fs::path plain = dir / "plain.m4a", file = dir / "two.m4a";
        std::vector<std::string> argv{"ffmpeg",
                                      "-v",
                                      "error",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=frequency=440:duration=2",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=frequency=880:duration=3",
                                      "-map",
                                      "0",
                                      "-map",
                                      "1",
                                      "-ac",
                                      "2",
                                      "-c:a",
                                      "aac"};
        // With moov last the audio need not move; with it first, it must.
        if (moovFirst) argv.insert(argv.end(), {"-movflags", "+faststart"});
        argv.push_back(plain.string());
        ASSERT_EQ(RunProcess(argv).exitCode, 0);
        // The first track's table becomes "co64"; the second keeps "stco".
        Mutagen({"co64", plain.string(), file.string()});
        std::string errors;
        const std::string first = DecodeStream(file, 0, errors);
        ASSERT_EQ(errors, "");
        const std::string second = DecodeStream(file, 1, errors);
        ASSERT_EQ(errors, "");
        // Two pitches and two lengths. If the streams were alike, offsets mixed up between the
        // tracks would go unnoticed below.
        ASSERT_NE(first, second);

        TQFDAudioFile model;
        const size_t picture = FillModel(model, dir.path(), 100 * 1024);
        // A cover of 100 KB is far more than the room in a fresh FFmpeg file.
        EXPECT_EQ(SaveModel(file, model), TM4AWriter::TMethod::Rebuilt);
        EXPECT_EQ(DecodeStream(file, 0, errors), first);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(DecodeStream(file, 1, errors), second);
        EXPECT_EQ(errors, "");
        ExpectModelWritten(Dump(file), picture);
    }
}

// Goes through the life of a tag: none, written, removed, written again. The audio is compared
// after both writes.
TEST(M4AFile, AFileWithoutATagGetsOneAndARemovedTagLeavesRoomForTheNext) {
    TempDir dir;
    const fs::path made = MakeM4A(dir.path(), TMaker::MoovLast, "made.m4a");
    const fs::path file = dir / "bare.m4a";
    Mutagen({"strip", made.string(), file.string()});
    std::string errors;
    const std::string audio = DecodeStream(file, 0, errors);
    ASSERT_EQ(errors, "");
    {
        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(file.string()));
        EXPECT_FALSE(f.M4ATag().Exists());
        // Not even the udta container is there, so the writer has to create the whole chain down
        // to the item list.
        EXPECT_EQ(f.M4AFile().FindAtomByPath({"moov", "udta"}), nullptr);
    }
    TQFDAudioFile model;
    const size_t picture = FillModel(model, dir.path(), 1000);
    // There is no meta atom to patch, hence a rebuild.
    EXPECT_EQ(SaveModel(file, model), TM4AWriter::TMethod::Rebuilt);
    ExpectModelWritten(Dump(file), picture);
    EXPECT_EQ(DecodeStream(file, 0, errors), audio);

    // The tag becomes padding of its own size; the next tag goes into it.
    const auto size = fs::file_size(file);
    // True means that a tag was there to remove. The file keeps its length because the space turns
    // into padding.
    EXPECT_TRUE(TM4AWriter::RemoveTag(file.string()));
    EXPECT_EQ(fs::file_size(file), size);
    EXPECT_EQ(Dump(file), json::object());
    // The second call finds nothing and says so by returning false.
    EXPECT_FALSE(TM4AWriter::RemoveTag(file.string()));
    // The same model fits exactly where its tag was before, so no rebuild is needed.
    EXPECT_EQ(SaveModel(file, model), TM4AWriter::TMethod::InPlace);
    ExpectModelWritten(Dump(file), picture);
    EXPECT_EQ(DecodeStream(file, 0, errors), audio);
    EXPECT_EQ(errors, "");
}

// The second save starts from a file that already holds every item of the first. Each must be
// replaced, not added again.
TEST(M4AFile, WritingTwiceLeavesOneItemOfEachKey) {
    TempDir dir;
    const fs::path file = MakeM4A(dir.path(), TMaker::MoovLast);
    Mutagen({"tag", file.string()});
    TQFDAudioFile model;
    FillModel(model, dir.path(), 500);
    // These four add more keys to those of FillModel, so that more of the conversion is covered by
    // the count.
    model.SetAlbumArtistSortOrder("Sort");
    model.SetInitialKey("C");
    model.SetPUID("puid");
    model.SetAcoustID_Fingerprint("fingerprint");
    SaveModel(file, model);
    SaveModel(file, model);
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    std::map<std::string, int> count;
    for (const auto& item : f.M4ATag().TagList()) {
        // All free-form items share the key "----". Counting them by key alone would report
        // duplicates where only the names differ.
        const auto* custom = dynamic_cast<const TQFDM4ACustomField*>(item.get());
        ++count[custom ? "----:" + custom->Name() : item->Key()];
    }
    for (const auto& [key, n] : count)
        EXPECT_EQ(n, 1) << key;
    // The list of artists has an item of its own, apart from the artist text.
    EXPECT_EQ(count["muar"], 1);
    EXPECT_EQ(f.GetMultipleArtists(), "X and Y");
    EXPECT_EQ(f.GetAcoustID_Fingerprint(), "fingerprint");
}

// The writer must refuse with a message that names the file and the reason, and must not have
// touched the file by then. Removing a tag follows the same rule.
TEST(M4AFile, FilesThatCannotBeRewrittenSafelyAreRefusedAndStayByteIdentical) {
    TempDir dir;
    // In a fragmented file the samples are described by fragments spread over the file and not by
    // tables in moov, so shifting those tables would not be enough.
    const fs::path fragmented = dir / "frag.m4a";
    ASSERT_EQ(RunProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=1", "-c:a",
                          "aac", "-movflags", "frag_keyframe+empty_moov", fragmented.string()})
                  .exitCode,
              0);
    const fs::path junk = dir / "junk.m4a";
    WriteFile(junk, std::string(5000, 'j'));
    const fs::path cut = dir / "cut.m4a";
    {
        // With moov at the end, cutting 100 bytes leaves an atom that claims more than the file
        // still has.
        const std::string whole = ReadFile(MakeM4A(dir.path(), TMaker::MoovLast, "whole.m4a"));
        WriteFile(cut, whole.substr(0, whole.size() - 100));
    }
    const std::pair<fs::path, std::string> cases[] = {
        {fragmented, "fragmented"}, {junk, "not an MP4"}, {cut, "more bytes than"}};
    TQFDAudioFile model;
    FillModel(model, dir.path(), 500);
    for (const auto& [file, why] : cases) {
        const std::string before = ReadFile(file);
        TQFDAudioFile dest;
        // The result is not checked, as these files may or may not load; what counts is that the
        // save refuses.
        dest.LoadFromFile(file.string());
        ConvertModelToM4ATag(model, dest.M4ATag(), false);
        try {
            TM4AWriter::SaveTag(file.string(), dest.M4ATag());
            ADD_FAILURE() << file << " was written";
        } catch (const EM4AFile& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadFile(file), before) << file;
        EXPECT_THROW(TM4AWriter::RemoveTag(file.string()), EM4AFile);
        EXPECT_EQ(ReadFile(file), before) << file;
    }
    // No temporary file was left beside them.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// Works on a tag in memory, without a file around it, and covers the item kinds one by one:
// repeated items, repeated values, old genre numbers, ratings, free-form and unknown keys.
TEST(M4ATag, ItemKindsAndTheirRules) {
    const std::string items =
        Atom("\xA9nam", Data(1, "First")) + Atom("\xA9nam", Data(1, "Second")) +
        Atom("\xA9"
             "ART",
             Data(1, "A") + Data(1, "B")) +
        Atom("gnre", Data(0, "\x00\x12"s)) + Atom("rati", Data(21, "\x00\x04"s)) +
        Atom("tmpo", Data(1, "120")) + Atom("q9ra", Data(1, "x@y=51;Default=153")) +
        Atom("----", Atom("mean", U32(0) + "org.x") + Atom("name", U32(0) + "Key") +
                         Data(1, "one") + Data(1, "two")) +
        Atom("zzzz", Data(1, "raw text"));
    TM4ATag tag;
    // The padding atom behind the list is 100 + 8 bytes, which is the free size expected below.
    tag.LoadFromBytes(Meta(items, Atom("free", std::string(100, '\0'))), 0);
    ASSERT_TRUE(tag.Exists());
    const TQFDAudioFileM4APropertyGetter& g = *tag.Getter();
    EXPECT_EQ(g.GetText(pTitle), "First"); // the first of two wins
    EXPECT_EQ(g.GetText(pArtist), "A,B");
    EXPECT_EQ(g.GetText(pGenre), "Rock"); // gnre 18: the genre of index 17
    // The numeric genre was turned into the text item on loading, so its old key is gone.
    EXPECT_EQ(tag.IndexOfKey("gnre"), -1);
    // Of the users in the list, "x@y" with 51 and "Default" with 153, the default one counts.
    EXPECT_EQ(g.GetNumber(pRating), 153);
    EXPECT_EQ(g.GetText(pBPM), "120"); // a number written as text
    // The values of a free-form item stay separate here; joining is left to the getter.
    EXPECT_EQ(tag.CustomItem("Key")->Values(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(tag.FreeSize(), 108u);
    // The size to be written includes the free space that is already there.
    EXPECT_EQ(tag.GetMetaDataSize(), tag.MetaSizeWithout() + 108);
    const auto* rati = dynamic_cast<const TQFDM4AInt16Field*>(tag.ItemByKey("rati"));
    ASSERT_NE(rati, nullptr);
    EXPECT_EQ(rati->Content(), 204); // 4 of five stars
    // An unknown key is kept along with its text.
    EXPECT_EQ(tag.ItemByKey("zzzz")->ContentText(), "raw text");

    // What we write reads back the same, free-form items last.
    TQFDMemoryStream out;
    tag.SaveToStream(out);
    // The size announced must be the size written, byte for byte, because an atom's header states
    // it before the content follows.
    EXPECT_EQ(out.Data().size(), tag.GetMetaDataSize());
    TM4ATag again;
    again.LoadFromBytes(out.Data(), 0);
    EXPECT_EQ(again.Getter()->GetText(pArtist), "A,B");
    EXPECT_EQ(again.Getter()->GetText(pGenre), "Rock");
    EXPECT_EQ(again.ItemByKey("zzzz")->ContentText(), "raw text");
    // In the source the free-form item stood before "zzzz"; writing moved it to the end.
    EXPECT_EQ(again.TagList().back()->Key(), "----");
    EXPECT_EQ(again.FreeSize(), 108u);

    // Without padding the tag is written with 2048 bytes of it.
    TM4ATag bare;
    bare.LoadFromBytes(Meta(Atom("\xA9nam", Data(1, "T"))), 0);
    EXPECT_EQ(bare.FreeSize(), 0u);
    // Free space is 0 now, yet the size counts the 2048 bytes that will be added on writing.
    EXPECT_EQ(bare.GetMetaDataSize(), bare.MetaSizeWithout() + 2048);
}

// A good item comes first and a broken one follows. The reader must keep the first and stop at the
// second, without making up a value from it.
TEST(M4ATag, ItemListsThatLieEndWhereTheLieStarts) {
    const std::string good = Atom("\xA9nam", Data(1, "Kept"));
    const std::pair<const char*, std::string> cases[] = {
        {"item larger than its list", good + U32(5000) +
                                          "\xA9"
                                          "ART" +
                                          Data(1, "x")},
        {"item smaller than its header", good + U32(3) +
                                             "\xA9"
                                             "ART"},
        {"data atom larger than its item", good + Atom("\xA9"
                                                       "ART",
                                                       U32(900) + "data")},
        {"cut off header", good + "\x00\x00"},
    };
    for (const auto& [what, items] : cases) {
        TM4ATag tag;
        tag.LoadFromBytes(Meta(items), 0);
        EXPECT_EQ(tag.Getter()->GetText(pTitle), "Kept") << what;
        // The artist is the item with the false size, so its text must not appear even where bytes
        // of it are present.
        EXPECT_EQ(tag.Getter()->GetText(pArtist), "") << what;
    }
    // A meta atom that claims more than the file holds is read as far as it goes.
    TM4ATag tag;
    std::string meta = Meta(good);
    // Replaces the size field with 2^30, one gigabyte, while the atom is below 200 bytes. The good
    // item must still be found.
    meta.replace(0, 4, U32(1u << 30));
    tag.LoadFromBytes(meta, 0);
    EXPECT_EQ(tag.Getter()->GetText(pTitle), "Kept");
}

// Damaged or unusual trees, built by hand. The movie header is intact in each, so its duration
// must be found whatever else is broken.
TEST(M4AFile, DamagedAtomTreesLoadWhatCanBeRead) {
    // The s suffix makes a std::string of the full literal; a plain one would end at the first
    // zero byte.
    const std::string ftyp = Atom("ftyp", "M4A \x00\x00\x00\x00"s);
    // Version and flags, two time stamps, then 1000 units a second and a length of 5000 units: 5
    // seconds. The 80 zeros fill the header up to its full 100 bytes.
    const std::string mvhd = Atom("mvhd", std::string(4, '\0') + U32(0) + U32(0) + U32(1000) +
                                              U32(5000) + std::string(80, '\0'));
    // A version 1 header with 64-bit times.
    const std::string mvhd1 = Atom("mvhd", "\x01\x00\x00\x00"s + std::string(16, '\0') + U32(1000) +
                                               U32(0) + U32(7000) + std::string(80, '\0'));
    std::string deep = Atom("udta", Meta(Atom("\xA9nam", Data(1, "Deep"))));
    // Every pass wraps the whole in one more container, so the tag ends up below a thousand nested
    // atoms.
    for (int i = 0; i < 1000; ++i)
        deep = Atom("trak", deep);
    // Claims 0xFFFFFFF0 offsets, about 16 GB of them, but holds two. The count must be checked
    // against the atom before memory is set aside for it.
    std::string bigStco = Atom("stco", U32(0) + U32(0xFFFFFFF0) + U32(40) + U32(80));
    const std::string mdat = Atom("mdat", std::string(1000, 'a'));
    struct Case {
        const char* What;
        std::string Bytes;
        uint32_t Duration;
    };
    // A size of 0 means "up to the end of the file", and 1 means that a 64-bit size follows the
    // name. In the 64-bit case that size is 0x14 = 20: 16 bytes of header and the 4 of "abcd". The
    // version 1 header gives 7000 / 1000 = 7 seconds.
    const Case cases[] = {
        {"plain", ftyp + Atom("moov", mvhd) + mdat, 5},
        {"version 1 movie header", ftyp + Atom("moov", mvhd1) + mdat, 7},
        {"size 0 runs to the end", ftyp + Atom("moov", mvhd) + U32(0) + "mdat" + "abcd", 5},
        {"64-bit size",
         ftyp + Atom("moov", mvhd) + U32(1) + "mdat" + "\0\0\0\0\0\0\0\x14"s + "abcd", 5},
        {"64-bit size beyond the file",
         ftyp + Atom("moov", mvhd) + U32(1) + "mdat" + "\x7F\0\0\0\0\0\0\x14"s, 5},
        {"child larger than its parent", ftyp + Atom("moov", mvhd + U32(5000) + "trak") + mdat, 5},
        {"child below its header", ftyp + Atom("moov", mvhd + U32(4) + "trak") + mdat, 5},
        {"containers 1000 deep", ftyp + Atom("moov", mvhd + deep) + mdat, 5},
        {"chunk count beyond its atom",
         ftyp +
             Atom("moov", mvhd + Atom("trak", Atom("mdia", Atom("minf", Atom("stbl", bigStco))))),
         5},
        {"header cut off", ftyp + Atom("moov", mvhd) + "\0\0", 5},
    };
    for (const Case& c : cases) {
        TQFDMemoryStream stream(c.Bytes);
        TM4AFile file;
        // Set before loading, since it makes the parser collect the chunk tables; without it the
        // false chunk count would not be put to the test.
        file.SetLoadSTCO(true);
        file.LoadFromStream(stream, "x.m4a", 0);
        EXPECT_TRUE(file.Exists()) << c.What;
        EXPECT_EQ(file.Duration(), c.Duration) << c.What;
        // No atom is shorter than its 8-byte header, so a higher count would mean atoms that are
        // not in the file.
        EXPECT_LE(file.AtomCount(), static_cast<int>(c.Bytes.size() / 8)) << c.What;
        // Each entry takes at least 4 bytes, so a list larger than the file could only come from a
        // believed count.
        for (const TM4ASTCOAtom& t : file.ChunkOffsetTables())
            EXPECT_LE(t.ChunkList().size() * 4, c.Bytes.size()) << c.What;
        // Where a tag is found, it is parsed as well. Offset + 8 is the position behind the header
        // of the meta atom; nothing is compared, the parse only has to come back.
        if (const TM4AAtom* meta = file.MetaAtom()) {
            TM4ATag tag;
            tag.LoadFromStream(stream, "x.m4a", static_cast<int64_t>(meta->Offset() + 8),
                               TSeekOrigin::soBeginning);
        }
    }
    // Not an MP4 at all.
    for (const std::string& junk :
         {std::string(), std::string("\x00\x00\x00\x08"), std::string(64, 'j')}) {
        TQFDMemoryStream stream(junk);
        TM4AFile file;
        file.LoadFromStream(stream, "x.m4a", 0);
        // Neither an empty stream, nor half a header, nor plain junk counts as MP4.
        EXPECT_FALSE(file.Exists());
    }
}

// Layouts the fuzzer found a new tag unreadable in, once: each gets a tag that
// reads back, with the chunks still found where they are.
TEST(M4AWriter, ATagWrittenNextToUnusualAtomsReadsBack) {
    const std::string ftyp = Atom("ftyp", "M4A \x00\x00\x00\x00"s);
    const std::string mvhd = Atom("mvhd", std::string(4, '\0') + U32(0) + U32(0) + U32(1000) +
                                              U32(5000) + std::string(80, '\0'));
    // A track whose two chunks lie at chunkAt and chunkAt + 4.
    const auto trak = [](uint32_t chunkAt) {
        // The smallest chain that leads to an offset table: version 0, two entries, then the
        // offsets.
        return Atom(
            "trak",
            Atom("mdia", Atom("minf", Atom("stbl", Atom("stco", U32(0) + U32(2) + U32(chunkAt) +
                                                                    U32(chunkAt + 4))))));
    };
    // Two chunks of 4 bytes that lie next to each other, so 8 bytes read from the first offset
    // must give this text.
    const std::string chunks = "CHK1CHK2";
    const auto moovFirst = [&](const std::string& before, const std::string& extra) {
        // The chunk offset depends on the length of moov, which contains it. A trial version with
        // offset 0 gives that length, as the number takes 4 bytes whatever its value.
        const std::string moov = Atom("moov", mvhd + trak(0) + extra);
        // Behind moov comes the 8-byte header of mdat, then the first chunk. With 16 bytes in
        // front and a moov of 300, that is 16 + 300 + 8 = 324.
        const auto at = static_cast<uint32_t>(before.size() + moov.size() + 8);
        return before + Atom("moov", mvhd + trak(at) + extra) + Atom("mdat", chunks);
    };
    const auto moovLast = [&](const std::string& extra) {
        // The ftyp atom has 16 bytes and the mdat header 8, so the chunks lie at 24 and 28.
        // Whatever moov ends with does not matter to them.
        return ftyp + Atom("mdat", chunks) +
               Atom("moov", mvhd + trak(uint32_t(ftyp.size() + 8)) + extra);
    };
    // In the last case the 64-bit size is 16 + 70. Meta("") has 54 bytes, 46 without its header,
    // and the zeros add 70 - 54 + 8 = 24, which makes the 70 that the size promises.
    const std::pair<const char*, std::string> cases[] = {
        {"no tag, movie first", moovFirst(ftyp, "")},
        {"the movie is the first atom", moovFirst("", "")},
        {"last child of unstated size", moovLast(U32(0) + "free" + "xxxx")},
        {"bytes too few for a header at the end", moovLast("\x00\x00\x00"s)},
        {"zeros at the end of the movie", moovFirst(ftyp, std::string(8, '\0'))},
        {"movie of unstated size",
         ftyp + Atom("mdat", chunks) + U32(0) + "moov" + mvhd + trak(uint32_t(ftyp.size() + 8))},
        {"tag in place of padding",
         moovFirst(ftyp, Atom("udta", Atom("free", std::string(40, '\0'))))},
        {"tag with a 64-bit size",
         moovFirst(ftyp, Atom("udta", U32(1) + "meta" + "\0\0\0\0"s + U32(16 + 70) +
                                          Meta("").substr(8) + std::string(70 - 54 + 8, '\0')))},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        TQFDMemoryStream in(bytes);
        TM4ATag tag;
        // The key is given in UTF-8, while the atom name in the file has the single byte A9 for
        // the sign.
        tag.SetContentByKey("©nam", "Title");
        // Saving in its two steps, but on memory streams: Plan works out the change from the
        // input, Apply writes the changed copy to the output.
        const TM4AEdit edit = TM4AWriter::Plan(in, "x.m4a", tag);
        TQFDMemoryStream out;
        TM4AWriter::Apply(in, edit, out);
        TM4AFile file;
        file.SetLoadSTCO(true);
        file.LoadFromStream(out, "x.m4a", 0);
        // The result must be a clean tree even where the input ended in stray bytes or an atom of
        // unstated size.
        EXPECT_EQ(file.Damage(), "");
        ASSERT_NE(file.MetaAtom(), nullptr);
        TM4ATag back;
        back.LoadFromStream(out, "x.m4a", static_cast<int64_t>(file.MetaAtom()->Offset() + 8),
                            TSeekOrigin::soBeginning);
        EXPECT_EQ(back.Getter()->GetText(pTitle), "Title");
        ASSERT_EQ(file.ChunkOffsetTables().size(), 1u);
        const std::vector<uint64_t>& at = file.ChunkOffsetTables()[0].ChunkList();
        ASSERT_EQ(at.size(), 2u);
        // The offsets read from the new file must point at the chunks in the new file, whether
        // these moved or not.
        EXPECT_EQ(out.Data().substr(at[0], 8), chunks);
    }
}

// Small rules that need no real audio: an ftyp and an empty moov are enough for the parser to
// accept the stream.
TEST(M4AFile, VersionRateAndReleaseTypeRules) {
    TQFDMemoryStream stream(Atom("ftyp", "M4A ") + Atom("moov", ""));
    TM4AFile file;
    // The same bytes are loaded twice under different names. The protected version is told by the
    // extension alone, and its case does not matter.
    file.LoadFromStream(stream, "song.M4P", 0);
    EXPECT_EQ(file.Version(), "AAC (Protected)");
    file.LoadFromStream(stream, "song.m4a", 0);
    EXPECT_EQ(file.Version(), "AAC");
    // Whether the rate varies is judged from the number: 128 counts as constant, 127 as variable.
    file.SetBitrate(128);
    EXPECT_FALSE(file.IsVBR());
    file.SetBitrate(127);
    EXPECT_TRUE(file.IsVBR());

    TQFDAudioFile model;
    model.SetForceSaveContentsFromID3v2(true);
    model.SetReleaseType(rtSoundtrack);
    TM4ATag tag;
    ConvertModelToM4ATag(model, tag, false);
    const auto* rtyp = dynamic_cast<const TQFDM4AInt16Field*>(tag.ItemByKey("rtyp"));
    ASSERT_NE(rtyp, nullptr);
    // A soundtrack is stored as 6 and also sets the compilation flag, for players that know only
    // that one.
    EXPECT_EQ(rtyp->Content(), 6);
    EXPECT_EQ(tag.ItemByKey("cpil")->ContentText(), "1");
    model.SetReleaseType(rtAlbum);
    // A new tag for the second conversion, so that a missing flag shows that an album does not
    // write it and not that it was cleared.
    TM4ATag album;
    ConvertModelToM4ATag(model, album, false);
    EXPECT_EQ(album.ItemByKey("cpil"), nullptr);
}

} // namespace zelvic::test
