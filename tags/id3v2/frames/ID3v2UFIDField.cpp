/*
 * Reads and writes a frame body that holds a zero-terminated owner string, then identifier bytes
 * running to the end, both as Latin-1.
 */
#include "tags/id3v2/frames/ID3v2UFIDField.h"

#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2TagHelper.h"

namespace zelvic {

void TQFDID3v2UFIDField::Parse(ByteReader& body, bool) {
    FOwnerID = text::TrimRight(TID3v2TagHelper::ReadTerminated(body, teLatin1));
    FContent = text::Latin1ToUtf8(body.Rest());
}

void TQFDID3v2UFIDField::CalculateFrameSize(TID3v2TagModes) {
    // The owner counts its terminator and the content has none, matching WriteBody; change both
    // together.
    FFrameSize = static_cast<int64_t>(TID3v2TagHelper::EncodedLength(FOwnerID, teLatin1, true) +
                                      TID3v2TagHelper::EncodedLength(FContent, teLatin1, false));
}

void TQFDID3v2UFIDField::WriteBody(TQFDStream& stream, TID3v2TagModes) {
    TID3v2TagHelper::WriteEncodedStringNullterminated(stream, FOwnerID, teLatin1);
    TID3v2TagHelper::WriteEncodedString(stream, FContent, teLatin1);
}

} // namespace zelvic
