/*
 * Carries the supervisor's callbacks from its worker to the window's thread. Progress goes through
 * FMainThread.Run and holds the worker until the window's method has returned, while the end is
 * only posted to the event loop. The control methods pass straight on to the supervisor.
 */
#include "ui/EncodeWaitThread.h"

#include <QMetaObject>

namespace zelvic::ui {

TEncodeWaitThread::TEncodeWaitThread(const TEncodeParams& job, TEncodeFolders folders,
                                     QObject* parent)
    : QObject(parent), FMainThread(this),
      FSupervisor(std::make_unique<TEncodeSupervisor>(job, std::move(folders))) {
    FSupervisor->SetThreadMethod([this](const TEncodeProgress& p) {
        if (FThreadMethod) FMainThread.Run([&] { FThreadMethod(p); });
    });
    FSupervisor->SetOnDone([this] {
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT Done(); }, Qt::QueuedConnection);
    });
}

TEncodeWaitThread::~TEncodeWaitThread() {
    // In this order: a worker that waits for the main thread must not be waited for.
    FMainThread.Abandon();
    FSupervisor.reset();
}

// To be set before Start: the worker reads FThreadMethod without a lock.
void TEncodeWaitThread::SetThreadMethod(std::function<void(const TEncodeProgress&)> method) {
    FThreadMethod = std::move(method);
}

void TEncodeWaitThread::Start() {
    FSupervisor->Start();
}

void TEncodeWaitThread::PauseThread() {
    FSupervisor->PauseThread();
}

void TEncodeWaitThread::UnpauseThread() {
    FSupervisor->UnpauseThread();
}

void TEncodeWaitThread::TerminateThread(bool keepFinished) {
    FSupervisor->TerminateThread(keepFinished);
}

} // namespace zelvic::ui
