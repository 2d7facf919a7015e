#pragma once

#include "tags/ByteReader.h"
#include "tags/Stream.h"
#include "tags/TagFieldInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelvic {

// One field of a tag: a frame, an item, an atom or a chunk, named by its key.
class TQFDAbstractTagField {
  public:
    TQFDAbstractTagField(std::string key, bool exists) : FKey(std::move(key)), FExists(exists) {}
    virtual ~TQFDAbstractTagField() = default;

    virtual bool GetExists() const { return FExists; }
    virtual void Clear() {}
    virtual int64_t GetFrameSize() const { return 0; }
    // Reads the field's body; never reads outside the reader.
    virtual void LoadFromStream(ByteReader& stream, bool unsynchronization) = 0;
    virtual void SaveToStream(TQFDStream& stream) = 0;
    virtual std::string ToString() const = 0;
    virtual std::string ToXML() const = 0;
    // The class name shown by ToString.
    virtual const char* ClassName() const = 0;
    // The field's content as text, as a property getter reads it: "" for a
    // field that holds none.
    virtual std::string ContentText() const { return {}; }
    // Fills in what this kind of field has besides its key.
    virtual void Describe(TTagFieldInfo&) const {}
    TTagFieldInfo Info() const {
        TTagFieldInfo info;
        info.Key = FKey;
        Describe(info);
        return info;
    }
    // The field as the file holds it: one entry, or several where one field stands
    // for several frames of an older version of its format.
    virtual void DescribeAsRead(std::vector<TTagFieldInfo>& out) const { out.push_back(Info()); }

    const std::string& Key() const { return FKey; }
    void SetKey(std::string key) { FKey = std::move(key); }
    bool Exists() const { return GetExists(); }
    int64_t OffsetInStream() const { return FOffsetInStream; }

  protected:
    std::string FKey;
    bool FExists = false;
    int64_t FOffsetInStream = 0;
};

// A field holding text. It exists exactly when the text is not empty.
class TQFDAbstractTextField : public TQFDAbstractTagField {
  public:
    using TQFDAbstractTagField::TQFDAbstractTagField;

    bool GetExists() const override { return !FContent.empty(); }
    virtual void SetValue(const std::string& value) { FContent = value; }
    const std::string& Content() const { return FContent; }
    std::string ContentText() const override { return FContent; }
    void Describe(TTagFieldInfo& info) const override { info.Content = FContent; }
    std::string ToString() const override;
    std::string ToXML() const override;

  protected:
    std::string FContent;
};

// A field holding a number. It exists when the number is above 0.
class TQFDAbstractValueField : public TQFDAbstractTagField {
  public:
    using TQFDAbstractTagField::TQFDAbstractTagField;

    bool GetExists() const override { return FContent > 0; }
    virtual void SetValue(int32_t value) { FContent = value; }
    // Text that is not a decimal integer stores -1.
    void SetValueAsString(const std::string& value);
    int32_t Content() const { return FContent; }
    // Numbers of 0 or less mean absent.
    std::string ContentText() const override {
        return FContent > 0 ? std::to_string(FContent) : std::string();
    }
    void Describe(TTagFieldInfo& info) const override { info.Number = FContent; }
    std::string ToString() const override;
    std::string ToXML() const override;

  protected:
    int32_t FContent = 0;
};

const char* BoolToStr(bool b);

} // namespace zelvic
