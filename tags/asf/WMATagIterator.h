#pragma once

#include "tags/AbstractTagIterator.h"

#include <string_view>
#include <vector>

namespace zelvic {

class TQFDID3v2AttachedPictureField;
class TQFDID3v2TXXXWXXXField;

// Walks the fields of the ASF tag and keeps the picture and user text fields
// at hand (not owned; rebuilt by UpdateFieldLinks after fields are removed).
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
    // Rebuilds both lists from the field list.
    void UpdateFieldLinks();

  private:
    std::vector<TQFDID3v2AttachedPictureField*> FAPICList;
    std::vector<TQFDID3v2TXXXWXXXField*> FTXXXList;
};

} // namespace zelvic
