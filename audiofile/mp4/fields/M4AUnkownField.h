#pragma once

#include "tags/AbstractTagField.h"

#include <string>

namespace zelvic {

// An item of any other key, kept as its raw payload and written back as it
// was. It exists when it holds bytes.
class TQFDM4AUnkownField : public TQFDAbstractTagField {
  public:
    explicit TQFDM4AUnkownField(std::string key) : TQFDAbstractTagField(std::move(key), true) {}

    bool GetExists() const override { return !FRaw.empty(); }
    const std::string& Raw() const { return FRaw; }

    void LoadFromStream(ByteReader& item, bool) override { FRaw = std::string(item.Rest()); }
    void SaveToStream(TQFDStream& stream) override;
    int64_t GetFrameSize() const override { return 8 + static_cast<int64_t>(FRaw.size()); }
    // The text of a first "data" atom typed UTF-8; "" for other data.
    std::string ContentText() const override;
    void Describe(TTagFieldInfo& info) const override;
    std::string ToString() const override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDM4AUnkownField"; }

  private:
    std::string FRaw;
};

} // namespace zelvic
