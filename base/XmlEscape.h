#pragma once

#include <string>
#include <string_view>

namespace zelvic {

struct TXmlEscapeOptions {
    // Replace each backslash by two backslashes.
    bool DoubleBackslashes = false;
    // Replace each space by "&#32;".
    bool SpacesAsReferences = false;
    // The input's characters are the bytes of a UTF-8 text (as when UTF-8 bytes
    // were read as Latin-1): decode them once before escaping. Input that does
    // not decode is taken as it stands.
    bool DecodeUTF8 = false;
    // Tab, line feed and carriage return become "&#9;" "&#10;" "&#13;" instead
    // of being dropped, so that a value read back is the value written.
    bool KeepLineBreaks = false;
};

// The one escaping routine of every XML text the program writes by hand
// (options file, tag listings, reports, style sheets). Input and output are
// UTF-8; the output is plain ASCII: "&" "<" ">" "'" '"' "@" become "&amp;"
// "&lt;" "&gt;" "&apos;" "&quot;" "&#64;"; characters 0 to 31 are dropped; every
// character above 127 becomes "&#N;" with its code point. Bytes that are not
// valid UTF-8 are taken as Latin-1.
std::string XmlEscape(std::string_view text, const TXmlEscapeOptions& options = {});

} // namespace zelvic
