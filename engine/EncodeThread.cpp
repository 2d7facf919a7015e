/*
 * Takes one conversion job from its sources to its named outputs. Execute opens the log and guards
 * Run, which sets up decoding and the work folder, converts the files, runs the gain step, moves
 * the outputs out and tells the hook how files ended. One file at a time goes through a converter
 * on the run's own thread; several go to workers, whose outcomes are gathered in list order
 * afterwards. Pause, cancel and the keep-finished choice reach the run through FControl, which the
 * steps check between files. Per-entry data is kept in vectors that share the file list's index.
 */
#include "engine/EncodeThread.h"

#include "app/ACGlobal.h"
#include "app/Process.h"
#include "app/ShellWords.h"
#include "base/FileIO.h"
#include "engine/EncodeWorker.h"
#include "engine/EncoderCommand.h"
#include "engine/FileShare.h"
#include "engine/OutputNaming.h"
#include "engine/ReplayGainTags.h"
#include "engine/bass/Bass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <sys/wait.h>
#include <utility>

namespace zelvic {

namespace fs = std::filesystem;

namespace {

constexpr DWORD kFlagUnicode = 0x80000000;

// Starts argv as a new process in its own process group with no standard handles and
// waits for it. Returns the wait status, or -1 when it could not be started.
int ExecNewProcess(const std::vector<std::string>& argv) {
    TSpawnOptions options;
    // In a group of its own the child gets no signal sent to the run's group, such as the
    // interrupt of Ctrl+C in a terminal.
    options.OwnProcessGroup = true;
    const pid_t pid = SpawnProcess(argv, options);
    return pid < 0 ? -1 : WaitProcess(pid);
}

} // namespace

TEncodeFolders EncodeFoldersFromContext() {
    TACGlobal& g = ACGlobal();
    return {g.GetTempPath(), g.GetLogsFolder()};
}

std::string InitErrorText(int code) {
    switch (code) {
    case 1:
        return "There is insufficient memory.";
    case 3:
        return "There is no available device driver. The device may already be in use.";
    case 6:
        return "The specified format is not supported by the device. Try changing the freq and "
               "flags parameters.";
    case 14:
        return "The device has already been initialized.";
    case 21:
        return "Could not initialize 3D support.";
    case 23:
        return "Device is invalid.";
    case 39:
        return "DirectX (or ALSA) is not installed.";
    case -1:
        return "Some other mystery problem!";
    default:
        return "Code: " + std::to_string(code);
    }
}

TEncodeThread::TEncodeThread(const TEncodeParams& job, TEncodeFolders folders)
    : FEncodeParams(job), FFolders(std::move(folders)) {
    if (job.FileList) FFileList.CopyFrom(*job.FileList);
    // Named now, so that its name can be read from any thread while the run goes on.
    FLocalFolder = NewWorkFolderName(IncludeTrailingSeparator(FFolders.TempFolder));
    // The copy of the job must not point at the caller's list.
    FEncodeParams.FileList = &FFileList;
    // The per-entry vectors are sized from the copied list, so any valid entry index is valid in
    // them too; ReportFileDone relies on this and checks no bounds. A null job list leaves all of
    // them empty.
    FFileSeconds.assign(FFileList.Count(), 0.0);
    FFileReported.assign(FFileList.Count(), false);
    FLoudness.resize(FFileList.Count());
}

// An object destroyed while its run is going cancels it without keeping finished files. The join
// must come before the members go, because the thread uses them until it ends.
TEncodeThread::~TEncodeThread() {
    if (FThread.joinable()) {
        Terminate();
        FThread.join();
    }
    // Execute clears the flag and the file pointer after releasing what they stand for, so nothing
    // is released twice here.
    if (FBASSInited) BASS_Free();
    if (FLogFile) std::fclose(FLogFile);
}

// Assigning to a std::thread that is still joinable ends the process, so a second Start needs a
// WaitFor before it. The done callback runs outside Execute's handlers: an exception from it would
// end the process as well.
void TEncodeThread::Start(std::function<void()> onDone) {
    FThread = std::thread([this, done = std::move(onDone)] {
        Execute();
        if (done) done();
    });
}

// Returns at once when nothing was started or the thread is already joined. It must not be called
// from a callback on the run's own thread, which would then wait for itself.
void TEncodeThread::WaitFor() {
    if (FThread.joinable()) FThread.join();
}

void TEncodeThread::Pause() {
    // The run's own state is set before the lock is taken. If the workers are not in FWorkers yet,
    // ConvertFilesAtOnce finds the state when it installs them under the same lock; if they are,
    // the loop reaches them. The other order would let a pause fall between the two. Unpause and
    // Terminate follow the same order.
    FControl.Pause();
    std::lock_guard<std::mutex> w(FWorkersLock);
    for (auto& worker : FWorkers)
        worker->Pause();
}

void TEncodeThread::Unpause() {
    FControl.Unpause();
    std::lock_guard<std::mutex> w(FWorkersLock);
    for (auto& worker : FWorkers)
        worker->Unpause();
}

void TEncodeThread::Terminate(bool keepFinished) {
    // The choice to keep finished files stays in FControl, where Run looks at it after the file
    // phase; the workers are merely told to end.
    FControl.Terminate(keepFinished);
    std::lock_guard<std::mutex> w(FWorkersLock);
    for (auto& worker : FWorkers)
        worker->Terminate();
}

void TEncodeThread::Report() {
    if (FThreadMethod) FThreadMethod();
}

void TEncodeThread::GetEncodedFileNames(std::vector<std::string>& list) const {
    list.clear();
    for (const auto& e : FFileList.Items())
        list.push_back(e.OldFilename);
}

// Appends each line to the open file. Rewriting the whole file per line would make a
// long run's log cost grow with the square of its length.
void TEncodeThread::WriteLog(const std::string& text) {
    // The line is kept in memory whatever becomes of the file, so Log() stays complete after a
    // write error.
    FLog.push_back(text);
    if (FLogError || !FLogFile) return;
    // Flushing after each line leaves the log readable up to the last step if the process is
    // killed. After the first failure the file is closed and stays closed for the rest of the run.
    if (std::fputs(text.c_str(), FLogFile) < 0 || std::fputc('\n', FLogFile) == EOF ||
        std::fflush(FLogFile) != 0) {
        FLogError = true;
        std::fclose(FLogFile);
        FLogFile = nullptr;
    }
}

void TEncodeThread::RunFailed(const std::string& text) {
    // The text goes into both lists because ReportFileDone falls back to the last run error for a
    // file that has no reason of its own.
    FErrorList.push_back(text);
    FRunErrorList.push_back(text);
}

void TEncodeThread::StopRun(const std::string& why) {
    // The run's boundary: nothing escapes, and nothing half-done stays behind. What
    // the file being converted had left so far is kept before the run's own lines.
    TakeResult(static_cast<std::size_t>(FProgress.CurrentFile), FTurn);
    WriteLog("Unexpected failure: " + why);
    RunFailed("The conversion stopped: " + why);
    DeleteFolder(FLocalFolder);
}

void TEncodeThread::Execute() {
    if (!FFolders.LogsFolder.empty()) {
        const std::string name = IncludeTrailingSeparator(FFolders.LogsFolder) + "transcodelog.txt";
        // Mode "w" replaces the previous run's log. The "e" closes the descriptor on exec, so the
        // tools started by the run do not inherit it.
        FLogFile = std::fopen(name.c_str(), "we");
        if (!FLogFile) FLogError = true;
    }
    // On a thread made by Start, an exception that left Execute would end the whole process, so
    // both handlers turn it into a run error.
    try {
        Run();
    } catch (const std::exception& e) {
        StopRun(e.what());
    } catch (...) {
        StopRun("unknown error");
    }
    FWorkFolder.Release();
    // Run frees the library itself only when it gets to its last lines. A cancelled, failed or
    // thrown run arrives here with the flag still set.
    if (FBASSInited) BASS_Free();
    FBASSInited = false;
    if (FLogFile) std::fclose(FLogFile);
    FLogFile = nullptr;
}

void TEncodeThread::Run() {
    WriteLog("Start of encoding");
    // The order matters: when the decoder fails, the second call is skipped and no work folder is
    // made.
    if (!InitDecoder() || !CreateWorkFolder()) {
        for (std::size_t i = 0; i < FFileList.Count(); ++i)
            ReportFileDone(i);
        return;
    }
    ConvertFiles();
    if (!Terminated()) NormalizeFiles();
    if (Terminated() && !FControl.KeepFinished()) {
        // The user chose to keep nothing: every output goes with the work folder.
        WriteLog("Conversion cancelled");
        DeleteFolder(FLocalFolder);
        // Their outputs have just been deleted, so the entries must no longer count as converted.
        for (std::size_t i = 0; i < FFileList.Count(); ++i)
            FFileList.Item(i).Modified = false;
        return;
    }
    // A cancelled run keeps what it finished: only the file in progress was lost.
    if (Terminated()) WriteLog("Conversion cancelled; the converted files are kept");
    // The move comes before the reports because it can still turn a converted file into a failed
    // one, and the reports give the final name.
    MoveOutputsToFinalNames();
    // Files that failed earlier were told of then and are skipped by ReportFileDone. If file 0
    // converted, file 1 failed and a cancel came during file 2, file 1 was reported after its
    // turn, file 0 is reported here if its move succeeded, and file 2 is not reported.
    for (std::size_t i = 0; i < FFileList.Count(); ++i)
        if (!Terminated() || FFileList.Item(i).Modified) ReportFileDone(i);
    BASS_Free();
    FBASSInited = false;
}

void TEncodeThread::ConvertFiles() {
    const int jobs = EffectiveJobs(FEncodeParams.Jobs, FFileList.Count());
    if (jobs > 1) {
        ConvertFilesAtOnce(jobs);
        return;
    }
    TFileConverter converter(
        FEncodeParams, FLocalFolder, FControl, FProgress,
        [this](const std::string& line) { WriteLog(line); }, [this] { Report(); }, FTagTransfer);
    for (std::size_t i = 0; i < FFileList.Count() && !Terminated(); ++i) {
        // FTurn is a member and not a local so that StopRun can still collect what the file left
        // if Convert throws.
        if (!converter.Convert(i, FFileList.Item(i), FTurn)) break;
        TakeResult(i, FTurn);
        // A failure is final now. A converted file has to wait, as its output gets its final name
        // only after the gain step.
        if (!FFileList.Item(i).Modified && !Terminated()) ReportFileDone(i);
    }
}

// Adds what a file's turn left to the run's lists, and empties result.
void TEncodeThread::TakeResult(std::size_t i, TFileResult& result) {
    auto append = [](auto& to, auto& from) {
        to.insert(to.end(), std::make_move_iterator(from.begin()),
                  std::make_move_iterator(from.end()));
    };
    append(FErrorList, result.Errors);
    append(FErrorFileList, result.ErrorItems);
    append(FTagFailures, result.TagFailures);
    append(FTagsNotHeld, result.TagsNotHeld);
    // StopRun passes the index from the progress values, which need not name an entry: with an
    // empty list, index 0 is already out of range. The messages above are kept even then.
    if (i < FFileList.Count()) {
        FLoudness[i] = std::move(result.Loudness);
        FFileSeconds[i] = result.Seconds;
    }
    // Emptying the result keeps its lines from being added twice when StopRun takes FTurn again
    // after a turn that was already gathered.
    result = {};
}

void TEncodeThread::ConvertFilesAtOnce(int jobs) {
    WriteLog("Files converted at once: " + std::to_string(jobs));
    // The workers' lines reach this run's log one worker at a time while this thread
    // only waits for them.
    TFileShare share(FFileList.Count(), [this](const std::string& line) { WriteLog(line); });
    {
        // The slots have to exist before the first worker starts, since WorkerReport drops a
        // report whose slot is out of range.
        std::lock_guard<std::mutex> g(FReportLock);
        FJobs = jobs;
        FFilesDone = 0;
        FRunning.assign(static_cast<std::size_t>(jobs), {});
    }
    // The workers are built outside FWorkersLock, so a Pause or Terminate from another thread does
    // not wait for their construction.
    std::vector<std::unique_ptr<TEncodeWorker>> made;
    for (int k = 0; k < jobs; ++k)
        made.push_back(std::make_unique<TEncodeWorker>(
            FEncodeParams, FFileList, IncludeTrailingSeparator(FLocalFolder), share, FTagTransfer,
            [this, slot = static_cast<std::size_t>(k)](const TEncodeWorker& w) {
                WorkerReport(slot, w);
            }));
    // However this ends, no worker outlives the share it takes its files from.
    struct TJoinAll {
        // Declared after share, so it is destroyed first and the workers are waited for while the
        // share still exists.
        TEncodeThread& Run;
        ~TJoinAll() {
            std::vector<std::unique_ptr<TEncodeWorker>> ended;
            {
                std::lock_guard<std::mutex> g(Run.FWorkersLock);
                // While an exception unwinds, the workers are told to end first; otherwise the
                // wait below could last until they had converted the remaining files.
                if (std::uncaught_exceptions() > 0)
                    for (auto& w : Run.FWorkers)
                        w->Terminate();
                // Taking the workers out under the lock and waiting outside it means that Pause
                // and Terminate neither block during the wait nor touch a worker about to be
                // destroyed.
                ended.swap(Run.FWorkers);
            }
            for (auto& w : ended)
                w->WaitFor();
        }
    } joinAll{*this};
    {
        // A pause or cancel that came first holds for the workers too.
        std::lock_guard<std::mutex> g(FWorkersLock);
        FWorkers = std::move(made);
        for (auto& w : FWorkers) {
            if (IsPaused()) w->Pause();
            if (Terminated()) w->Terminate();
            w->Start();
        }
    }
    // Read without the lock: this thread alone changes the vector, and holding the lock here would
    // block Pause and Terminate until the last worker ended.
    for (auto& w : FWorkers)
        w->WaitFor();

    auto outcomes = share.TakeOutcomes();
    // Going by index puts the messages in list order whichever worker was quicker: if file 2 ended
    // before file 0, the lines of file 0 still come first. Failures are told of here, after the
    // workers have ended.
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        auto& o = outcomes[i];
        // An entry that no worker handed back, for instance after a cancel, keeps the values it
        // had in the list.
        if (!o.Delivered) continue;
        auto& e = FFileList.Item(i);
        e.OldFilename = o.Entry.OldFilename;
        e.Modified = o.Entry.Modified;
        e.CopyOriginalContents = o.Entry.CopyOriginalContents;
        TakeResult(i, o.Result);
        if (!e.Modified && !Terminated()) ReportFileDone(i);
    }
    {
        std::lock_guard<std::mutex> g(FReportLock);
        FFilesDone = static_cast<int>(share.DeliveredCount());
        FRunning.clear();
    }
    // Thrown only after the outcomes are gathered, so their messages are in the lists before
    // Execute catches this and StopRun adds its own.
    if (const std::string why = share.Failure(); !why.empty()) throw std::runtime_error(why);
}

