#include "tags/id3v2/frames/ID3v2WebField.h"

#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2TagHelper.h"

namespace zelvic {

void TQFDID3v2WebField::Parse(ByteReader& body, bool) {
    // Some writers end the address with a zero byte; it is not part of it.
    FURL = text::Latin1ToUtf8(TID3v2TagHelper::ReadTerminatedBytes(body));
}

void TQFDID3v2WebField::CalculateFrameSize(TID3v2TagModes) {
    FFrameSize = static_cast<int64_t>(TID3v2TagHelper::EncodedLength(FURL, teLatin1, false));
}

void TQFDID3v2WebField::WriteBody(TQFDStream& stream, TID3v2TagModes) {
    TID3v2TagHelper::WriteEncodedString(stream, FURL, teLatin1);
}

std::string TQFDID3v2WebField::ToXML() const {
    if (!GetExists()) return {};
    return "  <TagField name=\"" + text::XmlEscape(FKey) + "\" content=\"" + text::XmlEscape(FURL) +
           "\"/>";
}

} // namespace zelvic
