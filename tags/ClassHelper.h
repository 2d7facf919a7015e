#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvic {

// The scales other programs keep a rating on (README: "Ratings").
enum class TRatingScale : uint8_t {
    Fraction,   // 0..1 in tenths (FMPS_RATING)
    Stars,      // 1..5; a fraction or a percentage is read too (RATING, APEv2 Rating)
    Percent,    // 0..100 (MP4 "rate")
    SharedUser, // 1, 25, 50, 75, 99 for one to five stars (WM/SharedUserRating)
};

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
    // A rating of another program as a level; 0 for none or text that is no rating.
    static uint8_t RatingFromScale(std::string_view text, TRatingScale scale);
    // A level (any byte is snapped first) on that scale; "" for no rating.
    static std::string RatingToScale(int32_t rating, TRatingScale scale);
};

} // namespace zelvic
