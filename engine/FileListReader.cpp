#include "engine/FileListReader.h"

#include "app/Logger.h"
#include "audiofile/AudioFile.h"
#include "engine/RecursiveScan.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zelvic {

TFileListRow ReadFileListRow(const std::string& fileName) {
    TFileListRow row;
    row.Filename = fileName;
    TQFDAudioFile file;
    try {
        if (!file.LoadFromFile(fileName)) row.ReadError = file.LoadError();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const EQFDAudioFile& e) {
        // A file that went missing since it was found: the row keeps its path.
        row.ReadError = file.LoadError().empty() ? e.what() : file.LoadError();
    } catch (const std::exception& e) {
        // A broken file shows what could be read before the reader gave up.
        row.ReadError = e.what();
    }
    if (!row.ReadError.empty())
        Log("Reading " + fileName + ": " + row.ReadError, TLogLevel::Warning);

    // Each property on its own: one that cannot be answered leaves only its cell empty.
    auto text = [&](auto get) -> std::string {
        try {
            return get();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            Log("Reading a property of " + fileName + ": " + e.what(), TLogLevel::Warning);
            return {};
        }
    };
    row.Artist = text([&] { return file.GetArtist(); });
    row.Title =
        text([&] { return RowTitleText(file.GetTitle(), file.GetSubTitle(), file.GetRemix()); });
    row.Album = text([&] { return RowAlbumText(file.GetAlbum(), file.GetAlbumSubtitle()); });
    const TQFDAbstractFile& stream = file.ActiveFileClass();
    row.Duration = stream.Duration();
    row.Bitrate = stream.Bitrate();
    row.Size = stream.FileSize();
    // Data no reader recognised is "unknown" to the user, not the reader's own name.
    if (row.ReadError.empty()) row.Format = file.IsUnknownFile() ? "unknown" : stream.FileType();
    if (row.Size == 0) {
        struct stat st {};
        if (::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            row.Size = static_cast<std::uint64_t>(st.st_size);
    }
    return row;
}

TFileListReader::TFileListReader(std::vector<TAddSource> sources, std::string folderMasks,
                                 std::string audioMasks)
    : FSources(std::move(sources)), FFolderMasks(std::move(folderMasks)),
      FAudioMasks(std::move(audioMasks)) {}

TFileListReader::~TFileListReader() {
    // Cancelling first keeps the wait short. The join is required, since destroying a std::thread
    // that is still joinable ends the program; it also means a handler must not destroy the
    // reader, as the thread would be joining itself.
    Cancel();
    Wait();
}

void TFileListReader::Start(TBatchHandler onBatch, TDoneHandler onDone) {
    // Call this once per reader: assigning to FThread while it is still joinable ends the program.
    FThread = std::thread(
        [this, batch = std::move(onBatch), done = std::move(onDone)] { Run(batch, done); });
}

void TFileListReader::Wait() {
    if (FThread.joinable()) FThread.join();
}

std::vector<std::string> TFileListReader::CollectFiles(const std::vector<TAddSource>& sources,
                                                       const std::string& folderMasks,
                                                       const std::string& audioMasks,
                                                       const std::atomic<bool>* cancel,
                                                       std::vector<std::string>* roots) {
    const auto audio = TRecursiveScan::SplitMasks(audioMasks);
    std::vector<std::string> files;
    TRecursiveScan scan;
    auto take = [&] { files.insert(files.end(), scan.FileList().begin(), scan.FileList().end()); };
    for (const auto& s : sources) {
        // This source's files begin at this index. The loop at the end gives each of them one
        // entry in roots, which must be empty on entry to stay parallel to files. A dropped folder
        // /m containing /m/a.mp3 gives the root "/m"; dropping /m/a.mp3 itself gives an empty
        // root.
        const std::size_t first = files.size();
        // A scan already under way is not interrupted; the files gathered so far are returned.
        if (cancel && cancel->load()) break;
        struct stat st {};
        // A look, never an open: a pipe or a device must not make the reader wait.
        const bool exists = ::stat(s.Path.c_str(), &st) == 0;
        switch (s.Kind) {
        case TAddSource::akFile:
            // Added without regard to exists, so a missing file still gets a row, with its
            // ReadError.
            files.push_back(s.Path);
            break;
        case TAddSource::akDropped:
            if (exists && S_ISDIR(st.st_mode)) {
                scan.AddDirectories(s.Path, audioMasks);
                take();
            } else if (exists && TRecursiveScan::Matches(s.Path, audio)) {
                files.push_back(s.Path);
            }
            break;
        case TAddSource::akFolderTree:
            scan.AddDirectories(s.Path, folderMasks);
            take();
            break;
        case TAddSource::akFolderOnly:
            scan.AddSingleDirectory(s.Path, folderMasks);
            take();
            break;
        }
        // Only a scan finds files under another name than the one given.
        if (roots)
            for (std::size_t i = first; i < files.size(); ++i)
                roots->push_back(files[i] == s.Path ? std::string() : s.Path);
    }
    return files;
}

void TFileListReader::Run(const TBatchHandler& onBatch, const TDoneHandler& onDone) {
    // Background work: the thread that paints the window comes first when the cores
    // are busy. (A failure only leaves the priority as it was.)
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    // getpriority can return -1 as a real priority, so only errno, cleared beforehand, tells a
    // failure.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(self));
    // A higher nice value means less priority, so a thread already at 10 is left there rather than
    // raised to 5.
    if (errno == 0 && nice < 5 && ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), 5) != 0)
        Log(std::string("Reading files at the normal priority: ") + std::strerror(errno),
            TLogLevel::Info);
    std::string failure;
    try {
        std::vector<std::string> roots;
        const auto files = CollectFiles(FSources, FFolderMasks, FAudioMasks, &FCancelled, &roots);
        std::vector<TFileListRow> batch;
        auto last = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (FCancelled) break;
            batch.push_back(ReadFileListRow(files[i]));
            batch.back().SourceRoot = roots[i];
            const auto now = std::chrono::steady_clock::now();
            // With files taking 10 ms each, a batch goes out after about four rows; one file
            // taking 100 ms goes out alone. The time is checked only after a row is read.
            if (batch.size() >= kBatchRows || now - last >= kBatchInterval) {
                onBatch(std::move(batch));
                // A moved-from vector has no promised contents, so it is emptied before it is used
                // again.
                batch.clear();
                last = now;
            }
        }
        // Reached after a cancel too, so the rows already read are still handed over.
        if (!batch.empty()) onBatch(std::move(batch));
    } catch (const std::bad_alloc&) {
        // The thread's boundary: the reading stops, the rows read so far stay.
        failure = "out of memory";
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) Log("Adding files stopped: " + failure, TLogLevel::Error);
    // Runs after a failure as well, so the receiver gets its closing call. The flag is read now: a
    // Cancel that came after the last file still reports true.
    onDone(FCancelled, failure);
}

} // namespace zelvic
