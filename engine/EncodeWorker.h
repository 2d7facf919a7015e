#pragma once

#include "engine/FileConverter.h"
#include "engine/FileShare.h"
#include "engine/RunControl.h"
#include "engine/ToolFileList.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zelvic {

// One of the workers of a run that converts several files at once: it takes the next
// file from the run's share, converts it in a folder of its own inside the run's work
// folder with its own encoder process, moves the output into the run's folder and
// hands the file back with what its turn left. A worker that fails as a whole fails
// the share, and so the run.
class TEncodeWorker {
  public:
    // Called on the worker whenever its file reaches a new phase or percentage.
    using TReport = std::function<void(const TEncodeWorker&)>;

    // job and list (the run's, read only while the workers run) and share must
    // outlive the worker; runFolder ends with a separator.
    TEncodeWorker(const TEncodeParams& job, const TToolFileList& list, std::string runFolder,
                  TFileShare& share, TTagTransferHook tagTransfer, TReport report);
    // Tells a running worker to end and waits for it.
    ~TEncodeWorker();
    TEncodeWorker(const TEncodeWorker&) = delete;
    TEncodeWorker& operator=(const TEncodeWorker&) = delete;

    void Start();
    void WaitFor();
    void Pause() { FControl.Pause(); }
    void Unpause() { FControl.Unpause(); }
    void Terminate() { FControl.Terminate(); }

    // Read inside the report, on the worker.
    const TConvertProgress& Progress() const { return FProgress; }
    const TFileShare& Share() const { return FShare; }

  private:
    void Execute();
    void ConvertShare();
    // The gain step and the moves work on the run's folder: a finished output joins
    // the others there.
    void HandOver(TFileListItemEx& entry, TFileResult& result);

    const TToolFileList& FFileList;
    std::string FRunFolder;
    std::string FLocalFolder;
    TFileShare& FShare;
    TReport FReport;
    TRunControl FControl;
    TConvertProgress FProgress;
    std::vector<std::string> FLog; // the current file's lines
    TFileConverter FConverter;
    std::thread FThread;
};

} // namespace zelvic
