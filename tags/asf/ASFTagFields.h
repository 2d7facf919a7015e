#pragma once

#include "tags/AbstractTagField.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"

#include <cstdint>
#include <string>
#include <vector>

// The fields of the ASF tag: one per attribute, keyed by the attribute name.
// Each exists because its attribute is in the file, whatever its value.
namespace zelvic {

// "String", "Binary", "BOOL", "DWORD", "QWORD", "WORD", "GUID", or "type N"
// for a stored type no reader knows.
std::string ASFDataTypeName(uint16_t dataType);

// A string attribute.
class TQFDASFTextField : public TQFDAbstractTextField {
  public:
    TQFDASFTextField(std::string key, std::string content)
        : TQFDAbstractTextField(std::move(key), true) {
        FContent = std::move(content);
    }
    bool GetExists() const override { return true; }
    // One attribute holds one value; a name that appears several times has one
    // field per value.
    std::vector<std::string> Values() const { return {FContent}; }
    void LoadFromStream(ByteReader&, bool) override {}
    void SaveToStream(TQFDStream&) override {}
    const char* ClassName() const override { return "TQFDASFTextField"; }
    void Describe(TTagFieldInfo& info) const override {
        info.Content = FContent;
        info.DataType = ASFDataTypeName(1);
    }
};

// A number or boolean attribute. The properties read it as a 32-bit number
// (larger values count as the largest); listings show the whole value.
class TQFDASFValueField : public TQFDAbstractValueField {
  public:
    TQFDASFValueField(std::string key, uint16_t dataType, uint64_t value);
    bool GetExists() const override { return true; }
    uint16_t DataType() const { return FDataType; }
    uint64_t WholeValue() const { return FWhole; }
    void LoadFromStream(ByteReader&, bool) override {}
    void SaveToStream(TQFDStream&) override {}
    std::string ToString() const override;
    const char* ClassName() const override { return "TQFDASFValueField"; }
    void Describe(TTagFieldInfo& info) const override;

  private:
    uint16_t FDataType;
    uint64_t FWhole;
};

// The picture of a "WM/Picture" attribute.
class TQFDASFPictureField : public TQFDID3v2AttachedPictureField {
  public:
    TQFDASFPictureField() : TQFDID3v2AttachedPictureField("WM/Picture") {}
    bool GetExists() const override { return true; }
    const char* ClassName() const override { return "TQFDASFPictureField"; }
    void Describe(TTagFieldInfo& info) const override {
        TQFDID3v2AttachedPictureField::Describe(info);
        info.DataType = ASFDataTypeName(2);
    }
};

// The description and text of a "WM/Text" attribute.
class TQFDASFUserTextField : public TQFDID3v2TXXXWXXXField {
  public:
    TQFDASFUserTextField(std::string description, std::string content)
        : TQFDID3v2TXXXWXXXField("WM/Text", std::move(description), std::move(content)) {}
    bool GetExists() const override { return true; }
    const char* ClassName() const override { return "TQFDASFUserTextField"; }
    void Describe(TTagFieldInfo& info) const override {
        TQFDID3v2TXXXWXXXField::Describe(info);
        info.DataType = ASFDataTypeName(2);
    }
};

// Any other attribute (binary data, a GUID, an unknown type): listed with its
// size or GUID text, read by no property.
class TQFDASFOtherField : public TQFDAbstractTagField {
  public:
    TQFDASFOtherField(std::string key, uint16_t dataType, std::string text, uint64_t size)
        : TQFDAbstractTagField(std::move(key), true), FDataType(dataType), FText(std::move(text)),
          FSize(size) {}
    bool GetExists() const override { return true; }
    void LoadFromStream(ByteReader&, bool) override {}
    void SaveToStream(TQFDStream&) override {}
    std::string ToString() const override;
    std::string ToXML() const override { return {}; }
    const char* ClassName() const override { return "TQFDASFOtherField"; }
    void Describe(TTagFieldInfo& info) const override;

  private:
    uint16_t FDataType;
    std::string FText;
    uint64_t FSize;
};

} // namespace zelvic
