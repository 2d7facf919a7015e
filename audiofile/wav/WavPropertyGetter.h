#pragma once

#include "tags/AbstractPropertyGetter.h"

namespace zelvic {

// Answers the common properties from the fields of a LIST INFO chunk, by the
// WAV rows of the property table.
class TQFDWavPropertyGetter : public TQFDAudioFileAbstractPropertyGetter {
  public:
    explicit TQFDWavPropertyGetter(TAbstractTagIterator* iterator)
        : TQFDAudioFileAbstractPropertyGetter(iterator, tfWAV) {}

    // "TRKN" split at "/"; a part of 0 or less is taken from "ITRK".
    int32_t GetNumber(TQFDProperty p) const override;
};

} // namespace zelvic
