/*
 * Reads the ASF attributes of a file into a list in memory, lets callers change that list, and
 * writes it back. Both ways of reading go through Read, which resets the state and turns each
 * stored attribute into a TWMAAttributeInternal. Edits touch the list alone; the file changes in
 * ApplyChanges, which lays the list over the attributes already there, or in ClearAllTags. The
 * positions of the first picture and first user text are cached, so an edit that can shift or
 * remove entries has to end in Reindex.
 */
#include "tags/asf/WMAManagerManaged.h"

#include "base/Log.h"
#include "tags/TagRecords.h"
#include "tags/TextCodec.h"
#include "tags/asf/ASFMetadataManager.h"

#include <algorithm>

namespace zelvic {

namespace {

constexpr const char* kPicture = "WM/Picture";

// DataType tells which content member carries the value. APIC and TXXX stay null when the
// attribute yields no picture or user text, and the counting and index methods then pass it over.
std::unique_ptr<TWMAAttributeInternal> Internal(const TASFAttribute& attribute) {
    auto a = std::make_unique<TWMAAttributeInternal>();
    a->Name = text::Trim(attribute.Name());
    // A track number stored as a number is held as its text, so that it can
    // take a total ("3/12") when it is written back.
    if (text::SameText(a->Name, "WM/TrackNumber") && attribute.DataType() == adtDWord) {
        a->DataType = adtString;
        a->StringContent = std::to_string(attribute.DWordValue());
        // As the type is now string, a stored 7 becomes "7" and ApplyChanges writes it through its
        // text branch. The number members keep their defaults.
        return a;
    }
    a->DataType = attribute.DataType();
    a->StringContent = attribute.StringValue();
    a->BooleanContent = attribute.BoolValue();
    // The unsigned number goes into a signed member, so values above 2147483647 turn negative:
    // 4294967295 becomes -1.
    a->IntegerContent = static_cast<int32_t>(attribute.DWordValue());
    a->QWordContent = attribute.QWordValue();
    a->ValueSize = attribute.Value().size();
    if (text::SameText(a->Name, kPicture)) {
        if (auto p = attribute.Picture()) {
            a->APIC = std::make_unique<TQFDID3v2AttachedPictureField>();
            a->APIC->SetMIMEType(std::move(p->MIMEType));
            a->APIC->SetPictureType(p->PictureType);
            a->APIC->SetDescription(std::move(p->Description));
            a->APIC->SetData(std::move(p->Data));
        }
    } else if (text::SameText(a->Name, "WM/Text")) {
        if (auto t = attribute.UserText())
            a->TXXX = std::make_unique<TQFDID3v2TXXXWXXXField>("TXXX", std::move(t->Description),
                                                               std::move(t->Text));
    }
    return a;
}

std::unique_ptr<TWMAAttributeInternal> StringAttribute(const std::string& name,
                                                       const std::string& content) {
    auto a = std::make_unique<TWMAAttributeInternal>();
    a->DataType = adtString;
    a->Name = name;
    a->StringContent = content;
    return a;
}

} // namespace

// The read callable runs on a fresh component and returns the attribute count. All state is reset
// first, so a failed read leaves an empty list and not the previous file's attributes.
template <typename F> bool TWMAManagerManaged::Read(const std::string& fileName, F read) {
    FFirstPicture = -1;
    FFirstTXXX = -1;
    FAttributeList.clear();
    FErrorDuringLoad = false;
    TASFMetadataManager manager;
    manager.SetFileName(fileName);
    int count = 0;
    // Shared by the three handlers below, which catch just the errors that mean an unreadable
    // file; other exceptions pass on to the caller.
    const auto failed = [&](const std::exception& e) {
        FErrorDuringLoad = true;
        LogWarning(e.what());
        return false;
    };
    try {
        count = read(manager);
    } catch (const EQFDAudioFile& e) {
        return failed(e);
    } catch (const EQFDFileOpen& e) {
        return failed(e);
    } catch (const EQFDReadPastEnd& e) {
        return failed(e);
    }
    // A file without attributes also gives false, but leaves FErrorDuringLoad unset, which is how
    // callers tell the two cases apart.
    if (count <= 0) return false;
    FAttributeList.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        FAttributeList.push_back(Internal(manager.Attribute(i)));
        // The component's index i is also the position in FAttributeList, because exactly one
        // entry is appended per pass.
        if (FFirstPicture < 0 && FAttributeList.back()->APIC) FFirstPicture = i;
        if (FFirstTXXX < 0 && FAttributeList.back()->TXXX) FFirstTXXX = i;
    }
    return true;
}

