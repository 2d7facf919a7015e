#include "base/FileIO.h"

#include "base/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <vector>

namespace zelvic {

namespace fs = std::filesystem;

std::string ErrnoReason(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return "no such file or folder";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EISDIR:
        return "is a folder";
    case ENAMETOOLONG:
        return "file name too long";
    case ENOSPC:
    case EDQUOT:
        return "no space left on device";
    default: {
        std::string text = std::strerror(err);
        // The reason follows a colon in the message, so "Input/output error" becomes "input/output
        // error".
        if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
            text[0] = static_cast<char>(text[0] + 32);
        return text;
    }
    }
}

TFileStatus FileFailure(std::string_view what, const std::string& file, int err) {
    TFileStatus s;
    s.Cause = ErrnoReason(err);
    s.Errno = err;
    s.Error = std::string(what) + " \"" + file + "\": " + s.Cause;
    return s;
}

fs::path SystemTempFolder() {
    // An empty TMPDIR counts as unset; as a path it would mean the current folder.
    if (const char* v = std::getenv("TMPDIR"); v && *v) return v;
    return "/tmp";
}

bool TFd::Close() {
    // The descriptor is given up before the close, so the destructor cannot close it a second
    // time. After a failed close Linux has freed the number already, and another open may own it.
    // Closing an empty TFd succeeds.
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
}

TFileStatus OpenRegularFile(const std::string& path, int flags, TFd& out, unsigned mode) {
    // Non-blocking, so that a FIFO without a writer cannot hold the open.
    TFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode));
    if (fd.get() < 0) return FileFailure("Cannot open", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return FileFailure("Cannot open", path, errno);
    // Asked of the open descriptor, not of the path, so the answer holds for the very file that is
    // returned. No system call failed in this case, so Errno stays 0.
    if (!S_ISREG(st.st_mode)) {
        TFileStatus s;
        s.Cause = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
        s.Error = "Cannot open \"" + path + "\": " + s.Cause;
        return s;
    }
    // Non-blocking mode served the open alone; the caller gets a descriptor with ordinary blocking
    // behaviour.
    const int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl < 0 || ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0)
        return FileFailure("Cannot open", path, errno);
    // The move assignment swaps, so a descriptor that out held before is closed when fd leaves
    // scope. On the failures above out is not touched.
    out = std::move(fd);
    return {};
}

std::string FileReadProblem(const std::string& path) {
    // Looked at before it is opened: a device is never opened at all.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ErrnoReason(errno);
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    TFd fd;
    // The trial open finds what the file type cannot tell, such as missing permission. Its
    // descriptor closes on return, and a success has an empty Cause.
    return OpenRegularFile(path, O_RDONLY, fd).Cause;
}

TFileStatus ReadSmallFile(const std::string& path, std::uintmax_t limit, std::string& out) {
    out.clear();
    TFd fd;
    if (TFileStatus s = OpenRegularFile(path, O_RDONLY, fd); !s) return s;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileFailure("Error reading", path, errno);
        if (n == 0) return {};
        // The limit is tested after each piece, so out never holds more than one buffer, 16384
        // bytes, beyond it. A file of exactly limit bytes passes.
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > limit) {
            // Checked while reading: a file that grows meanwhile is caught too.
            TFileStatus s;
            s.Cause = "is larger than " + std::to_string(limit) + " bytes";
            s.Error = "Cannot read \"" + path + "\": " + s.Cause;
            out.clear();
            return s;
        }
    }
}

TFileStatus WriteAll(int fd, const void* data, size_t size, const std::string& fileName) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing would repeat for ever.
        if (n <= 0) return FileFailure("Error writing", fileName, n < 0 ? errno : EIO);
        // A write may take less than it was offered: if 60 of 100 bytes go out, the next round
        // offers the remaining 40.
        p += n;
        size -= static_cast<size_t>(n);
    }
    return {};
}

