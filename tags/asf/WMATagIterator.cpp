/*
 * Sorts the fields of the ASF tag into a picture list, a user text list and a map from lower-case
 * name to text and value fields, so lookups need not walk the whole tag. UpdateFieldLinks rebuilds
 * all three from the field list, and the finders read them. The pointers are not owned, so a
 * rebuild has to follow any removal of fields.
 */
#include "tags/asf/WMATagIterator.h"

#include "tags/TextCodec.h"
#include "tags/asf/ASFTagFields.h"

#include <algorithm>

namespace zelvic {

void TWMATagIterator::ClearAll() {
    FAPICList.clear();
    FTXXXList.clear();
    FNamed.clear();
    First();
}

// Names are folded to lower case here and in NamedFields; both must fold alike or a lookup would
// miss its entry.
void TWMATagIterator::AddNamedField(std::string_view name, TNamedField field) {
    FNamed[text::LowerAscii(name)].push_back(field);
}

// The pointer leads into the map and ends with ClearAll, so it must not be kept across
// UpdateFieldLinks.
const std::vector<TWMATagIterator::TNamedField>*
TWMATagIterator::NamedFields(std::string_view name) const {
    const auto it = FNamed.find(text::LowerAscii(name));
    return it == FNamed.end() ? nullptr : &it->second;
}

TQFDID3v2AttachedPictureField* TWMATagIterator::APIC(int index) const {
    return index >= 0 && index < APICCount() ? FAPICList[static_cast<size_t>(index)] : nullptr;
}

TQFDID3v2TXXXWXXXField* TWMATagIterator::TXXX(int index) const {
    return index >= 0 && index < TXXXCount() ? FTXXXList[static_cast<size_t>(index)] : nullptr;
}

int TWMATagIterator::FindAPICIndexForType(int pictureType) const {
    for (int i = 0; i < APICCount(); ++i)
        if (FAPICList[static_cast<size_t>(i)]->PictureType() == pictureType) return i;
    return -1;
}

TQFDID3v2TXXXWXXXField* TWMATagIterator::FindTXXXFrame(std::string_view description) const {
    for (auto* t : FTXXXList)
        if (text::SameText(t->Description(), description)) return t;
    return nullptr;
}

// Repeats are found by exact comparison and the first position counts: "A", "B", "A" gives "A",
// "B", while "a" and "A" both stay. Value fields are skipped.
std::vector<std::string> TWMATagIterator::TextValues(std::string_view name) const {
    std::vector<std::string> out;
    // FFmpeg writes the title, author and copyright both in the content
    // description and as attributes: one value twice is one value.
    if (const auto* fields = NamedFields(name))
        for (const TNamedField& f : *fields)
            if (f.Text && std::find(out.begin(), out.end(), f.Text->Content()) == out.end())
                out.push_back(f.Text->Content());
    return out;
}

void TWMATagIterator::UpdateFieldLinks() {
    // Without this, every rebuild would add the same fields a second time.
    ClearAll();
    for (const auto& field : SourceList()) {
        // Pictures and user texts get no entry in the name map, so NamedFields does not find them;
        // fields of other classes are not indexed at all.
        if (auto* p = dynamic_cast<TQFDASFPictureField*>(field.get()))
            FAPICList.push_back(p);
        else if (auto* t = dynamic_cast<TQFDASFUserTextField*>(field.get()))
            FTXXXList.push_back(t);
        else if (auto* text = dynamic_cast<TQFDASFTextField*>(field.get()))
            AddNamedField(text->Key(), {text, nullptr});
        else if (auto* value = dynamic_cast<TQFDASFValueField*>(field.get()))
            AddNamedField(value->Key(), {nullptr, value});
    }
}

} // namespace zelvic
