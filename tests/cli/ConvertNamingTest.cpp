// zelvic convert: mirrored folders, output names from tags and the JSON lines.

#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

// The files below folder, relative to it, sorted.
std::vector<std::string> Files(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) names.push_back(it->path().lexically_relative(folder));
    std::sort(names.begin(), names.end());
    return names;
}

// A short FLAC tone with the given tags ("title=...").
void MakeFlac(const fs::path& file, const std::vector<std::string>& tags = {}) {
    fs::create_directories(file.parent_path());
    std::vector<std::string> argv = {"ffmpeg", "-v",    "error", "-y",
                                     "-f",     "lavfi", "-i",    "sine=frequency=440:duration=0.3"};
    for (const auto& t : tags) {
        argv.push_back("-metadata");
        argv.push_back(t);
    }
    argv.push_back(file.string());
    const auto r = RunProcess(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

class ConvertNaming : public ::testing::Test {
  protected:
    TempDir home;
    fs::path music = home / "music";
    fs::path out = home / "out";

    ProcessResult Run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {ZelvicExe().string(), "convert", "--to", "mp3"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv,
                          {"XDG_CONFIG_HOME=" + (home / "config").string(),
                           "HOME=" + home.path().string(), "TMPDIR=" + (home / "tmp").string()});
    }
    void SetUp() override { fs::create_directories(home / "tmp"); }
};

} // namespace

TEST_F(ConvertNaming, KeepStructureMirrorsTheFolderGivenAndCreatesNoFolderForAFailure) {
    const fs::path album = music / "Album";
    for (const char* f : {"one.flac", "x/two.flac", "x/y/three.flac", "x/y/z/four.flac"})
        MakeFlac(album / f);
    MakeFlac(music / "loose.flac");
    fs::create_directories(album / "bad");
    WriteFile(album / "bad/broken.flac", "not audio at all");

    auto r = Run({"--out", out.string(), "--keep-structure", album.string(),
                  (music / "loose.flac").string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Below the folder given, without its own name; a file given by itself goes into OUT.
    const std::vector<std::string> mirrored = {"loose.mp3", "one.mp3", "x/two.mp3", "x/y/three.mp3",
                                               "x/y/z/four.mp3"};
    EXPECT_EQ(Files(out), mirrored);
    EXPECT_FALSE(fs::exists(out / "bad")) << "a file that failed leaves no empty folder";

    // Without the option the same tree goes flat into the output folder.
    r = Run({"--out", (home / "flat").string(), album.string()});
    EXPECT_EQ(Files(home / "flat"),
              (std::vector<std::string>{"four.mp3", "one.mp3", "three.mp3", "two.mp3"}));
}

TEST_F(ConvertNaming, NamesComeFromTheTagsAndStayInsideTheOutputFolder) {
    MakeFlac(music / "full.flac",
             {"artist=The Band", "album=First", "track=3", "title=AC/DC: Live?", "date=1999"});
    MakeFlac(music / "bare.flac");
    // Tag values that look like folders must not lead out of the output folder.
    MakeFlac(music / "dots.flac", {"artist=..", "album=..", "title=../../escape"});
    MakeFlac(music / "twin.flac",
             {"artist=The Band", "album=First", "track=3", "title=AC/DC: Live?", "date=1999"});

    const auto r = Run({"--out", out.string(), "--on-conflict", "skip", "--name",
                        "{albumartist}/{album} ({year})/{track:02} - {title}", music.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Files(out), (std::vector<std::string>{
                              "The Band/First (1999)/03 - AC_DC_ Live_.mp3",
                              "Unknown Artist/Unknown Album (Unknown Year)/00 - Unknown Title.mp3",
                              "__/.. (Unknown Year)/00 - .._.._escape.mp3",
                          }));
    // Nothing was written beside the output folder.
    EXPECT_EQ(Files(home / "tmp"), std::vector<std::string>{});
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(home.path()))
        top.push_back(e.path().filename());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"config", "music", "out", "tmp"}));
    // Two sources with one name never overwrite each other.
    EXPECT_NE(r.err.find("skipped (another file of this run has the same output name)"),
              std::string::npos)
        << r.err;
}

