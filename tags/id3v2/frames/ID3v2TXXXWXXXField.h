#pragma once

#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2BaseTagField.h"

namespace zelvic {

// A user text (TXXX) or user URL (WXXX) frame: a description and a value.
class TQFDID3v2TXXXWXXXField : public TQFDID3v2BaseTagField {
  public:
    using TQFDID3v2BaseTagField::TQFDID3v2BaseTagField;
    TQFDID3v2TXXXWXXXField(std::string key, std::string description, std::string content)
        : TQFDID3v2BaseTagField(std::move(key)), FDescription(std::move(description)),
          FContent(std::move(content)) {}

    // WXXX: a value. TXXX: a description and a value, except the markers that
    // mean "nothing" ("#Zelvic Rating" 0, "ReleaseType" 0, "#Zelvic2 AlbumID").
    bool GetExists() const override;
    void Clear() override { FContent.clear(); }
    const std::string& Description() const { return FDescription; }
    void SetDescription(std::string d) { FDescription = std::move(d); }
    const std::string& Content() const { return FContent; }
    void SetContent(std::string c) { FContent = std::move(c); }
    TID3v2TextEncoding TextEncoding() const { return FTextEncoding; }

    void CalculateFrameSize(TID3v2TagModes modes) override;
    std::string ToString() const override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDID3v2TXXXWXXXField"; }
    std::string ContentText() const override { return FContent; }
    void Describe(TTagFieldInfo& info) const override {
        info.Description = FDescription;
        info.Content = FContent;
    }

  protected:
    void Parse(ByteReader& body, bool unsynchronised) override;
    void WriteBody(TQFDStream& stream, TID3v2TagModes modes) override;

  private:
    bool IsURL() const { return FKey == "WXXX"; }

    std::string FDescription;
    std::string FContent;
    TID3v2TextEncoding FTextEncoding = teLatin1;
    TID3v2TextEncoding FWriteEncoding = teLatin1;
};

} // namespace zelvic
