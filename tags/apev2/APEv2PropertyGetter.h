#pragma once

#include "tags/AbstractPropertyGetter.h"
#include "tags/apev2/APEv2TagIterator.h"

#include <string>

namespace zelvic {

// Answers the common properties from the items of one APEv2 tag, by the APEv2
// rows of the property table. Beyond the table: the BPM keeps its whole beats,
// each part of the disc pair comes from the first key that has it, numbers
// fall back to the next key while they read 0, and the rating is the
// "Default" entry of the rating list (else its first entry).
class TQFDAudioFileAPEv2PropertyGetter : public TQFDAudioFileAbstractPropertyGetter {
  public:
    explicit TQFDAudioFileAPEv2PropertyGetter(TAPEv2TagIterator* iterator)
        : TQFDAudioFileAbstractPropertyGetter(iterator, tfAPEv2), FAPEIterator(iterator) {}

    std::string GetText(TQFDProperty p) const override;
    int32_t GetNumber(TQFDProperty p) const override;

  private:
    TAPEv2TagIterator* FAPEIterator;
};

} // namespace zelvic
