#include "tags/asf/ASFTag.h"

#include "tags/TextCodec.h"
#include "tags/asf/ASFTagFields.h"
#include "tags/asf/WMAManagerManaged.h"
#include "tags/asf/WMAPropertyGetter.h"

namespace zelvic {

TQFDAudioFileASFTag::TQFDAudioFileASFTag() {
    FName = "ASF";
    FTagIterator = std::make_unique<TWMATagIterator>(FTagList);
    FPropertyGetter = std::make_unique<TQFDAudioFileWMAPropertyGetter>(FTagIterator.get());
}

void TQFDAudioFileASFTag::Clear() {
    FIsProtected = false;
    Iterator()->ClearAll();
    FTagList.clear();
    FExists = false;
}

template <typename F> void TQFDAudioFileASFTag::Load(F read) {
    Clear();
    TWMAManagerManaged manager;
    read(manager);
    FExists = manager.AnyTags();
    for (int i = 0; i < manager.AttributeCount(); ++i) {
        TWMAAttributeInternal& a = manager.Attribute(i);
        switch (a.DataType) {
        case adtString:
            FTagList.push_back(std::make_unique<TQFDASFTextField>(a.Name, a.StringContent));
            break;
        case adtBinary:
            if (a.APIC) {
                auto picture = std::make_unique<TQFDASFPictureField>();
                picture->AssignFromAPIC(*a.APIC);
                Iterator()->AddAPICFrame(picture.get());
                FTagList.push_back(std::move(picture));
            } else if (a.TXXX) {
                auto userText = std::make_unique<TQFDASFUserTextField>(a.TXXX->Description(),
                                                                       a.TXXX->Content());
                Iterator()->AddTXXXFrame(userText.get());
                FTagList.push_back(std::move(userText));
            } else {
                FTagList.push_back(std::make_unique<TQFDASFOtherField>(a.Name, adtBinary,
                                                                       std::string(), a.ValueSize));
            }
            break;
        case adtBool:
            FTagList.push_back(
                std::make_unique<TQFDASFValueField>(a.Name, adtBool, a.BooleanContent ? 1 : 0));
            if (a.BooleanContent && text::SameText(a.Name, "Is_Protected")) FIsProtected = true;
            break;
        case adtDWord:
        case adtWord:
            FTagList.push_back(
                std::make_unique<TQFDASFValueField>(a.Name, static_cast<uint16_t>(a.DataType),
                                                    static_cast<uint32_t>(a.IntegerContent)));
            break;
        case adtQWord:
            FTagList.push_back(
                std::make_unique<TQFDASFValueField>(a.Name, adtQWord, a.QWordContent));
            break;
        default:
            FTagList.push_back(std::make_unique<TQFDASFOtherField>(
                a.Name, static_cast<uint16_t>(a.DataType), a.StringContent, a.ValueSize));
            break;
        }
    }
}

void TQFDAudioFileASFTag::LoadFromStream(TQFDStream& stream, const std::string& fileName) {
    Load([&](TWMAManagerManaged& m) { m.ReadStream(stream, fileName); });
}

void TQFDAudioFileASFTag::LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t,
                                         TSeekOrigin) {
    LoadFromStream(stream, fileName);
}

void TQFDAudioFileASFTag::LoadFromFile(const std::string& fileName) {
    Load([&](TWMAManagerManaged& m) { m.ReadFile(fileName); });
}

std::string TQFDAudioFileASFTag::GetContentByKey(std::string_view key) const {
    const TQFDAbstractTagField* f = ItemByKey(key);
    return f ? f->ContentText() : std::string();
}

int32_t TQFDAudioFileASFTag::GetContentByKeyAsInteger(std::string_view key) const {
    const TQFDAbstractTagField* f = ItemByKey(key);
    if (const auto* v = dynamic_cast<const TQFDASFValueField*>(f)) return v->Content();
    if (const auto* t = dynamic_cast<const TQFDASFTextField*>(f))
        return text::StrToIntDef(t->Content(), -1);
    return -1;
}

} // namespace zelvic
