/*
 * Carries an item through a load and a save without interpreting it: the payload stays in FRaw and
 * only the header is made anew. The text shown for it is decoded from FRaw on each call and never
 * written back.
 */
#include "audiofile/mp4/fields/M4AUnkownField.h"

#include "audiofile/mp4/M4AHelper.h"
#include "tags/TextCodec.h"

namespace zelvic {

void TQFDM4AUnkownField::SaveToStream(TQFDStream& stream) {
    TM4AHelper::WriteAtomHeader(stream, FKey, static_cast<uint32_t>(GetFrameSize()));
    stream.Write(FRaw);
}

std::string TQFDM4AUnkownField::ContentText() const {
    ByteReader r(FRaw);
    std::string value;
    bool first = true;
    TM4AHelper::ForEachAtom(r, [&](std::string_view name, ByteReader& body) {
        // The first "data" atom alone decides: if it is not of type 1 the result stays empty, even
        // when a later atom holds text.
        if (!first || name != "data") return;
        first = false;
        uint32_t type = 0;
        const std::string_view payload = TM4AHelper::DataPayload(body, type);
        if (type == 1) value = text::SanitizeUtf8(payload);
    });
    return value;
}

void TQFDM4AUnkownField::Describe(TTagFieldInfo& info) const {
    // Data without readable text is described by its size instead.
    if (std::string t = ContentText(); !t.empty())
        info.Content = std::move(t);
    else
        info.ByteSize = FRaw.size();
}

std::string TQFDM4AUnkownField::ToString() const {
    return "Key: " + FKey + ", Size: " + std::to_string(FRaw.size()) + ", Class: " + ClassName() +
           ", Exists: " + BoolToStr(GetExists());
}

std::string TQFDM4AUnkownField::ToXML() const {
    if (!GetExists()) return {};
    return "  <TagField name=\"" + text::XmlEscape(text::UpperAscii(FKey)) + "\" content=\"" +
           text::XmlEscape(ContentText()) + "\"/>";
}

} // namespace zelvic
