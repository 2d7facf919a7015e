#pragma once

#include "tags/id3v2/frames/ID3v2LanguageTextField.h"

namespace zelvic {

// A comment frame (COMM): language, description and text.
class TQFDID3v2CommentField : public TQFDID3v2LanguageTextField {
  public:
    using TQFDID3v2LanguageTextField::TQFDID3v2LanguageTextField;
    TQFDID3v2CommentField(std::string description, std::string content,
                          std::string language = "ENG")
        : TQFDID3v2LanguageTextField("COMM", std::move(description), std::move(content),
                                     std::move(language)) {}

    // The whole tag's size on disc; set by the container before reading.
    void SetTagSize(int64_t size) { FTagSize = size; }

    // Language ENG or XXX and a description containing "Songs-DB_".
    bool IsMediaMonkeyFrame() const;
    // A description containing "MusicMatch_".
    bool IsMusicMatchFrame() const;
    // Neither of those, and not the "Catalog Number" comment.
    bool IsNative() const;

    const char* ClassName() const override { return "TQFDID3v2CommentField"; }

  protected:
    void Parse(ByteReader& body, bool unsynchronised) override;

  private:
    int64_t FTagSize = 0;
};

} // namespace zelvic
