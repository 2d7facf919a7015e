// APEv2 tags on real files: written by mutagen at test time onto MP3,
// Musepack and WavPack files and read by us; saved by us and read back by
// mutagen, with the decoded audio unchanged.
#include "audiofile/AudioFile.h"
#include "audiofile/AudioFixtures.h"
#include "support/TestSupport.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace zelvic::test {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Built from the source folder, so the tests do not depend on the working directory.
const std::string kTool = (fs::path(ZELVIC_SOURCE_DIR) / "tests/tags/ape_tool.py").string();

// The assertion leaves only this helper: the failure is recorded, but the calling test goes on.
void ApeTool(const std::string& command, const fs::path& file) {
    const ProcessResult r = RunProcess({"/usr/bin/python3", kTool, command, file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Every item as mutagen sees it.
json MutagenDump(const fs::path& file) {
    // A function that returns a value cannot use ASSERT. If the tool fails and prints no valid
    // JSON, json::parse throws and ends the test.
    const ProcessResult r = RunProcess({"/usr/bin/python3", kTool, "dump", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out);
}

std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // The cast matters where char is signed: 0xE9 must give the indexes 14 and 9 ("e9"), not a
        // negative one.
        out += digits[static_cast<uint8_t>(c) >> 4];
        out += digits[static_cast<uint8_t>(c) & 15];
    }
    return out;
}

// Every item as we read it, in mutagen's terms.
json OurDump(const TQFDAPEv2Tag& tag) {
    // Starts as an object, so a tag without items compares as {} and not as null.
    json out = json::object();
    for (const auto& f : tag.TagList()) {
        if (!f->Exists()) continue;
        if (const auto* p = dynamic_cast<const TQFDAPE2ImageField*>(f.get())) {
            // Puts the binary item together again from its parts: description, one zero byte,
            // picture data. The zero is added as a char, because a string literal would end before
            // it.
            out[f->Key()] = {"binary", Hex(p->ImageDescription() + '\0' + p->Data())};
        } else if (const auto* t = dynamic_cast<const TQFDAPE2TextField*>(f.get())) {
            // An entry is a pair of kind and content. Binary content is compared as hex, since raw
            // bytes need not be valid UTF-8 for JSON; text and external items carry their list of
            // values.
            if (t->IsBinary())
                out[f->Key()] = {"binary", Hex(t->RawValue())};
            else
                out[f->Key()] = {t->ItemType() == TAPEItemType::External ? "external" : "text",
                                 t->Values()};
        }
    }
    return out;
}

fs::path MakeMusepack(const fs::path& dir, const std::string& name) {
    // The name includes the extension of the result: "a.mpc" is encoded from "a.mpc.wav" in the
    // same folder.
    const fs::path wav = dir / (name + ".wav"), out = dir / name;
    MakeWave(wav, 3);
    EXPECT_EQ(
        RunProcess({"mpcenc", "--silent", "--overwrite", wav.string(), out.string()}).exitCode, 0);
    return out;
}

fs::path MakeWavPack(const fs::path& dir, const std::string& name) {
    const fs::path wav = dir / (name + ".wav"), out = dir / name;
    MakeWave(wav, 3);
    EXPECT_EQ(RunProcess({"wavpack", "-q", "-y", wav.string(), "-o", out.string()}).exitCode, 0);
    return out;
}

// Puts the bytes at the very end, so the order of these calls and of the ApeTool calls decides the
// order of the tags in the file.
void Append(const fs::path& file, const std::string& bytes) {
    WriteFile(file, ReadFile(file) + bytes);
}

// The values ape_tool.py writes, as the properties and items must read them.
void ExpectRichTag(const TQFDAudioFile& f) {
    ASSERT_TRUE(f.GetTags().APEv2);
    EXPECT_EQ(f.GetTitle(), "\xE6\x9D\xB1\xE4\xBA\xAC Caf\xC3\xA9 \xF0\x9F\x8E\xB5");
    // Several values of one item are joined by a comma without a space.
    EXPECT_EQ(f.GetArtist(), "First \xD0\x91,Second");
    EXPECT_EQ(f.GetAlbum(), "\xCE\xB1\xCE\xB2\xCE\xB3 Album");
    EXPECT_EQ(f.GetAlbumArtist(), "Various");
    EXPECT_EQ(f.GetCurrentTrack(), 3);
    EXPECT_EQ(f.GetTotalTrack(), 12);
    EXPECT_EQ(f.GetCurrentCD(), 1);
    EXPECT_EQ(f.GetTotalCD(), 2);
    EXPECT_EQ(f.GetRecordingDate().Year, 2004);
    EXPECT_EQ(f.GetRecordingDate().Day, 15);
    EXPECT_EQ(f.GetGenre(), "Rock,Pop");
    EXPECT_EQ(f.GetComment(), "A comment");
    EXPECT_EQ(f.GetLyrics(), "Line one\r\nLine two");
    EXPECT_EQ(f.GetComposer(), "Composer");
    EXPECT_EQ(f.GetBPM(), "120");
    EXPECT_EQ(f.GetMusicBrainzRecordingID(), "rec-id-42");
    EXPECT_DOUBLE_EQ(f.ReplayTrackGain(), -7.03);
    EXPECT_DOUBLE_EQ(f.ReplayTrackPeak(), 0.977);
    EXPECT_DOUBLE_EQ(f.ReplayAlbumGain(), -6.5);
    EXPECT_DOUBLE_EQ(f.ReplayAlbumPeak(), 0.999);
    const TQFDAPEv2Tag& tag = f.APEv2Tag();
    EXPECT_EQ(tag.GetContentByKey("MyCustomKey"), "custom value");
    EXPECT_EQ(tag.GetContentByKey("Homepage"), "http://example.com/");
    const TAPEv2TagIterator* it = f.APEv2Iterator();
    // Must be fatal, because the loop below dereferences both pictures.
    ASSERT_EQ(it->APICCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TQFDAPE2ImageField* p = it->APIC(i);
        // The order of the two pictures is left open; each is recognised by its type. The MIME
        // text here is "Image/jpg", whereas the same picture copied into ID3v2 reports
        // "image/jpeg".
        if (p->PictureType() == 3) {
            EXPECT_EQ(p->ImageDescription(), "front.jpg");
            EXPECT_EQ(p->Data().size(), 5011u);
            EXPECT_EQ(p->MIME(), "Image/jpg");
        } else {
            EXPECT_EQ(p->PictureType(), 4);
            EXPECT_EQ(p->ImageDescription(), "back.png");
            EXPECT_EQ(p->Data().size(), 708u);
        }
    }
}

} // namespace

TEST(APEv2File, MutagenTagsOnMP3InEveryTailOrder) {
    TempDir dir;
    const fs::path plain = MakeLameMP3(dir.path(), "plain.mp3", {"-b", "128"}, 3);
    // The untagged file supplies the duration and profile that the tagged copies have to match.
    TQFDAudioFile ref;
    ASSERT_TRUE(ref.LoadFromFile(plain.string()));
    const uint64_t audioSize = fs::file_size(plain);
    const std::string v1 = ID3v1Tag("v1 title", "v1 artist", "", "1999", "", 7, 17);
    const std::string lyrics = Lyrics3v2Tag({{"LYR", "la la"}, {"ETT", "l3 title"}});

    struct Case {
        const char* what;
        std::vector<std::string> steps; // "ape", "v1", "lyrics"
    };
    const Case cases[] = {
        {"APEv2 only", {"ape"}},
        {"APEv2 then ID3v1", {"ape", "v1"}},
        {"ID3v1 then APEv2", {"v1", "ape"}},
        {"APEv2, Lyrics3v2, ID3v1", {"ape", "lyrics", "v1"}},
        {"Lyrics3v2, ID3v1, then APEv2", {"lyrics", "v1", "ape"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path mp3 = dir / "tagged.mp3";
        // Starts again from the untagged file, so no tag of the previous case remains.
        fs::copy_file(plain, mp3, fs::copy_options::overwrite_existing);
        for (const std::string& step : c.steps) {
            if (step == "ape") ApeTool("write", mp3);
            if (step == "v1") Append(mp3, v1);
            if (step == "lyrics") Append(mp3, lyrics);
        }
        // Both ways of loading must find the tags and the audio bounds; the contents are compared
        // only after the full load.
        for (const bool light : {false, true}) {
            TQFDAudioFile f;
            ASSERT_TRUE(light ? f.LoadFilePropertiesFromFile(mp3.string())
                              : f.LoadFromFile(mp3.string()));
            EXPECT_TRUE(f.GetTags().APEv2);
            // Expects a tag exactly when its step ran: for "APEv2 only" both has("v1") and
            // has("lyrics") are false, so a tag found by mistake fails as well.
            const auto has = [&](const char* step) {
                return std::find(c.steps.begin(), c.steps.end(), step) != c.steps.end();
            };
            EXPECT_EQ(f.GetTags().ID3v1, has("v1"));
            EXPECT_EQ(f.GetTags().Lyrics3v2, has("lyrics"));
            // The tags count neither for the audio nor for its length.
            EXPECT_EQ(f.AudioStartPosition(), 0u);
            // The end stays at the size of the untagged file, whatever number of tags follows and
            // in whatever order.
            EXPECT_EQ(f.AudioEndPosition(), audioSize);
            EXPECT_EQ(f.ActiveFileClass().Duration(), ref.ActiveFileClass().Duration());
            EXPECT_EQ(f.ActiveFileClass().ProfileName(), ref.ActiveFileClass().ProfileName());
            if (!light) {
                ExpectRichTag(f);
                // Compares the complete item lists, so an item that ExpectRichTag does not name
                // cannot get lost unnoticed.
                EXPECT_EQ(OurDump(f.APEv2Tag()), MutagenDump(mp3));
            }
        }
    }
}

TEST(APEv2File, MutagenTagsOnMusepackAndWavPack) {
    TempDir dir;
    for (const fs::path& file :
         {MakeMusepack(dir.path(), "a.mpc"), MakeWavPack(dir.path(), "a.wv")}) {
        SCOPED_TRACE(file.filename().string());
        ApeTool("write", file);
        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(file.string()));
        ExpectRichTag(f);
        EXPECT_EQ(OurDump(f.APEv2Tag()), MutagenDump(file));
        // Nothing lies between the audio and the tag in these files, so the audio ends where the
        // tag begins.
        EXPECT_EQ(f.AudioEndPosition(), static_cast<uint64_t>(f.APEv2Offset()));
    }
}

// Our tag in place of the old one: everything before the audio's end and the
// tags behind the APEv2 tag stay byte for byte, the audio decodes the same,
// and mutagen reads what we hold.
TEST(APEv2File, SavedTagReadsBackThroughMutagen) {
    TempDir dir;
    const fs::path mp3 = MakeLameMP3(dir.path(), "a.mp3", {"-b", "128"}, 3);
    // Gives the MP3 a tag in front as well; it lies before the audio's end and so belongs to the
    // bytes that a save must not touch.
    RunPython("import sys\nfrom mutagen.id3 import ID3, TIT2\nt = ID3()\n"
              "t.add(TIT2(encoding=3, text='front tag'))\nt.save(sys.argv[1])",
              {mp3.string()});
    ApeTool("write", mp3);
    // Appended after ApeTool has run, so the APEv2 tag sits in the middle and a save has to move
    // this tail when the tag changes its size.
    const std::string tail = Lyrics3v2Tag({{"LYR", "la"}}) + ID3v1Tag("v1", "", "", "", "", 1, 2);
    Append(mp3, tail);
    const fs::path wv = MakeWavPack(dir.path(), "a.wv");
    ApeTool("write", wv);
    // Gets no APEv2 tag, so here the save has to add one instead of replacing it.
    const fs::path mpc = MakeMusepack(dir.path(), "a.mpc");
    ::chmod(mpc.c_str(), 0640);

    for (const fs::path& file : {mp3, wv, mpc}) {
        SCOPED_TRACE(file.filename().string());
        const std::string before = ReadFile(file);
        const std::string pcm = DecodePcm(file);
        ASSERT_FALSE(pcm.empty());
        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(file.string()));
        const uint64_t audioEnd = f.AudioEndPosition();
        // The bytes behind the old tag, measured before the tag is edited: the Lyrics3v2 and ID3v1
        // tail for the MP3, nothing for the WavPack file. Without a tag the cut starts at the end
        // of the audio.
        const std::string kept = before.substr(
            f.GetTags().APEv2 ? f.APEv2Offset() + f.APEv2Tag().SizeOnDisc() : audioEnd);

        TQFDAPEv2Tag& tag = f.APEv2Tag();
        tag.SetContentByKey("Title", "Neu \xE2\x9C\x93");
        tag.SetContentByKey("Artist", "One");
        // Empty content removes the item; further down mutagen must not see the key any more.
        tag.SetContentByKey("MyCustomKey", "");
        // The rating is held as text after "Default=", and GetRating must return the 204.
        tag.SetContentByKey("Q9_Rating", "Default=204");
        auto several = std::make_unique<TQFDAPE2TextField>("Performer");
        several->SetValues({"P1", "P2 \xC3\xA9"});
        // Ownership passes to the tag; several is empty from here on.
        tag.AddTextItem(std::move(several));
        TQFDID3v2AttachedPictureField apic;
        apic.SetPictureType(8);
        apic.SetDescription("artist \xC3\xA9");
        apic.SetData("\xFF\xD8\xFF\xE1" + std::string(2000, 'e'));
        tag.AddPictureFromAPIC(apic);
        f.SaveAPEv2Tag();

        const std::string after = ReadFile(file);
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print whole binary files on a
        // mismatch.
        EXPECT_TRUE(after.substr(0, audioEnd) == before.substr(0, audioEnd));
        EXPECT_TRUE(after.ends_with(kept));
        EXPECT_TRUE(DecodePcm(file) == pcm) << "the decoded audio changed";
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // Only this file was given the mode 0640 above; the save has to keep it.
        if (file == mpc) {
            EXPECT_EQ(st.st_mode & 0777, 0640u);
        }

        TQFDAudioFile back;
        ASSERT_TRUE(back.LoadFromFile(file.string()));
        EXPECT_EQ(back.AudioEndPosition(), audioEnd);
        // Holds three views against each other: the tag in memory, the one read back by us, and
        // the one mutagen reads.
        EXPECT_EQ(OurDump(back.APEv2Tag()), OurDump(tag));
        const json theirs = MutagenDump(file);
        EXPECT_EQ(OurDump(back.APEv2Tag()), theirs);
        EXPECT_EQ(theirs["Title"], json({"text", {"Neu \xE2\x9C\x93"}}));
        EXPECT_EQ(theirs["Performer"], json({"text", {"P1", "P2 \xC3\xA9"}}));
        EXPECT_FALSE(theirs.contains("MyCustomKey"));
        EXPECT_EQ(back.GetRating(), 204);
        // The Musepack file had no pictures and holds just the new one; the other two had two from
        // the tool, which makes three.
        EXPECT_EQ(back.APEv2Iterator()->APICCount(), file == mpc ? 1 : 3);

        // A tag without items leaves no tag behind; the other tags stay. (The
        // bytes tell: FFmpeg decodes an APEv2 tag behind MP3 audio as one more
        // damaged frame, so the decode differs once the tag is gone.)
        back.InvalidateTags(false, false, true, false, false);
        back.SaveAPEv2Tag();
        // What is left must be the bytes up to the audio's end, including the MP3's front tag,
        // followed by the old tail where there was one.
        EXPECT_TRUE(ReadFile(file) == before.substr(0, audioEnd) + (file == mp3 ? tail : ""));
    }
}

TEST(APEv2File, ReadOnlyTagIsKeptUnlessOverridden) {
    TempDir dir;
    const fs::path wv = MakeWavPack(dir.path(), "a.wv");
    ApeTool("write", wv);
    ApeTool("readonly", wv);
    // Lies behind the APEv2 tag, so the forced save below must carry it along.
    Append(wv, ID3v1Tag("v1", "", "", "", "", 1, 2));
    const std::string before = ReadFile(wv);

    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(wv.string()));
    EXPECT_TRUE(f.APEv2Tag().ReadOnly());
    // The read-only mark does not hinder reading.
    ExpectRichTag(f);
    f.APEv2Tag().SetContentByKey("Title", "changed");
    EXPECT_THROW(f.SaveAPEv2Tag(), EQFDAudioFile);
    EXPECT_TRUE(ReadFile(wv) == before) << "a refused save leaves the file as it was";

    // The edit outlives the refused save, so the second call writes "changed" without setting it
    // again.
    f.SetOverrideReadOnly(true);
    f.SaveAPEv2Tag();
    TQFDAudioFile back;
    ASSERT_TRUE(back.LoadFromFile(wv.string()));
    EXPECT_EQ(back.GetTitle(), "changed");
    // The tag written by the forced save no longer carries the mark, while items that were not
    // edited, such as the album, are kept.
    EXPECT_FALSE(back.APEv2Tag().ReadOnly());
    EXPECT_TRUE(back.GetTags().ID3v1);
    EXPECT_EQ(back.GetAlbum(), "\xCE\xB1\xCE\xB2\xCE\xB3 Album");
}

