/*
 * Gives tests their scratch folders, child processes and audio material. Both process runners
 * build argument and environment arrays with the same two local helpers, collect output until the
 * child's side closes, and only then reap the child. The audio makers and the decoder are thin
 * layers over RunProcess that call ffmpeg and lame. Failures surface differently: the makers
 * throw, RunChecked and Python fail the current test, and RunProcess leaves the child's exit code
 * for its caller to judge.
 */
#include "support/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zelvic::test {

namespace fs = std::filesystem;

// The process id and a random number keep test programs running side by side apart.
// create_directory returns false for a folder that already exists, so another test's folder is not
// adopted; a new number is tried instead.
TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = fs::temp_directory_path() /
                         ("zelvic-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary test folder");
}

// Every call here takes an error_code, because an exception leaving a destructor would end the
// test program.
TempDir::~TempDir() {
    std::error_code ec;
    // Folders made read-only by a test must not block the clean-up.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // The right is added before the iterator steps on, since that step is what opens this
        // folder and descends into it.
        if (it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

namespace {

// The current environment with extraEnv's "NAME=value" entries in place of their names.
std::vector<std::string> Environment(const std::vector<std::string>& extraEnv) {
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        envStore.emplace_back(*e);
    for (const auto& kv : extraEnv) {
        // The name keeps its '=' so that only the exact variable is replaced: "PATH=/x" removes
        // "PATH=/usr/bin" but leaves "PATHS=1". Each entry therefore needs its '='.
        const auto name = kv.substr(0, kv.find('=') + 1);
        std::erase_if(envStore, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
        envStore.push_back(kv);
    }
    return envStore;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// the exec or spawn call is done. The closing null is how exec finds the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

ProcessResult RunOnTerminal(const std::vector<std::string>& argv,
                            const std::vector<std::string>& extraEnv) {
    // The arrays are built before the fork, so the child has only to exec. It reaches _exit(127),
    // the shell's code for a command not found, when exec fails.
    std::vector<std::string> envStore = Environment(extraEnv);
    std::vector<std::string> args = argv;
    std::vector<char*> envp = Pointers(envStore), argp = Pointers(args);
    // A fixed window size keeps output that depends on the terminal's width the same on every
    // machine.
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 100;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        ::execvpe(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ProcessResult result;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // EIO once the child has closed the terminal
        result.out.append(buf, static_cast<size_t>(n));
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal is reported as a shell does it: SIGSEGV, signal 11, gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv, const fs::path& stdinFile) {
    ProcessResult result;
    // With O_CLOEXEC the child keeps just the copies made on descriptors 1 and 2; dup2 clears the
    // flag on those. A stray write end inherited by some other child would hold back the end of
    // file.
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    std::vector<std::string> envStore = Environment(extraEnv);
    std::vector<std::string> args = argv;
    std::vector<char*> envp = Pointers(envStore), argp = Pointers(args);

    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    // The parent's write ends must be closed before reading, or the pipes would never report end
    // of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // posix_spawnp returns the error number instead of setting errno. No child exists to wait for,
    // and exitCode stays at -1.
    if (rc != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        result.err = std::string("spawn failed: ") + std::strerror(rc);
        return result;
    }

    // Both pipes are watched together: reading one to its end first could deadlock with a child
    // blocked on the other, full one.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    char buf[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up can come without POLLIN, so it must lead to a read too; that read returns
            // 0 and closes the pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// A failed ASSERT returns from this function only; the calling test goes on unless it checks
// HasFatalFailure.
void RunChecked(const std::vector<std::string>& argv) {
    const auto r = RunProcess(argv);
    ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
}

// EXPECT is used because gtest's ASSERT macros do not work in a function that returns a value.
std::string Python(const std::string& code, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", code};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = RunProcess(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

// The '|' separates the channels: 440 Hz with noise on the left, 660 Hz on the right. One second
// is 44100 * 2 * 2 = 176400 bytes of samples.
void MakeWave(const fs::path& file, double seconds) {
    const auto r =
        RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "aevalsrc=0.5*sin(2*PI*440*t)+0.05*random(0)|0.4*sin(2*PI*660*t+1):s=44100:d=" +
                        std::to_string(seconds),
                    "-c:a", "pcm_s16le", file.string()});
    if (r.exitCode != 0)
        throw std::runtime_error("ffmpeg could not make " + file.string() + ": " + r.err);
}

// The intermediate wave lies beside the result, "a.mp3.wav" for "a.mp3", and is removed before the
// exit code is looked at, so a failed lame run does not leave it behind.
void MakeLameMp3(const fs::path& file, double seconds, const std::vector<std::string>& lameArgs) {
    const fs::path wav = file.string() + ".wav";
    MakeWave(wav, seconds);
    std::vector<std::string> argv = {"lame", "--quiet", "-b", "128"};
    argv.insert(argv.end(), lameArgs.begin(), lameArgs.end());
    argv.push_back(wav.string());
    argv.push_back(file.string());
    const auto r = RunProcess(argv);
    fs::remove(wav);
    if (r.exitCode != 0)
        throw std::runtime_error("lame could not make " + file.string() + ": " + r.err);
}

// FFmpeg can complain about damaged input and still exit 0, so errors receives its messages in
// that case too. A caller wanting a faultless decode checks that errors is empty.
std::string DecodePcm(const fs::path& file, std::string* errors) {
    const auto r = RunProcess(
        {"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:a:0", "-f", "s16le", "-"});
    if (errors)
        *errors = r.exitCode == 0 ? r.err : "exit " + std::to_string(r.exitCode) + ": " + r.err;
    return r.out;
}

fs::path ZelvicExe() {
    return fs::path(ZELVIC_BIN_DIR) / "zelvic";
}

} // namespace zelvic::test
