/*
 * Decodes the header that starts every MP4 atom, a big-endian size and four name bytes, and
 * formats an atom's fields as text.
 */
#include "audiofile/mp4/M4AAtom.h"

#include "tags/TextCodec.h"

namespace zelvic {

std::string TM4AAtom::ToString() const {
    return "Name: " + text::Latin1ToUtf8(FName) + ", Size: " + std::to_string(FSize) +
           ", Offset: " + std::to_string(FOffset) + ", ID: " + std::to_string(FID) +
           ", Parent: " + std::to_string(FParentID);
}

bool TM4AAtom::LoadFromStream(TQFDStream& stream) {
    FOffset = static_cast<uint64_t>(stream.GetPosition());
    uint8_t h[16];
    if (stream.Read(h, 8) != 8) return false;
    FSizeField = uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
    FName.assign(reinterpret_cast<const char*>(h + 4), 4);
    FHeaderSize = 8;
    FSize = FSizeField;
    // The 64-bit size sits right after the name, so the payload starts 16 bytes into the atom, not
    // 8.
    if (FSizeField == 1) {
        if (stream.Read(h + 8, 8) != 8) return false;
        FSize = 0;
        for (int i = 8; i < 16; ++i)
            FSize = FSize << 8 | h[i];
        FHeaderSize = 16;
    }
    return true;
}

} // namespace zelvic
