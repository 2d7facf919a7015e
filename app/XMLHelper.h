#pragma once

#include "base/XmlEscape.h"

#include <string>

namespace zelvic {

// The escaping of every XML text the program writes by hand, under its
// designed name: base/XmlEscape.h holds the routine.
class TQFDXMLHelper {
  public:
    using TOptions = TXmlEscapeOptions;
    static std::string PrepareXMLString(const std::string& text, const TOptions& options = {}) {
        return XmlEscape(text, options);
    }
};

} // namespace zelvic
