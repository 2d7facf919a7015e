#include "ui/MainThreadCall.h"

#include <QMetaObject>
#include <QThread>

namespace zelvic::ui {

TMainThreadCall::TMainThreadCall(QObject* context)
    : FContext(context), FShared(std::make_shared<TShared>()) {}

TMainThreadCall::~TMainThreadCall() {
    Abandon();
}

bool TMainThreadCall::Run(const std::function<void()>& f) {
    if (QThread::currentThread() == FContext->thread()) {
        f();
        return true;
    }
    {
        std::lock_guard<std::mutex> g(FShared->Lock);
        if (FShared->Abandoned) return false;
    }
    auto done = std::make_shared<bool>(false);
    // The function is only touched while this call waits for it: an abandoned call
    // returns at once, and the queued part then finds it abandoned (both happen on
    // the main thread, so one comes strictly before the other).
    QMetaObject::invokeMethod(
        FContext,
        [shared = FShared, done, &f] {
            {
                std::lock_guard<std::mutex> g(shared->Lock);
                if (shared->Abandoned) return;
            }
            // The worker goes on even when f throws (the exception goes on to the
            // application's reporter).
            struct TRelease {
                TShared& S;
                bool& Done;
                ~TRelease() {
                    std::lock_guard<std::mutex> g(S.Lock);
                    Done = true;
                    S.Changed.notify_all();
                }
            } release{*shared, *done};
            f();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(FShared->Lock);
    FShared->Changed.wait(lock, [&] { return *done || FShared->Abandoned; });
    return *done;
}

void TMainThreadCall::Abandon() {
    std::lock_guard<std::mutex> g(FShared->Lock);
    FShared->Abandoned = true;
    FShared->Changed.notify_all();
}

} // namespace zelvic::ui
