#pragma once

#include "base/FileIO.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>

// Pieces of the FLAC and Ogg rewrites: ranges of the old file copied into the
// new one, and the old file's times kept.
namespace zelvic {

// Reads exactly length bytes at offset (fewer only at the end of the file).
TFileStatus ReadAt(int fd, char* buffer, size_t length, int64_t offset, size_t& got,
                   const std::string& fileName);
// Copies length bytes of from, starting at offset, to the end of to; a file
// that ends first is a failure.
TFileStatus CopyRange(int from, int to, int64_t offset, uint64_t length,
                      const std::string& fileName);
// Gives the new file the access and modification times of the old one.
TFileStatus KeepFileTimes(int fd, const struct stat& old, const std::string& fileName);

// Collects small writes into large ones.
class TBufferedWriter {
  public:
    TBufferedWriter(int fd, const std::string& fileName) : FFd(fd), FFileName(fileName) {}
    TFileStatus Write(std::string_view bytes);
    TFileStatus Flush();

  private:
    int FFd;
    const std::string& FFileName;
    std::string FBuffer;
};

} // namespace zelvic
