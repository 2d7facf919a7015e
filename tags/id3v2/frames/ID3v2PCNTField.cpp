/*
 * Gives a play counter as XML, or nothing while the count is zero.
 */
#include "tags/id3v2/frames/ID3v2PCNTField.h"

namespace zelvic {

std::string TQFDID3v2PCNTField::ToXML() const {
    if (!GetExists()) return {};
    return "  <TagField name=\"" + FKey + "\" content=\"" + std::to_string(FCounter) + "\"/>";
}

} // namespace zelvic
