/*
 * Reads and writes an MP4 item whose value is a single byte, taken from the first "data" atom.
 */
#include "audiofile/mp4/fields/M4ABooleanField.h"

#include "audiofile/mp4/M4AHelper.h"
#include "tags/TextCodec.h"

namespace zelvic {

void TQFDM4ABooleanField::LoadFromStream(ByteReader& item, bool) {
    std::string_view payload;
    uint32_t type = 0;
    // Without a "data" atom the value stays as it was. An empty payload, or a first byte other
    // than 1, reads as false.
    if (TM4AHelper::FirstData(item, payload, type)) FValue = !payload.empty() && payload[0] == 1;
}

void TQFDM4ABooleanField::SaveToStream(TQFDStream& stream) {
    const char payload = FValue ? 1 : 0;
    // 25 is 8 for the item's header, 16 for the head of the "data" atom and 1 for the value.
    TM4AHelper::WriteAtomHeader(stream, FKey, 25);
    TM4AHelper::WriteDataAtom(stream, 21, std::string_view(&payload, 1));
}

std::string TQFDM4ABooleanField::ToString() const {
    return "Key: " + FKey + ", Content: " + BoolToStr(FValue) + ", Class: " + ClassName() +
           ", Exists: True";
}

std::string TQFDM4ABooleanField::ToXML() const {
    return "  <TagField name=\"" + text::XmlEscape(text::UpperAscii(FKey)) + "\" content=\"" +
           BoolToStr(FValue) + "\"/>";
}

} // namespace zelvic
