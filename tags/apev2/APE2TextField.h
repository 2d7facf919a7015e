#pragma once

#include "tags/AbstractTagField.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

// The kinds of APEv2 item, bits 1-2 of the item flags.
enum class TAPEItemType : uint8_t { Text = 0, Binary = 1, External = 2, Reserved = 3 };

// A text item of an APEv2 tag: UTF-8 text, possibly several values separated
// by NUL. Items whose flags say binary (other than pictures) keep their bytes
// untouched, so that rewriting a tag never turns them into text.
class TQFDAPE2TextField : public TQFDAbstractTextField {
  public:
    explicit TQFDAPE2TextField(std::string key) : TQFDAbstractTextField(std::move(key), true) {}

    // Not empty; for "ReleaseType", "Quality" and "Q9_Rating" also not "0".
    // A binary item exists when it holds bytes.
    bool GetExists() const override;
    void Clear() override;
    // One value; the item becomes a text item.
    void SetValue(const std::string& value) override;
    // Several values: the content is them joined by ",", the item holds them
    // separated by NUL.
    void SetValues(std::vector<std::string> values);
    // The separate values: one for a plain text, none for an empty one.
    const std::vector<std::string>& Values() const { return FValues; }

    // Takes the item's value as read from a tag, with its item flags.
    void LoadValue(std::string_view value, uint32_t flags);
    void LoadFromStream(ByteReader& value, bool) override { LoadValue(value.Rest(), FFlags); }
    // The whole item: value size, item flags, key, NUL, value.
    void SaveToStream(TQFDStream& stream) override;
    // The bytes SaveToStream writes.
    std::string Render() const;

    // The value size and item flags read from the tag (0 for a new item).
    uint32_t TagLength() const { return FTagLength; }
    uint32_t Flags() const { return FFlags; }
    TAPEItemType ItemType() const { return static_cast<TAPEItemType>((FFlags >> 1) & 3); }
    bool IsBinary() const {
        return ItemType() == TAPEItemType::Binary || ItemType() == TAPEItemType::Reserved;
    }
    const std::string& RawValue() const { return FRaw; }
    bool IsImage() const { return false; }
    // Kept as it is when a tag is rebuilt from the model: replay gain values,
    // a few keys of other taggers and every key the system does not map.
    bool IsCopyNeeded() const;

    void Describe(TTagFieldInfo& info) const override;
    const char* ClassName() const override { return "TQFDAPE2TextField"; }

  private:
    std::string ValueBytes() const;

    std::vector<std::string> FValues;
    // The bytes of a binary item.
    std::string FRaw;
    uint32_t FTagLength = 0;
    uint32_t FFlags = 0;
};

} // namespace zelvic
