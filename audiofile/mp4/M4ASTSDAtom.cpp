/*
 * Walks the sample descriptions of an "stsd" atom in a memory copy of its payload and keeps the
 * last one that could be read whole. Positions in the walk count from the start of the payload,
 * not of the file.
 */
#include "audiofile/mp4/M4ASTSDAtom.h"

#include "audiofile/AbstractFile.h"
#include "audiofile/mp4/M4AHelper.h"
#include "tags/TextCodec.h"

#include <algorithm>

namespace zelvic {

void TM4ASTSDAtom::LoadTable(TQFDStream& stream) {
    FNumberOfEntries = 0;
    FHasEntry = false;
    FDescription = {};
    if (FSize <= FHeaderSize) return;
    // The descriptions are small; a claim beyond the stream reads what is there.
    const uint64_t payload = std::min<uint64_t>(
        {FSize - FHeaderSize, 1u << 20, static_cast<uint64_t>(stream.GetSize())});
    stream.Seek(static_cast<int64_t>(FOffset + FHeaderSize), TSeekOrigin::soBeginning);
    std::string bytes(static_cast<size_t>(payload), '\0');
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    ByteReader r(bytes);
    r.Skip(4);
    FNumberOfEntries = r.U32BE();
    // The data bounds the loop, so a huge count ends with the bytes.
    for (uint32_t i = 0; i < FNumberOfEntries && r.CanRead(16); ++i) {
        const size_t start = r.Position();
        TSampleDescriptionTable d;
        d.Size = r.U32BE();
        d.DataFormat = TM4AHelper::GetString(r, 4);
        r.Skip(6);
        d.ReferenceIndex = r.U16BE();
        d.EncoderVersion = r.U16BE();
        d.EncoderRevision = r.U16BE();
        const std::string_view vendor = r.Bytes(4);
        d.EncoderVendor = text::Latin1ToUtf8(vendor);
        // The length 4 is needed: without it the literal would end at its first zero and be empty.
        if (vendor == std::string_view("\0\0\0\0", 4)) {
            d.AudioChannels = r.U16BE();
            d.AudioBitDepth = r.U16BE();
            d.AudioCompressionID = r.U16BE();
            d.AudioPacketSize = r.U16BE();
            d.AudioSampleRate = static_cast<uint32_t>(RoundHalfEven(TM4AHelper::GetFP16(r)));
        }
        // Stops before the assignment, so a cut entry does not replace a whole one read earlier.
        if (r.Failed()) break;
        FDescription = d;
        FHasEntry = true;
        // An entry that claims less than its fields ends the list.
        if (d.Size < 16) break;
        // Goes by the stated size, which passes over whatever follows the fields: an entry at 8 of
        // size 36 leads to 44.
        r.Seek(start + d.Size);
    }
}

} // namespace zelvic
