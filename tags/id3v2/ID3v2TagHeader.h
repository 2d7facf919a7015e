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
    // Everything after the 10-byte header up to the footer; -1 until read.
    int64_t TagSize = -1;
    bool Unsynchronisation = false;
    bool ExtendedHeader = false;
    bool Experimental = false;
    bool FooterPresent = false;
    // A version 2.4 tag ends with a 10-byte footer ("3DI" and a copy of the
    // header) that TagSize leaves out. Set from the flag by Read; the caller that
    // can see the bytes behind the tag confirms it (ConfirmFooter).
    bool Footer = false;
    // The size read is larger than the whole stream.
    bool BrokenHeader = false;

    // Reads at the reader's position; streamSize is the size of the whole stream.
    void Read(ByteReader& r, int64_t streamSize);
    // "ID3", versions, flags and the sync-safe size.
    void Write(TQFDStream& stream) const;
    // A header about to be written: version 4 or 3 by the modes, no flags.
    void Update(int64_t size, TID3v2TagModes modes);
    void AdjustTagSize(int64_t size) { TagSize = size; }
    // Keeps the footer only when the bytes behind the tag (from the stream's
    // position of the tag start) really are one: a flag without its footer
    // must not make the audio lose ten bytes.
    void ConfirmFooter(TQFDStream& stream, int64_t tagStart);

    bool ValidTag() const;
    // Header, frames, padding and footer.
    int64_t SizeOnDisc() const { return Exists ? TagSize + 10 + (Footer ? 10 : 0) : 0; }
};

} // namespace zelvic