void TEncodeThread::WorkerReport(std::size_t slot, const TEncodeWorker& w) {
    // Runs on the reporting worker's thread. The lock is held through Report, so the callback sees
    // one unchanging set of values, and a slow callback holds up the other workers' reports.
    std::lock_guard<std::mutex> g(FReportLock);
    if (slot >= FRunning.size()) return;
    const TConvertProgress& p = w.Progress();
    FRunning[slot] = {p.CurrentFile, p.Operation, p.Percent, p.CurrentPosition, p.TrackLength};
    FFilesDone = static_cast<int>(w.Share().DeliveredCount());
    // The single-file values follow the first file still running.
    const TRunningFile* first = nullptr;
    // With slots on file 5, idle and file 3, the values of file 3 are shown. When all slots are
    // idle the last values stay.
    for (const auto& r : FRunning)
        if (r.Operation != eoUndefined && (!first || r.File < first->File)) first = &r;
    if (first) {
        FProgress.Operation = first->Operation;
        FProgress.CurrentFile = first->File;
        FProgress.Percent = first->Percent;
        FProgress.CurrentPosition = first->CurrentPosition;
        FProgress.TrackLength = first->TrackLength;
    }
    Report();
}

std::vector<TRunningFile> TEncodeThread::RunningFiles() const {
    std::vector<TRunningFile> list;
    // Takes no lock: inside the progress callback the calling thread already holds FReportLock,
    // and locking it again would deadlock. That is why this belongs in the callback or after the
    // run.
    for (const auto& r : FRunning)
        if (r.Operation != eoUndefined) list.push_back(r);
    std::sort(list.begin(), list.end(),
              [](const TRunningFile& a, const TRunningFile& b) { return a.File < b.File; });
    return list;
}

