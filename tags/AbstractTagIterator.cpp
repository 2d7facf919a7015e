/*
 * Steps through a borrowed field list or searches it by key; a search leaves the position of the
 * walk untouched.
 */
#include "tags/AbstractTagIterator.h"

#include "tags/TextCodec.h"

namespace zelvic {

TQFDAbstractTagField* TAbstractTagIterator::GetNextItem() {
    // The index starts at -1, so the first call returns field 0.
    ++FCollectionIterator;
    if (FCollectionIterator < 0 || FCollectionIterator >= GetCount()) return nullptr;
    return (*FSourceList)[static_cast<size_t>(FCollectionIterator)].get();
}

TQFDAbstractTagField* TAbstractTagIterator::GetIteratorItemByKey(std::string_view key) const {
    for (const auto& f : *FSourceList)
        if (text::SameText(f->Key(), key)) return f.get();
    return nullptr;
}

} // namespace zelvic
