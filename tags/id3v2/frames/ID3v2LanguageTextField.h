#pragma once

#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2BaseTagField.h"

namespace zelvic {

// A frame of language, description and text: the base of comments (COMM) and
// unsynchronised lyrics (USLT), which share everything but how damaged bodies
// are read.
class TQFDID3v2LanguageTextField : public TQFDID3v2BaseTagField {
  public:
    using TQFDID3v2BaseTagField::TQFDID3v2BaseTagField;
    TQFDID3v2LanguageTextField(std::string key, std::string description, std::string content,
                               std::string language)
        : TQFDID3v2BaseTagField(std::move(key)), FLanguage(std::move(language)),
          FDescription(std::move(description)), FContent(std::move(content)) {}

    bool GetExists() const override { return !FContent.empty(); }
    void Clear() override { FContent.clear(); }
    const std::string& Language() const { return FLanguage; }
    void SetLanguage(std::string l) { FLanguage = std::move(l); }
    const std::string& Description() const { return FDescription; }
    void SetDescription(std::string d) { FDescription = std::move(d); }
    const std::string& Content() const { return FContent; }
    void SetContent(std::string c) { FContent = std::move(c); }
    TID3v2TextEncoding TextEncoding() const { return FTextEncoding; }

    std::string ContentText() const override { return FContent; }
    void Describe(TTagFieldInfo& info) const override;
    void CalculateFrameSize(TID3v2TagModes modes) override;
    std::string ToString() const override;
    std::string ToXML() const override;

    // The language written: trimmed, "ENG" when empty, exactly three bytes.
    static std::string LanguageForWrite(const std::string& language);

  protected:
    void WriteBody(TQFDStream& stream, TID3v2TagModes modes) override;

    std::string FLanguage;
    std::string FDescription;
    std::string FContent;
    TID3v2TextEncoding FTextEncoding = teLatin1;
    // What CalculateFrameSize decided to write.
    TID3v2TextEncoding FWriteEncoding = teLatin1;
};

} // namespace zelvic
