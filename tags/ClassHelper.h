#pragma once

#include <cstdint>

namespace zelvic {

// General class operations. The rating scale lives here: ratings and obscure
// values are bytes on eleven levels 0, 25, 51, 76, 102, 127, 153, 178, 204,
// 229, 255.
struct TQFDClassHelper {
    // Ten steps (1..10) to the byte scale; anything else gives 0.
    static uint8_t UpsizeRating(uint8_t rating);
    static uint8_t UpsizeObscure(uint8_t obscure) { return UpsizeRating(obscure); }
    // A level back to 1..10; a value that is not a level gives 0.
    static uint8_t DownsizeRating(uint8_t rating);
    static uint8_t DownsizeObscure(uint8_t obscure) { return DownsizeRating(obscure); }
    // The low byte of rating snapped up to a level (a level stays itself).
    static int32_t CheckRatingBounds(int32_t rating);
};

} // namespace zelvic
