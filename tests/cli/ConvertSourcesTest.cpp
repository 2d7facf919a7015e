// Sources other programs make that a run once refused or read untagged: raw AAC
// with a leading ID3v2 tag or a trailing APEv2 tag with a large picture, Ogg Vorbis
// named .oga, and an Opus file, which is skipped while the others convert. Raw AAC
// outputs decode in FFmpeg without an error and keep their tags.

#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace zelvic::test {
namespace {

namespace fs = std::filesystem;

class ConvertSources : public ::testing::Test {
  protected:
    TempDir home;
    fs::path music = home / "music";
    fs::path out = home / "out";

    void SetUp() override {
        for (const auto& p : {music, out, home / "config", home / "tmp"})
            fs::create_directories(p);
    }
    ProcessResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {ZelvicExe().string(), "convert"});
        const char* path = std::getenv("PATH");
        return RunProcess(args, {"XDG_CONFIG_HOME=" + (home / "config").string(),
                                 "HOME=" + home.path().string(),
                                 "TMPDIR=" + (home / "tmp").string(), "DBUS_SESSION_BUS_ADDRESS=",
                                 "XDG_RUNTIME_DIR=", "PATH=" + std::string(path ? path : "")});
    }
};

// The title and the number of pictures of a file as mutagen reads it.
const char* kTitleAndPictures = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1])
if sys.argv[1].endswith(".aac"):
    covers = [k for k in f.tags.keys() if k.lower().startswith("cover art")]
    print(f.tags["Title"], len(covers))
else:
    print(f["title"][0], len(f.pictures))
)";

TEST_F(ConvertSources, OtherWritersRawAACAndOgaSourcesConvertAndAnOpusFileIsSkipped) {
    const fs::path wav = home / "tone.wav";
    MakeWave(wav, 1.0);
    // A cover of about a megabyte of noise: its bytes hold many false ADTS sync words.
    const std::string png = (home / "cover.png").string();
    RunChecked({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                "testsrc2=s=640x480,noise=alls=100", "-frames:v", "1", png});
    const std::string leading = (music / "leading.aac").string();
    const std::string trailing = (music / "trailing.aac").string();
    for (const std::string& f : {leading, trailing})
        RunChecked(
            {"ffmpeg", "-v", "error", "-y", "-i", wav.string(), "-c:a", "aac", "-f", "adts", f});
    Python(R"py(
import sys
from mutagen.id3 import ID3, TIT2
from mutagen.apev2 import APEv2, APEValue, BINARY
t = ID3(); t.add(TIT2(encoding=3, text="Leading")); t.save(sys.argv[1])
a = APEv2(); a["Title"] = "Trailing"
a["Cover Art (Front)"] = APEValue(b"cover.png\0" + open(sys.argv[3], "rb").read(), BINARY)
a.save(sys.argv[2])
)py",
           {leading, trailing, png});
    const std::string oga = (music / "vorbis.oga").string();
    RunChecked({"ffmpeg", "-v", "error", "-y", "-i", wav.string(), "-c:a", "libvorbis", "-metadata",
                "title=Oga", oga});
    const std::string opus = (music / "speech.opus").string();
    RunChecked({"ffmpeg", "-v", "error", "-y", "-i", wav.string(), "-c:a", "libopus", opus});
    ASSERT_FALSE(HasFatalFailure());

    const auto r = Run({"--to", "flac", "--out", out.string(), leading, trailing, oga, opus});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(opus + ": not an audio file this program converts"), std::string::npos)
        << r.err;
    EXPECT_EQ(Python(kTitleAndPictures, {(out / "leading.flac").string()}), "Leading 0\n");
    EXPECT_EQ(Python(kTitleAndPictures, {(out / "trailing.flac").string()}), "Trailing 1\n");
    EXPECT_EQ(Python(kTitleAndPictures, {(out / "vorbis.flac").string()}), "Oga 0\n");
    for (const char* name : {"leading.flac", "trailing.flac"}) {
        std::string errors;
        EXPECT_FALSE(DecodePcm(out / name, &errors).empty());
        EXPECT_EQ(errors, "") << name;
    }

    // A raw AAC output decodes cleanly in FFmpeg: a cover whose bytes FFmpeg would
    // take for frames stays out of it, and the run says so; a small one goes in.
    const std::string small = (home / "small.png").string();
    RunChecked({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=16x16",
                "-frames:v", "1", small});
    Python(R"py(
import sys
from mutagen.flac import FLAC, Picture
f = FLAC(sys.argv[1])
p = Picture(); p.type = 4; p.mime = "image/png"; p.data = open(sys.argv[2], "rb").read()
f.add_picture(p); f.save()
)py",
           {(out / "trailing.flac").string(), small});
    const fs::path aacOut = home / "aac";
    const auto a = Run({"--to", "aac", "--out", aacOut.string(), (out / "trailing.flac").string()});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_NE(a.err.find("the new format cannot hold: 1 picture"), std::string::npos) << a.err;
    const fs::path aac = aacOut / "trailing.aac";
    std::string errors;
    EXPECT_FALSE(DecodePcm(aac, &errors).empty());
    EXPECT_EQ(errors, "");
    EXPECT_EQ(Python(kTitleAndPictures, {aac.string()}), "Trailing 1\n");
}

} // namespace
} // namespace zelvic::test
