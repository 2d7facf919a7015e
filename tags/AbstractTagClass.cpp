/*
 * Finds fields by key with a linear scan in list order, so of several fields with equal keys the
 * earliest one wins.
 */
#include "tags/AbstractTagClass.h"

#include "tags/TextCodec.h"

namespace zelvic {

int TQFDAbstractTagClass::IndexOfKey(std::string_view key) const {
    for (size_t i = 0; i < FTagList.size(); ++i)
        if (text::SameText(FTagList[i]->Key(), key)) return static_cast<int>(i);
    return -1;
}

TQFDAbstractTagField* TQFDAbstractTagClass::ItemByKey(std::string_view key) const {
    // The list keeps ownership; the caller gets a borrowed pointer.
    const int i = IndexOfKey(key);
    return i < 0 ? nullptr : FTagList[static_cast<size_t>(i)].get();
}

} // namespace zelvic
