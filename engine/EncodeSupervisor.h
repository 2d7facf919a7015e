#pragma once

#include "engine/EncodeThread.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zelvic {

// One consistent set of progress values, copied from the worker.
struct TEncodeProgress {
    TEncoderOperation EncoderOperation = eoUndefined;
    int CurrentFile = 0;
    int FileCount = 0;
    int Percent = 0;
    std::string TrackLength;
    std::string CurrentPosition;
    bool IsTrackGain = false;
    int ActiveSplitFile = 0;
    // Files converted at once (1: one after the other), how many of them are done, and
    // the ones being converted, in file order. With one job the current file is the
    // one running file while the files are converted.
    int Jobs = 1;
    int FilesDone = 0;
    std::vector<TRunningFile> Running;
};

// Runs one conversion: starts the encode thread, relays its progress, passes on pause,
// resume and cancel, and takes over its results when it ends. The front ends (the
// command line, the main window's wait thread) sit on top of it.
class TEncodeSupervisor {
  public:
    // Runs on the worker thread, which waits until it returns; a window hands the
    // update to its own thread from here.
    using TProgressHandler = std::function<void(const TEncodeProgress&)>;
    // Runs on the worker thread once the results are taken over.
    using TDoneHandler = std::function<void()>;

    // Copies the job and its file list.
    TEncodeSupervisor(const TEncodeParams& job, TEncodeFolders folders);
    // Cancels a run that is still going and waits for it.
    ~TEncodeSupervisor();
    TEncodeSupervisor(const TEncodeSupervisor&) = delete;
    TEncodeSupervisor& operator=(const TEncodeSupervisor&) = delete;

    void SetThreadMethod(TProgressHandler handler) { FThreadMethod = std::move(handler); }
    void SetOnDone(TDoneHandler handler) { FOnDone = std::move(handler); }
    // The default carries the tags with TTagTranscoder; an empty hook carries none.
    void SetTagTransfer(TTagTransferHook hook);
    // Passed on to the worker (see TFileDoneHook); set it before Start.
    void SetFileDone(TFileDoneHook hook) { FEncodeThread->SetFileDone(std::move(hook)); }

    void Start();
    // True once the run has ended and its results are here.
    bool WaitFor(std::chrono::milliseconds timeout);
    void Wait();
    bool Finished() const;

    void PauseThread();
    void UnpauseThread();
    // Tells the worker to end, keeping the files it finished or not (see
    // TEncodeThread::Terminate); it cleans up its work folder itself.
    void TerminateThread(bool keepFinished = false);
    bool Cancelled() const;

    // The last progress values (any thread).
    TEncodeProgress Progress() const;

    // After the run.
    const std::vector<std::string>& ErrorList() const { return FErrorList; }
    const TEncoderErrorList& ErrorFileList() const { return FErrorFileList; }
    // The lines of ErrorList that concern the run as a whole (see TEncodeThread).
    const std::vector<std::string>& RunErrorList() const { return FRunErrorList; }
    const TToolFileList& ResultList() const { return FResultList; }
    const TEncoderErrorList& TagFailures() const { return FTagFailures; }
    const TEncoderErrorList& TagsNotHeld() const { return FTagsNotHeld; }
    const std::vector<std::string>& DestList() const { return FDestList; }
    // The worker's work folder, kept when the run was cancelled.
    const std::string& LocalFolder() const { return FLocalFolder; }
    // How many entries converted.
    std::size_t ConvertedCount() const;

  private:
    void OnInternalThreadUpdate();
    void OnInternalThreadDone();

    std::unique_ptr<TEncodeThread> FEncodeThread;
    TProgressHandler FThreadMethod;
    TDoneHandler FOnDone;

    mutable std::mutex FLock;
    std::condition_variable FDoneEvent;
    bool FFinished = false;
    bool FCancelled = false;
    TEncodeProgress FProgress;

    std::vector<std::string> FErrorList;
    TEncoderErrorList FErrorFileList;
    TEncoderErrorList FTagFailures;
    TEncoderErrorList FTagsNotHeld;
    std::vector<std::string> FRunErrorList;
    TToolFileList FResultList;
    std::vector<std::string> FDestList;
    std::string FLocalFolder;
};

} // namespace zelvic
