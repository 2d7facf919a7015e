// WAV files with LIST INFO written by FFmpeg load right; a tag we save reads
// back through ffprobe with the audio unchanged, whatever the chunks around it;
// files that are not RIFF WAVE are never replaced.

#include "audiofile/AudioFile.h"
#include "audiofile/WavTagConversion.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zelvic::test {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::string_literals;

namespace {

// Low byte first, as RIFF stores its numbers: LE32(5) gives the bytes 05 00 00 00. The braces
// build the string from four chars, so zero bytes stay in it.
std::string LE32(uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
// The size field holds the length of the data alone; the pad byte that brings odd data to an even
// length is not counted. Chunk("junk", "odd") states 3 and takes 4 + 4 + 3 + 1 = 12 bytes.
std::string Chunk(const std::string& id, const std::string& data, bool pad = true) {
    return id + LE32(static_cast<uint32_t>(data.size())) + data +
           (pad && data.size() % 2 ? std::string(1, '\0') : "");
}
// Each value is stored with a closing zero that its size counts: {"IKEY", "kept"} states 5 and
// takes 8 + 5 + 1 pad = 14 bytes. The form name INFO belongs to the data of the LIST chunk, so the
// LIST size includes its four bytes.
std::string Info(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body = "INFO";
    for (const auto& [id, value] : fields)
        body += Chunk(id, value + '\0');
    return Chunk("LIST", body);
}
// The RIFF size counts the four bytes of WAVE and the chunks, but not the eight bytes of the
// identifier and the size itself. For a whole file it is therefore the file size minus 8.
std::string Riff(const std::string& chunks) {
    return "RIFF" + LE32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

// The "fmt " and "data" chunks of a real WAV made by FFmpeg.
struct Pcm {
    // Both strings hold the whole chunk with its eight header bytes, so a test can join them in
    // any order or patch the size at offset 4.
    std::string Fmt, Data;
};
// Walks the chunks of a generated file and cuts out the two needed, leaving behind whatever else
// the encoder wrote. The tests then build their own layouts around real audio that a decoder
// accepts.
Pcm RealPcm(const fs::path& dir) {
    const fs::path wav = dir / "pcm.wav";
    MakeWave(wav, 1);
    TQFDAudioFile f;
    EXPECT_TRUE(f.LoadFromFile(wav.string()));
    const std::string bytes = ReadFile(wav);
    Pcm pcm;
    // The first chunk starts at 12, behind RIFF, the size and WAVE. The loop stops when fewer than
    // eight bytes are left for a chunk header.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        uint32_t size = 0;
        // Goes from the highest byte at offset 7 down to the lowest at offset 4. The cast to
        // uint8_t matters: a signed char above 0x7F would fill the upper bits with ones.
        for (int i = 3; i >= 0; --i)
            size = size << 8 | static_cast<uint8_t>(bytes[at + 4 + size_t(i)]);
        if (id == "fmt ") pcm.Fmt = bytes.substr(at, 8 + size);
        if (id == "data") pcm.Data = bytes.substr(at, 8 + size);
        // Steps over the pad byte of an odd-sized chunk, which its size does not count; without it
        // the next identifier would be read one byte too early.
        at += 8 + size + size % 2;
    }
    return pcm;
}

// Asks ffprobe, a reader independent of the code under test, for the tags of the file.
json FormatTags(const fs::path& file) {
    const auto r = RunProcess(
        {"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "json", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const json j = json::parse(r.out);
    // A file without tags may have no "tags" entry at all; the empty object lets callers still use
    // value() with a default.
    return j["format"].value("tags", json::object());
}

// A model of the values a conversion writes.
void FillModel(TQFDAudioFile& model) {
    model.SetForceSaveContentsFromID3v2(true);
    model.SetTitle("Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC");
    model.SetArtist("New artist");
    model.SetAlbum("New album");
    model.SetGenre("Jazz");
    model.SetComment("New comment");
    model.SetCurrentTrack(5);
    model.SetTotalTrack(12);
    // The parts set to -1 are absent from the written date: ExpectModelWritten looks for
    // "2010-03-04" with no time behind it.
    model.SetReleaseDate({2010, 3, 4, -1, -1, -1});
}

// Loads the file first, because its present tag supplies the fields the model does not cover, then
// converts into a fresh tag and writes that. The ASSERT ends this helper alone; the calling test
// carries on after a failed load.
void SaveModel(const fs::path& file, const TQFDAudioFile& model) {
    TQFDAudioFile dest;
    ASSERT_TRUE(dest.LoadFromFile(file.string()));
    TQFDWavTag target;
    ConvertModelToWavTag(model, dest.WAVTag(), target, false);
    // The last argument lets the modification time change; false would keep the old one.
    TQFDWAVFile::SaveTag(file.string(), target, true);
}

// Checks the text fields and the date set by FillModel. The track numbers are not looked at here;
// the first test checks them by loading the file again.
void ExpectModelWritten(const fs::path& file) {
    const json tags = FormatTags(file);
    EXPECT_EQ(tags.value("title", ""), "Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC");
    EXPECT_EQ(tags.value("artist", ""), "New artist");
    EXPECT_EQ(tags.value("album", ""), "New album");
    EXPECT_EQ(tags.value("genre", ""), "Jazz");
    EXPECT_EQ(tags.value("comment", ""), "New comment");
    EXPECT_EQ(tags.value("date", ""), "2010-03-04");
}

} // namespace

TEST(WAVFile, ListInfoOfFFmpegLoadsAndASavedTagReadsBackThroughFFprobe) {
    TempDir dir;
    const fs::path file = dir / "info.wav";
    const auto made = RunProcess({"ffmpeg",
                                  "-v",
                                  "error",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=duration=2",
                                  "-ac",
                                  "2",
                                  "-metadata",
                                  "title=T\xC3\xAFtle",
                                  "-metadata",
                                  "artist=Artist",
                                  "-metadata",
                                  "album=Album",
                                  "-metadata",
                                  "genre=Rock",
                                  "-metadata",
                                  "date=2004",
                                  "-metadata",
                                  "comment=A comment",
                                  "-metadata",
                                  "copyright=(c) me",
                                  "-metadata",
                                  "encoded_by=Someone",
                                  "-metadata",
                                  "track=5",
                                  file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // Decoded before the save, since the file is rewritten in place and this is what the samples
    // are compared with afterwards.
    const std::string audio = DecodePcm(file);

    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    EXPECT_TRUE(f.GetTags().WAV);
    const TQFDAbstractFile& s = f.ActiveFileClass();
    EXPECT_EQ(s.FileType(), "WAV");
    EXPECT_EQ(s.Version(), "WAVE format");
    EXPECT_EQ(s.ProfileName(), "PCM/uncompressed");
    // 44100 samples x 2 channels x 16 bits is 1,411,200 bits a second, given in whole kilobits.
    EXPECT_EQ(s.Bitrate(), 1411u);
    EXPECT_EQ(s.SampleRate(), 44100u);
    EXPECT_EQ(s.Duration(), 2u);
    EXPECT_EQ(s.Channels(), 2);
    EXPECT_FALSE(s.IsVBR());
    EXPECT_EQ(f.GetTitle(), "T\xC3\xAFtle");
    EXPECT_EQ(f.GetArtist(), "Artist");
    EXPECT_EQ(f.GetAlbum(), "Album");
    EXPECT_EQ(f.GetGenre(), "Rock");
    EXPECT_EQ(f.GetComment(), "A comment");
    EXPECT_EQ(f.GetCopyright(), "(c) me");
    EXPECT_EQ(f.GetEncodedBy(), "Someone");
    EXPECT_EQ(f.GetReleaseDate().Year, 2004);

    TQFDAudioFile model;
    FillModel(model);
    SaveModel(file, model);
    ExpectModelWritten(file);
    EXPECT_EQ(DecodePcm(file), audio);
    TQFDAudioFile again;
    ASSERT_TRUE(again.LoadFromFile(file.string()));
    // A field outside the ones the model writes stays.
    ASSERT_NE(again.WAVTag().ItemByKey("IPRT"), nullptr);
    EXPECT_EQ(again.WAVTag().ItemByKey("IPRT")->ContentText(), "5");
    EXPECT_EQ(again.GetCurrentTrack(), 5);
    // The old file held just the track "5", the same number as in the model, so it is the total of
    // 12 that proves the saved track is the one read.
    EXPECT_EQ(again.GetTotalTrack(), 12);
    // A single chunk shows that the new tag replaced the one from FFmpeg and was not added beside
    // it.
    EXPECT_EQ(again.WAVFile().InfoChunks().size(), 1u);
}

// Runs each layout through the same steps: decode, save, compare tags and audio, check the RIFF
// size, then delete the tag twice.
TEST(WAVFile, TheTagTakesThePlaceOfEveryListInfoChunkWhateverTheChunksAround) {
    TempDir dir;
    const Pcm pcm = RealPcm(dir.path());
    const std::string odd = Chunk("junk", "odd"); // three bytes and a pad byte
    // INAM is a field the model sets, so "Old" has to go; IKEY is one it does not set, so "kept"
    // has to survive the save.
    const std::string oldInfo = Info({{"INAM", "Old"}, {"IKEY", "kept"}});
    // A stream whose writer never filled the data size in.
    std::string open = pcm.Data;
    // Offset 4 of the chunk is its size field; the samples behind it stay as they are.
    open.replace(4, 4, LE32(0xFFFFFFFF));
    struct Case {
        const char* What;
        std::string Bytes;
        std::string Kept; // a field of the old tag that must stay, "" for none
    };
    // Where two LIST INFO chunks hold the same key, the value of the later one is expected to
    // remain.
    const Case cases[] = {
        {"no LIST INFO", Riff(pcm.Fmt + pcm.Data), ""},
        {"LIST INFO before the audio", Riff(pcm.Fmt + oldInfo + pcm.Data), "kept"},
        {"two LIST INFO chunks",
         Riff(pcm.Fmt + Info({{"IKEY", "first"}}) + pcm.Data + Info({{"IKEY", "kept"}})), "kept"},
        {"odd chunk before LIST INFO", Riff(pcm.Fmt + odd + oldInfo + pcm.Data + odd), "kept"},
        {"data before fmt", Riff(pcm.Data + pcm.Fmt), ""},
        {"data size 0xFFFFFFFF", Riff(pcm.Fmt + oldInfo + open), "kept"},
        {"data size 0xFFFFFFFF, no LIST INFO", Riff(pcm.Fmt + open), ""},
        {"RIFF size beyond the file", "RIFF" + LE32(0x7FFFFFFF) + "WAVE" + pcm.Fmt + pcm.Data, ""},
        {"bytes behind the RIFF chunk", Riff(pcm.Fmt + pcm.Data) + "TAG trailing bytes", ""},
    };
    TQFDAudioFile model;
    FillModel(model);
    for (const Case& c : cases) {
        // Names the case in failures reported from the helpers too, which do not know which layout
        // they are checking.
        SCOPED_TRACE(c.What);
        const fs::path file = dir / "t.wav";
        WriteFile(file, c.Bytes);
        std::string errors;
        const std::string audio = DecodePcm(file, &errors);
        // Without this, a file that cannot be decoded either before or after the save would pass
        // the comparison with two empty results.
        ASSERT_FALSE(audio.empty());
        SaveModel(file, model);
        ExpectModelWritten(file);
        EXPECT_EQ(DecodePcm(file, &errors), audio);
        // The saved file must decode without complaint, including the cases that began with a
        // wrong data or RIFF size.
        EXPECT_EQ(errors, "");

        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(file.string()));
        EXPECT_EQ(f.WAVFile().InfoChunks().size(), 1u);
        EXPECT_EQ(f.GetTitle(), "Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC");
        if (!c.Kept.empty()) {
            ASSERT_NE(f.WAVTag().ItemByKey("IKEY"), nullptr);
            EXPECT_EQ(f.WAVTag().ItemByKey("IKEY")->ContentText(), c.Kept);
        }
        const std::string bytes = ReadFile(file);
        // The size is recomputed from what was written, even where the old one was wrong. The 18
        // bytes of "TAG trailing bytes" lie outside the RIFF chunk, so for that case they are
        // taken off as well.
        EXPECT_EQ(
            bytes.substr(4, 4),
            LE32(static_cast<uint32_t>(bytes.size() - 8 - (c.Bytes.ends_with("bytes") ? 18 : 0))));
        if (c.Bytes.ends_with("bytes")) {
            EXPECT_TRUE(bytes.ends_with("TAG trailing bytes"));
        }

        // Deleting leaves the audio and no LIST INFO.
        TQFDWAVFile::DeleteTag(file.string(), true);
        EXPECT_EQ(FormatTags(file).value("title", ""), "");
        EXPECT_EQ(DecodePcm(file), audio);
        const std::string deleted = ReadFile(file);
        // Deleting a tag that is already gone must leave the file the same byte for byte.
        TQFDWAVFile::DeleteTag(file.string(), true);
        EXPECT_EQ(ReadFile(file), deleted);
    }
}

TEST(WAVFile, FieldsTakeTheirSizeAndZeroNumbersAreNotWritten) {
    TQFDWavTag tag;
    tag.SetContentByKey("INAM", "Song");
    tag.SetContentByKey("IART", "Band");
    // 4 for INFO plus two fields of 8 header bytes, 5 for the text with its zero and 1 pad: 4 + 14
    // + 14 = 32.
    EXPECT_EQ(tag.GetSize(), 32);
    TQFDMemoryStream out;
    tag.SaveToStream(out);
    // SaveToStream writes the fields without INFO, hence 28 bytes and not 32. The length is given
    // because the literal contains zeros, at which the string would otherwise end.
    EXPECT_EQ(out.Data(), std::string("INAM\x05\0\0\0Song\0\0IART\x05\0\0\0Band\0\0", 28));
    tag.SetContentByKey("inam", "abc"); // the first field of the key, ignoring case
    // "abc" with its zero is 4 bytes and needs no pad, so the first field shrinks from 14 to 12.
    EXPECT_EQ(tag.GetSize(), 4 + 12 + 14);
    tag.SetContentByKey("IRTD", "0");
    tag.SetContentByKey("TRKN", "");
    tag.SetContentByKey("ICMT", "0");
    // The rating "0" and the empty track add nothing. ICMT is text, where "0" is a real value: 8 +
    // 2 = 10 bytes more.
    EXPECT_EQ(tag.GetSize(), 4 + 12 + 14 + 10);

    tag.SetContentByKey("ICRD", "2001");
    tag.SetContentByKey("OBSC", "3");
    // Number fields go whatever their value, here a year and a disc number; the comment stays
    // although its text is "0".
    tag.ClearIntegerTags();
    EXPECT_EQ(tag.ItemByKey("ICRD"), nullptr);
    EXPECT_EQ(tag.ItemByKey("OBSC"), nullptr);
    EXPECT_NE(tag.ItemByKey("ICMT"), nullptr);
}

TEST(WAVFile, ListInfoTextTracksAndDatesAreRead) {
    TempDir dir;
    const Pcm pcm = RealPcm(dir.path());
    const fs::path file = dir / "t.wav";
    // Latin-1 where the bytes are no UTF-8; TRKN split at "/"; ITRK behind it.
    WriteFile(file, Riff(pcm.Fmt +
                         Info({{"INAM", "Caf\xE9"},
                               {"IART", "Caf\xC3\xA9"},
                               {"TRKN", "5/12"},
                               {"DISC", "1/2"},
                               {"ICRD", "2004-07-15"},
                               {"IRTD", "204"},
                               {"RELT", "6"},
                               {"cue ", "ends the fields"},
                               {"ICMT", "never read"}}) +
                         pcm.Data));
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    EXPECT_EQ(f.GetTitle(), "Caf\xC3\xA9");
    EXPECT_EQ(f.GetArtist(), "Caf\xC3\xA9");
    EXPECT_EQ(f.GetCurrentTrack(), 5);
    EXPECT_EQ(f.GetTotalTrack(), 12);
    EXPECT_EQ(f.GetCurrentCD(), 1);
    EXPECT_EQ(f.GetTotalCD(), 2);
    EXPECT_EQ(f.GetReleaseDate().Month, 7);
    EXPECT_EQ(f.GetRating(), 204);
    EXPECT_EQ(f.GetReleaseType(), rtSoundtrack);
    // Reading stops at the "cue " entry, so the ICMT field behind it is not seen.
    EXPECT_EQ(f.GetComment(), "");

    WriteFile(file, Riff(pcm.Fmt + Info({{"ITRK", "7"}}) + pcm.Data));
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    EXPECT_EQ(f.GetCurrentTrack(), 7);
    // The same object held a total of 12 from the file before; loading again must reset it to -1,
    // meaning no total.
    EXPECT_EQ(f.GetTotalTrack(), -1);

    // Unless asked to, a rewrite keeps the file's modification time.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    // Two days back, so that a rewrite which touches the time cannot be mistaken for one that
    // keeps it.
    fs::last_write_time(file, old);
    TQFDWAVFile::SaveTag(file.string(), f.WAVTag(), false);
    EXPECT_EQ(fs::last_write_time(file), old);
    TQFDWAVFile::SaveTag(file.string(), f.WAVTag(), true);
    EXPECT_GT(fs::last_write_time(file), old);
}

TEST(WAVFile, TheConversionCarriesFieldsOverAndLeavesNoStaleTrack) {
    TQFDWavTag destination;
    destination.SetContentByKey("INAM", "Old title");
    destination.SetContentByKey("IKEY", "keyword");
    destination.SetContentByKey("SBTR", "subtracks");
    destination.SetContentByKey("ITRK", "9");
    TQFDAudioFile model;
    model.SetForceSaveContentsFromID3v2(true);
    model.SetArtist("Artist");
    model.SetSubtracks("new subtracks");

    TQFDWavTag target;
    ConvertModelToWavTag(model, destination, target, false);
    // Known fields come from the model alone; the others stay.
    EXPECT_EQ(target.ItemByKey("INAM")->Exists(), false);
    EXPECT_EQ(target.ItemByKey("IKEY")->ContentText(), "keyword");
    // With the last argument false the subtracks of the model are ignored and the old field is
    // carried over.
    EXPECT_EQ(target.ItemByKey("SBTR")->ContentText(), "subtracks");
    EXPECT_EQ(target.ItemByKey("IART")->ContentText(), "Artist");
    // The model has no track: the old ITRK must not answer for it.
    EXPECT_FALSE(target.ItemByKey("ITRK")->Exists());
    // The getter can take the track from more than one key, so a leftover ITRK of 9 would show up
    // here as the current track.
    EXPECT_EQ(target.PropertyGetter()->GetNumber(pCurrentTrack), -1);

    TQFDWavTag copied;
    ConvertModelToWavTag(model, destination, copied, true);
    EXPECT_EQ(copied.ItemByKey("SBTR")->ContentText(), "new subtracks");
    // Counts the fields by key, because ItemByKey would not reveal a second SBTR carried over
    // beside the new one.
    int subtracks = 0;
    for (const auto& field : copied.TagList())
        subtracks += field->Key() == "SBTR";
    EXPECT_EQ(subtracks, 1);
}

TEST(WAVFile, TheConversionWritesEveryTextPropertyWithAListInfoField) {
    TQFDAudioFile model;
    model.SetForceSaveContentsFromID3v2(true);
    std::vector<TQFDProperty> texts;
    for (const TPropertyDef& def : kProperties)
        if (def.Kind == TPropertyKind::Text && !Keys(tfWAV, def.Id).Write.empty()) {
            // Each property gets a text of its own, so one written to or read from the field of
            // another is noticed.
            texts.push_back(def.Id);
            model.SetText(def.Id, "v" + std::to_string(def.Id));
        }
    // Guards against a table or key lookup that yields next to nothing, with which the loop below
    // would pass without testing much.
    ASSERT_GT(texts.size(), 30u);
    // Subtracks are written only with the original fields.
    TQFDWavTag target;
    ConvertModelToWavTag(model, TQFDWavTag(), target, true);
    for (const TQFDProperty p : texts)
        EXPECT_EQ(target.PropertyGetter()->GetText(p), "v" + std::to_string(p)) << Property(p).Name;
}

TEST(WAVFile, FilesThatAreNotRiffWaveAreNeverReplaced) {
    TempDir dir;
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"text", "just some text that is long enough"},
        {"RIFF of another form", "RIFF" + LE32(4) + "AVI "},
        {"RF64", "RF64" + LE32(0xFFFFFFFF) + "WAVE"},
    };
    TQFDWavTag tag;
    tag.SetContentByKey("INAM", "x");
    for (const auto& [what, bytes] : cases) {
        const fs::path file = dir / "not.wav";
        WriteFile(file, bytes);
        // Caught by hand because the message is checked as well: it must name the file that was
        // refused.
        try {
            TQFDWAVFile::SaveTag(file.string(), tag, true);
            ADD_FAILURE() << what << " was written";
        } catch (const EQFDAudioFile& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        EXPECT_THROW(TQFDWAVFile::DeleteTag(file.string(), true), EQFDAudioFile) << what;
        EXPECT_EQ(ReadFile(file), bytes) << what;
        TQFDAudioFile f;
        // Loading still succeeds for these files, even the empty one; they are reported as unknown
        // and not as an error.
        ASSERT_TRUE(f.LoadFromFile(file.string()));
        EXPECT_FALSE(f.WAVFile().Exists()) << what;
        EXPECT_TRUE(f.IsUnknownFile()) << what;
    }
    // A refused save or delete must not leave a temporary file in the directory either.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "not.wav");
}

// Works on memory streams: loads a damaged file, adds a comment, rewrites it and loads the result,
// so that both reading and writing meet the damage.
TEST(WAVFile, DamagedChunksLoadWhatCanBeRead) {
    const std::string fmt = Chunk("fmt ", std::string("\x01\x00\x02\x00\x44\xAC\x00\x00\x10\xB1"
                                                      "\x02\x00\x04\x00\x10\x00",
                                                      16));
    const std::string info = Info({{"INAM", "Title"}});
    struct Case {
        const char* What;
        std::string Bytes;
        bool Title;
    };
    // Title says whether INAM can still be recovered. A size running past the end still gives the
    // title when the field itself fits; a field claiming 900 bytes with 2 present does not.
    const Case cases[] = {
        {"chunk size 0xFFFFFFFF", Riff(fmt + info + "data" + LE32(0xFFFFFFFF) + "abcd"), true},
        {"LIST size 0xFFFFFFFF",
         Riff(fmt + "LIST" + LE32(0xFFFFFFFF) + "INFOINAM" + LE32(6) + "Title\0"s), true},
        {"field larger than its chunk", Riff(fmt + Chunk("LIST", "INFOINAM" + LE32(900) + "Ti")),
         false},
        {"RIFF size beyond the file", "RIFF" + LE32(0xFFFFFFF0) + "WAVE" + fmt + info, true},
        {"RIFF size 0", "RIFF" + LE32(0) + "WAVE" + fmt + info, true},
        {"cut in a chunk header", Riff(fmt + info) + "da", true},
        {"short fmt", Riff(Chunk("fmt ", "\x01\x00"s) + info), true},
        {"zero-size chunks", Riff(Chunk("zero", "") + Chunk("zero", "") + info), true},
        // A zero in front of a field would be taken for the pad of the one before.
        {"identifier starting with a zero",
         Riff(fmt + Chunk("LIST", "INFOINAM" + LE32(5) + "Title\0\0\0NOPE" + LE32(2) + "x\0"s)),
         true},
    };
    for (const Case& c : cases) {
        TQFDMemoryStream stream(c.Bytes);
        TQFDWAVFile wav;
        wav.LoadFromStream(stream, "x.wav", 0);
        EXPECT_TRUE(wav.Exists()) << c.What;
        TQFDWavTag tag;
        // Needs the same stream that wav was loaded from, since InfoChunks comes from that load.
        tag.LoadInfoChunks(stream, wav.InfoChunks());
        EXPECT_EQ(tag.PropertyGetter()->GetText(pTitle), c.Title ? "Title" : "") << c.What;
        // What is written reads back with its new field.
        tag.SetContentByKey("ICMT", "New");
        TQFDMemoryStream out;
        TQFDWAVFile::Rewrite(stream, "x.wav", &tag, out);
        TQFDWAVFile again;
        again.LoadFromStream(out, "x.wav", 0);
        ASSERT_EQ(again.InfoChunks().size(), 1u) << c.What;
        TQFDWavTag back;
        back.LoadInfoChunks(out, again.InfoChunks());
        EXPECT_EQ(back.PropertyGetter()->GetText(pComment), "New") << c.What;
        // A title that was readable must survive the rewrite, and one that was not must not appear
        // afterwards.
        EXPECT_EQ(back.PropertyGetter()->GetText(pTitle), c.Title ? "Title" : "") << c.What;
    }
}

} // namespace zelvic::test
