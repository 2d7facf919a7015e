#pragma once

#include "tags/AbstractTagField.h"

#include <memory>
#include <string>
#include <vector>

namespace zelvic {

using TTagFieldList = std::vector<std::unique_ptr<TQFDAbstractTagField>>;

// Walks the field list of one tag. It does not own the list.
class TAbstractTagIterator {
  public:
    explicit TAbstractTagIterator(TTagFieldList& sourceList) : FSourceList(&sourceList) {}
    virtual ~TAbstractTagIterator() = default;

    virtual bool HasNextItem() const { return FCollectionIterator + 1 < GetCount(); }
    // Advances and returns the field at the new index (nullptr past the end).
    virtual TQFDAbstractTagField* GetNextItem();
    void First() { FCollectionIterator = -1; }
    int GetCount() const { return static_cast<int>(FSourceList->size()); }
    // The first field whose key equals key, ignoring case, or nullptr.
    TQFDAbstractTagField* GetIteratorItemByKey(std::string_view key) const;
    bool ItemExists(std::string_view key) const { return GetIteratorItemByKey(key) != nullptr; }

    bool Exists() const { return FExist; }
    void SetExists(bool exists) { FExist = exists; }
    TTagFieldList& SourceList() const { return *FSourceList; }

  protected:
    bool FExist = false;
    int FCollectionIterator = -1;
    TTagFieldList* FSourceList;
};

} // namespace zelvic
