/*
 * Runs a thread that takes file indexes from the share, converts each into a private folder,
 * renames the finished output into the run's folder and delivers the result with its log lines.
 * The share is the only way results leave the thread; progress is read through the report
 * callback. Start comes before WaitFor, and the destructor stops and joins a thread that is still
 * joinable.
 */
#include "engine/EncodeWorker.h"

#include "engine/OutputNaming.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace zelvic {

namespace fs = std::filesystem;

// The converter gets references to FControl and FProgress, and its log callback appends to FLog,
// so these members must be declared before FConverter.
TEncodeWorker::TEncodeWorker(const TEncodeParams& job, const TToolFileList& list,
                             std::string runFolder, TFileShare& share, TTagTransferHook tagTransfer,
                             TReport report)
    : FFileList(list), FRunFolder(std::move(runFolder)),
      FLocalFolder(NewWorkFolderName(FRunFolder)), FShare(share), FReport(std::move(report)),
      FConverter(
          job, FLocalFolder, FControl, FProgress,
          [this](const std::string& line) { FLog.push_back(line); },
          [this] {
              if (FReport) FReport(*this);
          },
          std::move(tagTransfer)) {}

TEncodeWorker::~TEncodeWorker() {
    if (FThread.joinable()) {
        Terminate();
        FThread.join();
    }
}

void TEncodeWorker::Start() {
    FThread = std::thread([this] { Execute(); });
}

void TEncodeWorker::WaitFor() {
    if (FThread.joinable()) FThread.join();
}

void TEncodeWorker::Execute() {
    // An exception that leaves a thread function ends the whole process, so every one is caught
    // here and becomes a failure of the share.
    try {
        ConvertShare();
        return;
    } catch (const std::exception& e) {
        FShare.Fail(e.what());
    } catch (...) {
        FShare.Fail("unknown error");
    }
    // The run says why it stopped; nothing half-done stays behind.
    DeleteFolder(FLocalFolder);
}

// Files taken one by one, each handed back with what it left.
void TEncodeWorker::ConvertShare() {
    std::error_code ec;
    fs::create_directories(FLocalFolder, ec);
    if (ec)
        throw std::runtime_error("Unable to create the work folder " + FLocalFolder + ": " +
                                 ec.message());
    std::size_t i = 0;
    while (!FControl.Terminated() && FShare.Take(i)) {
        TSharedFileResult o;
        o.Entry = FFileList.Item(i);
        const bool went = FConverter.Convert(i, o.Entry, o.Result);
        if (went) HandOver(o.Entry, o.Result);
        // The exchange empties FLog, so the next file starts without this one's lines.
        o.Log = std::exchange(FLog, {});
        FShare.Deliver(i, std::move(o));
        FProgress.Operation = eoUndefined;
        if (FReport) FReport(*this);
        if (!went) break;
    }
    DeleteFolder(FLocalFolder);
}

void TEncodeWorker::HandOver(TFileListItemEx& e, TFileResult& result) {
    if (!e.Modified) return;
    const std::string target = FRunFolder + fs::path(e.OldFilename).filename().string();
    std::error_code ec;
    fs::rename(e.OldFilename, target, ec);
    if (!ec) {
        e.OldFilename = target;
        return;
    }
    // The output still lies in the local folder, which is deleted at the end, so the entry may not
    // count as converted.
    e.Modified = false;
    const std::string text =
        "Unable to move the output into the run's work folder: " + ec.message();
    result.Fail(e.Filename, text + ".", text);
    FLog.push_back(text);
}

} // namespace zelvic
