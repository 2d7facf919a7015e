/*
 * Turns SIGINT and SIGTERM into a flag that running code can poll, and supplies the terminal width
 * and a time text for display.
 */
#include "cli/Terminal.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zelvic::cli {

volatile std::sig_atomic_t gInterrupted = 0;

namespace {

extern "C" void OnInterrupt(int signal) {
    // Storing to a volatile sig_atomic_t is one of the few things a signal handler may do.
    gInterrupted = signal;
}

} // namespace

TInterruptScope::TInterruptScope() {
    // Cleared before the handlers are in place, so that a signal arriving right after them is not
    // lost.
    gInterrupted = 0;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    // Interrupted system calls that can be restarted go on instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &FOldInt);
    sigaction(SIGTERM, &sa, &FOldTerm);
}

TInterruptScope::~TInterruptScope() {
    sigaction(SIGINT, &FOldInt, nullptr);
    sigaction(SIGTERM, &FOldTerm, nullptr);
}

int TerminalWidth() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20) return ws.ws_col;
    return 80;
}

std::string Elapsed(std::chrono::steady_clock::duration d) {
    const long s = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
    char text[32];
    // 3725 seconds give 1:02:05, 65 seconds 1:05.
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace zelvic::cli
