#pragma once

#include "tags/Stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelvic {

// A read-only file stream for loading: the size is taken once, seeking is
// arithmetic, and reads are served from one window of the file (filled with a
// single pread), so that the many small reads of the tag parsers cost no
// system calls. Only regular files are opened (never waiting for a FIFO); open
// failures throw EQFDFileOpen with the cause; writing throws EQFDFileWrite.
class TQFDBufferedFileStream : public TQFDStream {
  public:
    explicit TQFDBufferedFileStream(const std::string& fileName, size_t windowSize = 64 * 1024);
    ~TQFDBufferedFileStream() override;
    TQFDBufferedFileStream(const TQFDBufferedFileStream&) = delete;
    TQFDBufferedFileStream& operator=(const TQFDBufferedFileStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    using TQFDStream::Write;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetPosition() const override { return pos_; }
    int64_t GetSize() const override { return size_; }

  private:
    bool Fill(int64_t position);

    int fd_ = -1;
    std::string name_;
    int64_t size_ = 0;
    int64_t pos_ = 0;
    std::vector<char> window_;
    int64_t windowStart_ = 0;
    size_t windowLength_ = 0;
};

} // namespace zelvic
