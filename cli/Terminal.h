#pragma once

#include <chrono>
#include <csignal>
#include <signal.h>
#include <string>

namespace zelvic::cli {

// The signal that asked a run to end; 0 while none has.
extern volatile std::sig_atomic_t gInterrupted;

// Ctrl+C and a polite kill set gInterrupted for the run to notice; the previous
// handlers come back when the run ends.
class TInterruptScope {
  public:
    TInterruptScope();
    ~TInterruptScope();
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;

  private:
    struct sigaction FOldInt {};
    struct sigaction FOldTerm {};
};

// Columns of the terminal on stdout; 80 when it does not say.
int TerminalWidth();
// "m:ss", or "h:mm:ss" from an hour on.
std::string Elapsed(std::chrono::steady_clock::duration d);

} // namespace zelvic::cli
