#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvic {

// Raised by ByteReader::Require and the stream classes when fewer bytes are left
// than a caller insists on.
class EQFDReadPastEnd : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A bounds-checked cursor over bytes that belong to someone else. Every parser of
// the tag library reads through it.
//
// Reads never leave the buffer: a read past the end returns what is there (zeros
// for integers), moves to the end and sets the sticky Failed() flag. Callers that
// must not continue on short data use Require(), which throws EQFDReadPastEnd.
class ByteReader {
  public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    explicit ByteReader(std::string_view bytes) : ByteReader(bytes.data(), bytes.size()) {}

    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    bool Failed() const { return failed_; }
    bool CanRead(size_t n) const { return n <= Remaining(); }

    // Moves to an absolute position; a position past the end clamps to the end
    // and fails.
    void Seek(size_t pos) {
        if (pos > size_) {
            pos_ = size_;
            failed_ = true;
        } else {
            pos_ = pos;
        }
    }
    // Moves by a signed distance, clamped to the buffer.
    void SeekRelative(int64_t delta) {
        if (delta < 0) {
            const auto back = static_cast<uint64_t>(-delta);
            if (back > pos_) {
                pos_ = 0;
                failed_ = true;
            } else {
                pos_ -= static_cast<size_t>(back);
            }
        } else {
            Skip(static_cast<uint64_t>(delta));
        }
    }
    void Skip(uint64_t n) {
        if (n > Remaining()) {
            pos_ = size_;
            failed_ = true;
        } else {
            pos_ += static_cast<size_t>(n);
        }
    }

    // Throws unless n more bytes are there.
    void Require(uint64_t n) const {
        if (n > Remaining()) throw EQFDReadPastEnd("Read beyond end of data");
    }

    uint8_t U8() {
        if (pos_ >= size_) {
            failed_ = true;
            return 0;
        }
        return data_[pos_++];
    }
    uint16_t U16BE() { return static_cast<uint16_t>(Uint(2, true)); }
    uint16_t U16LE() { return static_cast<uint16_t>(Uint(2, false)); }
    uint32_t U24BE() { return static_cast<uint32_t>(Uint(3, true)); }
    uint32_t U32BE() { return static_cast<uint32_t>(Uint(4, true)); }
    uint32_t U32LE() { return static_cast<uint32_t>(Uint(4, false)); }
    uint64_t U64BE() { return Uint(8, true); }
    uint64_t U64LE() { return Uint(8, false); }
    // Four bytes of 7 significant bits each, most significant first. The top bit
    // of each byte is not masked: damaged tags decode the way they always did.
    uint32_t SyncSafe32() {
        const uint8_t* p = Take(4);
        if (!p) return 0;
        return (uint32_t(p[0]) << 21) + (uint32_t(p[1]) << 14) + (uint32_t(p[2]) << 7) + p[3];
    }

    // The next n bytes (fewer when the data ends first: then Failed()).
    std::string_view Bytes(uint64_t n) {
        const size_t take = n > Remaining() ? Remaining() : static_cast<size_t>(n);
        if (take < n) failed_ = true;
        std::string_view v(reinterpret_cast<const char*>(data_ + pos_), take);
        pos_ += take;
        return v;
    }
    // Like Bytes without moving and without failing.
    std::string_view Peek(uint64_t n) const {
        const size_t take = n > Remaining() ? Remaining() : static_cast<size_t>(n);
        return {reinterpret_cast<const char*>(data_ + pos_), take};
    }
    // Everything from the current position to the end.
    std::string_view Rest() { return Bytes(Remaining()); }

    // A reader over the next n bytes (clamped to what is there); this reader
    // moves past them. Positions of the sub-reader start at 0.
    ByteReader Sub(uint64_t n) {
        const std::string_view v = Bytes(n);
        return ByteReader(v.data(), v.size());
    }

    const uint8_t* Data() const { return data_; }

  private:
    const uint8_t* Take(size_t n) {
        if (n > Remaining()) {
            pos_ = size_;
            failed_ = true;
            return nullptr;
        }
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    uint64_t Uint(size_t n, bool bigEndian) {
        const uint8_t* p = Take(n);
        if (!p) return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= uint64_t(p[bigEndian ? i : n - 1 - i]) << (8 * (n - 1 - i));
        return v;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool failed_ = false;
};

} // namespace zelvic