// A name longer than the file system takes is cut (between characters, the extension
// kept) when the plan is made; a path too long even so is refused before encoding.
TEST_F(ConvertNaming, OverlongNamesAreShortenedOrRefusedByThePlan) {
    std::string title;
    for (int i = 0; i < 150; ++i)
        title += "ü";
    MakeFlac(music / "long.flac", {"title=" + title});
    const auto dry = Run({"--out", out.string(), "--name", "{title}", "--dry-run", music.string()});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    auto r = Run({"--out", out.string(), "--name", "{title}", music.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto files = Files(out);
    ASSERT_EQ(files.size(), 1u);
    const std::string& name = files[0];
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(name.ends_with("üü.mp3")) << name << " is cut between characters";
    EXPECT_NE(dry.out.find(name), std::string::npos) << dry.out;

    std::string deep = out.string();
    while (deep.size() < 4200)
        deep += "/" + std::string(200, 'd');
    r = Run({"--out", deep, "--dry-run", music.string()});
    EXPECT_NE(r.out.find("the output's path is too long for the file system"), std::string::npos)
        << r.out << r.err;
    r = Run({"--out", deep, music.string()});
    EXPECT_NE(r.err.find("the output's path is too long for the file system"), std::string::npos)
        << r.err;
}

TEST_F(ConvertNaming, BadPatternsAreUsageErrors) {
    MakeFlac(music / "a.flac");
    const std::pair<const char*, const char*> cases[] = {
        {"{artist}/{nope}", "unknown field {nope}"},
        {"{artist", "unbalanced braces"},
        {"artist}", "unbalanced braces"},
        {"{artist}/../{title}", "'..'"},
        {"/tmp/{title}", "relative"},
        {"", "--name:"}, // the source's own name: not an error
        {"{title}/", "empty file name"},
        {"{title:2}", "width"},
    };
    for (const auto& [pattern, reason] : cases) {
        const auto r = Run({"--out", out.string(), "--name", pattern, music.string()});
        if (std::string(pattern).empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(fs::exists(out / "a.mp3"));
            continue;
        }
        EXPECT_EQ(r.exitCode, 2) << pattern;
        EXPECT_NE(r.err.find("zelvic convert: --name: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(reason), std::string::npos) << pattern << ": " << r.err;
    }
    EXPECT_EQ(Files(out), std::vector<std::string>{"a.mp3"});
}

TEST_F(ConvertNaming, JsonGivesOneParsableLinePerFileAndASummary) {
    MakeFlac(music / "a.flac", {"title=Quote \" and \\ back"});
    MakeFlac(music / "b.flac");
    WriteFile(music / "c.flac", "not audio");
    MakeFlac(out / "b.mp3"); // exists: skipped by the skip policy
    const auto r = Run({"--out", out.string(), "--on-conflict", "skip", "--json", music.string(),
                        (home / "gone.flac").string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;

    // An independent reader checks every line and prints what the test compares.
    const std::string script = R"(
import json, sys
for line in sys.stdin:
    o = json.loads(line)
    if "summary" in o:
        s = o["summary"]
        print("summary", s["converted"], s["failed"], s["skipped"], s["total"],
              s["cancelled"], s["seconds"] >= 0)
    else:
        assert set(o) == {"source", "output", "status", "reason", "warnings", "seconds"}, o
        print(o["status"], o["source"].rsplit("/", 1)[1],
              o["output"] and o["output"].rsplit("/", 1)[1], o["reason"],
              o["warnings"], o["seconds"] >= 0)
)";
    WriteFile(home / "lines.txt", r.out);
    const auto check = RunProcess({"/bin/sh", "-c", "/usr/bin/python3 -c \"$0\" < \"$1\"", script,
                                   (home / "lines.txt").string()});
    ASSERT_EQ(check.exitCode, 0) << check.err << r.out;
    // Skipped next (decided before the run), a failure as soon as its turn ends, the
    // converted file once it has its final name, the summary last.
    // An input that cannot be used fails first, before the plan's decisions.
    EXPECT_EQ(check.out, "failed gone.flac None no such file or folder [] True\n"
                         "skipped b.flac None the output exists [] True\n"
                         "failed c.flac None The file's format is not recognised/supported. [] "
                         "True\n"
                         "converted a.flac a.mp3 None [] True\n"
                         "summary 1 2 1 4 False True\n")
        << r.out;

    // What the new format cannot hold is a warning of its file (the last "--to" counts).
    MakeFlac(home / "gain" / "g.flac", {"REPLAYGAIN_TRACK_GAIN=-6.00 dB"});
    const auto wav =
        Run({"--to", "wav", "--out", (home / "wav").string(), "--json", (home / "gain").string()});
    EXPECT_EQ(wav.exitCode, 0) << wav.err;
    const std::string warned = "\"status\": \"converted\", \"reason\": null, \"warnings\": "
                               "[\"the new format cannot hold: ReplayGain (track)\"]";
    EXPECT_NE(wav.out.find(warned), std::string::npos) << wav.out;

    // --json and the plan do not mix.
    EXPECT_EQ(Run({"--out", out.string(), "--json", "--dry-run", music.string()}).exitCode, 2);
}

} // namespace zelvic::test