bool TEncodeThread::InitDecoder() {
    WriteLog("Init BASS");
    if (!BASS_Init(-1, 44100, 0)) {
        RunFailed("Unable to initiate BASS engine. Code: " + InitErrorText(BASS_ErrorGetCode()));
        return false;
    }
    FBASSInited = true;
    BASS_SetConfig(1, 0);
    for (const char* plugin : {"bass_aac.dll", "bass_ape.dll", "bass_mpc.dll", "basscd.dll",
                               "bassflac.dll", "basswma.dll", "bass_alac.dll"}) {
        // A plugin that does not load never stops the run. Only for bassflac.dll is the reason
        // looked up, right after the call, because the next BASS call replaces the error code. A
        // missing bass_ape.dll therefore leaves no line in the log.
        if (BASS_PluginLoad(plugin, kFlagUnicode) || std::strcmp(plugin, "bassflac.dll") != 0)
            continue;
        switch (BASS_ErrorGetCode()) {
        case 2:
            WriteLog("BASS_ERROR_FILEOPEN");
            break;
        case 14:
            WriteLog("BASS_ERROR_ALREADY");
            break;
        case 41:
            WriteLog("BASS_ERROR_FILEFORM");
            break;
        case 43:
            WriteLog("BASS_ERROR_VERSION");
            break;
        default:
            break;
        }
    }
    WriteLog("Bass is inited");
    BASS_CD_SetInterface(0);
    return true;
}

