/*
 * Turns the attributes held by a TWMAManagerManaged into tag fields. Both stream overloads lead to
 * LoadFromManager, which empties the tag and then walks the attributes once, choosing the field
 * class by data type. FTagList owns the fields, while the iterator is handed plain pointers to
 * those that can be looked up by name or kind. The two key getters read what the last load left
 * behind.
 */
#include "tags/asf/ASFTag.h"

#include "tags/TextCodec.h"
#include "tags/asf/ASFTagFields.h"
#include "tags/asf/WMAManagerManaged.h"
#include "tags/asf/WMAPropertyGetter.h"

namespace zelvic {

TQFDAudioFileASFTag::TQFDAudioFileASFTag() {
    FName = "ASF";
    // The iterator must exist before the property getter, which is given a plain pointer to it.
    FTagIterator = std::make_unique<TWMATagIterator>(FTagList);
    FPropertyGetter = std::make_unique<TQFDAudioFileWMAPropertyGetter>(FTagIterator.get());
}

void TQFDAudioFileASFTag::Clear() {
    FIsProtected = false;
    // The iterator was handed pointers to fields that FTagList owns, so it is emptied before the
    // fields are destroyed.
    Iterator()->ClearAll();
    FTagList.clear();
    FExists = false;
}

void TQFDAudioFileASFTag::LoadFromStream(TQFDStream& stream, const std::string& fileName) {
    TWMAManagerManaged manager;
    // The result is not needed: a failed read leaves the manager's list empty, and loading from it
    // then just clears the tag.
    manager.ReadStream(stream, fileName);
    LoadFromManager(manager);
}

void TQFDAudioFileASFTag::LoadFromManager(const TWMAManagerManaged& manager) {
    Clear();
    FExists = manager.AnyTags();
    TWMATagIterator& it = *Iterator();
    const auto value = [&](const std::string& name, uint16_t type, uint64_t v) {
        auto field = std::make_unique<TQFDASFValueField>(name, type, v);
        // The pointer is registered before the field is moved into FTagList, since get() returns
        // null after the move. The field itself stays at its address. Value fields go in the
        // second slot of the pair, text fields in the first.
        it.AddNamedField(name, {nullptr, field.get()});
        FTagList.push_back(std::move(field));
    };
    for (int i = 0; i < manager.AttributeCount(); ++i) {
        const TWMAAttributeInternal& a = manager.Attribute(i);
        switch (a.DataType) {
        case adtString: {
            auto field = std::make_unique<TQFDASFTextField>(a.Name, a.StringContent);
            it.AddNamedField(a.Name, {field.get(), nullptr});
            FTagList.push_back(std::move(field));
            break;
        }
        case adtBinary:
            // APIC and TXXX are set only when the binary value could be taken apart. A
            // "WM/Picture" whose bytes could not be read therefore ends as an other field, with
            // its size and without a place in the picture list.
            if (a.APIC) {
                auto picture = std::make_unique<TQFDASFPictureField>();
                picture->AssignFromAPIC(*a.APIC);
                it.AddAPICFrame(picture.get());
                FTagList.push_back(std::move(picture));
            } else if (a.TXXX) {
                auto userText = std::make_unique<TQFDASFUserTextField>(a.TXXX->Description(),
                                                                       a.TXXX->Content());
                it.AddTXXXFrame(userText.get());
                FTagList.push_back(std::move(userText));
            } else {
                FTagList.push_back(std::make_unique<TQFDASFOtherField>(a.Name, adtBinary,
                                                                       std::string(), a.ValueSize));
            }
            break;
        case adtBool:
            value(a.Name, adtBool, a.BooleanContent ? 1 : 0);
            // The flag is only ever raised here, so one true value is enough even if a later
            // attribute of the name is false.
            if (a.BooleanContent && text::SameText(a.Name, "Is_Protected")) FIsProtected = true;
            break;
        case adtDWord:
        case adtWord:
            // IntegerContent is signed. Going through uint32_t first keeps a stored 4294967295,
            // held as -1, from being sign-extended to 64 bits.
            value(a.Name, static_cast<uint16_t>(a.DataType),
                  static_cast<uint32_t>(a.IntegerContent));
            break;
        case adtQWord:
            value(a.Name, adtQWord, a.QWordContent);
            break;
        default:
            // GUIDs and unknown types come here. The iterator is not told of them, so only the
            // field list shows them.
            FTagList.push_back(std::make_unique<TQFDASFOtherField>(
                a.Name, static_cast<uint16_t>(a.DataType), a.StringContent, a.ValueSize));
            break;
        }
    }
}

void TQFDAudioFileASFTag::LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t,
                                         TSeekOrigin) {
    LoadFromStream(stream, fileName);
}

std::string TQFDAudioFileASFTag::GetContentByKey(std::string_view key) const {
    const TQFDAbstractTagField* f = ItemByKey(key);
    return f ? f->ContentText() : std::string();
}

int32_t TQFDAudioFileASFTag::GetContentByKeyAsInteger(std::string_view key) const {
    const TQFDAbstractTagField* f = ItemByKey(key);
    // A missing key gives a null pointer, on which both casts fail, so the result is -1. Text that
    // is no number gives -1 as well, and a caller cannot tell either from a stored "-1".
    if (const auto* v = dynamic_cast<const TQFDASFValueField*>(f)) return v->Content();
    if (const auto* t = dynamic_cast<const TQFDASFTextField*>(f))
        return text::StrToIntDef(t->Content(), -1);
    return -1;
}

} // namespace zelvic
