#pragma once

#include "engine/EncodeParams.h"
#include "engine/FileConverter.h"
#include "engine/LoudnessMeter.h"
#include "engine/RunControl.h"
#include "engine/ToolFileList.h"
#include "engine/WorkFolder.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvic {

class TEncodeWorker;

// Where a run keeps its work files and its own log.
struct TEncodeFolders {
    std::string TempFolder; // work folders and private copies go here
    std::string LogsFolder; // "transcodelog.txt" is written here; empty: not written
};
// The folders of the installed application context (setting TempPath, the logs folder).
TEncodeFolders EncodeFoldersFromContext();

// How one file of a run ended.
struct TFileOutcome {
    std::size_t Index = 0; // of the entry in the run's list
    bool Converted = false;
    std::string Output; // the final name, when converted
    std::string Reason; // why not, when not
    std::vector<std::string> Warnings;
    double Seconds = 0; // the file's own turn: decoding, encoding, checking, tags
};
// Called on the worker once for each file as soon as its end is known: a failure
// right after its turn, a converted file once its output has its final name (after the
// gain step). Of a cancelled run, only the files that failed before the cancel and the
// finished files it keeps are told of.
using TFileDoneHook = std::function<void(const TFileOutcome&)>;

// A file that one of the workers of a run is converting at the moment.
struct TRunningFile {
    int File = 0; // index in the file list
    TEncoderOperation Operation = eoUndefined;
    int Percent = 0;
    std::string CurrentPosition;
    std::string TrackLength;
};

// Runs one job on a thread of its own: makes the run's work folder, has each file
// converted into it (TFileConverter), after the last file runs the gain step or
// writes the loudness values and moves the outputs to their final names, and keeps
// the run's log. Sources are only ever read.
//
// With more than one job (TEncodeParams::Jobs) the files are shared among that many
// workers (TEncodeWorker), each with its own work folder inside the run's and its own
// encoder process; the run gathers what they leave in file order, then runs the gain
// step and the moves once, as a run of one worker does.
//
// The progress values (EncoderOperation() to ActiveSplitFile()) are written by the
// thread that converts only; read them inside the progress callback, which runs on
// that thread while it waits, or after the run. Pause, Unpause and Terminate may be
// called from any thread.
class TEncodeThread {
  public:
    using TThreadMethod = std::function<void()>;

    // Copies the job and its file list (all entries); nothing runs yet.
    TEncodeThread(const TEncodeParams& job, TEncodeFolders folders);
    // Tells a running worker to end and waits for it.
    ~TEncodeThread();
    TEncodeThread(const TEncodeThread&) = delete;
    TEncodeThread& operator=(const TEncodeThread&) = delete;

    // Runs Execute on a new thread, then onDone on that thread once Execute has returned.
    void Start(std::function<void()> onDone = {});
    // Waits for the thread started by Start.
    void WaitFor();
    // The whole run on the calling thread.
    void Execute();

    void Pause();
    void Unpause();
    // Ends the run at the next check (a pause is left at once); the file in progress is
    // discarded. With keepFinished the files already converted, with their tags, are
    // moved to their final names (the gain step does not run); without it nothing is
    // moved. The work folder and private copy are removed either way.
    void Terminate(bool keepFinished = false);
    bool Terminated() const { return FControl.Terminated(); }
    bool IsPaused() const { return FControl.IsPaused(); }

    // Called on the worker whenever a phase starts or the whole percentage changes;
    // the worker goes on when it returns.
    void SetThreadMethod(TThreadMethod method) { FThreadMethod = std::move(method); }
    void SetTagTransfer(TTagTransferHook hook) { FTagTransfer = std::move(hook); }
    void SetFileDone(TFileDoneHook hook) { FFileDone = std::move(hook); }

