/*
 * Runs one conversion job on a TEncodeThread and gives callers a view of it they can read under a
 * lock. The worker's update handler turns its state into a TEncodeProgress, and its end handler
 * copies the error lists, output names and file list, then sets FFinished. FLock guards these
 * copies as they are written, and FDoneEvent wakes the waiters. Callbacks run after the lock is
 * released.
 */
#include "engine/EncodeSupervisor.h"

#include "engine/TagTranscoder.h"

#include <stdexcept>

namespace zelvic {

TEncodeSupervisor::TEncodeSupervisor(const TEncodeParams& job, TEncodeFolders folders)
    : FEncodeThread(std::make_unique<TEncodeThread>(job, std::move(folders))) {
    FEncodeThread->SetThreadMethod([this] { OnInternalThreadUpdate(); });
    // Default tag step: a failed result becomes an exception carrying its error text, while a
    // success returns what the output could not hold. SetTagTransfer replaces it.
    FEncodeThread->SetTagTransfer([](const std::string& source, const std::string& output) {
        const TTagTransferResult r = TTagTranscoder::TranscodeTags(source, output);
        if (!r.Ok) throw std::runtime_error(r.Error);
        return r.NotHeld;
    });
    FProgress.FileCount = FEncodeThread->FileCount();
    // Fills in the worker count before the first update arrives: Jobs 8 with 3 files gives 3.
    FProgress.Jobs = EffectiveJobs(job.Jobs, static_cast<std::size_t>(FProgress.FileCount));
}

TEncodeSupervisor::~TEncodeSupervisor() {
    // The worker's destructor cancels and joins; its end handler touches only members
    // that are still alive at that point.
    FEncodeThread.reset();
}

void TEncodeSupervisor::SetTagTransfer(TTagTransferHook hook) {
    FEncodeThread->SetTagTransfer(std::move(hook));
}

void TEncodeSupervisor::Start() {
    FEncodeThread->Start([this] { OnInternalThreadDone(); });
}

void TEncodeSupervisor::OnInternalThreadUpdate() {
    const TEncodeThread& w = *FEncodeThread;
    TEncodeProgress p;
    p.EncoderOperation = w.EncoderOperation();
    p.CurrentFile = w.CurrentFile();
    p.FileCount = w.FileCount();
    p.Percent = w.Percent();
    p.TrackLength = w.TrackLength();
    p.CurrentPosition = w.CurrentPosition();
    p.IsTrackGain = w.IsTrackGain();
    p.ActiveSplitFile = w.ActiveSplitFile();
    p.Jobs = w.Jobs();
    // With one worker the running list is built here: CurrentFile 2 while transcoding gives
    // FilesDone 2 and a single entry for file 2.
    if (p.Jobs > 1) {
        p.FilesDone = w.FilesDone();
        p.Running = w.RunningFiles();
    } else if (p.EncoderOperation == eoTranscoding || p.EncoderOperation == eoTranscodingTags) {
        p.FilesDone = p.CurrentFile;
        p.Running.push_back(
            {p.CurrentFile, p.EncoderOperation, p.Percent, p.CurrentPosition, p.TrackLength});
    }
    // Comes last to override the counts above, since the gain step counts as all files done.
    if (p.EncoderOperation == eoNormalizing) p.FilesDone = p.FileCount;
    {
        std::lock_guard<std::mutex> g(FLock);
        FProgress = p;
    }
    // Called outside FLock, so the handler may call Progress() without deadlocking on the
    // non-recursive mutex.
    if (FThreadMethod) FThreadMethod(p);
}

void TEncodeSupervisor::OnInternalThreadDone() {
    const TEncodeThread& w = *FEncodeThread;
    {
        std::lock_guard<std::mutex> g(FLock);
        FErrorList = w.ErrorList();
        FErrorFileList = w.ErrorFileList();
        FRunErrorList = w.RunErrorList();
        FTagFailures = w.TagFailures();
        FTagsNotHeld = w.TagsNotHeld();
        w.GetEncodedFileNames(FDestList);
        FResultList.CopyFrom(w.FileList());
        FFinished = true;
    }
    FDoneEvent.notify_all();
    if (FOnDone) FOnDone();
}

// Returns false on timeout; a run that has already finished returns true at once.
bool TEncodeSupervisor::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(FLock);
    return FDoneEvent.wait_for(lock, timeout, [this] { return FFinished; });
}

void TEncodeSupervisor::Wait() {
    {
        std::unique_lock<std::mutex> lock(FLock);
        FDoneEvent.wait(lock, [this] { return FFinished; });
    }
    // FFinished is set before FOnDone runs, so the flag alone does not mean the worker is through.
    FEncodeThread->WaitFor();
}

bool TEncodeSupervisor::Finished() const {
    std::lock_guard<std::mutex> g(FLock);
    return FFinished;
}

void TEncodeSupervisor::PauseThread() {
    FEncodeThread->Pause();
}

void TEncodeSupervisor::UnpauseThread() {
    FEncodeThread->Unpause();
}

void TEncodeSupervisor::TerminateThread(bool keepFinished) {
    // Once the worker is terminated, a later call changes nothing, not even with another
    // keepFinished.
    if (FEncodeThread->Terminated()) return;
    {
        std::lock_guard<std::mutex> g(FLock);
        FLocalFolder = FEncodeThread->InternalLocalFolder();
        FCancelled = true;
    }
    FEncodeThread->Terminate(keepFinished);
}

bool TEncodeSupervisor::Cancelled() const {
    std::lock_guard<std::mutex> g(FLock);
    return FCancelled;
}

TEncodeProgress TEncodeSupervisor::Progress() const {
    std::lock_guard<std::mutex> g(FLock);
    return FProgress;
}

std::size_t TEncodeSupervisor::ConvertedCount() const {
    std::size_t n = 0;
    for (const auto& e : FResultList.Items())
        n += e.Modified;
    return n;
}

} // namespace zelvic