bool TWMAManagerManaged::ReadFile(const std::string& fileName, bool) {
    return Read(fileName, [](TASFMetadataManager& m) { return m.Read(); });
}

bool TWMAManagerManaged::ReadStream(TQFDStream& stream, const std::string& fileName) {
    return Read(fileName, [&](TASFMetadataManager& m) { return m.Read(stream); });
}

int TWMAManagerManaged::PictureCount() const {
    return static_cast<int>(std::count_if(FAttributeList.begin(), FAttributeList.end(),
                                          [](const auto& a) { return a->APIC != nullptr; }));
}

// The pointer stays good while other entries are added or removed, since the list holds owning
// pointers; it ends when this attribute is removed or the file is read again.
TWMAAttributeInternal* TWMAManagerManaged::GetAttributeByName(std::string_view name) const {
    for (const auto& a : FAttributeList)
        if (text::SameText(a->Name, name)) return a.get();
    return nullptr;
}

void TWMAManagerManaged::AddStringAttribute(const std::string& name, const std::string& content) {
    if (TWMAAttributeInternal* a = GetAttributeByName(name))
        a->StringContent = content;
    else
        FAttributeList.push_back(StringAttribute(name, content));
}

// The number is also kept as decimal text, because ApplyChanges builds the stored attribute from
// StringContent. NumberSet marks it for writing; numbers merely read from the file lack the mark
// and are left as stored there.
void TWMAManagerManaged::SetNumberAttribute(const std::string& name, uint16_t dataType,
                                            uint32_t value) {
    TWMAAttributeInternal* a = GetAttributeByName(name);
    if (!a) a = FAttributeList.emplace_back(std::make_unique<TWMAAttributeInternal>()).get();
    a->Name = name;
    a->DataType = dataType;
    a->IntegerContent = static_cast<int32_t>(value);
    a->BooleanContent = value != 0;
    a->StringContent = std::to_string(value);
    a->NumberSet = true;
}

void TWMAManagerManaged::UpdateItem(const std::string& name, const std::string& content,
                                    bool preserve) {
    UpdateItem(name, std::vector<std::string>{content}, preserve);
}

void TWMAManagerManaged::UpdateItem(const std::string& name, const std::vector<std::string>& values,
                                    bool preserve) {
    // No values count as one empty text. So one attribute of the name stays in the list, and for a
    // string attribute that is what makes ApplyChanges remove the name from the file.
    const std::vector<std::string> given = values.empty() ? std::vector<std::string>{""} : values;
    std::vector<size_t> existing;
    for (size_t i = 0; i < FAttributeList.size(); ++i)
        if (text::SameText(FAttributeList[i]->Name, name)) existing.push_back(i);
    if (existing.empty()) {
        for (const std::string& v : given)
            FAttributeList.push_back(StringAttribute(name, v));
        // Text added at the end moves no entry and brings no picture or user text, so the cached
        // indexes still hold. This path comes before the preserve test: an absent name gets its
        // attribute even when the content is empty.
        return;
    }
    const bool empty = std::all_of(given.begin(), given.end(), [](auto& v) { return v.empty(); });
    if (preserve && empty) return;
    // With existing positions {1, 4, 6} and two values, entries 1 and 4 take the values and entry
    // 6 is erased below. With {2, 5} and four values, entries 2 and 5 are set and the other two
    // are inserted at 6 and 7, which keeps the values in order.
    for (size_t k = 0; k < given.size() && k < existing.size(); ++k)
        FAttributeList[existing[k]]->StringContent = given[k];
    // More values than attributes: the new ones follow the last of the name.
    for (size_t k = existing.size(); k < given.size(); ++k)
        FAttributeList.insert(
            FAttributeList.begin() +
                static_cast<std::ptrdiff_t>(existing.back() + k - existing.size() + 1),
            StringAttribute(name, given[k]));
    // Fewer: the surplus attributes go, from the back so the indexes hold.
    for (size_t k = existing.size(); k-- > given.size();)
        FAttributeList.erase(FAttributeList.begin() + static_cast<std::ptrdiff_t>(existing[k]));
    Reindex();
}

