#pragma once

#include "tags/AbstractTagField.h"

#include <string>
#include <vector>

namespace zelvic {

// A text item: one "data" atom of UTF-8 text, or several when the item holds
// several values (two artists, as other taggers write them).
class TQFDM4ATextField : public TQFDAbstractTextField {
  public:
    explicit TQFDM4ATextField(std::string key) : TQFDAbstractTextField(std::move(key), true) {}

    // One value.
    void SetValue(const std::string& value) override;
    // Several values; the content becomes them joined by ",", as the ID3v2
    // multi-values are.
    void SetValues(std::vector<std::string> values);
    const std::vector<std::string>& Values() const { return FValues; }

    // The item's payload: its "data" atoms.
    void LoadFromStream(ByteReader& item, bool) override;
    // The whole item.
    void SaveToStream(TQFDStream& stream) override;
    // 24 + the text's bytes for one value.
    int64_t GetFrameSize() const override;
    const char* ClassName() const override { return "TQFDM4ATextField"; }

  private:
    std::vector<std::string> FValues;
};

// The values joined the way every multi-value property is: "," without a blank.
std::string JoinM4AValues(const std::vector<std::string>& values);

} // namespace zelvic
