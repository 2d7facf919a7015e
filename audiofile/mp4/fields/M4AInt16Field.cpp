/*
 * Reads a number item of an MP4 tag from binary or text form and writes it back as two big-endian
 * bytes.
 */
#include "audiofile/mp4/fields/M4AInt16Field.h"

#include "audiofile/mp4/M4AHelper.h"
#include "tags/TextCodec.h"

#include <algorithm>

namespace zelvic {

void TQFDM4AInt16Field::LoadFromStream(ByteReader& item, bool) {
    std::string_view payload;
    uint32_t type = 0;
    if (!TM4AHelper::FirstData(item, payload, type)) return;
    // Type 1 marks text; if it does not parse, the number is 0.
    if (type == 1) {
        FContent = text::StrToIntDef(text::Trim(payload), 0);
        return;
    }
    uint64_t v = 0;
    // The bytes 01 2C give 300. Eight bytes fill v, and a result too large for the field is cut to
    // INT32_MAX.
    for (size_t i = 0; i < payload.size() && i < 8; ++i)
        v = v << 8 | static_cast<uint8_t>(payload[i]);
    FContent = static_cast<int32_t>(std::min<uint64_t>(v, INT32_MAX));
}

void TQFDM4AInt16Field::SaveToStream(TQFDStream& stream) {
    const auto v = static_cast<uint16_t>(std::clamp(FContent, 0, 65535));
    const char payload[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    // 26 is 8 for the item's header, 16 for the head of the "data" atom and 2 for the number.
    TM4AHelper::WriteAtomHeader(stream, FKey, 26);
    TM4AHelper::WriteDataAtom(stream, TM4AHelper::GetFlagsForInt16Atom(FKey),
                              std::string_view(payload, 2));
}

} // namespace zelvic
