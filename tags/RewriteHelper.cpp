/*
 * Copies byte ranges between open files, batches small writes and carries timestamps over to a
 * rewritten file. Reads go through pread at explicit offsets, while output is appended in order
 * through WriteAll. CopyRange bypasses the writer's buffer, so a caller mixing both on one
 * descriptor must call Flush first, and again after the last Write, because no destructor does it.
 */
#include "tags/RewriteHelper.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zelvic {

namespace {
constexpr size_t kChunk = size_t(1) << 20;
}

TFileStatus ReadAt(int fd, char* buffer, size_t length, int64_t offset, size_t& got,
                   const std::string& fileName) {
    // Success with got below length means end of file; callers must check got.
    got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, buffer + got, length - got,
                                  static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileFailure("Error reading", fileName, errno);
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return {};
}

TFileStatus CopyRange(int from, int to, int64_t offset, uint64_t length,
                      const std::string& fileName) {
    // At most 1 MiB is held: a 2.5 MiB range takes passes of 1, 1 and 0.5 MiB.
    std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(length, kChunk)));
    while (length > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
        size_t got = 0;
        if (auto s = ReadAt(from, buffer.data(), want, offset, got, fileName); !s) return s;
        if (got < want) {
            TFileStatus s;
            s.Cause = "the file ended before its last " + std::to_string(length - got) + " bytes";
            s.Error = "Error reading \"" + fileName + "\": " + s.Cause;
            return s;
        }
        if (auto s = WriteAll(to, buffer.data(), got, fileName); !s) return s;
        offset += static_cast<int64_t>(got);
        length -= got;
    }
    return {};
}

// Call after the last write or flush, since later writes would update the modification time again.
TFileStatus KeepFileTimes(int fd, const struct stat& old, const std::string& fileName) {
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    if (::futimens(fd, times) != 0) return FileFailure("Cannot keep the date of", fileName, errno);
    return {};
}

TFileStatus TBufferedWriter::Write(std::string_view bytes) {
    if (FBuffer.size() + bytes.size() > kChunk)
        if (auto s = Flush(); !s) return s;
    // Any held bytes were already flushed above, so writing directly keeps the order.
    if (bytes.size() >= kChunk) return WriteAll(FFd, bytes.data(), bytes.size(), FFileName);
    FBuffer.append(bytes);
    return {};
}

TFileStatus TBufferedWriter::Flush() {
    const TFileStatus s = WriteAll(FFd, FBuffer.data(), FBuffer.size(), FFileName);
    FBuffer.clear();
    return s;
}

} // namespace zelvic