namespace {

TFileStatus EndedEarly(uint64_t copied, uint64_t expected, const std::string& fileName) {
    TFileStatus s;
    s.Cause = "the file ended after " + std::to_string(copied) + " of " + std::to_string(expected) +
              " bytes";
    s.Error = "Error reading \"" + fileName + "\": " + s.Cause;
    return s;
}

// Errors by which copy_file_range says that it cannot copy between these two files
// (another file system, a pipe, a device, an old kernel); read and write still can.
bool KernelCannotCopy(int err) {
    return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP ||
           err == EBADF || err == EPERM;
}

// Copies up to limit bytes from the current position of from in the kernel, moving
// both positions; copied counts them. Ends at the end of from, at limit, or where the
// kernel cannot go on (some file systems stop short of the end and say 0): the rest
// is left to read and write, which find the true end.
TFileStatus KernelCopy(int from, int to, uint64_t limit, uint64_t& copied,
                       const std::string& fileName) {
    constexpr uint64_t kStep = uint64_t{1} << 30;
    while (copied < limit) {
        const ssize_t n = ::copy_file_range(
            from, nullptr, to, nullptr, static_cast<size_t>(std::min(limit - copied, kStep)), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && KernelCannotCopy(errno)) break;
        if (n < 0) return FileFailure("Error copying", fileName, errno);
        if (n == 0) break;
        copied += static_cast<uint64_t>(n);
    }
    return {};
}

// Copies up to limit bytes from the current position of from: in the kernel where it
// can, the rest through a buffer. Returns the bytes copied in copied.
TFileStatus CopyUpTo(int from, int to, uint64_t limit, uint64_t& copied,
                     const std::string& fileName, bool inKernel = true) {
    copied = 0;
    if (inKernel)
        if (auto s = KernelCopy(from, to, limit, copied, fileName); !s) return s;
    if (copied == limit) return {};
    std::vector<char> buf(static_cast<size_t>(std::min<uint64_t>(limit - copied, 1 << 20)));
    while (copied < limit) {
        const ssize_t n = ::read(
            from, buf.data(), static_cast<size_t>(std::min<uint64_t>(limit - copied, buf.size())));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileFailure("Error reading", fileName, errno);
        if (n == 0) break;
        if (auto s = WriteAll(to, buf.data(), static_cast<size_t>(n), fileName); !s) return s;
        copied += static_cast<uint64_t>(n);
    }
    return {};
}

} // namespace

TFileStatus CopyToEnd(int from, int to, uint64_t atLeast, const std::string& fileName) {
    uint64_t copied = 0;
    if (auto s = CopyUpTo(from, to, UINT64_MAX, copied, fileName); !s) return s;
    if (copied < atLeast) return EndedEarly(copied, atLeast, fileName);
    return {};
}

TFileStatus CopyBytes(int from, int to, uint64_t count, const std::string& fileName) {
    uint64_t copied = 0;
    if (auto s = CopyUpTo(from, to, count, copied, fileName); !s) return s;
    if (copied < count) return EndedEarly(copied, count, fileName);
    return {};
}

TFileStatus CopyWholeFile(int from, int to, const std::string& fileName, TCopyWay fastest,
                          TCopyWay* used) {
    struct stat st {};
    if (::fstat(from, &st) != 0) return FileFailure("Cannot read", fileName, errno);
    const auto size = static_cast<uint64_t>(st.st_size);
    if (fastest == TCopyWay::Reflink && ::ioctl(to, FICLONE, from) == 0) {
        if (used) *used = TCopyWay::Reflink;
        return {};
    }
    uint64_t copied = 0;
    if (fastest != TCopyWay::ReadWrite) {
        if (auto s = KernelCopy(from, to, UINT64_MAX, copied, fileName); !s) return s;
    }
    // What the kernel did not copy, read and write do, from where it stopped.
    if (used) *used = copied > 0 || size == 0 ? TCopyWay::InKernel : TCopyWay::ReadWrite;
    uint64_t rest = 0;
    if (auto s = CopyUpTo(from, to, UINT64_MAX, rest, fileName, false); !s) return s;
    if (rest > 0 && used) *used = TCopyWay::ReadWrite;
    if (copied + rest < size) return EndedEarly(copied + rest, size, fileName);
    return {};
}

TFileStatus SyncAndClose(TFd& fd, const std::string& fileName) {
    if (::fsync(fd.get()) != 0) {
        // Saved first, because the close may overwrite errno.
        const int err = errno;
        fd.Close();
        return FileFailure("Error writing", fileName, err);
    }
    // Some file systems, network ones above all, report a failed write only at the close.
    if (!fd.Close()) return FileFailure("Error writing", fileName, errno);
    return {};
}

TFileStatus FlushFolder(const fs::path& folder, const std::string& fileName) {
    // The parent path of a bare name such as "song.wav" is empty and stands for the current
    // folder.
    const std::string name = folder.empty() ? "." : folder.string();
    TFd fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot flush a folder; they say so with EINVAL.
    if (fd.get() < 0 || (::fsync(fd.get()) != 0 && errno != EINVAL))
        return FileFailure("Cannot flush the folder of", fileName, errno);
    return {};
}

