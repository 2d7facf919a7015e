// zelvic convert running real jobs.

#include "support/TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts the built zelvic program as a child process in a throwaway home folder and judges it by
// exit status, printed text and the files it leaves. Runs that simply finish go through the
// fixture and RunProcess. Runs that must be stopped halfway go through Spawn, either under a
// pseudo-terminal whose text a reader thread collects, or with the output dropped while the test
// watches the folders. Those tests follow one order: start, wait for a visible sign of progress,
// send the signal, reap the process, then look at the screen and the folders. Sources are made
// with ffmpeg or MakeWave, and their lengths are chosen so that the awaited moment can be met.
extern char** environ;

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

// Lists folders as well as files, with full paths in byte order, so an empty result proves that
// not even an empty folder was left. A missing folder throws instead of counting as empty.
std::vector<std::string> Tree(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(e.path());
    std::sort(names.begin(), names.end());
    return names;
}

// A short tone in the format the extension names, at the given sample rate, so that
// an output shows which source it came from.
void MakeTone(const fs::path& file, int rate) {
    fs::create_directories(file.parent_path());
    // ffmpeg picks the encoder by the file's extension. Each source gets its own rate because the
    // content is otherwise the same tone.
    const auto r = RunProcess(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=0.3:sample_rate=" + std::to_string(rate), file.string()});
    // A fatal assertion only leaves this function, which is why it returns void; the calling test
    // goes on.
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Reads the rate of the first audio stream as bare digits without the line end, so it compares
// directly with text such as "44100". If ffprobe prints nothing the result is empty and the
// comparison fails.
std::string SampleRate(const fs::path& file) {
    auto r = RunProcess({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                         "stream=sample_rate", "-of", "default=noprint_wrappers=1:nokey=1",
                         file.string()});
    while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r'))
        r.out.pop_back();
    return r.out;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The current environment with the given entries put first (replacing their names).
std::vector<std::string> WithEnvironment(std::vector<std::string> env) {
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        // The name keeps its '=', so that a given "PATH=" does not also suppress a variable whose
        // name merely begins with PATH.
        const auto name = kv.substr(0, kv.find('=') + 1);
        // An entry already in the list wins over the inherited one with the same name. Without
        // this check the child could receive a name twice and which value it sees would be up to
        // its lookup.
        if (std::none_of(env.begin(), env.end(),
                         [&](const std::string& s) { return s.rfind(name, 0) == 0; }))
            env.push_back(kv);
    }
    return env;
}

// Starts argv with the given standard output and error (a file name opened for
// writing); returns the process id.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env,
            const std::string& output) {
    // These arrays hold pointers into the strings of args and env. Both are parameters taken by
    // value, so they live until the function returns, and they must not be changed once the
    // pointers are taken. The closing null marks the end of each array for posix_spawn.
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> argp;
    for (auto& s : args)
        argp.push_back(s.data());
    argp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The file is opened without O_CREAT, so it must exist already, as a terminal or /dev/null
    // does.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_NOCTTY, 0);
    // The actions run in the child in the order they were added: descriptor 1 has to be open
    // before 2 can become its copy.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument has to be a path to the program. It
    // returns the error number itself, and a failure is handed on as -1. The child gets exactly
    // the environment passed here, which is why callers go through WithEnvironment.
    const int rc = ::posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// A run on a terminal of its own, where the progress line is drawn; what it draws is
// collected as it comes.
class TerminalRun {
  public:
    // Opens the master side here and gives the child the other side by name. If a step fails the
    // constructor returns early with FPid not positive and no thread started, so a test has to ask
    // Started() before it waits or stops.
    TerminalRun(std::vector<std::string> args, std::vector<std::string> env) {
        // Close-on-exec keeps the master side out of the child, and O_NOCTTY keeps the terminal
        // from becoming the test program's own.
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) return;
        FPid = Spawn(std::move(args), std::move(env), ::ptsname(FMaster));
        if (FPid <= 0) return;
        // The terminal's buffer is small, so something has to read it all the time; otherwise the
        // program would block while drawing its progress line.
        FReader = std::thread([this] {
            char buf[4096];
            for (;;) {
                const ssize_t n = ::read(FMaster, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break; // EIO once the program and its children are gone
                // The lock is taken after the read, not around it, so that WaitFor and Screen can
                // look at the text while the thread sits in a blocking read.
                std::lock_guard<std::mutex> l(FLock);
                FScreen.append(buf, static_cast<std::size_t>(n));
            }
        });
    }
    // Covers a test that leaves early through a fatal assertion. The run is killed and the reader
    // joined before the descriptor is closed, because the reader uses it and a thread still
    // joinable at destruction ends the whole test program.
    ~TerminalRun() {
        if (FPid > 0 && !FEnded) Stop(SIGKILL);
        if (FMaster >= 0) ::close(FMaster);
    }
    bool Started() const { return FPid > 0; }
    // Waits up to 30 s until seen(screen) holds.
    bool WaitFor(const std::function<bool(const std::string&)>& seen) {
        for (int i = 0; i < 600; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::lock_guard<std::mutex> l(FLock);
            // The text is everything drawn since the start, not just the current line. The
            // predicate runs with the lock held, so it must not call Screen(), which would lock
            // the same mutex again.
            if (seen(FScreen)) return true;
        }
        return false;
    }
    // Sends the signal and returns the wait status once the run has ended.
    int Stop(int signal) {
        ::kill(FPid, signal);
        // Reaping comes before joining: the reader stops once the child's side of the terminal is
        // closed, and joining it then makes the collected text complete. Call this once per run,
        // since the process id is no longer ours after waitpid.
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FEnded = true;
        if (FReader.joinable()) FReader.join();
        return status;
    }
    // Returns a copy made under the lock. After Stop it holds all that the run printed.
    std::string Screen() {
        std::lock_guard<std::mutex> l(FLock);
        return FScreen;
    }

  private:
    int FMaster = -1;
    pid_t FPid = -1;
    // Set once the process is reaped, so that the destructor does not signal an id the system may
    // have given to another process.
    bool FEnded = false;
    std::thread FReader;
    // Guards FScreen, which the reader thread appends to while the test searches it.
    std::mutex FLock;
    std::string FScreen;
};

// Waits until the work folder holds an output that is being written.
bool WaitUntilEncoding(const fs::path& tmp, const char* ext) {
    // At most 600 rounds of 50 ms, so about 30 seconds before giving up.
    for (int i = 0; i < 600; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The program creates and removes files during the walk. With an error code a vanished
        // folder ends this round instead of throwing, and the next round starts afresh.
        std::error_code ec;
        for (fs::recursive_directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ext && it->file_size(ec) > 0) return true;
    }
    return false;
}

} // namespace

// Gives each test its own home with separate folders for settings, sources, outputs and temporary
// work, so that a test can state what each of them must hold after a run. SetUp makes all four,
// since Tree throws on a missing folder.
class ConvertRun : public ::testing::Test {
  protected:
    // Has to stay the first member: the paths below are initialised from it in order of
    // declaration.
    TempDir home;
    fs::path config = home / "config";
    fs::path music = home / "music";
    fs::path out = home / "out";
    fs::path tmp = home / "tmp";

    void SetUp() override {
        for (const auto& p : {config, music, out, tmp})
            fs::create_directories(p);
    }
    // The variables that differ from the caller's environment. Settings and temporary files are
    // led into the test's home and the session variables are emptied. A non-empty path replaces
    // PATH, which lets a test hide the tools from the program.
    std::vector<std::string> Env(const std::string& path = "") const {
        // getenv gives null when PATH is not set, and a std::string must not be built from null.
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
    // Blanks, quotes, shell syntax and non-ASCII letters. If a name reached a shell unquoted, the
    // third one would create a file called pwned, which is looked for below.
    const std::vector<std::string> good = {"with blanks.wav", "It's \"quoted\".wav",
                                           "$(touch pwned).wav", "semi;colon `id`.wav",
                                           "Björk — Jóga.wav"};
    for (const auto& n : good)
        MakeWave(music / n, 0.3);
    WriteFile(music / "text.mp3", "Just words, no audio.\n");
    WriteFile(music / "empty.flac", "");
    // The bytes of each source, the two bad ones included, to prove afterwards that the run
    // changed none of them.
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(music))
        before[e.path()] = ReadFile(e.path());

    // The folder scan leaves empty files out: name that one.
    auto r = Run(
        {"--to", "ogg", "--out", out.string(), music.string(), (music / "empty.flac").string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "Output folder: " + out.string() + "\n")
        << "no progress when stdout is not a terminal, only where the outputs went";
    // One line per failed file, naming it once, with the reason.
    for (const auto& bad : {"text.mp3", "empty.flac"}) {
        const std::string src = (music / bad).string();
        EXPECT_NE(r.err.find("zelvic convert: " + src +
                             ": The file's format is not recognised/supported.\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(Count(r.err, src), 1u) << r.err;
    }
    // Two line ends for two bad files: nothing else was written to standard error.
    EXPECT_EQ(Count(r.err, "\n"), 2u) << r.err;
    for (const auto& n : good) {
        const fs::path o = out / fs::path(n).replace_extension(".ogg");
        EXPECT_TRUE(fs::exists(o)) << o;
    }
    // Tree counts folders too, so five entries mean the five outputs and no stray folder or
    // partial file.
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
    // The run before has already made "with blanks.flac" in out2, so the only input is skipped,
    // and a run that only skips still exits with 0.
    r = Run({"--to", "flac", "--out", (home / "out2").string(), "--on-conflict", "skip",
             (music / "with blanks.wav").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("skipped (the output exists)"), std::string::npos) << r.err;
}

// Short options, a list on standard input, and an input that is missing: that one is
// named and the others convert; the run fails.
TEST_F(ConvertRun, StdinListsShortOptionsAndAMissingInputAmongGoodOnes) {
    // The name with a line break cannot go into a list with one name per line; it waits for the
    // NUL-separated list further down.
    for (const char* n : {"a.wav", "c d.wav", "e\nf.wav"})
        MakeWave(music / n, 0.2);
    const fs::path list = home / "list";
    // The second name ends in a carriage return and a blank line follows. The exact messages
    // expected below show that the return is not taken as part of the name and the blank line is
    // not reported as an input.
    WriteFile(list, (music / "a.wav").string() + "\n" + (music / "gone.wav").string() + "\r\n\n" +
                        (music / "c d.wav").string() + "\n");
    // The value of -t is attached to its letter here, and the lone dash stands for the list on
    // standard input.
    std::vector<std::string> argv = {
        ZelvicExe().string(), "convert", "-tflac", "-o", out.string(), "-j", "2", "-v", "-"};
    auto r = RunProcess(argv, Env(), list);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err,
              "zelvic convert: " + (music / "gone.wav").string() + ": no such file or folder\n");
    // The full text is compared, so the order counts: the converted files appear as listed
    // although two jobs are allowed, and the folder line closes the output.
    EXPECT_EQ(r.out, (music / "a.wav").string() + " -> " + (out / "a.flac").string() + "\n" +
                         (music / "c d.wav").string() + " -> " + (out / "c d.flac").string() +
                         "\n" + "Output folder: " + out.string() + "\n");
    EXPECT_EQ(Tree(out), (std::vector<std::string>{out / "a.flac", out / "c d.flac"}));

    // NUL-separated names may hold line breaks; --quiet leaves stdout empty.
    WriteFile(list, (music / "e\nf.wav").string() + std::string(1, '\0'));
    // Letters can be bundled: -qo is -q followed by -o, which takes the next argument as its
    // value. The -nt further down works the same way.
    argv = {ZelvicExe().string(), "convert", "-t", "wav", "-qo", out.string(), "-0", "-"};
    r = RunProcess(argv, Env(), list);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::exists(out / "e\nf.wav"));

    // -n plans and changes nothing.
    const auto before = Tree(out);
    argv = {ZelvicExe().string(), "convert", "-nt", "mp3", "-o", out.string(), "-0", "-"};
    r = RunProcess(argv, Env(), list);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Searching backwards from position 0 can only match at the start, so this checks how the
    // output begins.
    EXPECT_EQ(r.out.rfind("Plan: 1 of 1 files to MP3", 0), 0u) << r.out;
    EXPECT_EQ(Tree(out), before);
}

// Without --out the outputs go to the music folder of the settings: the last line
// on the terminal says so.
TEST_F(ConvertRun, OnATerminalTheLastLineSaysWhereTheOutputsWent) {
    MakeWave(music / "a.wav", 0.2);
    const auto r =
        RunOnTerminal({ZelvicExe().string(), "convert", "-t", "flac", music / "a.wav"}, Env());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Not the folder music that holds the source: the two names differ in the case of the first
    // letter.
    const fs::path target = home / "Music";
    EXPECT_TRUE(fs::exists(target / "a.flac"));
    // The terminal turns each line feed into a carriage return and a line feed.
    const std::string last = "Output folder: " + target.string() + "\r\n";
    // Has to be fatal: with a shorter output the unsigned subtraction in the next check would wrap
    // around and substr would throw.
    ASSERT_GE(r.out.size(), last.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last) << r.out;
    EXPECT_NE(r.out.find("Converted 1 of 1 file in "), std::string::npos) << r.out;
}

// A folder beside the sources that cannot take the outputs fails the run before any
// work: no work folder, no encoder, no output. As root a read-only mount stands in for
// a folder without write permission.
TEST_F(ConvertRun, BesideAFolderThatCannotBeWrittenFailsBeforeAnyWork) {
    MakeWave(music / "a.wav", 0.2);
    std::vector<std::string> argv = {ZelvicExe().string(), "convert",      "-t", "flac",
                                     "--beside",           music / "a.wav"};
    if (::geteuid() == 0) {
        // A trial run tells whether this system allows a mount namespace at all, before the real
        // command depends on it.
        if (RunProcess({"unshare", "--mount", "true"}).exitCode != 0)
            GTEST_SKIP() << "no mount namespace for a read-only folder";
        // The word after the script becomes $0 and the music folder $1. The folder is bound onto
        // itself first, because only a mount can be made read-only. After the shift, "$@" is the
        // zelvic command, and exec lets its exit status through unchanged. The mount lives in the
        // namespace of this process and ends with it.
        argv.insert(argv.begin(), {"unshare", "--mount", "sh", "-c",
                                   "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" "
                                   "\"$1\" && shift && exec \"$@\"",
                                   "sh", music.string()});
    } else {
        fs::permissions(music, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const auto r = RunProcess(argv, Env());
    // Comes before the skip and the checks, which may leave the test, so that the folder can be
    // listed and removed again.
    fs::permissions(music, fs::perms::owner_all);
    // When mounting fails, the chain of && stops before zelvic starts, so there would be nothing
    // to judge.
    if (r.err.find("mount:") != std::string::npos) GTEST_SKIP() << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "zelvic convert: output folder: cannot write into '" + music.string() + "'\n");
    EXPECT_FALSE(fs::exists(music / "a.flac"));
    EXPECT_EQ(Tree(tmp), std::vector<std::string>{}) << "no work folder was made";
}

TEST_F(ConvertRun, MissingToolsAreNamedWithTheirPackagesBeforeTheRun) {
    const fs::path src = music / "a.wav";
    MakeWave(src, 0.2);
    const fs::path noTools = home / "no-tools";
    fs::create_directories(noTools);
    // Each case pairs the arguments with every message that must appear. Where gain is asked for,
    // the encoder and the gain tool are both missing, and one run has to name both.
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
        // The tools are looked up in an empty folder. The program itself still starts, because it
        // is called by its path.
        const auto r = Run(a, noTools.string());
        EXPECT_EQ(r.exitCode, 1) << args[1];
        for (const auto& m : messages)
            EXPECT_NE(r.err.find("zelvic convert: " + m), std::string::npos) << r.err;
    }
    // Only the program's own settings and logs appear; no run started.
    std::vector<std::string> after;
    // The settings folder is filtered from both lists by its prefix, so the comparison covers the
    // source, the output folder, the temporary folder and the rest of the home.
    for (const auto& n : Tree(home.path()))
        if (n.rfind(config.string(), 0) != 0) after.push_back(n);
    std::vector<std::string> expected;
    for (const auto& n : before)
        if (n.rfind(config.string(), 0) != 0) expected.push_back(n);
    EXPECT_EQ(after, expected);
}

TEST_F(ConvertRun, InterruptAndTerminateCancelCleanly) {
    const fs::path src = music / "long.wav";
    // Four minutes of audio at compression level 8 give the signal time to arrive while the
    // encoder is still working.
    MakeWave(src, 240);
    const std::string bytes = ReadFile(src);
    struct TCase {
        int Signal;
        int Status;
    };
    // The usual status for a run ended by a signal is 128 plus its number: 128 + 2 = 130 for
    // SIGINT and 128 + 15 = 143 for SIGTERM.
    for (const TCase c : {TCase{SIGINT, 130}, TCase{SIGTERM, 143}}) {
        SCOPED_TRACE(c.Signal);
        TerminalRun run({ZelvicExe().string(), "convert", "--to", "flac", "--compression", "8",
                         "--out", out.string(), src.string()},
                        WithEnvironment(Env()));
        ASSERT_TRUE(run.Started());
        const bool drawn = run.WaitFor([](const std::string& screen) {
            return screen.find("File 1 of 1") != std::string::npos;
        });
        // The run is stopped before the wait's result is checked. That way no process is left over
        // if the progress line never came, and the screen is complete when it is read.
        const int status = run.Stop(c.Signal);
        const std::string screen = run.Screen();
        ASSERT_TRUE(drawn) << "the run never got going";
        // The program has to catch the signal and exit by itself; a process that the signal killed
        // would fail here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.Status);
        // The message starts a line of its own, after the progress line.
        const auto at = screen.find("zelvic convert: cancelled");
        ASSERT_NE(at, std::string::npos) << screen;
        EXPECT_EQ(screen[at - 1], '\n') << screen;
        EXPECT_EQ(Tree(tmp), std::vector<std::string>{}) << "no work folder, no private copy";
        EXPECT_EQ(Tree(out), std::vector<std::string>{});
        EXPECT_TRUE(ReadFile(src) == bytes);
    }
}

// A cancel keeps the files finished before it, with their tags, and discards the one
// in progress; --cancel-discards keeps nothing, not even the folder the run made.
TEST_F(ConvertRun, CancelKeepsTheFinishedFilesUnlessToldToDiscardThem) {
    // The half-second file comes first and only one job runs, so it is finished before the long
    // one starts.
    const fs::path done = music / "done.flac";
    const auto made = RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "sine=frequency=440:duration=0.5", "-metadata",
                                  "title=Finished Song", done.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const fs::path longer = music / "long.wav";
    MakeWave(longer, 240);
    struct TCase {
        bool Discard;
        int Signal, Status;
        const char* Message;
    };
    // The two cases differ in the option and in the signal: keeping the finished file is checked
    // with SIGINT and discarding it with SIGTERM.
    for (const TCase c : {TCase{false, SIGINT, 130, "cancelled; 1 converted file kept"},
                          TCase{true, SIGTERM, 143, "cancelled; nothing of this run was kept"}}) {
        SCOPED_TRACE(c.Message);
        // Neither new nor sub exists beforehand, so the run has to make both. The discarding case
        // then expects even the outer one to be gone.
        const fs::path target = home / "new" / "sub";
        fs::remove_all(home / "new");
        // The encoder's slowest switches: the cancel lands on the second file.
        std::vector<std::string> args = {
            ZelvicExe().string(), "convert",      "--to", "mp3",   "--custom",
            "-q 0 -b 320",        "--jobs",       "1",    "--out", target.string(),
            done.string(),        longer.string()};
        if (c.Discard) args.push_back("--cancel-discards");
        TerminalRun run(args, WithEnvironment(Env()));
        ASSERT_TRUE(run.Started());
        // With one job, "File 2 of 2" on the screen means that the first file is done and the
        // second is in progress.
        const bool second = run.WaitFor([](const std::string& screen) {
            return screen.find("File 2 of 2") != std::string::npos;
        });
        const int status = run.Stop(c.Signal);
        const std::string screen = run.Screen();
        ASSERT_TRUE(second) << screen;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.Status);
        EXPECT_NE(screen.find(std::string("zelvic convert: ") + c.Message), std::string::npos)
            << screen;
        EXPECT_EQ(Tree(tmp), std::vector<std::string>{}) << "no work folder, no private copy";
        if (c.Discard) {
            EXPECT_FALSE(fs::exists(home / "new")) << "the folder the run made is gone";
            continue;
        }
        const fs::path kept = target / "done.mp3";
        EXPECT_EQ(Tree(target), std::vector<std::string>{kept.string()});
        // The title has to be in the kept file already, which shows that its tags were written
        // before the cancel and not at the end of the whole run.
        const auto tags =
            RunProcess({"ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of",
                        "default=noprint_wrappers=1:nokey=1", kept.string()});
        EXPECT_EQ(tags.out, "Finished Song\n");
        EXPECT_FALSE(DecodePcm(kept).empty());
    }
}

TEST_F(ConvertRun, SeveralFilesAtOnceWithABadOneInTheMiddle) {
    std::vector<fs::path> sources;
    for (const char* name : {"1", "2", "3", "4", "5", "6"}) {
        sources.push_back(music / (std::string(name) + ".wav"));
        // File 1 lasts 3 seconds and the other good ones half a second, so with three jobs later
        // files can finish before the first. The bad file sits among the first three and must not
        // stop the others.
        if (std::string(name) == "3")
            WriteFile(sources.back(), "no audio here");
        else
            MakeWave(sources.back(), std::string(name) == "1" ? 3 : 0.5);
    }
    const auto r = Run({"--to", "mp3", "--jobs", "3", "--out", out.string(), music.string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "zelvic convert: " + sources[2].string() +
                         ": The file's format is not recognised/supported.\n");
    for (const auto& s : sources) {
        const fs::path o = out / s.filename().replace_extension(".mp3");
        if (s == sources[2]) continue;
        EXPECT_FALSE(DecodePcm(o).empty()) << o;
    }
    // Six sources less the bad one leave five outputs.
    EXPECT_EQ(Tree(out).size(), 5u);
    EXPECT_EQ(Tree(tmp), std::vector<std::string>{});
}

TEST_F(ConvertRun, AnInterruptedParallelRunShowsItsFilesAndKeepsNothing) {
    for (const char* name : {"a", "b", "c"})
        MakeWave(music / (std::string(name) + ".wav"), 120);
    TerminalRun run({ZelvicExe().string(), "convert", "--to", "flac", "--compression", "8",
                     "--jobs", "2", "--out", out.string(), music.string()},
                    WithEnvironment(Env()));
    ASSERT_TRUE(run.Started());
    // Both running files on the line, with the files done of all.
    const bool drawn = run.WaitFor([](const std::string& screen) {
        // The screen keeps every redraw, so the search starts at the last "0 of 3 done". Both
        // names must follow it, which rules out a match put together from different redraws.
        const auto line = screen.rfind("0 of 3 done");
        return line != std::string::npos && screen.find("a.wav ", line) != std::string::npos &&
               screen.find("b.wav ", line) != std::string::npos;
    });
    const int status = run.Stop(SIGINT);
    const std::string screen = run.Screen();
    ASSERT_TRUE(drawn) << screen;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(screen.find("zelvic convert: cancelled"), std::string::npos) << screen;
    EXPECT_EQ(Tree(tmp), std::vector<std::string>{}) << "no work folder, no private copy";
    EXPECT_EQ(Tree(out), std::vector<std::string>{});
}

TEST_F(ConvertRun, AKilledRunsWorkFolderGoesWithTheNextRun) {
    // Two jobs, so that the workers' own folders lie inside the run's.
    const fs::path src = music / "long.wav";
    MakeWave(src, 240);
    MakeWave(music / "long2.wav", 240);
    const pid_t pid =
        Spawn({ZelvicExe().string(), "convert", "--to", "flac", "--compression", "8", "--jobs", "2",
               "--out", out.string(), src.string(), (music / "long2.wav").string()},
              WithEnvironment(Env()), "/dev/null");
    ASSERT_GT(pid, 0);
    // The result is kept and asserted only after the kill, so that a run that never got going is
    // not left behind. SIGKILL cannot be caught, so the program has no chance to tidy up.
    const bool encoding = WaitUntilEncoding(tmp, ".flac");
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(encoding) << "the run never got going";

    // All that the run leaves lies in its work folder, the private copy included.
    std::vector<fs::path> top;
    for (const auto& e : fs::directory_iterator(tmp))
        top.push_back(e.path());
    // This iterator does not descend, so one entry means that the two workers' folders lie inside
    // the run's folder and not beside it.
    ASSERT_EQ(top.size(), 1u) << ::testing::PrintToString(Tree(tmp));
    const fs::path work = top[0];
    bool copy = false;
    // The private copy is recognised by its extension and by having the same size as the source.
    for (const auto& e : fs::recursive_directory_iterator(work))
        copy = copy || (e.path().extension() == ".wav" && e.file_size() == fs::file_size(src));
    EXPECT_TRUE(copy) << ::testing::PrintToString(Tree(work));

    // Folders that carry no owner mark are not ours to remove, whatever their names.
    const fs::path unmarked = tmp / "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0}";
    fs::create_directory(unmarked);
    WriteFile(unmarked / "keep.flac", "x");
    fs::create_directory(tmp / "other");

    // Only a short file is converted now: the point is what the start of a new run removes, not
    // the conversion.
    MakeWave(music / "short.wav", 0.2);
    const auto r = Run({"--to", "flac", "--out", out.string(), (music / "short.wav").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(work)) << "the dead run's folder went when the next run started";
    // The list is in byte order: "other" comes before the name with the brace, since 'o' is 0x6F
    // and '{' is 0x7B.
    EXPECT_EQ(Tree(tmp), (std::vector<std::string>{(tmp / "other").string(), unmarked.string(),
                                                   (unmarked / "keep.flac").string()}));
}

// With the work folder on a file system of its own, the final move is a copy beside
// the output; a run killed in the middle of it leaves a hidden partial file, which
// the next run into that folder removes.
TEST_F(ConvertRun, APartialFileOfAKilledMoveGoesWithTheNextRun) {
    // A rename cannot cross file systems, so this mount forces the final move to copy. Mounting
    // needs privileges, hence the skip.
    if (::mount("none", tmp.c_str(), "tmpfs", 0, "size=512m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Unmounts however the test is left, by a skip or a fatal assertion too. As a local it is
    // destroyed before the fixture, so the mount is gone by the time the home folder goes.
    // MNT_DETACH works even while something still uses the mount.
    struct TUnmount {
        const fs::path& At;
        ~TUnmount() { ::umount2(At.c_str(), MNT_DETACH); }
    } unmount{tmp};
    const fs::path src = music / "long.wav";
    MakeWave(src, 240);
    // True while out holds a file whose name starts with ".long.wav.", the name under which the
    // move builds its copy. A read error counts as not found, since the folder changes during the
    // look.
    auto partial = [&] {
        std::error_code ec;
        for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().starts_with(".long.wav.")) return true;
        return false;
    };
    bool caught = false;
    // The copy lasts only a moment and can be missed, so up to five runs are tried.
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        const pid_t pid = Spawn({ZelvicExe().string(), "convert", "--to", "wav", "--no-verify",
                                 "--out", out.string(), src.string()},
                                WithEnvironment(Env()), "/dev/null");
        ASSERT_GT(pid, 0);
        // 60000 rounds of 500 microseconds give each attempt at least 30 seconds, with looks close
        // enough together to hit the short copy.
        for (int i = 0; i < 60000 && !caught; ++i) {
            caught = partial();
            // WNOHANG returns at once and gives the process id only when the run has ended; then
            // there is no move left to catch.
            if (!caught && ::waitpid(pid, nullptr, WNOHANG) == pid) break;
            if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // An attempt that got through leaves its finished output. Without this the next attempt
        // would meet an existing file, and the final listing would hold one name too many.
        fs::remove(out / "long.wav");
    }
    if (!caught) GTEST_SKIP() << "the move was never caught in the middle";
    ASSERT_TRUE(partial()) << "the killed move left its partial file";

    MakeWave(music / "short.wav", 0.2);
    const auto r = Run({"--to", "wav", "--out", out.string(), (music / "short.wav").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Tree shows hidden files as well, so this also proves that the partial file is gone.
    EXPECT_EQ(Tree(out), std::vector<std::string>{(out / "short.wav").string()});
    EXPECT_EQ(Tree(tmp), std::vector<std::string>{});
}

TEST_F(ConvertRun, ASourceIsNeverReplacedByItsOwnConversion) {
    const fs::path song = music / "song.mp3";
    MakeTone(song, 44100);
    const std::string bytes = ReadFile(song);
    const fs::path link = home / "link";
    fs::create_directory_symlink(music, link);
    // Five ways to arrive at the same target file: the folder itself, beside the source, a scan of
    // the folder, a symbolic link, and a path through a folder named sub that does not exist.
    // Comparing the paths as text would miss the last two.
    const std::vector<std::vector<std::string>> cases = {
        {"--out", music.string(), song.string()},
        {"--beside", song.string()},
        {"--out", music.string(), music.string()},
        {"--out", link.string(), song.string()},
        {"--out", (music / "sub" / "..").string(), (link / "song.mp3").string()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        auto a = args;
        // Overwrite is the policy that would allow the replacement, so here only the check for the
        // source itself stands in the way.
        a.insert(a.begin(), {"--to", "mp3", "--on-conflict", "overwrite"});
        const auto r = Run(a);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("skipped (the output would replace the source): "), std::string::npos)
            << r.err;
        EXPECT_TRUE(ReadFile(song) == bytes) << "the original is untouched";
        // Neither a second file nor the folder sub may have appeared.
        EXPECT_EQ(Tree(music), std::vector<std::string>{song.string()});
    }
    // Numbering gives the conversion a name of its own.
    const auto r =
        Run({"--to", "mp3", "--on-conflict", "number", "--out", link.string(), song.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadFile(song) == bytes);
    // The output was written through the link and is found in music, because both lead to the same
    // folder.
    EXPECT_EQ(SampleRate(music / "song (1).mp3"), "44100");
}

TEST_F(ConvertRun, OutputsOfOneRunNeverTakeEachOthersNames) {
    // In scan order: d1/a.mp3, d2/a.flac, d2/a.mp3; the rate tells the outputs apart.
    MakeTone(music / "d1" / "a.mp3", 22050);
    MakeTone(music / "d2" / "a.flac", 48000);
    MakeTone(music / "d2" / "a.mp3", 32000);
    const fs::path converted = music / "converted"; // inside the folder converted
    struct TCase {
        const char* Policy;
        std::vector<std::pair<std::string, std::string>> Outputs; // name, sample rate
        std::size_t Skipped;
    };
    // All three sources would become a.wv. The first in scan order takes the name; under overwrite
    // and skip the other two are skipped, since overwriting applies to older files and not to
    // outputs of the same run. Under number, d2/a.flac becomes "a (1).wv" with 48000 and d2/a.mp3
    // "a (2).wv" with 32000.
    const TCase cases[] = {
        {"overwrite", {{"a.wv", "22050"}}, 2},
        {"skip", {{"a.wv", "22050"}}, 2},
        {"number", {{"a (1).wv", "48000"}, {"a (2).wv", "32000"}, {"a.wv", "22050"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Policy);
        // Outputs of the case before would otherwise count as existing files and change the names.
        fs::remove_all(converted);
        const auto r = Run(
            {"--to", "wv", "--on-conflict", c.Policy, "--out", converted.string(), music.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Count(r.err, "skipped (another file of this run has the same output name): "),
                  c.Skipped)
            << r.err;
        std::vector<std::string> expected;
        for (const auto& [name, rate] : c.Outputs) {
            // The cases list their names in the order Tree returns them: "a (1).wv" comes before
            // "a.wv" because a blank sorts before a dot.
            expected.push_back((converted / name).string());
            EXPECT_EQ(SampleRate(converted / name), rate) << name;
        }
        EXPECT_EQ(Tree(converted), expected);
    }
    // The outputs inside the folder are not sources of the next run.
    const auto r = Run({"--to", "wv", "--on-conflict", "number", "--out", converted.string(),
                        "--dry-run", music.string()});
    // The numbering case has just left three outputs inside the scanned folder. If they were taken
    // as sources, the plan would speak of six files.
    EXPECT_NE(r.out.find("Plan: 3 of 3 files"), std::string::npos) << r.out;
}

} // namespace zelvic::test
