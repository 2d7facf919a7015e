#pragma once

#include "tags/ByteReader.h"
#include "tags/Stream.h"
#include "tags/id3v2/ID3v2TagModes.h"

#include <cstdint>

namespace zelvic {

// The 10-byte ID3v2 tag header.
struct TInternalID3v2TagHeader {
    bool Exists = false;
    uint8_t MajorVersion = 4;
    uint8_t MinorVersion = 0;
    // Everything after the 10-byte header; -1 until read.
    int32_t TagSize = -1;
    bool Unsynchronisation = false;
    bool ExtendedHeader = false;
    bool Experimental = false;
    bool FooterPresent = false;
    // The size read is larger than the whole stream.
    bool BrokenHeader = false;

    // Reads at the reader's position; streamSize is the size of the whole stream.
    void Read(ByteReader& r, int64_t streamSize);
    // "ID3", versions, flags and the sync-safe size.
    void Write(TQFDStream& stream) const;
    // A header about to be written: version 4 or 3 by the modes, no flags.
    void Update(int32_t size, TID3v2TagModes modes);
    void AdjustTagSize(int32_t size) { TagSize = size; }

    bool ValidTag() const;
    int32_t SizeOnDisc() const { return Exists ? TagSize + 10 : 0; }
};

} // namespace zelvic