namespace {

// Keeps the temporary names of threads in one process apart; the process id in the name does so
// between processes.
unsigned long NextTemporaryNumber() {
    static std::atomic<unsigned long> next{0};
    return ++next;
}

// ".<name>.<pid>-<number>" + kPartialFileSuffix, as ReplaceFile names its files; the pid.
bool PartialFileWriter(const std::string& name, pid_t& pid) {
    const std::string_view suffix = kPartialFileSuffix;
    if (name.size() <= suffix.size() + 4 || name[0] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string rest = name.substr(0, name.size() - suffix.size());
    const auto dash = rest.rfind('-');
    const auto dot = rest.rfind('.', dash);
    if (dash == std::string::npos || dot == std::string::npos || dot == 0) return false;
    const std::string digits = rest.substr(dot + 1, dash - dot - 1);
    const std::string number = rest.substr(dash + 1);
    auto allDigits = [](const std::string& s) {
        return !s.empty() && s.size() < 12 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!allDigits(digits) || !allDigits(number)) return false;
    pid = static_cast<pid_t>(std::stol(digits));
    return pid > 0;
}

// Mode and owner of like for the new file. The owner first: a change of owner
// clears set-id bits that the mode then restores.
TFileStatus TakeModeAndOwner(int fd, const struct stat& like, const std::string& target) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return FileFailure("Error writing", target, errno);
    if ((made.st_uid != like.st_uid || made.st_gid != like.st_gid) &&
        ::fchown(fd, like.st_uid, like.st_gid) != 0) {
        // Someone else's file in our folder: only root may give it away.
        if (errno != EPERM || ::geteuid() == 0)
            return FileFailure("Cannot keep the owner of", target, errno);
        LogWarning("\"" + target + "\" is rewritten as a file of its writer; only root can keep " +
                   "the owner");
    }
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644 gives
    // 0644. Unlike the mode given to open, this one is not cut by the umask.
    if (::fchmod(fd, like.st_mode & 07777) != 0)
        return FileFailure("Cannot keep the permissions of", target, errno);
    return {};
}

} // namespace

TFileStatus RenameFile(const std::string& source, const std::string& target, TReplaceMode mode) {
    const auto failed = [&](int err) {
        return FileFailure(err == EEXIST ? "Cannot create" : "Cannot replace", target, err);
    };
    if (mode == TReplaceMode::Overwrite)
        return ::rename(source.c_str(), target.c_str()) == 0 ? TFileStatus{} : failed(errno);
    // The kernel tests for the target and renames in one step, so no other process can create the
    // name in between.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    // These codes say that the call or its flag is not supported; any other is a real failure and
    // ends here.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return failed(errno);
    // File systems without RENAME_NOREPLACE: a hard link refuses an existing name too.
    if (::link(source.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());
        return {};
    }
    // A rename could not cross file systems either, so EXDEV goes back to the caller. Other codes
    // may only mean that links are not supported.
    if (errno == EEXIST || errno == EXDEV) return failed(errno);
    struct stat st {};
    // lstat does not follow links, so even a symbolic link that leads nowhere counts as an
    // existing name.
    if (::lstat(target.c_str(), &st) == 0) return failed(EEXIST);
    // Neither renameat2 nor links: the name was free a moment ago.
    return ::rename(source.c_str(), target.c_str()) == 0 ? TFileStatus{} : failed(errno);
}

