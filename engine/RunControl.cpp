/*
 * Holds the converting thread on a condition variable during a pause; the flags change under the
 * mutex, so no wake-up is missed.
 */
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

void TRunControl::Terminate(bool keepFinished) {
    {
        std::lock_guard<std::mutex> g(FLock);
        if (!FTerminated) FKeepFinished = keepFinished;
        FTerminated = true;
    }
    FEvent.notify_all();
}

void TRunControl::WaitIfPaused() {
    std::unique_lock<std::mutex> lock(FLock);
    // Tested again after each wake: a Pause soon after Unpause can keep the thread waiting.
    FEvent.wait(lock, [this] { return FRun || FTerminated.load(); });
}

} // namespace zelvic
