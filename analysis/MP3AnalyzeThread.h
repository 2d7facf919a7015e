#pragma once

#include "analysis/FLACTester.h"
#include "analysis/MPEGCheckerObject.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zelvic {

struct TMPEGAnalyzeItem {
    TMPEGNode Item;
};

// What kind of file the analysis takes a name for, by its extension alone.
enum class TAnalysisKind { None, MPEG, FLAC };
TAnalysisKind AnalysisKind(const std::string& fileName);

// Analyses one file: the MPEG checker for MPEG files, the FLAC tester for FLAC
// files (none: FLAC files are not scanned). Never throws: a file that cannot
// be read comes back not scanned, with Error saying why.
TMPEGNode AnalyseFile(const std::string& fileName, TMPEGCheckerObject& checker,
                      const TFLACTester* flac, const TRatingTexts& texts, TBitrateItem& item);

// Callbacks of a run. They are called on the worker; a window hands them on to
// its own thread.
struct TAnalyzeCallbacks {
    // Before each file: its index, the number of files and its name.
    std::function<void(size_t index, size_t count, const std::string& fileName)> Progress;
    // After each file, with its result.
    std::function<void(size_t index, const TMPEGNode& node)> Result;
};

// The analysis of a list of files on a worker thread, one checker for the whole
// run. Results and bit-rate distributions are read once the run has ended.
class TMP3AnalyzeThread {
  public:
    TMP3AnalyzeThread(std::vector<std::string> files, TRatingTexts texts,
                      std::optional<TFLACTester> flac, TAnalyzeCallbacks callbacks);
    ~TMP3AnalyzeThread();
    TMP3AnalyzeThread(const TMP3AnalyzeThread&) = delete;
    TMP3AnalyzeThread& operator=(const TMP3AnalyzeThread&) = delete;

    void Start();
    // Analyses on the calling thread instead, for a caller with nothing else to
    // do meanwhile: a thread of its own would only make it wait for the start.
    void Run() { Execute(); }
    // Asks the run to stop before the next file.
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    void WaitFor();

    size_t Iterator() const { return FIterator; }
    std::string ActiveFilename() const;
    // One result per analysed file, in order; the bit-rate distribution of
    // each MPEG file, in order (TMPEGNode::BRCIndex points into it).
    const std::vector<TMPEGAnalyzeItem>& ResultList() const { return FResultList; }
    const std::vector<TBitrateItem>& BRFilesList() const { return FBRFilesList; }

  private:
    void Execute();

    std::vector<std::string> FFileList;
    TRatingTexts FTexts;
    std::optional<TFLACTester> FFLAC;
    TAnalyzeCallbacks FCallbacks;
    std::vector<TMPEGAnalyzeItem> FResultList;
    std::vector<TBitrateItem> FBRFilesList;
    std::atomic<size_t> FIterator{0};
    mutable std::mutex FNameLock;
    std::string FActiveFilename;
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};

// Starts the analysis thread, waits for it and then reports the end, so that
// a window can show a modal progress dialog that the end closes.
class TMP3AnalyzeWaitThread {
  public:
    TMP3AnalyzeWaitThread(std::vector<std::string> files, TRatingTexts texts,
                          std::optional<TFLACTester> flac, TAnalyzeCallbacks callbacks,
                          std::function<void()> finished);
    ~TMP3AnalyzeWaitThread();
    TMP3AnalyzeWaitThread(const TMP3AnalyzeWaitThread&) = delete;
    TMP3AnalyzeWaitThread& operator=(const TMP3AnalyzeWaitThread&) = delete;

    void Start();
    void Terminate() { FAnalyzeThread->Terminate(); }
    // Waits until the run has ended and the finished callback has returned.
    void WaitFor();
    size_t Iterator() const { return FAnalyzeThread->Iterator(); }
    size_t IteratorMax() const { return FIteratorMax; }
    std::string ActiveFilename() const { return FAnalyzeThread->ActiveFilename(); }
    TMP3AnalyzeThread& AnalyzeThread() { return *FAnalyzeThread; }

  private:
    std::unique_ptr<TMP3AnalyzeThread> FAnalyzeThread;
    size_t FIteratorMax = 0;
    std::function<void()> FFinished;
    std::thread FThread;
};

} // namespace zelvic
