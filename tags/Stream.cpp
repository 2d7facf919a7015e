#include "tags/Stream.h"

#include "app/Logger.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zelvic {

void TQFDStream::ReadBuffer(void* buffer, size_t count) {
    if (Read(buffer, count) != count) throw EQFDReadPastEnd("Stream read error");
}

std::string TQFDStream::ReadBytes(uint64_t count) {
    if (count > static_cast<uint64_t>(Remaining())) throw EQFDReadPastEnd("Stream read error");
    std::string out(static_cast<size_t>(count), '\0');
    ReadBuffer(out.data(), out.size());
    return out;
}

int64_t TQFDStream::Remaining() const {
    const int64_t r = GetSize() - GetPosition();
    return r < 0 ? 0 : r;
}

void TQFDStream::WriteU32BE(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    Write(b, 4);
}

void TQFDStream::WriteU32LE(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

void TQFDStream::WriteZeros(size_t count) {
    static const char zeros[256] = {};
    while (count > 0) {
        const size_t n = count < sizeof zeros ? count : sizeof zeros;
        Write(zeros, n);
        count -= n;
    }
}

// --- memory ---

size_t TQFDMemoryStream::Read(void* buffer, size_t count) {
    if (pos_ >= data_.size()) return 0;
    const size_t n = std::min(count, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

void TQFDMemoryStream::Write(const void* buffer, size_t count) {
    if (count == 0) return;
    if (pos_ > data_.size()) data_.resize(pos_, '\0');
    const size_t overlap = std::min(count, data_.size() - pos_);
    std::memcpy(data_.data() + pos_, buffer, overlap);
    data_.append(static_cast<const char*>(buffer) + overlap, count - overlap);
    pos_ += count;
}

int64_t TQFDMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = static_cast<int64_t>(pos_);
    if (origin == TSeekOrigin::soEnd) base = static_cast<int64_t>(data_.size());
    const int64_t p = base + offset;
    pos_ = p < 0 ? 0 : static_cast<size_t>(p);
    return static_cast<int64_t>(pos_);
}

std::string TQFDMemoryStream::TakeData() {
    pos_ = 0;
    return std::move(data_);
}

void TQFDMemoryStream::Clear() {
    data_.clear();
    pos_ = 0;
}

// --- file ---

std::string FileErrorCause(int error) {
    switch (error) {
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
        std::string text = std::strerror(error);
        if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
        return text;
    }
    }
}

namespace {

// Closes its descriptor on every way out; Close() is the checked close.
class TFd {
  public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    // False when the close reported an error (a delayed write that failed).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

[[noreturn]] void ThrowWrite(const std::string& what, const std::string& fileName, int error) {
    throw EQFDFileWrite(what + " \"" + fileName + "\": " + FileErrorCause(error));
}

void WriteAll(int fd, const char* data, size_t size, const std::string& fileName) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing would repeat for ever.
        if (n <= 0) ThrowWrite("Error writing", fileName, n < 0 ? errno : EIO);
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void SyncAndClose(TFd& fd, const std::string& fileName) {
    if (::fsync(fd.get()) != 0) ThrowWrite("Error writing", fileName, errno);
    if (!fd.Close()) ThrowWrite("Error writing", fileName, errno);
}

// The rename itself lives in the folder: without this a crash can bring back
// the old name pointing at the old file, or at nothing.
void FlushFolder(const std::filesystem::path& folder, const std::string& fileName) {
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        ThrowWrite("The file was replaced, but its folder could not be flushed:", fileName, errno);
    TFd dir(fd);
    // Some file systems cannot flush a folder; they say so with EINVAL.
    if (::fsync(dir.get()) != 0 && errno != EINVAL)
        ThrowWrite("The file was replaced, but its folder could not be flushed:", fileName, errno);
}

} // namespace

int OpenRegularFile(const std::string& fileName, int flags, unsigned mode) {
    // Non-blocking, so that a FIFO without a writer cannot hold the open.
    const int fd = ::open(fileName.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        const std::string cause = FileErrorCause(errno);
        throw EQFDFileOpen("Cannot open \"" + fileName + "\": " + cause, cause);
    }
    TFd guard(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const std::string cause = FileErrorCause(errno);
        throw EQFDFileOpen("Cannot open \"" + fileName + "\": " + cause, cause);
    }
    if (!S_ISREG(st.st_mode)) {
        const std::string cause = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
        throw EQFDFileOpen("Cannot open \"" + fileName + "\": " + cause, cause);
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        const std::string cause = FileErrorCause(errno);
        throw EQFDFileOpen("Cannot open \"" + fileName + "\": " + cause, cause);
    }
    return guard.Release();
}

std::string ReadWholeFile(const std::string& fileName, uint64_t maxSize) {
    TFd fd(OpenRegularFile(fileName, O_RDONLY));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        const std::string cause = FileErrorCause(errno);
        throw EQFDFileOpen("Cannot read \"" + fileName + "\": " + cause, cause);
    }
    const auto tooLarge = [&] {
        return EQFDFileTooLarge("The file \"" + fileName + "\" holds more than " +
                                std::to_string(maxSize) + " bytes");
    };
    if (static_cast<uint64_t>(st.st_size) > maxSize) throw tooLarge();
    std::string data;
    data.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string cause = FileErrorCause(errno);
            throw EQFDFileOpen("Cannot read \"" + fileName + "\": " + cause, cause);
        }
        if (n == 0) break;
        // It may have grown since it was measured.
        if (data.size() + static_cast<size_t>(n) > maxSize) throw tooLarge();
        data.append(buf, static_cast<size_t>(n));
    }
    return data;
}

