#include "app/XMLHelper.h"

#include <gtest/gtest.h>

namespace zelvic {
namespace {

using Opt = TQFDXMLHelper::TOptions;

struct Case {
    const char* input;
    Opt options;
    const char* expected;
};

TEST(XMLHelper, PrepareXMLString) {
    const Case cases[] = {
        {"a&b<c>d'e\"f@g", {}, "a&amp;b&lt;c&gt;d&apos;e&quot;f&#64;g"},
        // "&" first, so the references added later are not escaped again.
        {"&lt;", {}, "&amp;lt;"},
        {"line\r\nbreak\tand\x01"
         "bell",
         {},
         "linebreakandbell"},
        {"caf\xC3\xA9", {}, "caf&#233;"},
        {"\xE2\x82\xAC 5", {}, "&#8364; 5"},
        // Beyond the BMP: one reference to the code point, never two surrogate halves.
        {"\xF0\x9F\x8E\xB5", {}, "&#127925;"},
        // A stray byte that is not UTF-8 is taken as Latin-1.
        {"caf\xE9", {}, "caf&#233;"},
        // Overlong forms, encoded surrogates and cut sequences are not UTF-8 either.
        {"\xC0\xAF", {}, "&#192;&#175;"},
        {"\xED\xA0\x80", {}, "&#237;&#160;&#128;"},
        {"x\xE2\x82", {}, "x&#226;&#130;"},
        {"\x7F", {}, "\x7F"},
        {"C:\\a b", {}, "C:\\a b"},
        {"C:\\a b", Opt{true, false, false}, "C:\\\\a b"},
        {"C:\\a b", Opt{false, true, false}, "C:\\a&#32;b"},
        // UTF-8 bytes that arrived as Latin-1 characters ("Ã©") are decoded once.
        {"caf\xC3\x83\xC2\xA9", Opt{false, false, true}, "caf&#233;"},
        {"caf\xC3\x83\xC2\xA9", {}, "caf&#195;&#169;"},
        {"\xC3\xA9", Opt{false, false, true}, "&#233;"},
        {"", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TQFDXMLHelper::PrepareXMLString(c.input, c.options), c.expected) << c.input;
}

} // namespace
} // namespace zelvic
