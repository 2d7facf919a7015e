/*
 * Converts a pair of numbers, current and total, between its binary MP4 item and the text shown
 * for it. The item's key decides the payload's length, and SaveToStream derives that length from
 * GetFrameSize, so the header and the bytes written cannot disagree.
 */
#include "audiofile/mp4/fields/M4ATrackNumberField.h"

#include "audiofile/mp4/M4AHelper.h"
#include "tags/AudioFileHelper.h"
#include "tags/TextCodec.h"

#include <algorithm>

namespace zelvic {

void TQFDM4ATrackNumberField::LoadFromStream(ByteReader& item, bool) {
    std::string_view data;
    uint32_t type = 0;
    // Without a "data" atom the numbers set earlier stay; they are not reset to 0.
    if (!TM4AHelper::FirstData(item, data, type)) return;
    ByteReader payload(data);
    payload.Skip(2);
    FTrack.Current = payload.U16BE();
    FTrack.Total = payload.U16BE();
}

int64_t TQFDM4ATrackNumberField::GetFrameSize() const {
    // 24 bytes of headers plus a payload of 6 or 8.
    return text::SameText(FKey, "disk") ? 32 : 30;
}

void TQFDM4ATrackNumberField::SaveToStream(TQFDStream& stream) {
    // Each number has 16 bits in the file. Without the clamp 70000 would wrap to 4464; with it
    // 65535 is written, and -1 becomes 0.
    const auto part = [](int32_t v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); };
    const uint16_t current = part(FTrack.Current), total = part(FTrack.Total);
    const char payload[8] = {0,
                             0,
                             static_cast<char>(current >> 8),
                             static_cast<char>(current & 0xFF),
                             static_cast<char>(total >> 8),
                             static_cast<char>(total & 0xFF),
                             0,
                             0};
    const auto size = static_cast<uint32_t>(GetFrameSize());
    TM4AHelper::WriteAtomHeader(stream, FKey, size);
    // For 30 this takes 6 bytes of the payload, leaving off the last two zeros; for 32 it takes
    // all 8.
    TM4AHelper::WriteDataAtom(stream, 0, std::string_view(payload, size - 24));
}

std::string TQFDM4ATrackNumberField::ContentText() const {
    return TQFDAudioFileHelper::TrackItemToString(FTrack);
}

std::string TQFDM4ATrackNumberField::ToString() const {
    return "Key: " + FKey + ", Content: " + ContentText() + ", Class: " + ClassName() +
           ", Exists: " + BoolToStr(GetExists());
}

std::string TQFDM4ATrackNumberField::ToXML() const {
    if (!GetExists()) return {};
    return "  <TagField name=\"" + text::XmlEscape(text::UpperAscii(FKey)) + "\" content=\"" +
           text::XmlEscape(ContentText()) + "\"/>";
}

} // namespace zelvic
