#pragma once

#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2BaseTagField.h"

namespace zelvic {

// A comment frame (COMM): language, description and text.
class TQFDID3v2CommentField : public TQFDID3v2BaseTagField {
  public:
    using TQFDID3v2BaseTagField::TQFDID3v2BaseTagField;
    TQFDID3v2CommentField(std::string description, std::string content,
                          std::string language = "ENG")
        : TQFDID3v2BaseTagField("COMM"), FLanguage(std::move(language)),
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
    // The whole tag's size on disc; set by the container before reading.
    void SetTagSize(int64_t size) { FTagSize = size; }

    // Language ENG or XXX and a description containing "Songs-DB_".
    bool IsMediaMonkeyFrame() const;
    // A description containing "MusicMatch_".
    bool IsMusicMatchFrame() const;
    // Neither of those, and not the "Catalog Number" comment.
    bool IsNative() const;

    void CalculateFrameSize(TID3v2TagModes modes) override;
    std::string ToString() const override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDID3v2CommentField"; }

  protected:
    void Parse(ByteReader& body, bool unsynchronised) override;
    void WriteBody(TQFDStream& stream, TID3v2TagModes modes) override;

  private:
    std::string WriteLanguage() const;

    std::string FLanguage;
    std::string FDescription;
    std::string FContent;
    TID3v2TextEncoding FTextEncoding = teLatin1;
    int64_t FTagSize = 0;
    TID3v2TextEncoding FWriteEncoding = teLatin1;
};

// Language and description then text, shared by comments and lyrics on write.
void WriteLanguageFrameBody(TQFDStream& stream, TID3v2TextEncoding encoding,
                            const std::string& language, const std::string& description,
                            const std::string& content);
int64_t LanguageFrameBodySize(TID3v2TextEncoding encoding, const std::string& description,
                              const std::string& content);
// The language written: trimmed, "ENG" when empty, exactly three bytes.
std::string LanguageForWrite(const std::string& language);

} // namespace zelvic