TFileStatus ReplaceFile(const std::string& target, const std::function<TFileStatus(int fd)>& write,
                        const TReplaceOptions& options) {
    // Through a symbolic link the file it names is replaced, never the link
    // itself: music libraries are often links into another folder or disc.
    std::string resolved = target;
    if (struct stat link{}; ::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            resolved = real;
            std::free(real);
        }
    const fs::path path(resolved);
    struct stat existing {};
    const bool exists = ::stat(resolved.c_str(), &existing) == 0;
    if (exists && options.Mode == TReplaceMode::MustNotExist)
        return FileFailure("Cannot create", target, EEXIST);
    const struct stat* like = options.Like ? options.Like : exists ? &existing : nullptr;

    // A short name beside the target, so that the rename stays on one file
    // system and a long target name cannot push it over the limit. Created with
    // 0666 so that a new file gets the umask's permissions.
    const std::string stem =
        (path.parent_path() / ("." + path.filename().string().substr(0, 100) + ".")).string();
    std::string tmp;
    TFd fd;
    for (unsigned attempt = 0; fd.get() < 0; ++attempt) {
        tmp = stem + std::to_string(::getpid()) + "-" + std::to_string(NextTemporaryNumber()) +
              kPartialFileSuffix;
        fd = TFd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.get() < 0 && (errno != EEXIST || attempt == 100))
            return FileFailure("Cannot create a temporary file beside", target, errno);
    }
    // Locked until it has its final name (through a second descriptor, as the
    // writing one is closed before the rename), so that a later run can tell the
    // file of a writer that was killed from one being written.
    TFd lock(::dup(fd.get()));
    if (lock.get() >= 0) (void)::flock(lock.get(), LOCK_EX | LOCK_NB);
    struct TRemove {
        const std::string& Name;
        bool Keep = false;
        ~TRemove() {
            if (!Keep) ::unlink(Name.c_str());
        }
    } removeTemporary{tmp};

    if (like)
        if (auto s = TakeModeAndOwner(fd.get(), *like, target); !s) return s;
    if (auto s = write(fd.get()); !s) return s;
    if (auto s = SyncAndClose(fd, target); !s) return s;
    if (auto s = RenameFile(tmp, resolved, options.Mode); !s) return s;
    removeTemporary.Keep = true;
    return FlushFolder(path.parent_path(), target);
}

int RemoveAbandonedPartialFiles(const std::string& folder) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        pid_t pid = 0;
        if (!PartialFileWriter(name, pid)) continue;
        // A writer that still lives (or a process of another user by that number)
        // is left alone; the lock settles a number that was taken again.
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM) continue;
        const std::string path = it->path().string();
        TFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat st {
        }, now{};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the file that was looked at, not one put in its place since.
        if (::lstat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)
            continue;
        if (::unlink(path.c_str()) != 0) {
            LogWarning("Cannot delete the partial file \"" + path + "\": " + ErrnoReason(errno));
            continue;
        }
        LogInfo("Removed the partial file of an ended run: " + path);
        ++removed;
    }
    return removed;
}

namespace {

// Held inside a function so that it is constructed at first use, whatever the order of static
// initialization. Access is not locked, so the probe has to be set while no other thread measures.
std::function<TFileStatus(const std::string&, uint64_t&)>& AvailableBytesProbe() {
    static std::function<TFileStatus(const std::string&, uint64_t&)> probe;
    return probe;
}

} // namespace

void SetAvailableBytesProbe(std::function<TFileStatus(const std::string&, uint64_t&)> probe) {
    AvailableBytesProbe() = std::move(probe);
}

TFileStatus AvailableBytes(const std::string& path, uint64_t& out) {
    if (const auto& probe = AvailableBytesProbe()) return probe(path, out);
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0)
        return FileFailure("Cannot measure the disc of", path, errno);
    // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize: 1000
    // blocks of 4096 give 4096000 bytes. The casts make the product 64 bits wide.
    out = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
    return {};
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    // A file that cannot be looked at is not called read-only.
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & S_IWUSR) == 0) return true;
    // Root may write anything but a read-only file system.
    return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

TFileStatus RemoveReadOnlyAttribute(const std::string& path, bool& changed) {
    changed = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return FileFailure("Cannot open", path, errno);
    if ((st.st_mode & S_IWUSR) == 0) {
        // Adds the owner's write bit alone: 0444 becomes 0644.
        if (::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
            return FileFailure("Cannot make writable", path, errno);
        changed = true;
    }
    // The owner's bit does not help a caller who is not the owner, nor on a read-only file system.
    // The old mode is then put back, after errno was saved from that chmod.
    if (::access(path.c_str(), W_OK) != 0) {
        const int err = errno;
        if (changed) (void)::chmod(path.c_str(), st.st_mode & 07777);
        changed = false;
        return FileFailure("Cannot make writable", path, err);
    }
    return {};
}

// The counterpart for a file that RemoveReadOnlyAttribute reported as changed. Group and other
// bits stay: 0664 becomes 0464.
TFileStatus RestoreReadOnlyAttribute(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 ||
        ::chmod(path.c_str(), (st.st_mode & 07777) & ~static_cast<mode_t>(S_IWUSR)) != 0)
        return FileFailure("Cannot make read-only again", path, errno);
    return {};
}

} // namespace zelvic