    TEncoderOperation EncoderOperation() const { return FProgress.Operation; }
    int CurrentFile() const { return FProgress.CurrentFile; }
    int FileCount() const { return static_cast<int>(FFileList.Count()); }
    const std::string& TrackLength() const { return FProgress.TrackLength; }
    int Percent() const { return FProgress.Percent; }
    const std::string& CurrentPosition() const { return FProgress.CurrentPosition; }
    bool IsTrackGain() const { return FIsTrackGain; }
    int ActiveSplitFile() const { return FProgress.ActiveSplitFile; }
    const std::string& EncodedFileName() const { return FProgress.EncodedFileName; }
    // While several workers convert: how many, the files handed back so far and the
    // files being converted, in file order (Jobs() is 1 and the rest empty otherwise).
    int Jobs() const { return FJobs; }
    int FilesDone() const { return FFilesDone; }
    std::vector<TRunningFile> RunningFiles() const;
    // The run's work folder (named when the object is made; any thread).
    const std::string& InternalLocalFolder() const { return FLocalFolder; }

    // After the run. ErrorList holds every error line; a file that failed has one
    // item in ErrorFileList with the reason; RunErrorList holds the lines of ErrorList
    // that concern the run as a whole (the decoding library failed, the run stopped).
    const std::vector<std::string>& ErrorList() const { return FErrorList; }
    const TEncoderErrorList& ErrorFileList() const { return FErrorFileList; }
    const std::vector<std::string>& RunErrorList() const { return FRunErrorList; }
    const TToolFileList& FileList() const { return FFileList; }
    // The sources whose tags did not reach their output (the output itself stands).
    const TEncoderErrorList& TagFailures() const { return FTagFailures; }
    // The sources with properties their output could not hold, the names joined by ", ".
    const TEncoderErrorList& TagsNotHeld() const { return FTagsNotHeld; }
    const std::vector<std::string>& Log() const { return FLog; }
    // Every entry's OldFilename: after the run the final output names.
    void GetEncodedFileNames(std::vector<std::string>& list) const;

  private:
    void Run();
    // The file phase: one file after the other, or shared among workers.
    void ConvertFiles();
    void ConvertFilesAtOnce(int jobs);
    void TakeResult(std::size_t index, TFileResult& result);
    void WorkerReport(std::size_t slot, const TEncodeWorker& worker);
    // The steps of a run.
    bool InitDecoder();
    bool CreateWorkFolder();
    void MoveOutputsToFinalNames();
    void WriteLog(const std::string& text);
    void Report();
    void ReportFileDone(std::size_t index);
    void NormalizeFiles();
    // Writes the ReplayGain values measured while the files were encoded.
    void WriteLoudnessTags();
    void RunFailed(const std::string& text);
    void StopRun(const std::string& why);

    TEncodeParams FEncodeParams;
    TToolFileList FFileList;
    TEncodeFolders FFolders;
    TRunControl FControl;

    std::string FLocalFolder;
    TWorkFolder FWorkFolder;
    TConvertProgress FProgress;
    // The file one after the other is at; what it has left so far.
    TFileResult FTurn;
    // The loudness of each entry's audio, by entry index (with LoudnessGain).
    std::vector<std::unique_ptr<TLoudnessMeter>> FLoudness;
    bool FIsTrackGain = false;
    TThreadMethod FThreadMethod;
    TTagTransferHook FTagTransfer;
    TFileDoneHook FFileDone;
    std::vector<double> FFileSeconds;
    std::vector<bool> FFileReported;
    TEncoderErrorList FTagFailures;
    TEncoderErrorList FTagsNotHeld;

    std::vector<std::string> FErrorList;
    TEncoderErrorList FErrorFileList;
    std::vector<std::string> FRunErrorList;
    std::vector<std::string> FLog;
    std::FILE* FLogFile = nullptr;
    bool FLogError = false;
    bool FBASSInited = false;

    std::thread FThread;

    // The workers, while they live.
    std::mutex FWorkersLock;
    std::vector<std::unique_ptr<TEncodeWorker>> FWorkers;
    std::mutex FReportLock; // one worker's report at a time
    int FJobs = 1;
    int FFilesDone = 0;
    std::vector<TRunningFile> FRunning; // one slot per worker; Operation eoUndefined: idle
};

// The texts of the decoding library's error codes as the run reports them.
std::string InitErrorText(int code); // "Code: %d" for codes without a text

} // namespace zelvic
