/*
 * Decodes ID3v2 frame headers: 10 bytes for versions 2.3 and 2.4, 6 bytes for version 2.2. Read
 * fills the fields in stream order, and IsPadding then tells whether the bytes were zeros, not a
 * frame. Invalidate returns a header to its default state.
 */
#include "tags/id3v2/ID3v2FrameHeader.h"

#include "tags/TextCodec.h"

namespace zelvic {

TID3v2FrameHeader::TID3v2FrameHeader(const std::string& key)
    : Exist(true), Key(text::UpperAscii(key)) {}

void TID3v2FrameHeader::Read(ByteReader& r, bool version24) {
    Key = std::string(r.Bytes(4));
    // Pads a key cut short by the end of the data, so that IsPadding can compare four characters.
    Key.resize(4, '\0');
    // Peek has to come before the size is read, which moves the reader past these bytes.
    FirstFourBytesAsString = std::string(r.Peek(4));
    // Sync-safe bytes carry seven bits: 00 00 02 01 is 257 in version 2.4 but 513 in version 2.3.
    Size = version24 ? r.SyncSafe32() : r.U32BE();
    const uint8_t status = r.U8();
    const uint8_t format = r.U8();
    if (version24) {
        TagAlterPreservation = status & 0x40;
        FileAlterPreservation = status & 0x20;
        ReadOnly = status & 0x10;
        GroupingIdentity = format & 0x40;
        Compression = format & 0x08;
        Encryption = format & 0x04;
        Unsynchronization = format & 0x02;
        DataLengthIndicator = format & 0x01;
    } else {
        // Version 2.3 frames have no unsynchronisation or data length flags;
        // read with the newer layout, a compressed frame would go unnoticed.
        TagAlterPreservation = status & 0x80;
        FileAlterPreservation = status & 0x40;
        ReadOnly = status & 0x20;
        Compression = format & 0x80;
        Encryption = format & 0x40;
        GroupingIdentity = format & 0x20;
        Unsynchronization = false;
        DataLengthIndicator = false;
    }
    Exist = true;
}

void TID3v2FrameHeader::Invalidate() {
    *this = TID3v2FrameHeader();
}

bool TID3v2FrameHeader::IsPadding() const {
    // The explicit length matters: a default header has an empty key and size -1, and is not
    // padding.
    return Key == std::string(4, '\0') && Size == 0;
}

void TID3v22FrameHeader::Read(ByteReader& r) {
    Key = std::string(r.Bytes(3));
    Key.resize(3, '\0');
    // Version 2.2 has a plain three-byte size and no flag bytes.
    Size = r.U24BE();
    Exist = true;
}

void TID3v22FrameHeader::Invalidate() {
    *this = TID3v22FrameHeader();
}

bool TID3v22FrameHeader::IsPadding() const {
    return Key == std::string(3, '\0') && Size == 0;
}

} // namespace zelvic
