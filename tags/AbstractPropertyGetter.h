#pragma once

#include "tags/PropertyTable.h"
#include "tags/TagRecords.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvic {

class TAbstractTagIterator;

// Answers the common property set from one tag alone, through the tag format's
// rows of the property table: each property is the first non-empty content of
// its read keys, converted by the property's kind. A format overrides what its
// table cannot say (a genre name translated, a rating scaled).
//
// Absence: "" for texts; -1 for track and disc numbers; 0 for rating, obscure
// and the enumerations; every field -1 for dates.
class TQFDAudioFileAbstractPropertyGetter {
  public:
    TQFDAudioFileAbstractPropertyGetter(TAbstractTagIterator* iterator, TTagFormat format)
        : FIterator(iterator), FFormat(format) {}
    virtual ~TQFDAudioFileAbstractPropertyGetter() = default;

    // Text, Lines, Custom and Featured properties.
    virtual std::string GetText(TQFDProperty p) const;
    // Track, Byte and Enumeration properties.
    virtual int32_t GetNumber(TQFDProperty p) const;
    virtual TQFDAudioFileDateRecord GetDate(TQFDProperty p) const;

    TTagFormat Format() const { return FFormat; }
    TAbstractTagIterator* Iterator() const { return FIterator; }

  protected:
    // The content stored under one read key of this format, "" when none. The
    // default takes the first field with that key (ignoring case).
    virtual std::string KeyText(std::string_view key) const;
    // The first non-empty KeyText of the property's read keys.
    std::string ReadKeys(TQFDProperty p) const;
    // A Track, Byte or Enumeration property's value in a stored text.
    int32_t NumberFromText(TQFDProperty p, const std::string& value) const;

    TAbstractTagIterator* FIterator;
    TTagFormat FFormat;
};

} // namespace zelvic
