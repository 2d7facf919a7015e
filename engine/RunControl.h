#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zelvic {

// The pause and stop of a run, set from any thread and checked by the thread that
// converts.
class TRunControl {
  public:
    void Pause();
    void Unpause();
    // Leaves a pause at once: a stop while paused must end the wait. keepFinished: the
    // run keeps the files finished before the stop; the first stop decides.
    void Terminate(bool keepFinished = false);
    bool Terminated() const { return FTerminated.load(); }
    bool KeepFinished() const { return FKeepFinished.load(); }
    bool IsPaused() const { return FIsPaused.load(); }
    // Returns once the run is not paused or has been stopped.
    void WaitIfPaused();

  private:
    std::mutex FLock;
    std::condition_variable FEvent;
    bool FRun = true; // manual reset: set means run
    std::atomic<bool> FIsPaused{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FKeepFinished{false};
};

} // namespace zelvic