void TWMAManagerManaged::RemoveAttribute(std::string_view name) {
    std::erase_if(FAttributeList, [&](const auto& a) { return text::SameText(a->Name, name); });
    Reindex();
}

void TWMAManagerManaged::ClearAPIC() {
    RemoveAttribute(kPicture);
}

// The entry has no name, a type other than string and no NumberSet, so ApplyChanges skips its text
// and number branches and writes it through APIC alone.
void TWMAManagerManaged::AddPictureFromAPIC(const TQFDID3v2AttachedPictureField& picture) {
    auto a = std::make_unique<TWMAAttributeInternal>();
    a->DataType = adtDWord;
    a->APIC = std::make_unique<TQFDID3v2AttachedPictureField>();
    a->APIC->AssignFromAPIC(picture);
    FAttributeList.push_back(std::move(a));
    Reindex();
}

// Passing -1 starts each search at position 0.
void TWMAManagerManaged::Reindex() {
    FFirstPicture = GetNextPictureIndex(-1);
    FFirstTXXX = GetNextTXXXIndex(-1);
}

// Searches strictly after index. With pictures at 2 and 5, passing -1 gives 2, then 2 gives 5,
// then 5 gives -1.
int TWMAManagerManaged::GetNextPictureIndex(int index) const {
    for (size_t i = static_cast<size_t>(index + 1); i < FAttributeList.size(); ++i)
        if (FAttributeList[i]->APIC) return static_cast<int>(i);
    return -1;
}

int TWMAManagerManaged::GetNextTXXXIndex(int index) const {
    for (size_t i = static_cast<size_t>(index + 1); i < FAttributeList.size(); ++i)
        if (FAttributeList[i]->TXXX) return static_cast<int>(i);
    return -1;
}

void TWMAManagerManaged::ApplyChanges(const std::string& fileName) const {
    TASFMetadataManager m;
    m.SetFileName(fileName);
    m.BeginEdit();
    // These names leave the file whatever the list holds. Pictures are added again below, and a
    // track number or release year returns if the list still has it as text or as a set number.
    for (const char* name : {kPicture, "WM/Track", "WM/TrackNumber", "Q9/ReleaseYear"})
        m.RemoveAttributes(name);
    // These are removed when the list no longer has them. For other string names, an empty text
    // left in the list does the removal.
    for (const char* name : {"Q9/Rating", "Q9/Obscure", "Q9/Quality", "Q9/ReleaseType"})
        if (!AttributeExists(name)) m.RemoveAttributes(name);
    // A name is cleared from the file once, before its first value is added:
    // clearing it again would drop the values of the list added before.
    std::vector<std::string_view> cleared;
    for (const auto& a : FAttributeList) {
        if (a->DataType == adtString) {
            if (std::none_of(cleared.begin(), cleared.end(),
                             [&](std::string_view n) { return text::SameText(n, a->Name); })) {
                // All values of the name leave the file here, and the list's values follow one by
                // one. The views in cleared point into the names of the list, which does not
                // change during the loop.
                m.RemoveAttributes(a->Name);
                cleared.push_back(a->Name);
            }
            // An empty text is no attribute: writing one removes it.
            if (!text::SameText(a->Name, "WM/Track") && !a->StringContent.empty())
                m.AddAttribute(TASFAttribute(a->Name, adtString, a->StringContent));
        }
        // Removing first makes the new number replace the stored one, even when that had another
        // data type.
        if (a->NumberSet) {
            m.RemoveAttributes(a->Name);
            m.AddAttribute(
                TASFAttribute(a->Name, static_cast<uint16_t>(a->DataType), a->StringContent));
        }
        // The old pictures were removed before the loop, so adding each one here makes no
        // duplicates.
        if (a->APIC)
            m.AddPicture({a->APIC->MIMEType(), a->APIC->PictureType(), a->APIC->Description(),
                          a->APIC->Data()});
    }
    m.WriteChanges();
}

void TWMAManagerManaged::ClearAllTags(const std::string& fileName) {
    TASFMetadataManager().RemoveAllAttributes(fileName);
}

} // namespace zelvic
