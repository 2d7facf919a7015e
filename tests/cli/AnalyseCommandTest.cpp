/*
 * Runs the program as a child process with its analyse command and checks the exit status, the
 * lines on both output streams, the JSON and the HTML reports. Each test has a temporary home that
 * holds both the audio files and the program's configuration. Tests that need the standard set of
 * files call MakeFiles() before the first run, the others build their own. Most runs include a
 * file that fails, so a status of 1 is often the expected result and not a sign of trouble.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

class Analyse : public ::testing::Test {
  protected:
    TempDir home;

    // Puts "analyse" before the arguments and keeps configuration inside the temporary home; the
    // bus address and runtime folder are empty, so no desktop session is reached. Standard input
    // is /dev/null unless a test gives a file, so a read ends at once instead of waiting.
    ProcessResult Zelvic(const std::vector<std::string>& args,
                         const fs::path& input = "/dev/null") {
        std::vector<std::string> argv = {ZelvicExe().string(), "analyse"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv,
                          {"XDG_CONFIG_HOME=" + (home / "config").string(),
                           "HOME=" + home.path().string(),
                           "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="},
                          input);
    }

    // good.mp3 and, in sub/, damaged.mp3 with junk in the middle.
    void MakeFiles() {
        MakeLameMp3(home / "good.mp3", 3.0);
        fs::create_directories(home / "sub");
        std::string bytes = ReadFile(home / "good.mp3");
        // The junk pushes the second half back by 400 bytes. The letter j is 0x6A and a frame
        // header starts with 0xFF, so no frame can begin inside it: the reader loses its place
        // once, which gives the single sync error expected below.
        bytes.insert(bytes.size() / 2, std::string(400, 'j'));
        WriteFile(home / "sub" / "damaged.mp3", bytes);
        // A folder run passes over this file, but naming it directly is an error.
        WriteFile(home / "notes.txt", "text");
    }
};

} // namespace

TEST_F(Analyse, ExitStatus) {
    MakeFiles();
    const std::string good = (home / "good.mp3").string();
    const std::string damaged = (home / "sub" / "damaged.mp3").string();
    struct {
        const char* name;
        std::vector<std::string> args;
        // 0 when all files are good or help was asked for, 1 when at least one file is bad,
        // missing or of another type, 2 when the command line itself is wrong. One damaged file is
        // enough for 1, whatever else is good.
        int status;
    } cases[] = {
        {"a good file", {good}, 0},
        {"a good file, JSON", {"--json", good}, 0},
        {"a damaged file", {damaged}, 1},
        {"good and damaged", {good, damaged}, 1},
        {"a folder with a damaged file below", {home.path().string()}, 1},
        {"a missing file", {(home / "missing.mp3").string()}, 1},
        {"a file of another type", {(home / "notes.txt").string()}, 1},
        {"help", {"--help"}, 0},
        {"nothing to analyse", {}, 2},
        {"unknown option", {"--frobnicate", good}, 2},
        {"--report without a folder", {good, "--report"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult r = Zelvic(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.out << r.err;
    }
}

// A folder is reported file by file, however broken its files; a folder without any
// file to analyse says so and is no success.
TEST_F(Analyse, AFolderReportsEveryMatchingFileAndSaysWhenThereIsNone) {
    const fs::path broken = home / "broken", none = home / "none";
    fs::create_directories(broken);
    fs::create_directories(none);
    WriteFile(broken / "empty.mp3", "");
    WriteFile(broken / "junk.mp2", "abc");
    // The link's name matches but its target is never created. It belongs on standard error as a
    // file that cannot be opened, while the empty and the three-byte file were read and get a
    // rating on standard output.
    fs::create_symlink(home / "gone.mp3", broken / "dangling.mp3");
    WriteFile(none / "notes.txt", "text");

    auto r = Zelvic({broken.string()});
    EXPECT_EQ(r.exitCode, 1);
    for (const char* f : {"empty.mp3", "junk.mp2"})
        EXPECT_NE(r.out.find((broken / f).string() + ": bad; no MPEG audio frames"),
                  std::string::npos)
            << r.out;
    EXPECT_NE(r.err.find((broken / "dangling.mp3").string() + ": no such file or folder"),
              std::string::npos)
        << r.err;

    r = Zelvic({none.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no files found"), std::string::npos) << r.err;
    r = Zelvic({"--json", none.string()});
    EXPECT_EQ(r.exitCode, 1);
    // The output must be a whole JSON document even when nothing was found, so a script can parse
    // it before it looks at the status.
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_TRUE(doc["files"].empty());
    EXPECT_EQ(doc["summary"]["files"], 0);
}

// "-" takes the names from standard input, as find -print0 gives them with -0.
TEST_F(Analyse, NamesFromStandardInput) {
    MakeFiles();
    const fs::path list = home / "list";
    // The zero byte is added as a character, since a "\0" literal would add nothing. It ends each
    // name, the last one too. The second name is a folder, which is searched like one given as an
    // argument.
    WriteFile(list, (home / "good.mp3").string() + '\0' + (home / "sub").string() + '\0');
    const ProcessResult r = Zelvic({"-0", "-"}, list);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("good.mp3: good\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("damaged.mp3: medium"), std::string::npos) << r.out;
}

TEST_F(Analyse, LinesAndJsonNameTheFindings) {
    MakeFiles();
    const ProcessResult text = Zelvic({home.path().string()});
    EXPECT_NE(text.out.find("good.mp3: good\n"), std::string::npos) << text.out;
    // The text stops before the offset, which depends on the bytes the encoder wrote.
    EXPECT_NE(text.out.find("damaged.mp3: medium; 1 sync error at byte "), std::string::npos)
        << text.out;

    const ProcessResult r = Zelvic({"--json", (home / "sub" / "damaged.mp3").string()});
    const auto doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc["files"].size(), 1u);
    const auto& f = doc["files"][0];
    EXPECT_EQ(f["rating"], "medium");
    EXPECT_EQ(f["syncErrors"], 1);
    EXPECT_EQ(f["syncErrorOffsets"].size(), 1u);
    EXPECT_FALSE(f["truncatedLastFrame"].get<bool>());
    EXPECT_EQ(doc["summary"]["good"], 0);
}

TEST_F(Analyse, ReportsRenderForEveryFile) {
    MakeFiles();
    // The test does not create this folder; the command has to. Reports lie directly in it under
    // the name of the audio file, so sub/damaged.mp3 becomes damaged.html.
    const fs::path reports = home / "reports";
    const ProcessResult r = Zelvic({"--report", reports.string(), home.path().string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    for (const char* name : {"good.html", "damaged.html"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(reports / name));
        const ProcessResult lint =
            RunProcess({"xmllint", "--html", "--noout", "--nowarning", (reports / name).string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.err;
        EXPECT_NE(ReadFile(reports / name).find("MPEG Analysis Report"), std::string::npos);
    }
}

TEST_F(Analyse, AFLACFileTheToolCannotReadNamesNoUndefinedState) {
    MakeWave(home / "in.wav", 1.0);
    ASSERT_EQ(RunProcess({"flac", "-s", "-f", "-o", (home / "good.flac").string(),
                          (home / "in.wav").string()})
                  .exitCode,
              0);
    std::string bytes = ReadFile(home / "good.flac");
    // A FLAC stream starts with "fLaC". Changing the last letter keeps the length and the rest of
    // the file, so only the marker is wrong.
    bytes.replace(0, 4, "fLaX");
    WriteFile(home / "bad.flac", bytes);
    const ProcessResult text = Zelvic({(home / "bad.flac").string()});
    EXPECT_NE(text.out.find("bad; FLAC test failed: "), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("Undefined"), std::string::npos) << text.out;
    const auto doc = nlohmann::json::parse(Zelvic({"--json", (home / "bad.flac").string()}).out);
    // Without a result the state is an empty string, and the reason stands in error.
    EXPECT_EQ(doc["files"][0]["flac"]["state"], "");
    EXPECT_FALSE(doc["files"][0]["flac"]["error"].get<std::string>().empty());
}

} // namespace zelvic::test
