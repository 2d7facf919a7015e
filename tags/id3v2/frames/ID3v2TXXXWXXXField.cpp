/*
 * Reads and writes frames made of a description and a value, where the key decides whether the
 * value is text or a URL. Parse does not rely on the encoding byte alone: for UTF-16 it looks for
 * a byte-order mark before each string. CalculateFrameSize must run before WriteBody, as it sets
 * the encoding written and a size that fits it.
 */
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"

#include "tags/TextCodec.h"

namespace zelvic {

bool TQFDID3v2TXXXWXXXField::GetExists() const {
    // A URL counts even without a description.
    if (IsURL()) return !FContent.empty();
    if ((FDescription == "#Zelvic Rating" || FDescription == "ReleaseType") && FContent == "0")
        return false;
    if (FDescription == "#Zelvic2 AlbumID") return false;
    return !FDescription.empty() && !FContent.empty();
}

void TQFDID3v2TXXXWXXXField::Parse(ByteReader& body, bool /*unsynchronised*/) {
    using H = TID3v2TagHelper;
    FDescription.clear();
    FContent.clear();
    const size_t n = body.Size();
    if (n == 0) return;
    FTextEncoding = H::EncodingFromByte(body.U8());
    // Looks at the next byte without consuming it; at the end it gives 0, which matches neither
    // mark byte.
    const auto next = [&] { return body.AtEnd() ? 0 : static_cast<uint8_t>(body.Peek(1)[0]); };
    switch (FTextEncoding) {
    case teLatin1:
    case teUTF8:
        if (n < 2) return;
        FDescription = text::TrimRight(H::ReadTerminated(body, FTextEncoding));
        FContent = H::ReadText(body, body.Remaining(), IsURL() ? teLatin1 : FTextEncoding);
        break;
    case teUTF16:
        // Too short a body leaves both strings empty, as cleared above.
        if (n <= 4) return;
        // Each string is tested on its own, since the two may differ: after the encoding byte, 61
        // 00 FF FE 62 00 gives the description "a" in Latin-1 and the value "b" in UTF-16.
        if (next() == 0xFF || next() == 0xFE)
            FDescription = text::TrimRight(H::ReadTerminated(body, teUTF16));
        else
            FDescription = text::TrimRight(H::ReadTerminated(body, teLatin1));
        if (next() == 0xFF || next() == 0xFE)
            FContent = H::ReadText(body, body.Remaining(), teUTF16);
        else if (IsURL())
            // The URL of a WXXX frame is Latin-1 whatever the encoding byte says.
            FContent = H::ReadText(body, body.Remaining(), teLatin1);
        else if (body.Remaining() > 0)
            FContent = H::ReadText(body, body.Remaining() - 1, teLatin1);
        break;
    default:
        return;
    }
    FContent = text::Trim(FContent);
}

void TQFDID3v2TXXXWXXXField::CalculateFrameSize(TID3v2TagModes modes) {
    using H = TID3v2TagHelper;
    // A URL is always Latin-1, so only the description decides for WXXX.
    FWriteEncoding = IsURL() ? H::WriteEncoding(modes.Has(tmSaveUnicode), {FDescription})
                             : H::WriteEncoding(modes.Has(tmSaveUnicode), {FDescription, FContent});
    // One encoding byte, the terminated description and the unterminated value: "ab" and "xyz" in
    // Latin-1 give 1 + 3 + 3 = 7. The encodings must match those in WriteBody, or the header's
    // size would be wrong.
    FFrameSize = static_cast<int64_t>(
        1 + H::EncodedLength(FDescription, FWriteEncoding, true) +
        H::EncodedLength(FContent, IsURL() ? teLatin1 : FWriteEncoding, false));
}

void TQFDID3v2TXXXWXXXField::WriteBody(TQFDStream& stream, TID3v2TagModes) {
    stream.WriteByte(FWriteEncoding);
    TID3v2TagHelper::WriteEncodedStringNullterminated(stream, FDescription, FWriteEncoding);
    TID3v2TagHelper::WriteEncodedString(stream, FContent, IsURL() ? teLatin1 : FWriteEncoding);
}

std::string TQFDID3v2TXXXWXXXField::ToString() const {
    return DescribedString("", FDescription, FContent);
}

std::string TQFDID3v2TXXXWXXXField::ToXML() const {
    return DescribedXML(FDescription, FContent);
}

} // namespace zelvic
