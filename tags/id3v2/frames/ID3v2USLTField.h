#pragma once

#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2BaseTagField.h"

namespace zelvic {

// Unsynchronised lyrics (USLT): language, description and text. Line breaks are
// kept as CR LF.
class TQFDID3v2USLTField : public TQFDID3v2BaseTagField {
  public:
    using TQFDID3v2BaseTagField::TQFDID3v2BaseTagField;
    TQFDID3v2USLTField(std::string description, std::string content, std::string language = "ENG")
        : TQFDID3v2BaseTagField("USLT"), FLanguage(std::move(language)),
          FDescription(std::move(description)), FContent(std::move(content)) {}

    bool GetExists() const override { return !FContent.empty(); }
    void Clear() override { FContent.clear(); }
    const std::string& Language() const { return FLanguage; }
    const std::string& Description() const { return FDescription; }
    const std::string& Content() const { return FContent; }
    void SetContent(std::string c) { FContent = std::move(c); }
    TID3v2TextEncoding TextEncoding() const { return FTextEncoding; }

    void CalculateFrameSize(TID3v2TagModes modes) override;
    std::string ToString() const override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDID3v2USLTField"; }

  protected:
    void Parse(ByteReader& body, bool unsynchronised) override;
    void WriteBody(TQFDStream& stream, TID3v2TagModes modes) override;

  private:
    std::string FLanguage;
    std::string FDescription;
    std::string FContent;
    TID3v2TextEncoding FTextEncoding = teLatin1;
    TID3v2TextEncoding FWriteEncoding = teLatin1;
};

} // namespace zelvic
