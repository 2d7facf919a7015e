#pragma once

#include "tags/ByteReader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zelvic {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A seekable byte stream, the thing every tag is loaded from and saved to.
// Read returns what it could get; ReadBuffer and ReadBytes insist and throw
// EQFDReadPastEnd. Writes past the end extend the stream.
class TQFDStream {
  public:
    virtual ~TQFDStream() = default;

    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual void Write(const void* buffer, size_t count) = 0;
    // Returns the new position. Seeking before 0 clamps to 0.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t GetPosition() const = 0;
    virtual int64_t GetSize() const = 0;

    void ReadBuffer(void* buffer, size_t count);
    // Exactly count bytes; checked against the stream's size before anything is
    // allocated, so a damaged length can never ask for more memory than the
    // stream holds.
    std::string ReadBytes(uint64_t count);
    int64_t Remaining() const;

    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    void WriteByte(uint8_t b) { Write(&b, 1); }
    void WriteU32BE(uint32_t v);
    void WriteU32LE(uint32_t v);
    void WriteZeros(size_t count);
};

// The stream over an in-memory buffer that it owns.
class TQFDMemoryStream : public TQFDStream {
  public:
    TQFDMemoryStream() = default;
    explicit TQFDMemoryStream(std::string bytes) : data_(std::move(bytes)) {}

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    using TQFDStream::Write;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetPosition() const override { return static_cast<int64_t>(pos_); }
    int64_t GetSize() const override { return static_cast<int64_t>(data_.size()); }

    const std::string& Data() const { return data_; }
    std::string TakeData();
    void Clear();
    // A reader over the whole buffer; valid until the stream changes.
    ByteReader Reader() const { return ByteReader(data_); }

  private:
    std::string data_;
    size_t pos_ = 0;
};

// The stream over a file. Open failures throw EQFDFileOpen.
class TQFDFileStream : public TQFDStream {
  public:
    enum class TMode { fmOpenRead, fmOpenReadWrite, fmCreate };

    TQFDFileStream(const std::string& fileName, TMode mode);
    ~TQFDFileStream() override;
    TQFDFileStream(const TQFDFileStream&) = delete;
    TQFDFileStream& operator=(const TQFDFileStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    using TQFDStream::Write;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetPosition() const override;
    int64_t GetSize() const override;
    // Flushes to the disc and reports a failed write; the destructor cannot.
    void Close();

  private:
    std::FILE* file_ = nullptr;
    std::string name_;
};

// A file that could not be opened or read. Cause() says why in the words the
// program shows ("no such file or folder", "permission denied", "not a regular
// file", ...); it is empty when the reason is unknown.
class EQFDFileOpen : public std::runtime_error {
  public:
    explicit EQFDFileOpen(const std::string& message, std::string cause = {})
        : std::runtime_error(message), FCause(std::move(cause)) {}
    const std::string& Cause() const { return FCause; }

  private:
    std::string FCause;
};

class EQFDFileWrite : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file larger than its reader accepts.
class EQFDFileTooLarge : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Opens a regular file with open(2) flags (and mode, for O_CREAT) without ever
// blocking: FIFOs, devices and folders are refused, not waited for. The
// descriptor is close-on-exec and blocking. Throws EQFDFileOpen with the cause.
int OpenRegularFile(const std::string& fileName, int flags, unsigned mode = 0666);

// The whole of a regular file. Throws EQFDFileOpen when it cannot be opened or
// read, EQFDFileTooLarge when it holds more than maxSize bytes (nothing is
// read then).
std::string ReadWholeFile(const std::string& fileName, uint64_t maxSize);

// Replaces the first oldHeadSize bytes of a file with newHead and keeps the rest.
// When the sizes match the bytes are patched in place. Otherwise the new file is
// written beside the original, every read and write checked, flushed to the disc
// with the original's permission bits and owner, and renamed over the original
// in one step; then the folder is flushed. Throws EQFDFileOpen or EQFDFileWrite;
// the original is untouched when the rewrite fails before the rename.
void ReplaceFileHead(const std::string& fileName, std::string_view newHead, uint64_t oldHeadSize);

// Keeps the first keepSize bytes of a file and puts newTail behind them, through
// a temporary file beside it renamed over the original in one step. The file
// must still be expectedSize bytes long (it was measured when its tags were
// read). Throws EQFDFileOpen or EQFDFileWrite; the original is untouched then.
void ReplaceFileTail(const std::string& fileName, uint64_t keepSize, std::string_view newTail,
                     uint64_t expectedSize);

} // namespace zelvic
