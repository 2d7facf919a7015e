#pragma once

#include "tags/AbstractPropertyGetter.h"

#include <string>
#include <vector>

namespace zelvic {

struct TPropertyValue {
    const char* Name;
    std::string Text;
};

// Every property one getter answers, in slot order, as text: numbers in
// decimal, dates in the saved form, enumerations as their ordinal.
std::vector<TPropertyValue> ListProperties(const TQFDAudioFileAbstractPropertyGetter& getter);

} // namespace zelvic
