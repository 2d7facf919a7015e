#pragma once

#include "tags/AbstractTagField.h"

#include <cstdint>
#include <string>

namespace zelvic {

// One field of a LIST INFO chunk: a four-character identifier and a text.
// Written as the identifier, the text's length + 1, the text in UTF-8, a zero
// byte, and a pad byte when the length is even.
class TQFDWAVCommentField : public TQFDAbstractTextField {
  public:
    TQFDWAVCommentField(std::string key, std::string content)
        : TQFDAbstractTextField(std::move(key), true) {
        FContent = std::move(content);
    }

    // Not empty, and for the numeric identifiers not "0".
    bool GetExists() const override;
    // The value's bytes: UTF-8 when they are valid UTF-8, else Latin-1;
    // trimmed of blanks and control characters (the terminator with them).
    void LoadFromStream(ByteReader& data, bool) override;
    void SaveToStream(TQFDStream& stream) override;
    // The bytes the field takes in the file.
    int64_t Size() const;
    int64_t GetFrameSize() const override { return Size(); }
    // Fields the conversion from the model does not write again: "SBTR" and
    // every identifier outside the known set.
    bool IsCopyNeeded() const;
    const char* ClassName() const override { return "TQFDWAVCommentField"; }

    static bool IsNumericIdentifier(std::string_view id);
    static bool IsKnownIdentifier(std::string_view id);
};

} // namespace zelvic
