// Sources whose tags sit where the designed readers did not look: the other tags
// of an MPEG file, WAV files with an ID3 chunk, raw AAC files with ID3v2 or APEv2
// tags. Each source is made by an independent writer, converted, and the output
// read back with mutagen.

#include "engine/TagTranscoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::Python;
using test::RunChecked;
using test::TempDir;

// Title, artist, album, date and track of a file as mutagen's easy interface
// reads them (MP3 through EasyID3), "|" between the fields.
const char* kReadEasy = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1], easy=True)
print("|".join(",".join(f.get(k, [])) for k in ("title", "artist", "album", "date", "tracknumber")))
)";

TEST(TagReaders, TheOtherTagsOfASourceFillWhatItsMainTagLacks) {
    TempDir dir;
    const std::string wav = (dir / "tone.wav").string();
    test::MakeWave(wav, 0.5);
    struct TCase {
        const char* Name;
        // Python that writes tags into the MP3 named by argv[1], then an eyeD3 line.
        const char* Mutagen;
        std::vector<std::string> EyeD3;
        const char* Expected;
        const char* Source = "mp3";
    };
    const TCase cases[] = {
        {"ID3v1 only (eyeD3)",
         nullptr,
         {"eyeD3", "-Q", "--to-v1.1", "-1", "-t", "V1Title", "-a", "V1Artist", "-A", "V1Album",
          "-n", "4", "-Y", "1999"},
         "V1Title|V1Artist|V1Album|1999|4"},
        {"APEv2 only (mutagen)",
         "import sys\nfrom mutagen.apev2 import APEv2\na = APEv2()\na['Title'] = 'ApeTitle'\n"
         "a['Artist'] = 'ApeArtist'\na['Album'] = 'ApeAlbum'\na['Track'] = '3'\n"
         "a['Year'] = '2001'\na.save(sys.argv[1])",
         {},
         "ApeTitle|ApeArtist|ApeAlbum|2001|3"},
        // The ID3v2 title wins over the ID3v1 one; the rest comes from ID3v1.
        {"ID3v2 title (mutagen) and ID3v1 (eyeD3)",
         "import sys\nfrom mutagen.id3 import ID3, TIT2\nt = ID3()\n"
         "t.add(TIT2(encoding=3, text='V2Title'))\nt.save(sys.argv[1], v1=0)",
         {"eyeD3", "-Q", "-1", "-t", "V1Title", "-a", "V1Artist", "-A", "V1Album", "-n", "4", "-Y",
          "1999"},
         "V2Title|V1Artist|V1Album|1999|4"},
        // A FLAC file's ID3v1 tag fills what its Vorbis comments lack.
        {"FLAC with a title and an ID3v1 tag (mutagen)",
         "import sys\nfrom mutagen.flac import FLAC\nf = FLAC(sys.argv[1])\nf['TITLE'] = 'Vorbis'\n"
         "f.save()\nfrom mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, MakeID3v1\nt = ID3()\n"
         "t.add(TIT2(text='V1Title')); t.add(TPE1(text='V1Artist')); t.add(TALB(text='V1Album'))\n"
         "t.add(TRCK(text='4'))\nopen(sys.argv[1], 'ab').write(MakeID3v1(t))",
         {},
         "Vorbis|V1Artist|V1Album||4",
         "flac"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string mp3 = (dir / (std::string("src.") + c.Source)).string();
        if (std::string(c.Source) == "flac")
            RunChecked({"flac", "-s", "-f", "-o", mp3, wav});
        else
            RunChecked({"lame", "--quiet", wav, mp3});
        if (c.Mutagen) Python(c.Mutagen, {mp3});
        if (!c.EyeD3.empty()) {
            std::vector<std::string> argv = c.EyeD3;
            argv.push_back(mp3);
            RunChecked(argv);
        }
        ASSERT_FALSE(HasFatalFailure());
        for (const char* ext : {"flac", "mp3"}) {
            SCOPED_TRACE(ext);
            const std::string out = (dir / (std::string("out.") + ext)).string();
            if (std::string(ext) == "flac")
                RunChecked({"flac", "-s", "-f", "-o", out, wav});
            else
                RunChecked({"lame", "--quiet", wav, out});
            const TTagTransferResult r = TTagTranscoder::TranscodeTags(mp3, out);
            ASSERT_TRUE(r.Ok) << r.Error;
            EXPECT_TRUE(r.NotHeld.empty()) << r.NotHeld.front();
            EXPECT_EQ(Python(kReadEasy, {out}), std::string(c.Expected) + "\n");
        }
    }
}

// A PNG cover made by FFmpeg.
std::string MakePng(const TempDir& dir) {
    const std::string png = (dir / "cover.png").string();
    RunChecked({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=16x16",
                "-frames:v", "1", png});
    return png;
}

// Title, artists, date and the pictures of a file as mutagen reads them.
const char* kReadWithPictures = R"(
import sys, mutagen
from mutagen.wave import WAVE
p = sys.argv[1]
if p.endswith(".wav"):
    t = WAVE(p).tags
    if t is None:
        print("no ID3 chunk")
        sys.exit(0)
    print(t["TIT2"].text[0], "|".join(t["TPE1"].text), t["TDRC"].text[0], len(t.getall("APIC")))
else:
    f = mutagen.File(p)
    print(f["title"][0], "|".join(f["artist"]), f["date"][0], len(f.pictures))
)";

