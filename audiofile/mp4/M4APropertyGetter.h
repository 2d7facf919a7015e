#pragma once

#include "audiofile/mp4/M4ATagIterator.h"
#include "tags/AbstractPropertyGetter.h"

namespace zelvic {

// Answers the common properties from the items of one MP4 tag, by the M4A rows
// of the property table.
class TQFDAudioFileM4APropertyGetter : public TQFDAudioFileAbstractPropertyGetter {
  public:
    explicit TQFDAudioFileM4APropertyGetter(TM4ATagIterator* iterator)
        : TQFDAudioFileAbstractPropertyGetter(iterator, tfM4A), FM4AIterator(iterator) {}

    // Track and disc pairs from their items (-1 when missing); the rating from
    // the "Default" rating, the first rating, else "rati"; the release type
    // from "rtyp", else a compilation when "cpil" is set.
    int32_t GetNumber(TQFDProperty p) const override;

  protected:
    // An item key (ignoring case), or "----:description".
    std::string KeyText(std::string_view key) const override;

  private:
    TM4ATagIterator* FM4AIterator;
};

} // namespace zelvic
