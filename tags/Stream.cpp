/*
 * Gives tag code one byte-stream interface with an in-memory and a file-backed form, plus helpers
 * that read or rewrite whole files. The shared helpers are built on the virtual Read, Write,
 * GetSize and GetPosition, so both forms get the same checks. File streams keep a FILE handle from
 * construction until Close or the destructor, while the memory stream works on a string and a
 * position. The rewriting functions bypass the streams and work on descriptors, turning a failed
 * TFileStatus into an exception.
 */
#include "tags/Stream.h"

#include "base/FileIO.h"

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

// A short read throws after the stream has already advanced, so a caller that wants to retry must
// seek back itself.
void TQFDStream::ReadBuffer(void* buffer, size_t count) {
    if (Read(buffer, count) != count) throw EQFDReadPastEnd("Stream read error");
}

std::string TQFDStream::ReadBytes(uint64_t count) {
    if (count > static_cast<uint64_t>(Remaining())) throw EQFDReadPastEnd("Stream read error");
    std::string out(static_cast<size_t>(count), '\0');
    ReadBuffer(out.data(), out.size());
    return out;
}

// A memory stream may be positioned past its end: size 10 and position 15 give 0 here. Without the
// clamp, -5 would turn into a huge unsigned value in ReadBytes and defeat its check.
int64_t TQFDStream::Remaining() const {
    const int64_t r = GetSize() - GetPosition();
    return r < 0 ? 0 : r;
}

// The shifts make the result independent of the machine's byte order: 0x01020304 is written as 01
// 02 03 04, and by WriteU32LE as 04 03 02 01.
void TQFDStream::WriteU32BE(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    Write(b, 4);
}

void TQFDStream::WriteU32LE(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

// Works in blocks from one static buffer, so no count needs an allocation: 600 zeros go out as
// 256, 256 and 88.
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
    // Fills the gap left by a seek past the end. It must come before the overlap is computed, as
    // the unsigned subtraction would otherwise wrap around.
    if (pos_ > data_.size()) data_.resize(pos_, '\0');
    // Overwrites what exists and appends the rest. With 10 bytes stored, position 8 and 5 bytes to
    // write, 2 are replaced and 3 appended, so size and position both become 13.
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

int OpenRegularFile(const std::string& fileName, int flags, unsigned mode) {
    TFd fd;
    // The qualified call with a TFd selects the overload from base/FileIO.h, not this function.
    if (const TFileStatus s = zelvic::OpenRegularFile(fileName, flags, fd, mode); !s)
        throw EQFDFileOpen(s.Error, s.Cause);
    // Ownership passes to the caller, who has to close the descriptor.
    return fd.Release();
}

std::string ReadWholeFile(const std::string& fileName, uint64_t maxSize) {
    TFd fd(OpenRegularFile(fileName, O_RDONLY));
    const auto failed = [&](int err) {
        const TFileStatus s = FileFailure("Cannot read", fileName, err);
        return EQFDFileOpen(s.Error, s.Cause);
    };
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw failed(errno);
    const auto tooLarge = [&] {
        return EQFDFileTooLarge("The file \"" + fileName + "\" holds more than " +
                                std::to_string(maxSize) + " bytes");
    };
    // Checked before the reserve, so an oversized file costs no memory.
    if (static_cast<uint64_t>(st.st_size) > maxSize) throw tooLarge();
    std::string data;
    data.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        // A read interrupted by a signal has transferred nothing and is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw failed(errno);
        if (n == 0) break;
        // It may have grown since it was measured.
        if (data.size() + static_cast<size_t>(n) > maxSize) throw tooLarge();
        data.append(buf, static_cast<size_t>(n));
    }
    return data;
}

// The descriptor is opened first and then wrapped. Creation and truncation are done by the open
// flags, so "r+b" serves both writable modes.
TQFDFileStream::TQFDFileStream(const std::string& fileName, TMode mode) : name_(fileName) {
    const int flags = mode == TMode::fmOpenRead        ? O_RDONLY
                      : mode == TMode::fmOpenReadWrite ? O_RDWR
                                                       : O_RDWR | O_CREAT | O_TRUNC;
    const int fd = OpenRegularFile(fileName, flags);
    file_ = ::fdopen(fd, mode == TMode::fmOpenRead ? "rb" : "r+b");
    if (!file_) {
        // The reason is taken from errno before close, which may overwrite it.
        const TFileStatus s = FileFailure("Cannot open", fileName, errno);
        ::close(fd);
        throw EQFDFileOpen(s.Error, s.Cause);
    }
}