TQFDFileStream::TQFDFileStream(const std::string& fileName, TMode mode) : name_(fileName) {
    const int flags = mode == TMode::fmOpenRead        ? O_RDONLY
                      : mode == TMode::fmOpenReadWrite ? O_RDWR
                                                       : O_RDWR | O_CREAT | O_TRUNC;
    const int fd = OpenRegularFile(fileName, flags);
    file_ = ::fdopen(fd, mode == TMode::fmOpenRead ? "rb" : "r+b");
    if (!file_) {
        const std::string cause = FileErrorCause(errno);
        ::close(fd);
        throw EQFDFileOpen("Cannot open \"" + fileName + "\": " + cause, cause);
    }
}

TQFDFileStream::~TQFDFileStream() {
    if (file_) std::fclose(file_);
}

void TQFDFileStream::Close() {
    if (!file_) return;
    // Flushed to the disc before a rename can make the file the original.
    const bool failed =
        std::ferror(file_) != 0 || std::fflush(file_) != 0 || fsync(fileno(file_)) != 0;
    const int rc = std::fclose(file_);
    file_ = nullptr;
    if (failed || rc != 0) throw EQFDFileWrite("Error writing \"" + name_ + "\"");
}

size_t TQFDFileStream::Read(void* buffer, size_t count) {
    return file_ ? std::fread(buffer, 1, count, file_) : 0;
}

void TQFDFileStream::Write(const void* buffer, size_t count) {
    if (!file_ || std::fwrite(buffer, 1, count, file_) != count)
        throw EQFDFileWrite("Error writing \"" + name_ + "\": " + FileErrorCause(errno));
}

int64_t TQFDFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    if (fseeko(file_, offset, whence) != 0) fseeko(file_, 0, SEEK_SET);
    return GetPosition();
}

int64_t TQFDFileStream::GetPosition() const {
    return file_ ? ftello(file_) : 0;
}

int64_t TQFDFileStream::GetSize() const {
    if (!file_) return 0;
    std::fflush(file_);
    struct stat st {};
    return fstat(fileno(file_), &st) == 0 ? st.st_size : 0;
}

// --- rewriting a file ---

uint64_t CopyToEnd(int from, int to, uint64_t atLeast, const std::string& fileName) {
    std::vector<char> buf(1 << 16);
    uint64_t copied = 0;
    for (;;) {
        const ssize_t n = ::read(from, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ThrowWrite("Error reading", fileName, errno);
        if (n == 0) break;
        WriteAll(to, buf.data(), static_cast<size_t>(n), fileName);
        copied += static_cast<uint64_t>(n);
    }
    if (copied < atLeast)
        throw EQFDFileWrite("The file \"" + fileName + "\" ended after " + std::to_string(copied) +
                            " of " + std::to_string(atLeast) +
                            " bytes while it was rewritten; it was left as it was");
    return copied;
}

void ReplaceFileHead(const std::string& fileName, std::string_view newHead, uint64_t oldHeadSize) {
    namespace fs = std::filesystem;
    TFd in(OpenRegularFile(fileName, O_RDONLY));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) ThrowWrite("Cannot read", fileName, errno);
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size < oldHeadSize)
        throw EQFDFileWrite("The file \"" + fileName + "\" is shorter than its tag");

    if (newHead.size() == oldHeadSize) {
        TFd out(OpenRegularFile(fileName, O_WRONLY));
        WriteAll(out.get(), newHead.data(), newHead.size(), fileName);
        SyncAndClose(out, fileName);
        return;
    }

    // Beside the original, so that the rename stays on one file system; the
    // name is kept short of the limit a long original name would break.
    const fs::path target(fileName);
    const std::string base = target.filename().string().substr(0, 100);
    std::string tmpName = (target.parent_path() / ("." + base + ".XXXXXX")).string();
    const int tmpFd = ::mkostemp(tmpName.data(), O_CLOEXEC);
    if (tmpFd < 0) ThrowWrite("Cannot create a temporary file beside", fileName, errno);
    TFd out(tmpFd);
    bool renamed = false;
    struct TRemove {
        const std::string& name;
        const bool& renamed;
        ~TRemove() {
            if (!renamed) ::unlink(name.c_str());
        }
    } removeTemporary{tmpName, renamed};

    // The owner first: a change of owner clears set-id bits that the mode restores.
    // A file of the writer's own needs none (and file systems without owners
    // are not asked).
    struct stat made {};
    if (::fstat(out.get(), &made) != 0) ThrowWrite("Error writing", fileName, errno);
    const bool sameOwner = made.st_uid == st.st_uid && made.st_gid == st.st_gid;
    if (!sameOwner && ::fchown(out.get(), st.st_uid, st.st_gid) != 0) {
        // Someone else's file in our folder: only root may give it away.
        if (errno != EPERM || ::geteuid() == 0)
            ThrowWrite("Cannot keep the owner of", fileName, errno);
        Log("\"" + fileName + "\" is rewritten as a file of its writer; only root can keep " +
                "the owner",
            TLogLevel::Warning);
    }
    if (::fchmod(out.get(), st.st_mode & 07777) != 0)
        ThrowWrite("Cannot keep the permissions of", fileName, errno);
    WriteAll(out.get(), newHead.data(), newHead.size(), fileName);
    if (::lseek(in.get(), static_cast<off_t>(oldHeadSize), SEEK_SET) < 0)
        ThrowWrite("Cannot read", fileName, errno);
    CopyToEnd(in.get(), out.get(), size - oldHeadSize, fileName);
    SyncAndClose(out, fileName);
    if (::rename(tmpName.c_str(), fileName.c_str()) != 0)
        ThrowWrite("Cannot replace", fileName, errno);
    renamed = true;
    FlushFolder(target.parent_path(), fileName);
}

} // namespace zelvic
