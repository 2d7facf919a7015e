/*
 * Converts ratings between byte levels and the text scales of other tags, with half stars (0..10)
 * as the common step. Reading parses the text, scales it to half stars and looks up the level;
 * writing snaps the byte to a level and finds its index. No rating is 0 on the way in and empty
 * text on the way out.
 */
#include "tags/ClassHelper.h"

#include "tags/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zelvic {

namespace {
// Indexed by half stars; the values must stay ascending, as CheckRatingBounds takes the first one
// large enough.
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
    // The 5 added lets a value just below a level skip it: 20 becomes 25 and lands on 25, but 21
    // becomes 26 and lands on 51.
    const int wanted = r + 5 > 255 ? 255 : r + 5;
    for (const uint8_t level : kLevels)
        if (level >= wanted) return level;
    return 255;
}

namespace {

// Half stars, 0..10, of a level.
int HalfStars(int32_t rating) {
    return TQFDClassHelper::DownsizeRating(
        static_cast<uint8_t>(TQFDClassHelper::CheckRatingBounds(rating)));
}

uint8_t FromHalfStars(double halfStars) {
    const long i = std::lround(halfStars);
    return kLevels[i < 0 ? 0 : i > 10 ? 10 : i];
}

// Stars as the number a reader of that scale shows: halves go up.
int WholeStars(int halfStars) {
    return (halfStars + 1) / 2;
}

} // namespace

uint8_t TQFDClassHelper::RatingFromScale(std::string_view text, TRatingScale scale) {
    const std::string t = text::Trim(text);
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // Parsing stops at the first character that does not fit, so "80%" gives 80. Writing the test
    // as !(v > 0) rejects NaN too.
    if (t.empty() || r.ec != std::errc() || !(v > 0)) return 0;
    switch (scale) {
    case TRatingScale::Fraction:
        return FromHalfStars(std::min(v, 1.0) * 10);
    case TRatingScale::Stars:
        // "0.8" is a fraction, 80 a percentage, 4 four stars.
        if (v <= 1 && t.find('.') != std::string::npos) return FromHalfStars(v * 10);
        // A plain "1" gets here as one star, level 51, while "1.0" has already been taken as a
        // full fraction, level 255.
        if (v <= 5) return FromHalfStars(v * 2);
        return FromHalfStars(std::min(v, 100.0) / 10);
    case TRatingScale::Percent:
        return FromHalfStars(std::min(v, 100.0) / 10);
    case TRatingScale::SharedUser:
        // The player's own steps sit in the middle of these ranges.
        return FromHalfStars(v < 13 ? 2 : v < 38 ? 4 : v < 63 ? 6 : v < 87 ? 8 : 10);
    }
    return 0;
}

std::string TQFDClassHelper::RatingToScale(int32_t rating, TRatingScale scale) {
    const int half = HalfStars(rating);
    if (half == 0) return {};
    switch (scale) {
    case TRatingScale::Fraction:
        // Built by hand: the decimal point must not follow the user's locale.
        return half == 10 ? "1.0" : "0." + std::to_string(half);
    case TRatingScale::Stars:
        return std::to_string(WholeStars(half));
    case TRatingScale::Percent:
        return std::to_string(half * 10);
    case TRatingScale::SharedUser: {
        // Odd half stars round up: level 178 is 7 half stars, so four stars and 75, which
        // RatingFromScale reads back as 204.
        static constexpr int kSteps[] = {0, 1, 25, 50, 75, 99};
        return std::to_string(kSteps[WholeStars(half)]);
    }
    }
    return {};
}

} // namespace zelvic
