/*
 * Cuts date components out of a text at fixed positions and keeps them as strings until the next
 * parse clears them.
 */
#include "tags/DateHelper.h"

namespace zelvic {

void TQFDDateHelperClass::ParseStringToISO8601Date(const std::string& value, bool /*fillOut*/) {
    FYear.clear(), FMonth.clear(), FDay.clear(), FHour.clear(), FMinute.clear(), FSecond.clear();
    const size_t n = value.size();
    // 1-based character positions, as the date forms are usually described.
    auto part = [&](size_t from, size_t count) {
        return from - 1 < n ? value.substr(from - 1, count) : std::string();
    };
    if (n == 4) {
        FYear = part(1, 4);
    } else if (n == 5) {
        FMonth = part(1, 2);
        FDay = part(4, 2);
    } else if (n >= 7 && n <= 20) {
        // Each longer form adds a component: "2024-05-17T08:30" has 16 characters and fills all
        // but the second. Length 6, or more than 20, leaves everything empty.
        FYear = part(1, 4);
        FMonth = part(6, 2);
        if (n >= 10) FDay = part(9, 2);
        if (n >= 13) FHour = part(12, 2);
        if (n >= 16) FMinute = part(15, 2);
        if (n >= 19) FSecond = part(18, 2);
    }
}

} // namespace zelvic
