#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Files the one way the program handles them: every call checked, the cause of
// a failure in the user's words, and a file replaced only through a complete,
// flushed temporary file beside it.
namespace zelvic {

// The outcome of a file operation: Ok, or the failure as one line naming the
// file ("Error writing "x.mp3": no space left on device") and its cause alone.
struct TFileStatus {
    std::string Error;
    std::string Cause;
    int Errno = 0; // the system's code, when a system call failed
    bool Ok() const { return Error.empty(); }
    explicit operator bool() const { return Ok(); }
};
// A failure of what (a verb phrase: "Cannot open") on file, from errno err.
TFileStatus FileFailure(std::string_view what, const std::string& file, int err);

// The cause of a failed system call for the user: "no such file or folder",
// "permission denied", "is a folder", "file name too long", "no space left on
// device", else the system's text with a lower-case first letter.
std::string ErrnoReason(int err);

// The system's temporary folder: $TMPDIR when set, else /tmp.
std::filesystem::path SystemTempFolder();

// Owns a descriptor; Close() is the checked close.
class TFd {
  public:
    TFd() = default;
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(TFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TFd& operator=(TFd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    // False (errno set) when the close reported an error: a delayed write that failed.
    bool Close();

  private:
    int fd_ = -1;
};

// Opens a regular file without ever waiting on a FIFO or a device; anything
// else is refused with "not a regular file" or "is a folder".
TFileStatus OpenRegularFile(const std::string& path, int flags, TFd& out, unsigned mode = 0666);
// Why path cannot be read as a file ("no such file or folder", "permission
// denied", "not a regular file", "is a folder", ...); "" when it can. A FIFO or
// a device is looked at, never opened.
std::string FileReadProblem(const std::string& path);

// The whole content of a regular file of at most limit bytes (a FIFO or a device is
// refused without waiting on it); a larger file is a failure with the cause "is
// larger than <limit> bytes".
TFileStatus ReadSmallFile(const std::string& path, std::uintmax_t limit, std::string& out);

// Every byte written, or the failure (a write that takes nothing is one too).
TFileStatus WriteAll(int fd, const void* data, size_t size, const std::string& fileName);
// Copies from the current position of from to its end; a file that ends before
// atLeast bytes were copied is a failure (it shrank, or the disc lies).
TFileStatus CopyToEnd(int from, int to, uint64_t atLeast, const std::string& fileName);
// Copies exactly count bytes from the current position of from; a file that
// ends before is a failure.
TFileStatus CopyBytes(int from, int to, uint64_t count, const std::string& fileName);
// Both copy in the kernel (copy_file_range) where the two files allow it, and by
// read and write where they do not (another file system, a pipe, a device).

// How CopyWholeFile made its copy, from the cheapest way.
enum class TCopyWay {
    Reflink,  // the file system shares the blocks until either file changes (FICLONE)
    InKernel, // copy_file_range: copied in the kernel, or shared where it can
    ReadWrite // through a buffer of ours
};
// Copies the whole of from (read from its start) into to, which must be empty, the
// cheapest way the file systems offer; every way makes a private copy, which a later
// change of from leaves alone. A file that ends before the size it had when the copy
// began is a failure. fastest caps the ways tried (to measure them); used (if given)
// tells which one made the copy.
TFileStatus CopyWholeFile(int from, int to, const std::string& fileName,
                          TCopyWay fastest = TCopyWay::Reflink, TCopyWay* used = nullptr);
// fsync and a checked close.
TFileStatus SyncAndClose(TFd& fd, const std::string& fileName);
// Makes a rename in folder durable.
TFileStatus FlushFolder(const std::filesystem::path& folder, const std::string& fileName);

// Bytes available to the caller on the file system that holds path (a file or
// a folder). Tests stand in for the system with SetAvailableBytesProbe (an
// empty function restores it).
TFileStatus AvailableBytes(const std::string& path, uint64_t& out);
void SetAvailableBytesProbe(std::function<TFileStatus(const std::string&, uint64_t&)> probe);

// A file its owner has no write permission for (the read-only attribute of
// other systems), or one the caller may not write.
bool IsReadOnlyFile(const std::string& path);
// Gives the owner write permission; changed tells whether it lacked it. A
// failure (not the owner, a read-only file system) leaves the file alone.
TFileStatus RemoveReadOnlyAttribute(const std::string& path, bool& changed);
// Takes the owner's write permission away again.
TFileStatus RestoreReadOnlyAttribute(const std::string& path);

enum class TReplaceMode {
    Overwrite,   // an existing target is replaced in one step
    MustNotExist // an existing target is a failure and is left alone
};
struct TReplaceOptions {
    TReplaceMode Mode = TReplaceMode::Overwrite;
    // Mode bits and owner for the new file; default: the existing target's,
    // else 0666 less the umask and the writer as owner.
    const struct stat* Like = nullptr;
};
// Renames source to target on one file system: replacing target in one step,
// or refusing an existing one (file systems without RENAME_NOREPLACE get a hard
// link, which refuses it too). Across file systems the status has Errno EXDEV.
TFileStatus RenameFile(const std::string& source, const std::string& target, TReplaceMode mode);

// The one way a file is replaced: write() fills a new temporary file beside
// target (on the same file system), which takes the mode and owner, is
// flushed, and is renamed over target in one step; then the folder is flushed.
// Kill the writer at any moment and the old or the new file is there, whole.
// On any failure target is untouched and the temporary file is gone.
// The temporary file is hidden, ".<name>.<pid>-<n>" + kPartialFileSuffix, and is
// locked while it is written.
TFileStatus ReplaceFile(const std::string& target, const std::function<TFileStatus(int fd)>& write,
                        const TReplaceOptions& options = {});
inline constexpr const char* kPartialFileSuffix = ".zelvic-part";

// Deletes the temporary files that ReplaceFile left in folder when its process was
// killed: named as it names them, owned by this user, their writer gone (no process
// of that number, and the lock free). Nothing else is touched. Returns how many went;
// each is logged.
int RemoveAbandonedPartialFiles(const std::string& folder);

} // namespace zelvic
