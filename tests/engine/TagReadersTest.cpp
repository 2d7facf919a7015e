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
using test::TempDir;

std::string Python(const std::string& code, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", code};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = test::RunProcess(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

void RunTool(const std::vector<std::string>& argv) {
    const auto r = test::RunProcess(argv);
    ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
}

// Title, artist, album, date and track of a file as mutagen's easy interface
// reads them (MP3 through EasyID3), "|" between the fields.
const char* kReadEasy = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1], easy=True)
print("|".join(",".join(f.get(k, [])) for k in ("title", "artist", "album", "date", "tracknumber")))
)";

TEST(TagReaders, TheOtherTagsOfAnMPEGSourceFillWhatItsID3v2TagLacks) {
    TempDir dir;
    const std::string wav = (dir / "tone.wav").string();
    test::MakeWave(wav, 0.5);
    struct TCase {
        const char* Name;
        // Python that writes tags into the MP3 named by argv[1], then an eyeD3 line.
        const char* Mutagen;
        std::vector<std::string> EyeD3;
        const char* Expected;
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
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string mp3 = (dir / "src.mp3").string();
        RunTool({"lame", "--quiet", wav, mp3});
        if (c.Mutagen) Python(c.Mutagen, {mp3});
        if (!c.EyeD3.empty()) {
            std::vector<std::string> argv = c.EyeD3;
            argv.push_back(mp3);
            RunTool(argv);
        }
        ASSERT_FALSE(HasFatalFailure());
        for (const char* ext : {"flac", "mp3"}) {
            SCOPED_TRACE(ext);
            const std::string out = (dir / (std::string("out.") + ext)).string();
            if (std::string(ext) == "flac")
                RunTool({"flac", "-s", "-f", "-o", out, wav});
            else
                RunTool({"lame", "--quiet", wav, out});
            const TTagTransferResult r = TTagTranscoder::TranscodeTags(mp3, out);
            ASSERT_TRUE(r.Ok) << r.Error;
            EXPECT_TRUE(r.NotHeld.empty()) << r.NotHeld.front();
            EXPECT_EQ(Python(kReadEasy, {out}), std::string(c.Expected) + "\n");
        }
    }
}

} // namespace
} // namespace zelvic