TEST(APEv2File, PicturesReplayGainAndPriorityReachTheModel) {
    TempDir dir;
    const fs::path mp3 = MakeLameMP3(dir.path(), "a.mp3", {"-b", "128"}, 2);
    RunPython("import sys\nfrom mutagen.id3 import ID3, TIT2\nt = ID3()\n"
              "t.add(TIT2(encoding=3, text='id3v2 title'))\nt.save(sys.argv[1])",
              {mp3.string()});
    ApeTool("write", mp3);

    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(mp3.string()));
    // Both tags hold a title, and ID3v2 wins by default.
    EXPECT_EQ(f.GetTitle(), "id3v2 title");
    EXPECT_EQ(f.GetAlbum(), "\xCE\xB1\xCE\xB2\xCE\xB3 Album")
        << "what ID3v2 lacks comes from APEv2";
    // Takes effect at once on the loaded tags; the file is not read again.
    f.SetGiveAPE2Priority(true);
    EXPECT_EQ(f.GetTitle(), "\xE6\x9D\xB1\xE4\xBA\xAC Caf\xC3\xA9 \xF0\x9F\x8E\xB5");

    // Replay gain from APEv2 when ID3v2 has none, into the model as TXXX frames.
    EXPECT_DOUBLE_EQ(f.ReplayAlbumGain(), -6.5);
    EXPECT_TRUE(f.ConvertReplayGainToID3v2(false));
    EXPECT_NE(f.ID3v2Tag().Iterator()->FindTXXXFrame("replaygain_track_gain"), nullptr);

    f.RemapAPEPicturesToID3v2();
    const TID3v2TagIterator* it = f.ID3v2Tag().Iterator();
    ASSERT_EQ(it->APICCount(), 2);
    // Finds the front picture wherever it stands: index 0 if that one has type 3, otherwise index
    // 1.
    const TQFDAPE2ImageField* front =
        f.APEv2Iterator()->APIC(f.APEv2Iterator()->APIC(0)->PictureType() == 3 ? 0 : 1);
    const int index = it->FindAPICIndexByTypeAndDescription(3, "front.jpg");
    // A negative index means that nothing was found; it must not reach APIC.
    ASSERT_GE(index, 0);
    EXPECT_EQ(it->APIC(index)->Data(), front->Data());
    EXPECT_EQ(it->APIC(index)->MIMEType(), "image/jpeg");
    EXPECT_GE(it->FindAPICIndexByTypeAndDescription(4, "back.png"), 0);
    // Again: the same pictures are replaced, not added twice.
    f.RemapAPEPicturesToID3v2();
    EXPECT_EQ(f.ID3v2Tag().Iterator()->APICCount(), 2);
}

} // namespace zelvic::test
