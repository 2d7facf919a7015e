/*
 * Writes the body shared by frames of language, description and text, and builds their text forms.
 * CalculateFrameSize must run before WriteBody, because it picks the one encoding used for both
 * strings and sizes the body to match.
 */
#include "tags/id3v2/frames/ID3v2LanguageTextField.h"

#include "tags/TextCodec.h"

namespace zelvic {

using H = TID3v2TagHelper;

std::string TQFDID3v2LanguageTextField::LanguageForWrite(const std::string& language) {
    std::string lang = text::Utf8ToLatin1(text::Trim(language));
    if (lang.empty()) lang = "ENG";
    // The language has no terminator in the frame, so its length must be exact: "english" is cut
    // to "eng".
    lang.resize(3, '\0');
    return lang;
}

void TQFDID3v2LanguageTextField::Describe(TTagFieldInfo& info) const {
    info.Description = FDescription;
    info.Language = FLanguage;
    info.Content = FContent;
}

void TQFDID3v2LanguageTextField::CalculateFrameSize(TID3v2TagModes modes) {
    FWriteEncoding = H::WriteEncoding(modes.Has(tmSaveUnicode), {FDescription, FContent});
    // Four is the encoding byte plus the language. In Latin-1, "ab" and "xyz" give 4 + 3 + 3 = 10,
    // as only the description is terminated.
    FFrameSize = 4 + H::EncodedLength(FDescription, FWriteEncoding, true) +
                 H::EncodedLength(FContent, FWriteEncoding, false);
}

void TQFDID3v2LanguageTextField::WriteBody(TQFDStream& stream, TID3v2TagModes) {
    stream.WriteByte(FWriteEncoding);
    stream.Write(LanguageForWrite(FLanguage));
    H::WriteEncodedStringNullterminated(stream, FDescription, FWriteEncoding);
    H::WriteEncodedString(stream, FContent, FWriteEncoding);
}

std::string TQFDID3v2LanguageTextField::ToString() const {
    return DescribedString(FLanguage, FDescription, FContent);
}

std::string TQFDID3v2LanguageTextField::ToXML() const {
    return DescribedXML(FDescription, FContent);
}

} // namespace zelvic
