/*
 * Loads a chunk offset table into 64-bit numbers whatever the width in the file, keeping the
 * stated count apart from the entries found.
 */
#include "audiofile/mp4/M4ASTCOAtom.h"

#include <algorithm>

namespace zelvic {

void TM4ASTCOAtom::LoadTable(TQFDStream& stream) {
    FChunkList.clear();
    FVersion = 0;
    FFlags = 0;
    FNumberOfEntries = 0;
    // Also keeps the subtraction for the room below from wrapping around.
    if (FSize < FHeaderSize + 8u) return;
    stream.Seek(static_cast<int64_t>(FOffset + FHeaderSize), TSeekOrigin::soBeginning);
    uint8_t h[8];
    if (stream.Read(h, 8) != 8) return;
    FVersion = h[0];
    FFlags = uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
    FNumberOfEntries = uint32_t(h[4]) << 24 | uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7];
    const uint64_t width = Is64Bit() ? 8 : 4;
    // Never more entries than the atom and the stream hold.
    const uint64_t room =
        std::min<uint64_t>(FSize - FHeaderSize - 8, static_cast<uint64_t>(stream.Remaining()));
    // With an 8-byte header and a size of 28, 12 bytes are left: three 32-bit offsets, even if the
    // count says 1000.
    const uint64_t count = std::min<uint64_t>(FNumberOfEntries, room / width);
    std::string bytes(static_cast<size_t>(count * width), '\0');
    // After a short read, the loop drops a last entry that is cut.
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    FChunkList.reserve(static_cast<size_t>(bytes.size() / width));
    for (size_t at = 0; at + width <= bytes.size(); at += width) {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i)
            v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        FChunkList.push_back(v);
    }
}

} // namespace zelvic
