#pragma once

#include "tags/AbstractTagIterator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

class TQFDAPE2ImageField;

// One rating of the "Q9_Rating" list: who rated, and the rating 0..255.
struct TAPERating {
    std::string EMail;
    int32_t Rating = 0;
};

// Walks the items of an APEv2 tag and keeps the picture items (not owned) and
// the ratings read from the tag (owned).
class TAPEv2TagIterator : public TAbstractTagIterator {
  public:
    using TAbstractTagIterator::TAbstractTagIterator;

    void AddAPICFrame(TQFDAPE2ImageField* picture) { FPictures.push_back(picture); }
    int APICCount() const { return static_cast<int>(FPictures.size()); }
    TQFDAPE2ImageField* APIC(int index) const;
    void AddRating(TAPERating rating) { FRatings.push_back(std::move(rating)); }
    int RatingCount() const { return static_cast<int>(FRatings.size()); }
    const TAPERating& Rating(int index) const { return FRatings.at(static_cast<size_t>(index)); }
    // The rating of that e-mail (ignoring case), or nullptr.
    const TAPERating* FindRating(std::string_view email) const;
    void ClearAll();
    // Empties the ratings; the tag reads them again.
    void UpdateFieldLinks() { FRatings.clear(); }

  private:
    std::vector<TQFDAPE2ImageField*> FPictures;
    std::vector<TAPERating> FRatings;
};

} // namespace zelvic