TEST(TagReaders, AWavID3ChunkIsReadAndWrittenWhenListInfoCannotHoldTheTags) {
    TempDir dir;
    const std::string wav = (dir / "tone.wav").string();
    test::MakeWave(wav, 0.5);
    const std::string png = MakePng(dir);
    // mutagen writes its WAV tags as an ID3 chunk.
    const std::string id3Wav = (dir / "id3.wav").string();
    fs::copy_file(wav, id3Wav);
    Python(R"(
import sys
from mutagen.wave import WAVE
from mutagen.id3 import TIT2, TPE1, TDRC, APIC
w = WAVE(sys.argv[1]); w.add_tags()
w.tags.add(TIT2(encoding=3, text="Wav title")); w.tags.add(TPE1(encoding=3, text=["One", "Two"]))
w.tags.add(TDRC(encoding=3, text="2011"))
w.tags.add(APIC(encoding=3, mime="image/png", type=3, desc="", data=open(sys.argv[2], "rb").read()))
w.save()
)",
           {id3Wav, png});
    const std::string flac = (dir / "src.flac").string();
    RunChecked({"flac", "-s", "-f", "-o", flac, wav});
    Python(R"(
import sys
from mutagen.flac import FLAC, Picture
f = FLAC(sys.argv[1]); f["TITLE"] = "Flac title"; f["ARTIST"] = ["One", "Two"]; f["DATE"] = "2012"
p = Picture(); p.type = 3; p.mime = "image/png"; p.data = open(sys.argv[2], "rb").read()
f.add_picture(p); f.save()
)",
           {flac, png});
    const std::string plainFlac = (dir / "plain.flac").string();
    RunChecked({"flac", "-s", "-f", "-o", plainFlac, wav});
    Python("import sys\nfrom mutagen.flac import FLAC\nf = FLAC(sys.argv[1])\nf['TITLE'] = 'T'\n"
           "f['ARTIST'] = 'A'\nf['DATE'] = '2013'\nf.save()",
           {plainFlac});
    ASSERT_FALSE(HasFatalFailure());

    struct TCase {
        std::string Source;
        const char* Ext;
        const char* Expected;
    };
    const TCase cases[] = {
        {id3Wav, "flac", "Wav title One|Two 2011 1\n"},
        {flac, "wav", "Flac title One|Two 2012 1\n"},
        // LIST INFO holds all of it: no ID3 chunk beside it.
        {plainFlac, "wav", "no ID3 chunk\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Source + " -> " + c.Ext);
        const std::string out = (dir / (std::string("out.") + c.Ext)).string();
        if (std::string(c.Ext) == "flac")
            RunChecked({"flac", "-s", "-f", "-o", out, wav});
        else
            fs::copy_file(wav, out, fs::copy_options::overwrite_existing);
        const std::string pcm = test::DecodePcm(out);
        const TTagTransferResult r = TTagTranscoder::TranscodeTags(c.Source, out);
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_TRUE(r.NotHeld.empty()) << r.NotHeld.front();
        EXPECT_EQ(Python(kReadWithPictures, {out}), c.Expected);
        std::string errors;
        EXPECT_EQ(test::DecodePcm(out, &errors), pcm);
        EXPECT_EQ(errors, "");
    }
}

} // namespace
} // namespace zelvic
