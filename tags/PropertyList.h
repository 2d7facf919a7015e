#pragma once

#include "tags/AbstractPropertyGetter.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

struct TPropertyValue {
    std::string_view Name;
    std::string Text;
};

// Every property one getter answers, in the order of the property table, as
// text: numbers in decimal, dates in the saved form, enumerations as their
// ordinal.
std::vector<TPropertyValue> ListProperties(const TQFDAudioFileAbstractPropertyGetter& getter);

// Whether key is a read or write key of format f in the property table, or a
// field the tag library handles itself (ReplayGain, ratings, pictures, the
// program's private fields), letter case ignored. Every other user-defined
// field is carried between formats under its own name.
bool IsKnownFieldKey(TTagFormat f, std::string_view key);

} // namespace zelvic
