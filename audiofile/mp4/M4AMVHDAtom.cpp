/*
 * Reads the front of the movie header in one go, takes times and duration as 32-bit or 64-bit
 * numbers by the version byte, and leaves a zero time scale on failure so that Seconds() gives 0.
 */
#include "audiofile/mp4/M4AMVHDAtom.h"

#include "tags/ByteReader.h"

namespace zelvic {

bool TM4AMVHDAtom::LoadTable(TQFDStream& stream) {
    FVersion = 0;
    FCreationTime = FModificationTime = FDuration = 0;
    FTimeScale = 0;
    stream.Seek(static_cast<int64_t>(FOffset + FHeaderSize), TSeekOrigin::soBeginning);
    // Version 1 needs 4 + 8 + 8 + 4 + 8 = 32 bytes, version 0 only 20.
    char buf[32];
    const size_t got = stream.Read(buf, sizeof buf);
    ByteReader r(buf, got);
    FVersion = r.U8();
    r.Skip(3);
    if (FVersion == 0) {
        FCreationTime = r.U32BE();
        FModificationTime = r.U32BE();
        FTimeScale = r.U32BE();
        FDuration = r.U32BE();
    } else if (FVersion == 1) {
        FCreationTime = r.U64BE();
        FModificationTime = r.U64BE();
        FTimeScale = r.U32BE();
        FDuration = r.U64BE();
    } else {
        return false;
    }
    if (r.Failed() || FSize < FHeaderSize + r.Position()) {
        FTimeScale = 0;
        FDuration = 0;
        return false;
    }
    return true;
}

} // namespace zelvic
