#pragma once

#include "audiofile/mp4/M4AFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelvic {

class TM4ATag;

// A change of an MP4 file: the old bytes [Start, End) give way to NewBytes,
// and the patches (positions in the old file, outside that range) fix the
// sizes of the atoms around it and the chunk offsets that move with it.
struct TM4AEdit {
    bool InPlace = false;
    uint64_t Start = 0;
    uint64_t End = 0;
    std::string NewBytes;
    struct TPatch {
        uint64_t Offset;
        std::string Bytes;
    };
    // Sorted by offset, never overlapping.
    std::vector<TPatch> Patches;
    int64_t Delta() const { return int64_t(NewBytes.size()) - int64_t(End - Start); }
};

// Writes an MP4 tag into its file. The new "meta" atom goes in place of the
// old one when it fits into the old one's bytes with the padding that is left
// (a patch of exactly the bytes that change, flushed to the disc). Otherwise
// the file is rebuilt through a temporary file beside it that replaces it in
// one step: the atoms around the tag take their new sizes and every chunk
// offset ("stco" and "co64" of every track) that points behind the tag moves
// with it. A file without a tag gets one ("meta" in "udta" in "moov").
//
// A file that is not an MP4, a fragmented one, one whose atoms cannot be read
// whole, or one whose offsets would no longer fit is refused with EM4AFile
// naming the file; it stays byte-identical.
struct TM4AWriter {
    enum class TMethod { InPlace, Rebuilt };

    // Plans the change for the file read from stream (fileName names it in
    // errors).
    static TM4AEdit Plan(TQFDStream& stream, const std::string& fileName, const TM4ATag& tag);
    // The whole new file, written to out.
    static void Apply(TQFDStream& in, const TM4AEdit& edit, TQFDStream& out);
    static TMethod SaveTag(const std::string& fileName, const TM4ATag& tag);
    // Turns the tag's "meta" atom into padding of the same size, in place;
    // false when the file has no tag.
    static bool RemoveTag(const std::string& fileName);
};

} // namespace zelvic
