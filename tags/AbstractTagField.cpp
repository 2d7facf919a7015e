/*
 * Renders text and number fields as a readable line or as an XML element. The readable form also
 * shows absent fields, while the XML form is empty for them.
 */
#include "tags/AbstractTagField.h"

#include "tags/TextCodec.h"

namespace zelvic {

const char* BoolToStr(bool b) {
    return b ? "True" : "False";
}

std::string TQFDAbstractTextField::ToString() const {
    return "Key: " + FKey + ", Content: " + FContent + ", Class: " + ClassName() +
           ", Exists: " + BoolToStr(GetExists());
}

std::string TQFDAbstractTextField::ToXML() const {
    if (!GetExists()) return {};
    return "  <TagField name=\"" + text::XmlEscape(text::UpperAscii(FKey)) + "\" content=\"" +
           text::XmlEscape(FContent) + "\"/>";
}

void TQFDAbstractValueField::SetValueAsString(const std::string& value) {
    // The fallback of -1 is not above 0, so a field given unreadable text counts as absent.
    SetValue(text::StrToIntDef(value, -1));
}

std::string TQFDAbstractValueField::ToString() const {
    return "Key: " + FKey + ", Content: " + std::to_string(FContent) + ", Class: " + ClassName() +
           ", Exists: " + BoolToStr(GetExists());
}

std::string TQFDAbstractValueField::ToXML() const {
    // A number of 0 or less writes no element.
    if (!GetExists()) return {};
    return "  <TagField name=\"" + text::XmlEscape(text::UpperAscii(FKey)) + "\" content=\"" +
           std::to_string(FContent) + "\"/>";
}

} // namespace zelvic
