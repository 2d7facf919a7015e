/*
 * Reads and writes a free-form MP4 item, made of a namespace, a description and any number of
 * values. The sizes are computed before anything is written, so GetFrameSize and SaveToStream must
 * agree byte for byte.
 */
#include "audiofile/mp4/fields/M4ACustomField.h"

#include "audiofile/mp4/M4AHelper.h"
#include "tags/TextCodec.h"

namespace zelvic {

void TQFDM4ACustomField::LoadFromStream(ByteReader& item, bool) {
    std::vector<std::string> values;
    TM4AHelper::ForEachAtom(item, [&](std::string_view name, ByteReader& body) {
        if (name == "mean" || name == "name") {
            // Passes over the version and flags word in front of the text.
            body.Skip(4);
            (name == "mean" ? FMean : FName) = text::SanitizeUtf8(body.Rest());
        } else if (name == "data") {
            uint32_t type = 0;
            values.push_back(text::SanitizeUtf8(TM4AHelper::DataPayload(body, type)));
        }
    });
    // Set once after the walk, so the atoms may come in any order; without a "data" atom the list
    // becomes empty.
    SetValues(std::move(values));
}

int64_t TQFDM4ACustomField::GetFrameSize() const {
    // 8 bytes for the item's header, then 12 each for "mean" and "name" (header plus flags word)
    // and 16 per value. A 16-byte namespace, 5-byte description and 3-byte value make 72.
    int64_t size =
        8 + 12 + static_cast<int64_t>(FMean.size()) + 12 + static_cast<int64_t>(FName.size());
    for (const std::string& v : Values())
        size += 16 + static_cast<int64_t>(v.size());
    return size;
}

void TQFDM4ACustomField::SaveToStream(TQFDStream& stream) {
    TM4AHelper::WriteAtomHeader(stream, FKey, static_cast<uint32_t>(GetFrameSize()));
    for (const auto& [name, value] :
         {std::pair<const char*, const std::string*>{"mean", &FMean}, {"name", &FName}}) {
        TM4AHelper::WriteAtomHeader(stream, name, static_cast<uint32_t>(12 + value->size()));
        stream.WriteU32BE(0);
        stream.Write(*value);
    }
    for (const std::string& v : Values())
        TM4AHelper::WriteDataAtom(stream, 1, v);
}

void TQFDM4ACustomField::Describe(TTagFieldInfo& info) const {
    info.Description = FName;
    info.Owner = FMean;
    info.Content = FContent;
}

std::string TQFDM4ACustomField::ToString() const {
    return "Key: " + FKey + ", Mean: " + FMean + ", Name: " + FName + ", Content: " + FContent +
           ", Class: " + ClassName() + ", Exists: " + BoolToStr(GetExists());
}

} // namespace zelvic
