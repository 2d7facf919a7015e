#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace zelvic {

// Where a child's standard handle goes: a file descriptor of ours, or one of these.
inline constexpr int kSpawnNullDevice = -1;
inline constexpr int kSpawnInherit = -2;

struct TSpawnOptions {
    int StdIn = kSpawnNullDevice;
    int StdOut = kSpawnNullDevice;
    int StdErr = kSpawnNullDevice;
    // A process group of its own, so that Ctrl+C in a terminal reaches only us and
    // we decide how the child ends.
    bool OwnProcessGroup = false;
};

// Starts argv[0] (looked up in PATH when it has no slash) with the given
// arguments; never through a shell. The child gets an empty signal mask and the
// default SIGPIPE back, whatever this process ignores. Returns the pid, or -1
// with the errno-style reason in *error.
pid_t SpawnProcess(const std::vector<std::string>& argv, const TSpawnOptions& options = {},
                   int* error = nullptr);

// Waits for a child, retrying after signals. Returns the wait status, or -1.
int WaitProcess(pid_t pid);

// A program run to its end with its output collected.
struct TCapturedRun {
    bool Started = false;
    int ExitCode = -1;  // -1 when it did not exit normally
    std::string Output; // standard output and error together, at most 1 MiB
    std::string Error;  // why it could not be started
};
// Runs argv (no shell) with stdin from the null device and waits for it.
TCapturedRun RunAndCapture(const std::vector<std::string>& argv);

} // namespace zelvic
