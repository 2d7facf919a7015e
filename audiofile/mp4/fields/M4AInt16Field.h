#pragma once

#include "tags/AbstractTagField.h"

namespace zelvic {

// A 16-bit number item ("gnre", "obsc", "rtyp", "qual", "tmpo", "rati"). It
// exists when the number is above 0.
class TQFDM4AInt16Field : public TQFDAbstractValueField {
  public:
    explicit TQFDM4AInt16Field(std::string key) : TQFDAbstractValueField(std::move(key), true) {}

    // The first "data" atom: a big-endian number of its length, or decimal
    // text when it is typed as text (taggers that know no number items).
    void LoadFromStream(ByteReader& item, bool) override;
    // 26 bytes; the number is kept within 0..65535.
    void SaveToStream(TQFDStream& stream) override;
    int64_t GetFrameSize() const override { return 26; }
    const char* ClassName() const override { return "TQFDM4AInt16Field"; }
};

} // namespace zelvic
