#include "engine/EncodeThread.h"

#include "app/ACGlobal.h"
#include "app/Process.h"
#include "app/ShellWords.h"
#include "base/Ascii.h"
#include "base/FileIO.h"
#include "engine/EncoderCommand.h"
#include "engine/OutputNaming.h"
#include "engine/ReplayGainTags.h"
#include "engine/bass/Bass.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <stdexcept>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace zelvic {

namespace fs = std::filesystem;

namespace {

constexpr DWORD kPassBytes = 20000;
constexpr DWORD kFlagWaveFile = 0x80000040; // UTF-16 name, write a WAV file
constexpr DWORD kFlagProcess = 0x80040000;  // UTF-16 name, ends with the stream
constexpr DWORD kFlagUnicode = 0x80000000;

std::string MinutesSeconds(double seconds) {
    // Halves to the even neighbour, as every rounding of the program.
    const long total = std::lrint(seconds < 0 ? 0 : seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%.2ld:%.2ld", total / 60, total % 60);
    return text;
}

// Starts argv as a new process in its own process group with no standard handles and
// waits for it. Returns the wait status, or -1 when it could not be started.
int ExecNewProcess(const std::vector<std::string>& argv) {
    TSpawnOptions options;
    options.OwnProcessGroup = true;
    const pid_t pid = SpawnProcess(argv, options);
    return pid < 0 ? -1 : WaitProcess(pid);
}

// The PCM format an external encoder is fed: 0 keeps the source's.
void EncoderInputFormat(TEncoderMode mode, DWORD rate, DWORD chans, DWORD& outRate,
                        DWORD& outChans) {
    outRate = 0;
    outChans = 0;
    switch (mode) {
    case emToMP3: // LAME resamples by itself but takes at most two channels
        if (chans > 2) outChans = 2;
        break;
    case emToMPC: // the Musepack encoder knows four rates and two channels
        if (chans > 2) outChans = 2;
        if (rate != 32000 && rate != 37800 && rate != 44100 && rate != 48000)
            outRate = rate <= 44100 ? 44100 : 48000;
        break;
    default:
        break;
    }
}

// Whether folder's file system has as good as no room left. Encoders write into the
// work folder and say little about why they failed; this names the likely cause.
bool ShortOfSpace(const std::string& folder) {
    struct statvfs vs {};
    if (::statvfs(folder.c_str(), &vs) != 0) return false;
    // The blocks kept for the administrator are free to root alone.
    const auto blocks = ::geteuid() == 0 ? vs.f_bfree : vs.f_bavail;
    return static_cast<unsigned long long>(blocks) * vs.f_frsize < 256 * 1024;
}

// Deletes the private copy of a source however the file's turn ends.
struct TCopyGuard {
    std::string Name;
    ~TCopyGuard() {
        std::error_code ec;
        if (!Name.empty()) fs::remove(Name, ec);
    }
};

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

std::string StreamErrorText(int code) {
    switch (code) {
    case 1:
        return "There is insufficient memory.";
    case 2:
        return "The file could not be opened.";
    case 6:
        return "The sample format is not supported by the device/drivers.";
    case 8:
        return "BASS_Init has not been successfully called.";
    case 20:
        return "The length must be specified when streaming from memory.";
    case 21:
        return "Couldn't initialize 3D support for the stream.";
    case 37:
        return "Only decoding streams (BASS_STREAM_DECODE) are allowed when using the \"no "
               "sound\" device.";
    case 41:
        return "The file's format is not recognised/supported.";
    case 42:
        return "The device/drivers do not support the requested speaker(s), or you're "
               "attempting to assign a stereo stream to a mono speaker.";
    case 44:
        return "The file uses a codec that's not available/supported.";
    case -1:
        return "Some other mystery problem!";
    default:
        return {};
    }
}

TEncodeThread::TEncodeThread(const TEncodeParams& job, TEncodeFolders folders)
    : FEncodeParams(job), FFolders(std::move(folders)) {
    if (job.FileList) FFileList.CopyFrom(*job.FileList);
    // Named now, so that its name can be read from any thread while the run goes on.
    FLocalFolder = NewWorkFolderName(IncludeTrailingSeparator(FFolders.TempFolder));
    // The copy of the job must not point at the caller's list.
    FEncodeParams.FileList = &FFileList;
    FEncodingChannel = 0;
    FFileSeconds.assign(FFileList.Count(), 0.0);
    FFileReported.assign(FFileList.Count(), false);
    FLoudness.resize(FFileList.Count());
}

TEncodeThread::TEncodeThread(const TEncodeParams& job, TEncodeFolders folders, TFileShare* share)
    : TEncodeThread(job, std::move(folders)) {
    FShare = share;
    FRunFolder = IncludeTrailingSeparator(FFolders.TempFolder);
}

TEncodeThread::~TEncodeThread() {
    if (FThread.joinable()) {
        Terminate();
        FThread.join();
    }
    if (FBASSInited) BASS_Free();
    if (FLogFile) std::fclose(FLogFile);
}

void TEncodeThread::Start(std::function<void()> onDone) {
    FThread = std::thread([this, done = std::move(onDone)] {
        Execute();
        if (done) done();
    });
}

void TEncodeThread::WaitFor() {
    if (FThread.joinable()) FThread.join();
}

void TEncodeThread::Pause() {
    std::lock_guard<std::mutex> g(FPauseLock);
    FPauseEventSet = false;
    FIsPaused = true;
    std::lock_guard<std::mutex> w(FWorkersLock);
    for (auto& worker : FWorkers)
        worker->Pause();
}

void TEncodeThread::Unpause() {
    {
        std::lock_guard<std::mutex> g(FPauseLock);
        FPauseEventSet = true;
        FIsPaused = false;
    }
    FPauseEvent.notify_all();
    std::lock_guard<std::mutex> w(FWorkersLock);
    for (auto& worker : FWorkers)
        worker->Unpause();
}

void TEncodeThread::Terminate() {
    {
        std::lock_guard<std::mutex> g(FPauseLock);
        FTerminated = true;
    }
    // A paused worker must see the stop too, or a cancel while paused never ends.
    FPauseEvent.notify_all();
    std::lock_guard<std::mutex> w(FWorkersLock);
    for (auto& worker : FWorkers)
        worker->Terminate();
}

void TEncodeThread::WaitIfPaused() {
    std::unique_lock<std::mutex> lock(FPauseLock);
    FPauseEvent.wait(lock, [this] { return FPauseEventSet || FTerminated.load(); });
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
    FLog.push_back(text);
    if (FLogError || !FLogFile) return;
    if (std::fputs(text.c_str(), FLogFile) < 0 || std::fputc('\n', FLogFile) == EOF ||
        std::fflush(FLogFile) != 0) {
        FLogError = true;
        std::fclose(FLogFile);
        FLogFile = nullptr;
    }
}

void TEncodeThread::AddErrorItem(const std::string& text) {
    FErrorFileList.push_back({FOrgSourceName, text});
}

// The error list names the source itself: the private copy's name would mean nothing
// to the user and is gone by the time the list is shown.
void TEncodeThread::FailFile(const std::string& listText, const std::string& item,
                             const std::string& log) {
    FErrorList.push_back(listText + " File: " + FOrgSourceName);
    AddErrorItem(item);
    WriteLog(log);
}

void TEncodeThread::EncoderFailed(std::string listText, std::string item, const std::string& log) {
    if (ShortOfSpace(FLocalFolder)) {
        const std::string cause = ": no space left on device in the work folder";
        if (!listText.empty() && listText.back() == '.') listText.pop_back();
        listText += cause + ".";
        item += cause;
    }
    FailFile(listText, item, log);
}

void TEncodeThread::StreamFailed(int code) {
    WriteLog("Unable to create source stream. File: " + FSourceFile);
    FErrorList.push_back("Unable to create source stream. File: " + FOrgSourceName);
    // What is wrong with the file, when the decoder knows, says more than the code.
    const std::string detail = BASS_ErrorGetDetail();
    std::string text = StreamErrorText(code);
    if (!detail.empty()) text = static_cast<char>(std::toupper(detail[0])) + detail.substr(1) + ".";
    if (!text.empty()) {
        FErrorList.push_back(text);
        WriteLog("EncodeError: " + text);
    }
    // A source that cannot be opened says why, in the words of zelvic info.
    std::string item = detail.empty() ? text : detail;
    if (code == BASS_ERROR_FILEOPEN)
        if (const auto why = FileReadProblem(FOrgSourceName); !why.empty()) item = why;
    AddErrorItem(item);
}

void TEncodeThread::RunFailed(const std::string& text) {
    FErrorList.push_back(text);
    FRunErrorList.push_back(text);
}

void TEncodeThread::StopRun(const std::string& why) {
    // The worker's boundary: nothing escapes, and nothing half-done stays behind.
    WriteLog("Unexpected failure: " + why);
    RunFailed("The conversion stopped: " + why);
    // A worker's failure stops the run it belongs to, which says why.
    if (FShare) FShare->Fail(why);
    if (FChan) BASS_StreamFree(FChan);
    FChan = 0;
    DeleteFolder(FLocalFolder);
}

// The source itself is opened read-only and recognised before anything is copied:
// junk or a file that cannot be read costs no copy.
bool TEncodeThread::RecogniseSource() {
    const HSTREAM probe =
        BASS_StreamCreateFile(false, FOrgSourceName, 0, 0, BASS_STREAM_DECODE | kFlagUnicode);
    if (probe) {
        BASS_StreamFree(probe);
        return true;
    }
    StreamFailed(BASS_ErrorGetCode());
    return false;
}

bool TEncodeThread::MakePrivateCopy(const std::string& copy) {
    const TFileStatus copied = CopyToNewFile(FOrgSourceName, copy);
    if (copied) return true;
    // Not the source's fault, most of the time: say what stopped the copy.
    const std::string text = "Unable to copy the source into the work folder: " + copied.Cause;
    WriteLog(text);
    FErrorList.push_back(text + ". File: " + FOrgSourceName);
    AddErrorItem(text);
    return false;
}

void TEncodeThread::Execute() {
    if (!FFolders.LogsFolder.empty()) {
        const std::string name = IncludeTrailingSeparator(FFolders.LogsFolder) + "transcodelog.txt";
        FLogFile = std::fopen(name.c_str(), "we");
        if (!FLogFile) FLogError = true;
    }
    try {
        Run();
    } catch (const std::exception& e) {
        StopRun(e.what());
    } catch (...) {
        StopRun("unknown error");
    }
    FWorkFolder.Release();
    if (FChan) BASS_StreamFree(FChan);
    FChan = 0;
    if (FBASSInited) BASS_Free();
    FBASSInited = false;
    if (FLogFile) std::fclose(FLogFile);
    FLogFile = nullptr;
}

void TEncodeThread::Run() {
    if (FShare) {
        ConvertShare();
        return;
    }
    WriteLog("Start of encoding");
    if (!InitDecoder() || !CreateWorkFolder()) {
        for (std::size_t i = 0; i < FFileList.Count(); ++i)
            ReportFileDone(i);
        return;
    }
    ConvertFiles();
    if (!Terminated()) NormalizeFiles();
    if (Terminated()) {
        // Nothing of a cancelled run is kept: its outputs are incomplete or unwanted.
        WriteLog("Conversion cancelled");
        DeleteFolder(FLocalFolder);
        return;
    }
    MoveOutputsToFinalNames();
    for (std::size_t i = 0; i < FFileList.Count(); ++i)
        ReportFileDone(i);
    BASS_Free();
    FBASSInited = false;
}

void TEncodeThread::ConvertFiles() {
    const int jobs = EffectiveJobs(FEncodeParams.Jobs, FFileList.Count());
    if (jobs > 1) {
        ConvertFilesAtOnce(jobs);
        return;
    }
    for (std::size_t i = 0; i < FFileList.Count() && !Terminated(); ++i)
        if (!ConvertOne(i)) break;
}

bool TEncodeThread::ConvertOne(std::size_t i) {
    WriteLog("Processing file: " + std::to_string(i + 1));
    FActiveIndex = static_cast<int>(i);
    WaitIfPaused();
    if (Terminated()) return false;
    const auto turn = std::chrono::steady_clock::now();
    ConvertEntry(i);
    TransferTags(i);
    FFileSeconds[i] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - turn).count();
    // A worker's files are told of by the run, once they are back.
    if (!FShare && !FFileList.Item(i).Modified && !Terminated()) ReportFileDone(i);
    return true;
}

void TEncodeThread::ConvertFilesAtOnce(int jobs) {
    WriteLog("Files converted at once: " + std::to_string(jobs));
    // The workers' lines reach this run's log one worker at a time while this thread
    // only waits for them.
    TFileShare share(FFileList.Count(), [this](const std::string& line) { WriteLog(line); });
    {
        std::lock_guard<std::mutex> g(FReportLock);
        FJobs = jobs;
        FFilesDone = 0;
        FRunning.assign(static_cast<std::size_t>(jobs), {});
    }
    std::vector<std::unique_ptr<TEncodeThread>> made;
    for (int k = 0; k < jobs; ++k) {
        std::unique_ptr<TEncodeThread> w(
            new TEncodeThread(FEncodeParams, {FLocalFolder, ""}, &share));
        w->FTagTransfer = FTagTransfer;
        w->FThreadMethod = [this, slot = static_cast<std::size_t>(k), worker = w.get()] {
            WorkerReport(slot, *worker);
        };
        made.push_back(std::move(w));
    }
    // However this ends, no worker outlives the share it takes its files from.
    struct TJoinAll {
        TEncodeThread& Run;
        ~TJoinAll() {
            std::vector<std::unique_ptr<TEncodeThread>> ended;
            {
                std::lock_guard<std::mutex> g(Run.FWorkersLock);
                if (std::uncaught_exceptions() > 0)
                    for (auto& w : Run.FWorkers)
                        w->Terminate();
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
    for (auto& w : FWorkers)
        w->WaitFor();

    auto outcomes = share.TakeOutcomes();
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        auto& o = outcomes[i];
        if (!o.Delivered) continue;
        auto& e = FFileList.Item(i);
        e.OldFilename = o.Entry.OldFilename;
        e.Modified = o.Entry.Modified;
        e.CopyOriginalContents = o.Entry.CopyOriginalContents;
        FErrorList.insert(FErrorList.end(), o.Errors.begin(), o.Errors.end());
        FErrorFileList.insert(FErrorFileList.end(), o.ErrorItems.begin(), o.ErrorItems.end());
        FTagFailures.insert(FTagFailures.end(), o.TagFailures.begin(), o.TagFailures.end());
        FTagsNotHeld.insert(FTagsNotHeld.end(), o.TagsNotHeld.begin(), o.TagsNotHeld.end());
        FLoudness.at(i) = std::move(o.Loudness);
        FFileSeconds[i] = o.Seconds;
        if (!e.Modified && !Terminated()) ReportFileDone(i);
    }
    {
        std::lock_guard<std::mutex> g(FReportLock);
        FFilesDone = static_cast<int>(share.DeliveredCount());
        FRunning.clear();
    }
    if (const std::string why = share.Failure(); !why.empty()) throw std::runtime_error(why);
}

// A worker's turn: files taken one by one, each handed back with what it left.
void TEncodeThread::ConvertShare() {
    std::error_code ec;
    fs::create_directories(FLocalFolder, ec);
    if (ec)
        throw std::runtime_error("Unable to create the work folder " + FLocalFolder + ": " +
                                 ec.message());
    std::size_t i = 0;
    while (!Terminated() && FShare->Take(i)) {
        const bool went = ConvertOne(i);
        if (went) HandOver(i);
        TSharedFileResult o;
        o.Entry = FFileList.Item(i);
        o.Log = std::exchange(FLog, {});
        o.Errors = std::exchange(FErrorList, {});
        o.ErrorItems = std::exchange(FErrorFileList, {});
        o.TagFailures = std::exchange(FTagFailures, {});
        o.TagsNotHeld = std::exchange(FTagsNotHeld, {});
        o.Loudness = std::move(FLoudness.at(i));
        o.Seconds = FFileSeconds[i];
        FShare->Deliver(i, std::move(o));
        FEncoderOperation = eoUndefined;
        Report();
        if (!went) break;
    }
    DeleteFolder(FLocalFolder);
}

// The gain step and the moves work on the run's folder: a finished output joins the
// others there.
void TEncodeThread::HandOver(std::size_t i) {
    auto& e = FFileList.Item(i);
    if (!e.Modified) return;
    const std::string target = FRunFolder + fs::path(e.OldFilename).filename().string();
    std::error_code ec;
    fs::rename(e.OldFilename, target, ec);
    if (!ec) {
        e.OldFilename = target;
        return;
    }
    e.Modified = false;
    const std::string text =
        "Unable to move the output into the run's work folder: " + ec.message();
    FailFile(text + ".", text, text);
}

void TEncodeThread::WorkerReport(std::size_t slot, const TEncodeThread& w) {
    std::lock_guard<std::mutex> g(FReportLock);
    if (slot >= FRunning.size()) return;
    FRunning[slot] = {w.FCurrentFile, w.FEncoderOperation, w.FPercent, w.FCurrentPosition,
                      w.FLength};
    FFilesDone = static_cast<int>(w.FShare->DeliveredCount());
    // The single-file values follow the first file still running.
    const TRunningFile* first = nullptr;
    for (const auto& r : FRunning)
        if (r.Operation != eoUndefined && (!first || r.File < first->File)) first = &r;
    if (first) {
        FEncoderOperation = first->Operation;
        FCurrentFile = first->File;
        FPercent = first->Percent;
        FCurrentPosition = first->CurrentPosition;
        FLength = first->TrackLength;
    }
    Report();
}

std::vector<TRunningFile> TEncodeThread::RunningFiles() const {
    std::vector<TRunningFile> list;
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
        FErrorList.push_back(text);
        for (const auto& e : FFileList.Items())
            FErrorFileList.push_back({e.Filename, text});
        return false;
    }
    RemoveAbandonedWorkFolders(IncludeTrailingSeparator(FFolders.TempFolder),
                               [this](const std::string& line) { WriteLog(line); });
    return true;
}

void TEncodeThread::ConvertEntry(std::size_t i) {
    const std::string ext = TEncodingHelpers::GetFileExtByType(FEncodeParams.EncoderMode);
    FEncoderOperation = eoTranscoding;
    FCurrentFile = static_cast<int>(i);

    auto& entry = FFileList.Item(i);
    FSourceFile = entry.Filename;
    char head[64];
    std::snprintf(head, sizeof head, ", index: %d", static_cast<int>(i));
    WriteLog("source: " + FSourceFile + head);
    WriteLog("SourceContainsUnicode");

    std::string dest = FLocalFolder + TACGlobal::GetNewGUID() + ext;
    WriteLog("DestFile(1): " + dest);
    WriteLog("DestFile(2): " + dest);
    WriteLog("DestFile(3): " + dest);
    if (NameTaken(dest)) {
        WriteLog("DestFile exists");
        dest = GetUniqueFilename(FLocalFolder, fs::path(dest).filename().string(), "", ext);
    }
    WriteLog("DestFile(4): " + dest);

    const std::string sourceExt = fs::path(FSourceFile).extension().string();
    entry.CopyOriginalContents = text::LowerAscii(sourceExt) == ext;
    entry.OldFilename = dest;

    WriteLog("Before get encoder string");
    FEncoderString =
        GetEncoderString(FEncodeParams, dest, [this](const std::string& line) { WriteLog(line); });
    WriteLog("After get encoder string");
    WriteLog("CmdLine: " + FEncoderString);

    FOrgSourceName = FSourceFile;
    WriteLog("OrgSourceName: " + FOrgSourceName);
    entry.Modified = false;
    // The copy lives in the work folder, so that it goes with it.
    TCopyGuard copy;
    bool ready = RecogniseSource();
    if (ready) {
        copy.Name = FLocalFolder + TACGlobal::GetNewGUID() + sourceExt;
        ready = MakePrivateCopy(copy.Name);
    }
    if (ready) {
        FSourceFile = copy.Name;
        WriteLog("NewSourceName: " + FOrgSourceName);
        WriteLog("-->Start to encode file");
        FEncodedFileName = dest;
        EncodeFile();
        WriteLog("-->End of encode file: " + FEncodedFileName);
        WriteLog("Delete temp sourcefile: " + copy.Name);
    }
    std::error_code removeError;
    if (!copy.Name.empty() && !fs::remove(copy.Name, removeError) && removeError)
        WriteLog("Could not delete the private copy (it goes with the work folder): " +
                 removeError.message());
    FSourceFile = FOrgSourceName;
}

void TEncodeThread::MoveOutputsToFinalNames() {
    // An output that could not reach its final name is gone with the work folder: the
    // file did not convert, whatever the encoder did.
    for (const auto& failure :
         RenameEncodedFiles(FFileList, FEncodeParams, FLocalFolder,
                            [this](const std::string& line) { WriteLog(line); })) {
        auto& e = FFileList.Item(failure.Index);
        e.Modified = false;
        const std::string text =
            "Unable to move the converted file to " + failure.FinalName + ": " + failure.Reason;
        FErrorList.push_back(text + ". File: " + e.Filename);
        FErrorFileList.push_back({e.Filename, text});
    }
    DeleteFolder(FLocalFolder);
}

bool TEncodeThread::StartEncoder() {
    const TEncoderMode mode = FEncodeParams.EncoderMode;
    if (mode == emToWAVE) {
        FEncodingChannel = BASS_Encode_Start(FChan, FEncoderString, kFlagWaveFile);
    } else if (mode == emToWMA) {
        const auto& w = FEncodeParams.WMAEncodeParams;
        const DWORD bitrate =
            w.IsCBR ? static_cast<DWORD>(w.CBRBitrate) * 1000 : static_cast<DWORD>(w.VBRBitrate);
        FEncodingChannel =
            BASS_WMA_EncodeOpenFile(static_cast<DWORD>(w.Frequency), static_cast<DWORD>(w.Channels),
                                    kFlagUnicode, bitrate, FEncoderString);
        // The encoder converts the source's PCM to the chosen format; one it cannot
        // convert would be written as noise.
        BASS_CHANNELINFO info;
        if (FEncodingChannel &&
            (!BASS_ChannelGetInfo(FChan, &info) ||
             !BASS_WMA_EncodeSetInput(FEncodingChannel, info.freq, info.chans))) {
            WriteLog("The WMA encoder cannot take this source's format");
            BASS_WMA_EncodeClose(FEncodingChannel);
            std::error_code ec;
            fs::remove(FEncoderString, ec);
            FEncodingChannel = 0;
        }
    } else {
        const TEncoderCommand cmd = BuildEncoderCommand(FEncodeParams, FEncodedFileName);
        if (!cmd.Ok() || cmd.Argv.empty()) {
            if (!cmd.Ok()) WriteLog("Encoder arguments: " + cmd.Error);
            return false;
        }
        BASS_ENCODE_COMMAND c;
        c.argv = cmd.Argv;
        c.commandLine = JoinShellWords(cmd.Argv);
        BASS_CHANNELINFO info;
        if (BASS_ChannelGetInfo(FChan, &info))
            EncoderInputFormat(mode, info.freq, info.chans, c.freq, c.chans);
        FEncodingChannel = BASS_Encode_Start(FChan, c, kFlagProcess);
    }
    return FEncodingChannel != 0;
}

void TEncodeThread::EncodeFile() {
    WriteLog("EncodeFile::");
    FActiveSplitFile = 0;
    auto& entry = FFileList.Item(static_cast<std::size_t>(FActiveIndex));
    entry.Modified = false;

    FChan = BASS_StreamCreateFile(false, FSourceFile, 0, 0, BASS_STREAM_DECODE | kFlagUnicode);
    if (!FChan) {
        StreamFailed(BASS_ErrorGetCode());
        return;
    }
    FPos = BASS_ChannelGetLength(FChan, BASS_POS_BYTE);
    FLength = MinutesSeconds(BASS_ChannelBytes2Seconds(FChan, FPos));
    FFed = {};
    FFed.HashAudio = FEncodeParams.VerifyOutputs && IsLosslessOutput(FEncodeParams.EncoderMode);
    BASS_CHANNELINFO info;
    if (BASS_ChannelGetInfo(FChan, &info)) {
        FFed.Rate = info.freq;
        FFed.Channels = info.chans;
    }
    if (FEncodeParams.LoudnessGain) {
        auto& meter = FLoudness.at(static_cast<std::size_t>(FActiveIndex));
        meter = std::make_unique<TLoudnessMeter>(FFed.Rate, FFed.Channels);
        if (meter->Ok())
            FFed.Loudness = meter.get();
        else
            WriteLog("Loudness cannot be measured for this format");
    }

    if (!StartEncoder()) {
        FEncoderString = "Could not start encoder";
        WriteLog("Res0: Could not start encoder");
        AddErrorItem("Could not start encoder");
        BASS_StreamFree(FChan);
        FChan = 0;
        return;
    }
    const bool pumped = PumpSamples();
    entry.Modified = FinishEncoding(pumped && !Terminated()) && VerifyOutput();
    WriteLog("EncDone");
}

bool TEncodeThread::PumpSamples() {
    const bool wma = FEncodeParams.EncoderMode == emToWMA;
    int lastPercent = -1;
    std::vector<std::uint8_t> buffer(kPassBytes);
    while (BASS_ChannelIsActive(FChan) && !Terminated()) {
        WaitIfPaused();
        if (Terminated()) break;
        const QWORD pos = BASS_ChannelGetPosition(FChan, BASS_POS_BYTE);
        FCurrentPosition = MinutesSeconds(BASS_ChannelBytes2Seconds(FChan, pos));
        const double share = FPos ? static_cast<double>(pos) / static_cast<double>(FPos) : 0.0;
        FPercent = static_cast<int>(std::clamp(std::lrint(share * 100.0), 0L, 100L));
        if (FPercent != lastPercent) {
            lastPercent = FPercent;
            Report();
        }

        DWORD got = 0;
        try {
            got = BASS_ChannelGetData(FChan, buffer.data(), kPassBytes);
        } catch (const std::exception& e) {
            FailFile(std::string("Decoding failed: ") + e.what() + ".",
                     std::string("Decoding failed: ") + e.what(), "Decoding failed");
            return false;
        } catch (...) {
            FailFile("Decoding failed.", "Decoding failed", "Decoding failed");
            return false;
        }
        if (got != static_cast<DWORD>(-1)) FFed.Add(buffer.data(), got);
        if (wma ? !WriteToWMAEncoder(buffer.data(), got) : !EncoderStillRunning()) return false;
    }
    // The position is taken before each pass, so the last one starts short of the end:
    // once the file is all decoded, that is said too.
    if (!Terminated() && lastPercent != 100) {
        FCurrentPosition = FLength;
        FPercent = 100;
        Report();
    }
    return true;
}

bool TEncodeThread::WriteToWMAEncoder(const std::uint8_t* data, std::uint32_t got) {
    if (FEncodingChannel == 0) return true;
    const DWORD bytes = got == static_cast<DWORD>(-1) ? 0 : got;
    if (bytes == 0 || BASS_WMA_EncodeWrite(FEncodingChannel, data, bytes)) return true;
    switch (BASS_ErrorGetCode()) {
    case BASS_ERROR_HANDLE:
        FailFile("The encoder handle is not valid.", "The encoder handle is not valid",
                 "BASS_ERROR_HANDLE");
        return false;
    case BASS_ERROR_MEM:
        FailFile("There is insufficent memory.", "There is insufficent memory", "BASS_ERROR_MEM");
        return false;
    case BASS_ERROR_UNKNOWN:
        FailFile("Some other mystery problem.", "Some other mystery problem", "BASS_ERROR_UNKNOWN");
        return false;
    default:
        return true;
    }
}

bool TEncodeThread::EncoderStillRunning() {
    const DWORD state = BASS_Encode_IsActive(FChan);
    if (state == BASS_ACTIVE_STOPPED) {
        EncoderFailed("The encoder is not running.", "The encoder is not running",
                      "BASS_ACTIVE_STOPPED");
        return false;
    }
    if (state == BASS_ACTIVE_PAUSED) {
        FailFile("The encoder is paused.", "The encoder is paused", "BASS_ACTIVE_PAUSED");
        return false;
    }
    return true;
}

bool TEncodeThread::FinishEncoding(bool ok) {
    const bool wma = FEncodeParams.EncoderMode == emToWMA;
    // A source that stopped decoding early would give a short output that looks fine.
    if (ok && BASS_ChannelIsDamaged(FChan)) {
        FailFile("The source could not be decoded completely.",
                 "The source could not be decoded completely", "Damaged source");
        ok = false;
    }
    bool completed = true;
    if (wma && FEncodingChannel) completed = BASS_WMA_EncodeClose(FEncodingChannel) != 0;
    FEncodingChannel = 0;
    if (!wma) completed = BASS_Encode_Stop(FChan) != 0;
    BASS_StreamFree(FChan);
    FChan = 0;
    // An encoder that fails at the end (full disk, bad arguments) leaves no usable file.
    if (ok && !completed) {
        EncoderFailed("The encoder could not complete the file.",
                      "The encoder could not complete the file", "Encoder failed");
        ok = false;
    }
    if (ok && !NameTaken(FEncodedFileName)) {
        EncoderFailed("The encoder wrote no output file.", "The encoder wrote no output file",
                      "No output file");
        ok = false;
    }
    return ok;
}

bool TEncodeThread::VerifyOutput() {
    if (!FEncodeParams.VerifyOutputs) return true;
    WriteLog("Verifying: " + FEncodedFileName);
    const std::string why = VerifyEncodedOutput(FEncodedFileName, FEncodeParams.EncoderMode, FFed);
    if (why.empty()) return true;
    // A short or wrong output must never reach a final name.
    std::error_code ec;
    fs::remove(FEncodedFileName, ec);
    FailFile("The output does not match the source: " + why + ".",
             "The output does not match the source: " + why, "Verification failed: " + why);
    return false;
}

void TEncodeThread::TransferTags(std::size_t index) {
    if (Terminated()) return;
    WaitIfPaused();
    if (Terminated()) return;
    FEncoderOperation = eoTranscodingTags;
    Report();
    const auto& e = FFileList.Item(index);
    if (!FTagTransfer || !NameTaken(e.Filename) || !NameTaken(e.OldFilename)) return;
    try {
        if (const auto lost = FTagTransfer(e.Filename, e.OldFilename); !lost.empty()) {
            std::string names;
            for (const auto& name : lost)
                names += (names.empty() ? "" : ", ") + name;
            WriteLog("Not held by the output: " + names);
            FTagsNotHeld.push_back({e.Filename, names});
        }
    } catch (const std::exception& ex) {
        // The conversion itself stands, but the user hears of the lost tags.
        WriteLog(std::string("Tag transfer failed: ") + ex.what());
        FTagFailures.push_back({e.Filename, ex.what()});
    } catch (...) {
        WriteLog("Tag transfer failed");
        FTagFailures.push_back({e.Filename, "unknown error"});
    }
}

void TEncodeThread::ReportFileDone(std::size_t index) {
    if (!FFileDone || FFileReported[index]) return;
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
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            WriteLog("Gain tool status: " + std::to_string(status));
    };
    if (gain.IsTrackGain) {
        const double count = static_cast<double>(gain.Commands.size());
        for (std::size_t i = 0; i < gain.Commands.size() && !Terminated(); ++i) {
            FEncoderOperation = eoNormalizing;
            FCurrentFile = static_cast<int>(i);
            FPercent = static_cast<int>(std::lrint((static_cast<double>(i) + 1) / count * 100));
            Report();
            run(gain.Commands[i]);
        }
        return;
    }
    FEncoderOperation = eoNormalizing;
    FPercent = 100;
    Report();
    for (const auto& c : gain.Commands)
        run(c);
}

void TEncodeThread::WriteLoudnessTags() {
    FIsTrackGain = false;
    // Only outputs that were written take part in the album.
    std::vector<const TLoudnessMeter*> meters(FFileList.Count(), nullptr);
    for (std::size_t i = 0; i < meters.size() && i < FLoudness.size(); ++i)
        if (FFileList.Item(i).Modified) meters[i] = FLoudness[i].get();
    const std::vector<TReplayGainValues> values = ReplayGainOf(meters);
    for (std::size_t i = 0; i < meters.size() && !Terminated(); ++i) {
        if (!meters[i]) continue;
        const auto& e = FFileList.Item(i);
        FEncoderOperation = eoNormalizing;
        FCurrentFile = static_cast<int>(i);
        FPercent = static_cast<int>(
            std::lrint(static_cast<double>(i + 1) * 100.0 / static_cast<double>(meters.size())));
        Report();
        const TReplayGainFieldList fields = ReplayGainFields(values[i]);
        std::string line = "Loudness: " + e.Filename;
        for (const auto& [name, value] : fields)
            line += "; " + name + " " + value;
        WriteLog(line);
        if (!HoldsReplayGain(e.OldFilename)) continue;
        if (const std::string why = WriteReplayGainTags(e.OldFilename, fields); !why.empty()) {
            // The output stands; the user hears that its gain values are missing.
            WriteLog("Loudness tags not written: " + why);
            FTagFailures.push_back({e.Filename, "ReplayGain values not written: " + why});
        }
    }
}

} // namespace zelvic
