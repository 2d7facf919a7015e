/*
 * Reads, checks and writes the ten bytes in front of an ID3v2 tag. Reading starts from a clean
 * state and records trouble in the fields instead of throwing, so ValidTag must be asked before
 * the size is used. Only a caller with the whole stream can then settle the footer through
 * ConfirmFooter. For saving, Update sets version, size and flags before Write puts them out.
 */
#include "tags/id3v2/ID3v2TagHeader.h"

#include "tags/AudioFileHelper.h"

namespace zelvic {

void TInternalID3v2TagHeader::Read(ByteReader& r, int64_t streamSize) {
    *this = TInternalID3v2TagHeader();
    // Peek leaves the reader where it was when there is no tag.
    if (r.Peek(3) != "ID3") return;
    r.Skip(3);
    Exists = true;
    MajorVersion = r.U8();
    MinorVersion = r.U8();
    const uint8_t flags = r.U8();
    Unsynchronisation = flags & 0x80;
    ExtendedHeader = flags & 0x40;
    Experimental = flags & 0x20;
    FooterPresent = flags & (0x10 | 0x08 | 0x04 | 0x01);
    // Only version 2.4 defines a footer.
    Footer = MajorVersion == 4 && (flags & 0x10);
    // Each byte carries seven bits: 00 00 02 01 is 2 * 128 + 1 = 257.
    TagSize = r.SyncSafe32();
    // A header cut short gets size 0, which ValidTag rejects.
    if (r.Failed()) TagSize = 0;
    if (TagSize > streamSize) {
        TagSize = 0;
        BrokenHeader = true;
    }
}

void TInternalID3v2TagHeader::Write(TQFDStream& stream) const {
    stream.Write("ID3", 3);
    stream.WriteByte(MajorVersion);
    stream.WriteByte(MinorVersion);
    stream.WriteByte(static_cast<uint8_t>((Unsynchronisation ? 0x80 : 0) |
                                          (ExtendedHeader ? 0x40 : 0) | (Experimental ? 0x20 : 0) |
                                          (FooterPresent ? 0x10 : 0)));
    TQFDAudioFileHelper::WriteSyncSafeInteger(stream, static_cast<uint32_t>(TagSize));
}

void TInternalID3v2TagHeader::Update(int64_t size, TID3v2TagModes modes) {
    TagSize = size;
    MajorVersion = modes.Has(tmSaveID3v24) ? 4 : 3;
    MinorVersion = 0;
    Unsynchronisation = ExtendedHeader = Experimental = FooterPresent = Footer = false;
}

// Moves the stream position. A tag of size 1000 at offset 0 has its marker at 1010. A short read
// counts as no footer.
void TInternalID3v2TagHeader::ConfirmFooter(TQFDStream& stream, int64_t tagStart) {
    if (!Footer) return;
    char marker[3] = {};
    stream.Seek(tagStart + 10 + TagSize, TSeekOrigin::soBeginning);
    Footer = stream.Read(marker, 3) == 3 && std::string_view(marker, 3) == "3DI";
}

bool TInternalID3v2TagHeader::ValidTag() const {
    return Exists && MajorVersion >= 2 && MajorVersion <= 4 && TagSize > 0 && !BrokenHeader;
}

} // namespace zelvic
