// zelvic convert running real jobs.

#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Tree(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(e.path());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class ConvertRun : public ::testing::Test {
  protected:
    TempDir home;
    fs::path config = home / "config";
    fs::path music = home / "music";
    fs::path out = home / "out";
    fs::path tmp = home / "tmp";

    void SetUp() override {
        for (const auto& p : {config, music, out, tmp})
            fs::create_directories(p);
    }
    std::vector<std::string> Env(const std::string& path = "") const {
        const char* p = std::getenv("PATH");
        return {"XDG_CONFIG_HOME=" + config.string(),
                "HOME=" + home.path().string(),
                "TMPDIR=" + tmp.string(),
                "DBUS_SESSION_BUS_ADDRESS=",
                "XDG_RUNTIME_DIR=",
                "PATH=" + (path.empty() ? std::string(p ? p : "") : path)};
    }
    ProcessResult Run(const std::vector<std::string>& args, const std::string& path = "") {
        std::vector<std::string> argv = {ZelvicExe().string(), "convert"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, Env(path));
    }
};

TEST_F(ConvertRun, ConvertsHostileNamesReportsBadOnesAndExitsByTheOutcome) {
    const std::vector<std::string> good = {"with blanks.wav", "It's \"quoted\".wav",
                                           "$(touch pwned).wav", "semi;colon `id`.wav",
                                           "Björk — Jóga.wav"};
    for (const auto& n : good)
        MakeWave(music / n, 0.3);
    WriteFile(music / "text.mp3", "Just words, no audio.\n");
    WriteFile(music / "empty.flac", "");
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(music))
        before[e.path()] = ReadFile(e.path());

    // The folder scan leaves empty files out: name that one.
    auto r = Run(
        {"--to", "ogg", "--out", out.string(), music.string(), (music / "empty.flac").string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "") << "quiet when stdout is not a terminal";
    for (const auto& bad : {"text.mp3", "empty.flac"}) {
        const std::string src = (music / bad).string();
        EXPECT_NE(r.err.find("zelvic convert: Unable to create source stream. File: " + src +
                             "\n"
                             "zelvic convert: The file's format is not recognised/supported.\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("not converted: " + src + ": The file's format is not recognised"),
                  std::string::npos);
    }
    for (const auto& n : good) {
        const fs::path o = out / fs::path(n).replace_extension(".ogg");
        EXPECT_TRUE(fs::exists(o)) << o;
    }
    EXPECT_EQ(Tree(out).size(), good.size());
    for (const auto& [file, bytes] : before)
        EXPECT_TRUE(ReadFile(file) == bytes) << file;
    EXPECT_FALSE(fs::exists(home / "pwned"));
    EXPECT_FALSE(fs::exists(music / "pwned"));
    EXPECT_EQ(Tree(tmp), std::vector<std::string>{}) << "nothing left in the temporary folder";

    // Every file converted: exit 0; an existing output is skipped, not failed.
    fs::remove(music / "text.mp3");
    fs::remove(music / "empty.flac");
    fs::create_directories(home / "out2");
    r = Run({"--to", "flac", "--out", (home / "out2").string(), music.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Tree(home / "out2").size(), good.size());
    r = Run({"--to", "flac", "--out", (home / "out2").string(), "--on-conflict", "skip",
             (music / "with blanks.wav").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("skipped (the output exists)"), std::string::npos) << r.err;
}

TEST_F(ConvertRun, MissingToolsAreNamedWithTheirPackagesBeforeTheRun) {
    const fs::path src = music / "a.wav";
    MakeWave(src, 0.2);
    const fs::path noTools = home / "no-tools";
    fs::create_directories(noTools);
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"--to", "mp3", "--gain", "track"},
         {"lame not found (Debian package lame)", "mp3gain not found (Debian package mp3gain)"}},
        {{"--to", "ogg", "--gain", "album"},
         {"oggenc not found (Debian package vorbis-tools)",
          "vorbisgain not found (Debian package vorbisgain)"}},
        {{"--to", "flac", "--gain", "on"},
         {"flac not found (Debian package flac)", "metaflac not found (Debian package flac)"}},
        {{"--to", "mpc"}, {"mpcenc not found (Debian package musepack-tools)"}},
        {{"--to", "wv", "--gain", "track"},
         {"wavpack not found (Debian package wavpack)",
          "wvgain not found (Debian package wavpack)"}},
    };
    const auto before = Tree(home.path());
    for (const auto& [args, messages] : cases) {
        auto a = args;
        a.insert(a.end(), {"--out", out.string(), src.string()});
        const auto r = Run(a, noTools.string());
        EXPECT_EQ(r.exitCode, 1) << args[1];
        for (const auto& m : messages)
            EXPECT_NE(r.err.find("zelvic convert: " + m), std::string::npos) << r.err;
    }
    // Only the program's own settings and logs appear; no run started.
    std::vector<std::string> after;
    for (const auto& n : Tree(home.path()))
        if (n.rfind(config.string(), 0) != 0) after.push_back(n);
    std::vector<std::string> expected;
    for (const auto& n : before)
        if (n.rfind(config.string(), 0) != 0) expected.push_back(n);
    EXPECT_EQ(after, expected);
}

TEST_F(ConvertRun, InterruptCancelsCleanly) {
    const fs::path src = music / "long.wav";
    MakeWave(src, 240);
    const std::string bytes = ReadFile(src);

    std::vector<std::string> env = Env();
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const auto name = kv.substr(0, kv.find('=') + 1);
        if (std::none_of(env.begin(), env.end(),
                         [&](const std::string& s) { return s.rfind(name, 0) == 0; }))
            env.push_back(kv);
    }
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {ZelvicExe().string(), "convert", "--to",  "flac",
                                     "--compression",      "8",       "--out", out.string(),
                                     src.string()};
    std::vector<char*> argp;
    for (auto& s : args)
        argp.push_back(s.data());
    argp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Once the work folder holds an output the encoder is busy.
    bool encoding = false;
    for (int i = 0; i < 600 && !encoding; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const auto& n : Tree(tmp))
            if (fs::path(n).extension() == ".flac" && fs::file_size(n) > 0) encoding = true;
    }
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(encoding) << "the run never got going";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(Tree(tmp), std::vector<std::string>{}) << "no work folder, no private copy";
    EXPECT_EQ(Tree(out), std::vector<std::string>{});
    EXPECT_TRUE(ReadFile(src) == bytes);
}

} // namespace zelvic::test
