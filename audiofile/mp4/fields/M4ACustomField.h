#pragma once

#include "tags/AbstractTagField.h"

#include <string>
#include <vector>

namespace zelvic {

// A free-form item ("----"): a "mean" atom (the namespace), a "name" atom (the
// description) and one "data" atom per value, all UTF-8. It exists when it
// holds a value.
class TQFDM4ACustomField : public TQFDAbstractTextField {
  public:
    static constexpr const char* kITunesNamespace = "com.apple.iTunes";

    TQFDM4ACustomField() : TQFDAbstractTextField("----", true) {}
    TQFDM4ACustomField(std::string meaning, std::string name, std::string value)
        : TQFDAbstractTextField("----", true), FMean(std::move(meaning)), FName(std::move(name)) {
        SetValue(value);
    }

    const std::string& Mean() const { return FMean; }
    // The description the item is found by.
    const std::string& Name() const { return FName; }
    void SetValue(const std::string& value) override;
    void SetValues(std::vector<std::string> values);
    const std::vector<std::string>& Values() const { return FValues; }

    void LoadFromStream(ByteReader& item, bool) override;
    void SaveToStream(TQFDStream& stream) override;
    // 48 + namespace + description + value bytes, for one value.
    int64_t GetFrameSize() const override;
    void Describe(TTagFieldInfo& info) const override;
    std::string ToString() const override;
    const char* ClassName() const override { return "TQFDM4ACustomField"; }

  private:
    std::string FMean;
    std::string FName;
    std::vector<std::string> FValues;
};

} // namespace zelvic
