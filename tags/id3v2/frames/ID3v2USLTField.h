#pragma once

#include "tags/id3v2/frames/ID3v2LanguageTextField.h"

namespace zelvic {

// Unsynchronised lyrics (USLT): language, description and text. Line breaks are
// kept as CR LF.
class TQFDID3v2USLTField : public TQFDID3v2LanguageTextField {
  public:
    using TQFDID3v2LanguageTextField::TQFDID3v2LanguageTextField;
    TQFDID3v2USLTField(std::string description, std::string content, std::string language = "ENG")
        : TQFDID3v2LanguageTextField("USLT", std::move(description), std::move(content),
                                     std::move(language)) {}

    const char* ClassName() const override { return "TQFDID3v2USLTField"; }

  protected:
    void Parse(ByteReader& body, bool unsynchronised) override;
};

} // namespace zelvic
