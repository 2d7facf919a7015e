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

} // namespace zelvic
