/*
 * Keeps a text item in two forms that have to agree: FValues, which is measured and written, and
 * FContent, the same values as one text. Both setters update the two together, and loading goes
 * through SetValues.
 */
#include "audiofile/mp4/fields/M4ATextField.h"

#include "audiofile/mp4/M4AHelper.h"
#include "tags/TextCodec.h"

namespace zelvic {

std::string JoinM4AValues(const std::vector<std::string>& values) {
    std::string joined;
    for (size_t i = 0; i < values.size(); ++i)
        joined += (i ? "," : "") + values[i];
    return joined;
}

void TQFDM4ATextField::SetValue(const std::string& value) {
    FContent = value;
    FValues.clear();
    if (!value.empty()) FValues.push_back(value);
}

void TQFDM4ATextField::SetValues(std::vector<std::string> values) {
    // Empty values would become "data" atoms without text and stray commas: "a", "", "b" is kept
    // as two values with the content "a,b".
    std::erase_if(values, [](const std::string& v) { return v.empty(); });
    FValues = std::move(values);
    FContent = JoinM4AValues(FValues);
}

void TQFDM4ATextField::LoadFromStream(ByteReader& item, bool) {
    std::vector<std::string> values;
    TM4AHelper::ForEachAtom(item, [&](std::string_view name, ByteReader& body) {
        if (name != "data") return;
        uint32_t type = 0;
        values.push_back(text::SanitizeUtf8(TM4AHelper::DataPayload(body, type)));
    });
    SetValues(std::move(values));
}

int64_t TQFDM4ATextField::GetFrameSize() const {
    int64_t size = 8;
    // The commas of FContent are not in the file: "ab" and "cde" take 8 + 18 + 19 = 45 bytes.
    for (const std::string& v : FValues)
        size += 16 + static_cast<int64_t>(v.size());
    return size;
}

void TQFDM4ATextField::SaveToStream(TQFDStream& stream) {
    TM4AHelper::WriteAtomHeader(stream, FKey, static_cast<uint32_t>(GetFrameSize()));
    const uint32_t type = TM4AHelper::GetFlagsForTextAtom(FKey);
    for (const std::string& v : FValues)
        TM4AHelper::WriteDataAtom(stream, type, v);
}

} // namespace zelvic
