/*
 * Holds a true or false item of an MP4 tag, whose size is the same for both values. False is a
 * value of its own and not a missing item, so existence does not depend on it.
 */
#pragma once

#include "tags/AbstractTagField.h"

namespace zelvic {

// A Boolean item ("cpil"): one byte, 1 for true. It always exists.
class TQFDM4ABooleanField : public TQFDAbstractTagField {
  public:
    explicit TQFDM4ABooleanField(std::string key) : TQFDAbstractTagField(std::move(key), true) {}

    bool GetExists() const override { return true; }
    bool Value() const { return FValue; }
    void SetValue(bool v) { FValue = v; }

    void LoadFromStream(ByteReader& item, bool) override;
    void SaveToStream(TQFDStream& stream) override;
    // Has to match the size that SaveToStream puts into the item's header.
    int64_t GetFrameSize() const override { return 25; }
    // "1" when true, else "".
    std::string ContentText() const override { return FValue ? "1" : ""; }
    // Tells false as 0, where ContentText gives an empty string.
    void Describe(TTagFieldInfo& info) const override { info.Number = FValue ? 1 : 0; }
    std::string ToString() const override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDM4ABooleanField"; }

  private:
    bool FValue = false;
};

} // namespace zelvic
