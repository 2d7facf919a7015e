#pragma once

#include "tags/ByteReader.h"

#include <cstdint>
#include <string>

namespace zelvic {

// The 10-byte frame header of versions 2.3 and 2.4.
struct TID3v2FrameHeader {
    bool Exist = false;
    std::string Key;
    int64_t Size = -1;
    bool TagAlterPreservation = false;
    bool FileAlterPreservation = false;
    bool ReadOnly = false;
    bool Compression = false;
    bool Encryption = false;
    bool GroupingIdentity = false;
    bool Unsynchronization = false;
    bool DataLengthIndicator = false;
    // The four size bytes taken as four characters.
    std::string FirstFourBytesAsString;

    TID3v2FrameHeader() = default;
    // A header for a new frame; the key is upper-cased.
    explicit TID3v2FrameHeader(const std::string& key);

    // Reads 10 bytes. Version 2.4 headers have sync-safe sizes and their own
    // flag layout. Reading past the end leaves zeros, which look like padding.
    void Read(ByteReader& r, bool version24);
    void Invalidate();
    bool IsPadding() const;
};

// The 6-byte frame header of version 2.2.
struct TID3v22FrameHeader {
    bool Exist = false;
    std::string Key;
    int64_t Size = -1;

    void Read(ByteReader& r);
    void Invalidate();
    bool IsPadding() const;
};

} // namespace zelvic
