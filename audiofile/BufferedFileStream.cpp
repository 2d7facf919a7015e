#include "audiofile/BufferedFileStream.h"

#include "base/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic {

TQFDBufferedFileStream::TQFDBufferedFileStream(const std::string& fileName, size_t windowSize)
    : name_(fileName), window_(windowSize == 0 ? 1 : windowSize) {
    // Only regular files: a FIFO or a device named like audio is refused at once
    // instead of blocking the load for good.
    fd_ = OpenRegularFile(fileName, O_RDONLY);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const TFileStatus s = FileFailure("Cannot open", fileName, errno);
        ::close(fd_);
        fd_ = -1;
        throw EQFDFileOpen(s.Error, s.Cause);
    }
    size_ = st.st_size;
}

TQFDBufferedFileStream::~TQFDBufferedFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

bool TQFDBufferedFileStream::Fill(int64_t position) {
    // Near the end the window is placed so that it ends with the file: the tags
    // at the end are then read with one call.
    int64_t start = position;
    const auto cap = static_cast<int64_t>(window_.size());
    if (start + cap > size_) start = std::max<int64_t>(0, std::min(position, size_ - cap));
    const ssize_t got = ::pread(fd_, window_.data(), window_.size(), start);
    if (got <= 0) {
        windowLength_ = 0;
        return false;
    }
    windowStart_ = start;
    windowLength_ = static_cast<size_t>(got);
    return position < windowStart_ + static_cast<int64_t>(windowLength_);
}

size_t TQFDBufferedFileStream::Read(void* buffer, size_t count) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count && pos_ < size_) {
        const bool inWindow =
            pos_ >= windowStart_ && pos_ < windowStart_ + static_cast<int64_t>(windowLength_);
        if (!inWindow) {
            // Large reads (pictures) go straight into the caller's buffer.
            if (count - done >= window_.size()) {
                const ssize_t got = ::pread(fd_, out + done, count - done, pos_);
                if (got <= 0) break;
                done += static_cast<size_t>(got);
                pos_ += got;
                continue;
            }
            if (!Fill(pos_)) break;
        }
        const auto offset = static_cast<size_t>(pos_ - windowStart_);
        const size_t n = std::min(count - done, windowLength_ - offset);
        std::memcpy(out + done, window_.data() + offset, n);
        done += n;
        pos_ += static_cast<int64_t>(n);
    }
    return done;
}

void TQFDBufferedFileStream::Write(const void*, size_t) {
    throw EQFDFileWrite("The file \"" + name_ + "\" is open for reading only");
}

int64_t TQFDBufferedFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                         : origin == TSeekOrigin::soCurrent ? pos_
                                                            : size_;
    const int64_t target = base + offset;
    pos_ = target < 0 ? 0 : target;
    return pos_;
}

} // namespace zelvic
