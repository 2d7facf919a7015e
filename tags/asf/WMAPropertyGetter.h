#pragma once

#include "tags/AbstractPropertyGetter.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

// Answers the common properties from the attributes of one ASF tag, by the ASF
// rows of the property table. Keys are attribute names, compared ignoring case.
// A text lookup reads the string attributes of that name (several values joined
// by ","); a value lookup reads the first attribute of that name when it is a
// number or boolean (-1 otherwise).
class TQFDAudioFileWMAPropertyGetter : public TQFDAudioFileAbstractPropertyGetter {
  public:
    explicit TQFDAudioFileWMAPropertyGetter(TAbstractTagIterator* iterator)
        : TQFDAudioFileAbstractPropertyGetter(iterator, tfASF) {}

    std::string GetText(TQFDProperty p) const override;
    int32_t GetNumber(TQFDProperty p) const override;
    TQFDAudioFileDateRecord GetDate(TQFDProperty p) const override;

  protected:
    std::string KeyText(std::string_view key) const override;

  private:
    // The texts of every string attribute of that name, in order.
    std::vector<std::string> Texts(std::string_view key) const;
    int64_t Value(std::string_view key) const;
    // The first attribute's text, or a number's decimal text ("" for 0 or
    // less when zeroIsEmpty).
    std::string TextOrValue(std::string_view key, bool zeroIsEmpty) const;
};

} // namespace zelvic
