#include "engine/RunControl.h"

namespace zelvic {

void TRunControl::Pause() {
    std::lock_guard<std::mutex> g(FLock);
    FRun = false;
    FIsPaused = true;
}

void TRunControl::Unpause() {
    {
        std::lock_guard<std::mutex> g(FLock);
        FRun = true;
        FIsPaused = false;
    }
    FEvent.notify_all();
}

void TRunControl::Terminate() {
    {
        std::lock_guard<std::mutex> g(FLock);
        FTerminated = true;
    }
    FEvent.notify_all();
}

void TRunControl::WaitIfPaused() {
    std::unique_lock<std::mutex> lock(FLock);
    FEvent.wait(lock, [this] { return FRun || FTerminated.load(); });
}

} // namespace zelvic
