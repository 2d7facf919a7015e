#pragma once

#include "audiofile/mp4/fields/M4ATextField.h"

#include <string>
#include <vector>

namespace zelvic {

// A free-form item ("----"): a "mean" atom (the namespace), a "name" atom (the
// description) and one "data" atom per value, all UTF-8. It exists when it
// holds a value.
class TQFDM4ACustomField : public TQFDM4ATextField {
  public:
    static constexpr const char* kITunesNamespace = "com.apple.iTunes";

    TQFDM4ACustomField() : TQFDM4ATextField("----") {}
    TQFDM4ACustomField(std::string meaning, std::string name, const std::string& value)
        : TQFDM4ATextField("----"), FMean(std::move(meaning)), FName(std::move(name)) {
        SetValue(value);
    }

    const std::string& Mean() const { return FMean; }
    // The description the item is found by.
    const std::string& Name() const { return FName; }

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
};

} // namespace zelvic
