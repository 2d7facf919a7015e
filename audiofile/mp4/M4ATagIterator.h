#pragma once

#include "audiofile/mp4/fields/M4APictureContainerAtom.h"
#include "tags/AbstractTagIterator.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

// A rating of the "q9ra" list: who rated (an e-mail, empty for the default)
// and the rating.
struct TM4ARating {
    std::string EMail;
    int32_t Rating = 0;
};

// Walks the items of an MP4 tag; besides the item list it holds the ratings
// parsed from "q9ra" and the pictures of the "covr" items (not owned).
class TM4ATagIterator : public TAbstractTagIterator {
  public:
    using TAbstractTagIterator::TAbstractTagIterator;

    void ClearAll();
    // Collects the pictures of every "covr" item again.
    void UpdateFieldLinks();

    int APICCount() const { return static_cast<int>(FAPICList.size()); }
    const TQFDM4APicture& APIC(int index) const { return *FAPICList[static_cast<size_t>(index)]; }
    void AddAPICFrame(const TQFDM4APicture* picture) { FAPICList.push_back(picture); }

    int RatingCount() const { return static_cast<int>(FRatings.size()); }
    const TM4ARating& Rating(int index) const { return FRatings[static_cast<size_t>(index)]; }
    // The rating whose e-mail equals name ignoring case, or nullptr.
    const TM4ARating* FindRating(std::string_view name) const;
    void AddRating(TM4ARating rating) { FRatings.push_back(std::move(rating)); }
    // Parses a "q9ra" value: "e-mail=rating" parts separated by ";"; a part
    // without "=" is a rating without an e-mail.
    void AddRatingsFromText(std::string_view list);

  private:
    std::vector<TM4ARating> FRatings;
    std::vector<const TQFDM4APicture*> FAPICList;
};

} // namespace zelvic
