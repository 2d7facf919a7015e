#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace zelvic::ui {

// "Run this on the main thread and wait": a worker hands a function to the thread of
// a context object and waits until it has returned there, so that the window sees one
// consistent set of values while the worker stands still.
//
// Unlike a plain blocking queued call it can be abandoned: the main thread calls
// Abandon before it waits for the worker (or lets the context go), and a worker
// waiting in Run, or coming to it later, returns at once. So the two never wait for
// each other.
class TMainThreadCall {
  public:
    explicit TMainThreadCall(QObject* context);
    // Abandons.
    ~TMainThreadCall();
    TMainThreadCall(const TMainThreadCall&) = delete;
    TMainThreadCall& operator=(const TMainThreadCall&) = delete;

    // Runs f on the context's thread and returns once it has run there (true), or
    // once the call was abandoned (false; f then does not run). Called on the
    // context's own thread, f runs at once.
    bool Run(const std::function<void()>& f);
    // Main thread: pending and later calls return without running.
    void Abandon();

  private:
    struct TShared {
        std::mutex Lock;
        std::condition_variable Changed;
        bool Abandoned = false;
    };
    // Outlives every worker that calls Run (its owner abandons and joins them first).
    QObject* FContext;
    std::shared_ptr<TShared> FShared;
};

} // namespace zelvic::ui
