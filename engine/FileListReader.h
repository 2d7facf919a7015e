#pragma once

#include "engine/FileListRow.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zelvic {

// One thing the user asked to add to the file list.
struct TAddSource {
    enum TKind : std::uint8_t {
        akFile,       // a file chosen in the open-file dialog: added as it is
        akDropped,    // a dropped name: a folder is searched with all its subfolders for
                      // the audio masks; a file is added when it exists and the audio
                      // masks take its type
        akFolderTree, // a folder and all its subfolders, by the folder masks
        akFolderOnly, // a folder alone, by the folder masks, mask by mask
    };
    std::string Path;
    TKind Kind = akFile;
};

// Reads the rows of the files that sources stand for on a thread of its own and
// hands them over in batches, so that a window stays responsive while thousands of
// files are read. Rows come in the order of the sources and, within a folder, in the
// order the scan met the files.
class TFileListReader {
  public:
    // Called on the reader's thread with the next rows (never empty).
    using TBatchHandler = std::function<void(std::vector<TFileListRow> rows)>;
    // Called on the reader's thread once, last: whether Cancel stopped the reading,
    // and what failed the reading as a whole (empty when nothing did).
    using TDoneHandler = std::function<void(bool cancelled, const std::string& failure)>;

    // A batch is handed over when it holds this many rows, or when this long has
    // passed since the last one, whichever comes first.
    static constexpr std::size_t kBatchRows = 256;
    static constexpr std::chrono::milliseconds kBatchInterval{40};

    // folderMasks and audioMasks are mask lists as TRecursiveScan takes them.
    TFileListReader(std::vector<TAddSource> sources, std::string folderMasks,
                    std::string audioMasks);
    // Cancels and waits.
    ~TFileListReader();
    TFileListReader(const TFileListReader&) = delete;
    TFileListReader& operator=(const TFileListReader&) = delete;

    void Start(TBatchHandler onBatch, TDoneHandler onDone);
    // Stops at the next file; rows read so far have been handed over.
    void Cancel() { FCancelled = true; }
    bool Cancelled() const { return FCancelled; }
    void Wait();

    // The files sources stand for, in order (the scan alone, on the calling thread).
    // roots, when given, gets for each file the folder searched in which it was found
    // (empty for a file named by itself).
    static std::vector<std::string> CollectFiles(const std::vector<TAddSource>& sources,
                                                 const std::string& folderMasks,
                                                 const std::string& audioMasks,
                                                 const std::atomic<bool>* cancel = nullptr,
                                                 std::vector<std::string>* roots = nullptr);

  private:
    void Run(const TBatchHandler& onBatch, const TDoneHandler& onDone);

    std::vector<TAddSource> FSources;
    std::string FFolderMasks;
    std::string FAudioMasks;
    std::atomic<bool> FCancelled{false};
    std::thread FThread;
};

} // namespace zelvic
