#pragma once

#include "tags/Stream.h"
#include "tags/asf/ASFAttribute.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

// One ASF attribute as the program holds it.
struct TWMAAttributeInternal {
    // The program's data type numbers (TASFDataType).
    int DataType = adtString;
    std::string Name;
    std::string StringContent;
    bool BooleanContent = false;
    int32_t IntegerContent = 0;
    uint64_t QWordContent = 0;
    // A number the program set, written over the file's attributes of that name.
    bool NumberSet = false;
    // Bytes of the stored value, for listings of binary attributes.
    size_t ValueSize = 0;
    // The picture of a "WM/Picture" attribute, or a picture added by the program.
    std::unique_ptr<TQFDID3v2AttachedPictureField> APIC;
    // Description and text of a "WM/Text" attribute.
    std::unique_ptr<TQFDID3v2TXXXWXXXField> TXXX;
};

// The program's view of the ASF attributes of one file, over the attribute
// component (TASFMetadataManager): read them, change the list, and apply the
// list to a file. Pictures pass through memory; no temporary files are made.
class TWMAManagerManaged {
  public:
    // Reads the attributes of a file. False when it has none or could not be
    // read; an unreadable file also sets ErrorDuringLoad (and is logged).
    bool ReadFile(const std::string& fileName, bool log = false);
    // The same from an open stream of that file.
    bool ReadStream(TQFDStream& stream, const std::string& fileName);

    bool AnyTags() const { return !FAttributeList.empty(); }
    int AttributeCount() const { return static_cast<int>(FAttributeList.size()); }
    // Attributes holding a picture.
    int PictureCount() const;
    bool ErrorDuringLoad() const { return FErrorDuringLoad; }
    TWMAAttributeInternal& Attribute(int index) const {
        return *FAttributeList.at(static_cast<size_t>(index));
    }

    // The first attribute of that name (ignoring case), or nullptr.
    TWMAAttributeInternal* GetAttributeByName(std::string_view name) const;
    bool AttributeExists(std::string_view name) const { return GetAttributeByName(name); }
    // Sets the first attribute of that name, or appends a string attribute.
    void AddStringAttribute(const std::string& name, const std::string& content);
    // Sets the text of the attributes of that name (appending one when there is
    // none). The first keeps the content and its data type; further attributes
    // of that name are removed, so that one value is not written twice. With
    // preserve an empty content leaves them alone.
    void UpdateItem(const std::string& name, const std::string& content, bool preserve);
    // The same with one attribute per value: existing attributes of that name
    // take the values in order, the rest are removed or appended.
    void UpdateItem(const std::string& name, const std::vector<std::string>& values, bool preserve);
    void RemoveAttribute(std::string_view name);
    // Sets the first attribute of that name to a 32-bit number or a Boolean
    // (dataType adtDWord or adtBool; appending one), as players store counts,
    // ratings and flags.
    void SetNumberAttribute(const std::string& name, uint16_t dataType, uint32_t value);
    // Removes every "WM/Picture" attribute.
    void ClearAPIC();
    // Appends an attribute holding a copy of the picture.
    void AddPictureFromAPIC(const TQFDID3v2AttachedPictureField& picture);

    // Writes the list to the file: fixed names and the string attributes of
    // the list replace theirs in the file, pictures are written anew, other
    // data types in the file stay as they are. An empty string removes the
    // attribute. Throws EQFDAudioFile or EQFDFileWrite naming the file.
    void ApplyChanges(const std::string& fileName) const;
    // Removes every attribute of the file.
    static void ClearAllTags(const std::string& fileName);

    // Walks the attributes holding a picture or a user text; -1 at the end.
    int GetFirstPictureIndex() const { return FFirstPicture; }
    int GetNextPictureIndex(int index) const;
    int GetFirstTXXXIndex() const { return FFirstTXXX; }
    int GetNextTXXXIndex(int index) const;

  private:
    template <typename F> bool Read(const std::string& fileName, F read);
    // The first picture and user text indexes after the list changed.
    void Reindex();

    int FFirstPicture = -1;
    int FFirstTXXX = -1;
    std::vector<std::unique_ptr<TWMAAttributeInternal>> FAttributeList;
    bool FErrorDuringLoad = false;
};

} // namespace zelvic
