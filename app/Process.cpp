/*
 * Starts child programs through posix_spawnp and collects how they end. RunAndCapture builds on
 * the other two functions: SpawnProcess ties the child's output and error to one pipe, the pipe is
 * read to its end, and WaitProcess then reaps the child. Whoever calls SpawnProcess directly owns
 * the returned pid and has to wait for it, or the ended child stays a zombie.
 */
#include "app/Process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zelvic {

namespace {

// Only queues the action; it is carried out in the child. Inherit queues nothing, so target stays
// what it is here.
void RouteHandle(posix_spawn_file_actions_t& actions, int target, int source) {
    if (source == kSpawnInherit) return;
    if (source == kSpawnNullDevice)
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null",
                                         target == 0 ? O_RDONLY : O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, source, target);
}

} // namespace

pid_t SpawnProcess(const std::vector<std::string>& argv, const TSpawnOptions& options, int* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = ENOENT;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    RouteHandle(actions, 0, options.StdIn);
    RouteHandle(actions, 1, options.StdOut);
    RouteHandle(actions, 2, options.StdErr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.OwnProcessGroup) {
        // Group 0 means a new group whose id is the child's own pid.
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);

    // argv is const but the spawn call wants char*, so it points into this copy, which must stay
    // unchanged until the call returns.
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    argp.reserve(args.size() + 1);
    for (auto& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);

    pid_t pid = -1;
    // The reason is the return value, not errno.
    const int rc = ::posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        if (error) *error = rc;
        return -1;
    }
    return pid;
}

int WaitProcess(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

TCapturedRun RunAndCapture(const std::vector<std::string>& argv) {
    constexpr size_t kMaxOutput = 1 << 20;
    TCapturedRun run;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copies made by dup2 lack the flag
    // and stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.Error = std::strerror(errno);
        return run;
    }
    TSpawnOptions options;
    options.StdOut = fds[1];
    options.StdErr = fds[1];
    int error = 0;
    // Our write end is closed straight after this, or read would never see the end.
    const pid_t pid = SpawnProcess(argv, options, &error);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        run.Error = std::strerror(error);
        return run;
    }
    run.Started = true;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // The rest is read and dropped, so that the child never blocks on a full pipe.
        if (run.Output.size() < kMaxOutput)
            run.Output.append(buffer, std::min(size_t(got), kMaxOutput - run.Output.size()));
    }
    ::close(fds[0]);
    const int status = WaitProcess(pid);
    // An exit with 3 gives ExitCode 3; death by a signal leaves -1.
    if (status >= 0 && WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
    return run;
}

} // namespace zelvic
