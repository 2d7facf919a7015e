/*
 * Converts ratings between ten steps and byte levels through one table, kLevels, whose index is
 * the step number.
 */
#include "tags/ClassHelper.h"

namespace zelvic {

namespace {
constexpr uint8_t kLevels[11] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
}

uint8_t TQFDClassHelper::UpsizeRating(uint8_t rating) {
    return rating >= 1 && rating <= 10 ? kLevels[rating] : 0;
}

uint8_t TQFDClassHelper::DownsizeRating(uint8_t rating) {
    for (uint8_t i = 1; i < 11; ++i)
        if (kLevels[i] == rating) return i;
    return 0;
}

int32_t TQFDClassHelper::CheckRatingBounds(int32_t rating) {
    const int r = rating & 0xFF;
    for (const uint8_t level : kLevels)
        if (level == r) return r;
    // Adding 5 makes a value just below a level skip it: 46 looks for 51 and gives 51, while 47
    // looks for 52 and gives 76.
    const int wanted = r + 5 > 255 ? 255 : r + 5;
    for (const uint8_t level : kLevels)
        if (level >= wanted) return level;
    return 255;
}

} // namespace zelvic
