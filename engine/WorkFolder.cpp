#include "engine/WorkFolder.h"

#include "engine/OutputNaming.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zelvic {

namespace fs = std::filesystem;

const char* const kWorkFolderMark = "zelvic-run.lock";

namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as work folders are named.
bool IsGuidText(const std::string& n) {
    // The 38 characters are 36 of GUID text and two braces. Counting the brace as 0, eight digits
    // fill 1 to 8, so the first dash is at 9 and the next, four digits on, at 14.
    if (n.size() != 38 || n.front() != '{' || n.back() != '}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const char c = n[i];
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (dash ? c != '-' : !hex) return false;
    }
    return true;
}

} // namespace

TWorkFolder::~TWorkFolder() {
    Release();
}

int TWorkFolder::Create(const std::string& folder) {
    Release();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return ec.value();
    const fs::path mark = fs::path(folder) / kWorkFolderMark;
    // Locked under another name first and then renamed, so that the mark never exists
    // unlocked while the run lives.
    const std::string draft = mark.string() + ".new";
    const int fd =
        ::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_EXCL makes this fail when a draft of that name already exists, so two runs can't share one
    // draft.
    if (fd < 0) return errno;
    int err = 0;
    // The lock is tied to the open file and not to its name, so it survives the rename.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(draft.c_str(), mark.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(draft.c_str());
        ::close(fd);
        return err;
    }
    FLock = fd;
    return 0;
}

void TWorkFolder::Release() {
    if (FLock >= 0) ::close(FLock);
    FLock = -1;
}

int RemoveAbandonedWorkFolders(const std::string& tempFolder, const TRunLogSink& log) {
    std::vector<fs::path> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(tempFolder, ec), end; !ec && it != end; it.increment(ec))
        if (IsGuidText(it->path().filename().string())) candidates.push_back(it->path());
    int removed = 0;
    for (const auto& folder : candidates) {
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const std::string mark = (folder / kWorkFolderMark).string();
        const int fd = ::open(mark.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue; // no mark: not a folder of ours
        struct stat ms {};
        const bool ours = ::fstat(fd, &ms) == 0 && S_ISREG(ms.st_mode) && ms.st_uid == ::geteuid();
        // The lock is free only once the process that made the folder has ended.
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // What stays keeps its mark, and the next run tries again.
            const bool gone = DeleteFolder(folder.string());
            if (log)
                log((gone ? "Removed the work folder of an ended run: "
                          : "Could not remove all of the work folder of an ended run: ") +
                    folder.string());
            removed += gone ? 1 : 0;
        }
        ::close(fd);
    }
    return removed;
}

} // namespace zelvic