bool TEncodeThread::CreateWorkFolder() {
    // Marked as this process's, so that a run that is killed leaves a folder the
    // next run can tell from a live one.
    if (const int err = FWorkFolder.Create(FLocalFolder); err != 0) {
        // Every file would fail the same way; say it once, and name each file.
        const std::string text =
            "Unable to create the work folder " + FLocalFolder + ": " + ErrnoReason(err);
        // Not added through RunFailed: each entry gets this text as its own reason below, so no
        // fallback to a run error is needed.
        FErrorList.push_back(text);
        for (const auto& e : FFileList.Items())
            FErrorFileList.push_back({e.Filename, text});
        return false;
    }
    RemoveAbandonedWorkFolders(IncludeTrailingSeparator(FFolders.TempFolder),
                               [this](const std::string& line) { WriteLog(line); });
    return true;
}

void TEncodeThread::MoveOutputsToFinalNames() {
    // An output that could not reach its final name is gone with the work folder: the
    // file did not convert, whatever the encoder did.
    for (const auto& failure :
         RenameEncodedFiles(FFileList, FEncodeParams, FLocalFolder,
                            [this](const std::string& line) { WriteLog(line); })) {
        auto& e = FFileList.Item(failure.Index);
        // From here the entry counts as failed, and ReportFileDone gives the text below as its
        // reason.
        e.Modified = false;
        const std::string text =
            "Unable to move the converted file to " + failure.FinalName + ": " + failure.Reason;
        FErrorList.push_back(text + ". File: " + e.Filename);
        FErrorFileList.push_back({e.Filename, text});
    }
    // Has to come after the moves, since whatever is still in the folder is lost with it.
    DeleteFolder(FLocalFolder);
}

