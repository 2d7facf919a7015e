#pragma once

#include "tags/AbstractPropertyGetter.h"

namespace zelvic {

class TVorbisCommentTagIterator;

// Answers the common properties from the fields of one Vorbis comment, by the
// Vorbis rows of the property table. Track and disc numbers fall back on the
// separate total and number fields other taggers write; the rating is the
// first rating of the Q9_RATING field, else FMPS_RATING or RATING; several
// ARTIST fields make the artist list.
class TQFDAudioFileVorbisCommentPropertyGetter : public TQFDAudioFileAbstractPropertyGetter {
  public:
    explicit TQFDAudioFileVorbisCommentPropertyGetter(TVorbisCommentTagIterator* iterator);

    std::string GetText(TQFDProperty p) const override;
    int32_t GetNumber(TQFDProperty p) const override;

  protected:
    // Field names, compared ignoring case.
    std::string KeyText(std::string_view key) const override;

  private:
    TVorbisCommentTagIterator* FVorbisIterator;
};

} // namespace zelvic
