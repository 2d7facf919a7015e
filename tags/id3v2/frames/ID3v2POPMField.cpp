#include "tags/id3v2/frames/ID3v2POPMField.h"

#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2TagHelper.h"

namespace zelvic {

void TQFDID3v2POPMField::Parse(ByteReader& body, bool) {
    const std::string_view mark = body.Peek(2);
    if (mark == "\xFF\xFE" || mark == "\xFE\xFF") {
        // Some writers stored the e-mail as UTF-16: read it up to its zero unit
        // so that the rating and counter after it stay where they are.
        FEMail = TID3v2TagHelper::ReadTerminated(body, teUTF16);
    } else {
        FEMail = text::Latin1ToUtf8(TID3v2TagHelper::ReadTerminatedBytes(body));
    }
    FEMail = text::TrimRight(FEMail);
    if (text::SameText(FEMail, "Zelvic Music Manager")) FEMail = "Default";
    FRating = body.U8();
    FCounter = std::string(body.Rest());
}

void TQFDID3v2POPMField::CalculateFrameSize(TID3v2TagModes) {
    FFrameSize = static_cast<int64_t>(
        TID3v2TagHelper::EncodedLength(text::Trim(FEMail), teLatin1, true) + 1 + FCounter.size());
}

void TQFDID3v2POPMField::WriteBody(TQFDStream& stream, TID3v2TagModes) {
    TID3v2TagHelper::WriteEncodedStringNullterminated(stream, text::Trim(FEMail), teLatin1);
    stream.WriteByte(FRating);
    stream.Write(FCounter);
}

std::string TQFDID3v2POPMField::ToXML() const {
    if (!GetExists()) return {};
    return "  <TagField name=\"" + text::XmlEscape(FKey) + "\" email=\"" + text::XmlEscape(FEMail) +
           "\" content=\"" + std::to_string(FRating) + "\"/>";
}

} // namespace zelvic