void TEncodeThread::ReportFileDone(std::size_t index) {
    if (!FFileDone || FFileReported[index]) return;
    // Marked before the hook is called, so that later passes over the list cannot report the file
    // a second time.
    FFileReported[index] = true;
    const auto& e = FFileList.Item(index);
    TFileOutcome o;
    o.Index = index;
    o.Converted = e.Modified;
    o.Seconds = FFileSeconds[index];
    if (o.Converted) o.Output = e.OldFilename;
    // The last reason given for the file is the one that ended it.
    for (auto it = FErrorFileList.rbegin(); !o.Converted && it != FErrorFileList.rend(); ++it)
        if (it->Filename == e.Filename) {
            o.Reason = it->Error;
            break;
        }
    // With a decoder that failed to start, no file has an error of its own, so each gets the run's
    // message as its reason.
    if (!o.Converted && o.Reason.empty())
        o.Reason = FRunErrorList.empty() ? "not converted" : FRunErrorList.back();
    for (const auto& t : FTagFailures)
        if (t.Filename == e.Filename) o.Warnings.push_back("tags not carried: " + t.Error);
    for (const auto& t : FTagsNotHeld)
        if (t.Filename == e.Filename)
            o.Warnings.push_back("the new format cannot hold: " + t.Error);
    FFileDone(o);
}

