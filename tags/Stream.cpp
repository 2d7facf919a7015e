#include "tags/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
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

TQFDFileStream::TQFDFileStream(const std::string& fileName, TMode mode) : name_(fileName) {
    const char* m = mode == TMode::fmOpenRead        ? "rb"
                    : mode == TMode::fmOpenReadWrite ? "r+b"
                                                     : "w+b";
    file_ = std::fopen(fileName.c_str(), m);
    if (!file_)
        throw EQFDFileOpen("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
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
        throw EQFDFileWrite("Error writing \"" + name_ + "\": " + std::strerror(errno));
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

void ReplaceFileHead(const std::string& fileName, std::string_view newHead, uint64_t oldHeadSize) {
    namespace fs = std::filesystem;
    {
        TQFDFileStream in(fileName, TQFDFileStream::TMode::fmOpenRead);
        if (static_cast<uint64_t>(in.GetSize()) < oldHeadSize)
            throw EQFDFileWrite("The file \"" + fileName + "\" is shorter than its tag");
    }
    if (newHead.size() == oldHeadSize) {
        TQFDFileStream out(fileName, TQFDFileStream::TMode::fmOpenReadWrite);
        out.Write(newHead);
        out.Close();
        return;
    }

    const fs::path target(fileName);
    std::string tmpName =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> tmpl(tmpName.begin(), tmpName.end());
    tmpl.push_back('\0');
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) throw EQFDFileWrite("Cannot create a temporary file beside \"" + fileName + "\"");
    close(fd);
    tmpName = tmpl.data();
    try {
        TQFDFileStream in(fileName, TQFDFileStream::TMode::fmOpenRead);
        TQFDFileStream out(tmpName, TQFDFileStream::TMode::fmCreate);
        out.Write(newHead);
        in.Seek(static_cast<int64_t>(oldHeadSize), TSeekOrigin::soBeginning);
        std::vector<char> buf(1 << 16);
        for (size_t n; (n = in.Read(buf.data(), buf.size())) > 0;)
            out.Write(buf.data(), n);
        out.Close();
        struct stat st {};
        if (stat(fileName.c_str(), &st) == 0) chmod(tmpName.c_str(), st.st_mode & 07777);
        if (std::rename(tmpName.c_str(), fileName.c_str()) != 0)
            throw EQFDFileWrite("Cannot replace \"" + fileName + "\": " + std::strerror(errno));
    } catch (...) {
        std::remove(tmpName.c_str());
        throw;
    }
}

} // namespace zelvic
