#pragma once

#include "tags/AbstractTagIterator.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelvic {

class TQFDID3v2AttachedPictureField;
class TQFDID3v2TXXXWXXXField;
class TQFDASFTextField;
class TQFDASFValueField;

// Walks the fields of the ASF tag and keeps the picture and user text fields,
// and the text and value fields by name, at hand (not owned; rebuilt by
// UpdateFieldLinks after fields are removed).
class TWMATagIterator : public TAbstractTagIterator {
  public:
    using TAbstractTagIterator::TAbstractTagIterator;

    void ClearAll();
    void AddAPICFrame(TQFDID3v2AttachedPictureField* field) { FAPICList.push_back(field); }
    void AddTXXXFrame(TQFDID3v2TXXXWXXXField* field) { FTXXXList.push_back(field); }
    int APICCount() const { return static_cast<int>(FAPICList.size()); }
    int TXXXCount() const { return static_cast<int>(FTXXXList.size()); }
    TQFDID3v2AttachedPictureField* APIC(int index) const;
    TQFDID3v2TXXXWXXXField* TXXX(int index) const;
    // Index of the first picture of that type, -1 when none.
    int FindAPICIndexForType(int pictureType) const;
    // The first user text of that description (ignoring case), or nullptr.
    TQFDID3v2TXXXWXXXField* FindTXXXFrame(std::string_view description) const;
    // Rebuilds the lists and the names from the field list.
    void UpdateFieldLinks();

    // A text or value field (one of the two is set).
    struct TNamedField {
        const TQFDASFTextField* Text = nullptr;
        const TQFDASFValueField* Value = nullptr;
    };
    void AddNamedField(std::string_view name, TNamedField field);
    // The text and value fields of that name (ignoring case) in file order;
    // nullptr when there are none.
    const std::vector<TNamedField>* NamedFields(std::string_view name) const;
    // Every string value of that name in file order (several attributes of one
    // name are several values).
    std::vector<std::string> TextValues(std::string_view name) const;

  private:
    std::vector<TQFDID3v2AttachedPictureField*> FAPICList;
    std::vector<TQFDID3v2TXXXWXXXField*> FTXXXList;
    // Lower-case name -> fields: the property getter asks for each name often.
    std::unordered_map<std::string, std::vector<TNamedField>> FNamed;
};

} // namespace zelvic