void TEncodeThread::NormalizeFiles() {
    // The gain values are either written as tags or applied by an external tool, never both. Both
    // ways work on the outputs before they are moved to their final names.
    if (FEncodeParams.LoudnessGain) {
        WriteLoudnessTags();
        return;
    }
    const TGainStep gain = BuildGainStep(FEncodeParams, FFileList);
    if (!gain.Runs) return;
    FIsTrackGain = gain.IsTrackGain;
    auto run = [&](const TEncoderCommand& c) {
        WriteLog("Gain: " + c.Display);
        if (c.Argv.empty()) return;
        WriteLog("Run: " + JoinShellWords(c.Argv));
        const int status = ExecNewProcess(c.Argv);
        // A tool that fails is only logged, and the outputs still count as converted. The number
        // is the raw wait status, so an exit code of 1 appears as 256 on Linux; -1 means that the
        // tool could not be started.
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            WriteLog("Gain tool status: " + std::to_string(status));
    };
    if (gain.IsTrackGain) {
        const double count = static_cast<double>(gain.Commands.size());
        // A cancel takes effect between two commands, after the running tool has ended. The
        // percentage is reported before its command runs: three commands give 33, 67 and 100.
        for (std::size_t i = 0; i < gain.Commands.size() && !Terminated(); ++i) {
            FProgress.Operation = eoNormalizing;
            FProgress.CurrentFile = static_cast<int>(i);
            FProgress.Percent =
                static_cast<int>(std::lrint((static_cast<double>(i) + 1) / count * 100));
            Report();
            run(gain.Commands[i]);
        }
        return;
    }
    // Without track gain the commands form one step, shown at 100 percent from its start and not
    // checked for a cancel in between.
    FProgress.Operation = eoNormalizing;
    FProgress.Percent = 100;
    Report();
    for (const auto& c : gain.Commands)
        run(c);
}

void TEncodeThread::WriteLoudnessTags() {
    FIsTrackGain = false;
    // Only outputs that were written take part in the album.
    std::vector<const TLoudnessMeter*> meters(FFileList.Count(), nullptr);
    // The pointers are borrowed from FLoudness, which must stay unchanged while they are used. A
    // failed entry keeps a null, so positions still match the file list and values[i] belongs to
    // entry i.
    for (std::size_t i = 0; i < meters.size() && i < FLoudness.size(); ++i)
        if (FFileList.Item(i).Modified) meters[i] = FLoudness[i].get();
    const std::vector<TReplayGainValues> values = ReplayGainOf(meters);
    for (std::size_t i = 0; i < meters.size() && !Terminated(); ++i) {
        if (!meters[i]) continue;
        const auto& e = FFileList.Item(i);
        FProgress.Operation = eoNormalizing;
        FProgress.CurrentFile = static_cast<int>(i);
        // Counted over the whole list, including skipped entries: with four files of which the
        // second failed, the reports are 25, 75 and 100.
        FProgress.Percent = static_cast<int>(
            std::lrint(static_cast<double>(i + 1) * 100.0 / static_cast<double>(meters.size())));
        Report();
        const TReplayGainFieldList fields = ReplayGainFields(values[i]);
        std::string line = "Loudness: " + e.Filename;
        for (const auto& [name, value] : fields)
            line += "; " + name + " " + value;
        WriteLog(line);
        // The values are in the log by now, so they can be found there even when the output format
        // has no place for them.
        if (!HoldsReplayGain(e.OldFilename)) continue;
        if (const std::string why = WriteReplayGainTags(e.OldFilename, fields); !why.empty()) {
            // The output stands; the user hears that its gain values are missing.
            WriteLog("Loudness tags not written: " + why);
            // ReportFileDone turns this entry into a warning on a file that still counts as
            // converted.
            FTagFailures.push_back({e.Filename, "ReplayGain values not written: " + why});
        }
    }
}

} // namespace zelvic
