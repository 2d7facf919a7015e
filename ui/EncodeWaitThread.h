#pragma once

#include "engine/EncodeSupervisor.h"
#include "ui/MainThreadCall.h"

#include <QObject>
#include <functional>
#include <memory>

namespace zelvic::ui {

// The window's side of a conversion: runs the core's supervisor, hands each progress
// update to the main thread while the worker waits, and reports the end there. The
// core knows nothing of Qt; this is the only place where its threads meet the window.
class TEncodeWaitThread : public QObject {
    Q_OBJECT
  public:
    // Copies the job and its file list.
    TEncodeWaitThread(const TEncodeParams& job, TEncodeFolders folders, QObject* parent = nullptr);
    // Lets a waiting worker go, then cancels a run that is still going and waits for it.
    ~TEncodeWaitThread() override;

    // Runs on the main thread for every update; the worker waits until it returns.
    void SetThreadMethod(std::function<void(const TEncodeProgress&)> method);
    void Start();
    void PauseThread();
    void UnpauseThread();
    // keepFinished: the files already converted are kept (see TEncodeThread::Terminate).
    void TerminateThread(bool keepFinished);

    // The run's results and state (after Done, the results are complete).
    const TEncodeSupervisor& Supervisor() const { return *FSupervisor; }

  Q_SIGNALS:
    // On the main thread, once the worker has ended and its results are here.
    void Done();

  private:
    std::function<void(const TEncodeProgress&)> FThreadMethod;
    TMainThreadCall FMainThread;
    std::unique_ptr<TEncodeSupervisor> FSupervisor;
};

} // namespace zelvic::ui
