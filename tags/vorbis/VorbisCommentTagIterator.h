#pragma once

#include "tags/AbstractTagIterator.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

class TFLACPicture;

// A rating of a Vorbis comment: who rated, and the rating on the byte scale.
struct TVorbisRating {
    std::string EMail;
    int32_t Rating = 0;
};

// Walks the fields of a Vorbis comment tag and indexes its pictures (which it
// does not own) and the ratings of its Q9_RATING field (which it does).
class TVorbisCommentTagIterator : public TAbstractTagIterator {
  public:
    using TAbstractTagIterator::TAbstractTagIterator;

    void AddAPICFrame(TFLACPicture* picture) { FPictures.push_back(picture); }
    int APICCount() const { return static_cast<int>(FPictures.size()); }
    TFLACPicture* APIC(int index) const;
    // The first picture of that type; -1 for a negative type or none.
    int FindAPICIndexForType(int pictureType) const;

    void AddRating(std::string email, int32_t rating);
    int RatingCount() const { return static_cast<int>(FRatings.size()); }
    const TVorbisRating& Rating(int index) const { return FRatings[static_cast<size_t>(index)]; }
    // The rating by that e-mail (ignoring case), or nullptr.
    const TVorbisRating* FindRating(const std::string& email) const;

    void ClearAll();
    // Refills the pictures from the field list and the ratings from the
    // Q9_RATING field ("e-mail=rating" parts separated by ";").
    void UpdateFieldLinks();
    // The first field with that name (ignoring case), through an index of the
    // names; the tag calls Invalidate whenever its list changes.
    TQFDAbstractTagField* FindByKey(std::string_view key) const;
    void Invalidate() { FIndexValid = false; }

  private:
    // The fields by name, sorted ignoring case; the first of equal names first.
    mutable std::vector<TQFDAbstractTagField*> FIndex;
    mutable bool FIndexValid = false;
    std::vector<TFLACPicture*> FPictures;
    std::vector<TVorbisRating> FRatings;
};

} // namespace zelvic