TQFDFileStream::~TQFDFileStream() {
    if (file_) std::fclose(file_);
}

// Must be called to learn whether the data reached the disc. A second call does nothing.
void TQFDFileStream::Close() {
    if (!file_) return;
    // Flushed to the disc before a rename can make the file the original.
    const bool failed =
        std::ferror(file_) != 0 || std::fflush(file_) != 0 || fsync(fileno(file_)) != 0;
    // Closed even when flushing failed, and the pointer is cleared before the throw so that the
    // destructor does not close it again.
    const int rc = std::fclose(file_);
    file_ = nullptr;
    if (failed || rc != 0) throw EQFDFileWrite("Error writing \"" + name_ + "\"");
}

size_t TQFDFileStream::Read(void* buffer, size_t count) {
    return file_ ? std::fread(buffer, 1, count, file_) : 0;
}

void TQFDFileStream::Write(const void* buffer, size_t count) {
    if (!file_ || std::fwrite(buffer, 1, count, file_) != count)
        throw EQFDFileWrite(FileFailure("Error writing", name_, errno).Error);
}

// C streams opened for update need a seek or a flush between writing and reading, so code that
// changes direction should pass through here.
int64_t TQFDFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    // A refused seek, such as one before the start, ends at position 0, in line with the memory
    // stream's clamp.
    if (fseeko(file_, offset, whence) != 0) fseeko(file_, 0, SEEK_SET);
    return GetPosition();
}

int64_t TQFDFileStream::GetPosition() const {
    return file_ ? ftello(file_) : 0;
}

int64_t TQFDFileStream::GetSize() const {
    if (!file_) return 0;
    // Bytes still in the stdio buffer are not yet part of the size the system reports.
    std::fflush(file_);
    struct stat st {};
    return fstat(fileno(file_), &st) == 0 ? st.st_size : 0;
}

// --- rewriting a file ---

void ReplaceFileHead(const std::string& fileName, std::string_view newHead, uint64_t oldHeadSize) {
    TFd in(OpenRegularFile(fileName, O_RDONLY));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        throw EQFDFileWrite(FileFailure("Cannot read", fileName, errno).Error);
    const auto size = static_cast<uint64_t>(st.st_size);
    // Keeps size - oldHeadSize below from wrapping around.
    if (size < oldHeadSize)
        throw EQFDFileWrite("The file \"" + fileName + "\" is shorter than its tag");

    TFileStatus s;
    // With an old head of 2048 bytes, a new one of 2048 is written over it, as opening without
    // O_TRUNC leaves the rest alone. A new one of 3000 takes the other branch, which copies
    // everything from offset 2048 behind it.
    if (newHead.size() == oldHeadSize) {
        TFd out(OpenRegularFile(fileName, O_WRONLY));
        s = WriteAll(out.get(), newHead.data(), newHead.size(), fileName);
        if (s) s = SyncAndClose(out, fileName);
    } else {
        s = ReplaceFile(fileName, [&](int fd) {
            if (auto w = WriteAll(fd, newHead.data(), newHead.size(), fileName); !w) return w;
            if (::lseek(in.get(), static_cast<off_t>(oldHeadSize), SEEK_SET) < 0)
                return FileFailure("Cannot read", fileName, errno);
            return CopyToEnd(in.get(), fd, size - oldHeadSize, fileName);
        });
    }
    if (!s) throw EQFDFileWrite(s.Error);
}

void ReplaceFileTail(const std::string& fileName, uint64_t keepSize, std::string_view newTail,
                     uint64_t expectedSize) {
    TFd in(OpenRegularFile(fileName, O_RDONLY));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        throw EQFDFileWrite(FileFailure("Cannot read", fileName, errno).Error);
    if (static_cast<uint64_t>(st.st_size) != expectedSize || keepSize > expectedSize)
        throw EQFDFileWrite("The file \"" + fileName + "\" changed since its tags were read");
    // The input was just opened and stands at offset 0, so the copy takes the leading bytes. For a
    // 1000-byte file with keepSize 872, the last 128 bytes are dropped and newTail follows byte
    // 872.
    const TFileStatus s = ReplaceFile(fileName, [&](int fd) {
        if (auto c = CopyBytes(in.get(), fd, keepSize, fileName); !c) return c;
        return WriteAll(fd, newTail.data(), newTail.size(), fileName);
    });
    if (!s) throw EQFDFileWrite(s.Error);
}

} // namespace zelvic
