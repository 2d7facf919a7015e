// The JSON writer of zelvic info must write what nlohmann::json's dump(2) wrote
// before it, byte for byte: the library is the reference here.
#include "cli/JsonWriter.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace zelvic::cli {
namespace {

using nlohmann::ordered_json;

// -1 selects the compact form, false leaves non-ASCII characters as UTF-8, and the replace handler
// puts U+FFFD where the bytes are not valid UTF-8. The default handler would throw on such input.
std::string Reference(const std::string& s) {
    return ordered_json(s).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string Ours(const std::string& s) {
    std::string out;
    TJsonWriter::AppendQuoted(out, s);
    return out;
}

// The loop variable is unsigned so that 0xC3 prints as C3; a negative char would be widened to
// FFFFFFC3 and no longer fit. The buffer holds two digits, a space and the terminating zero.
std::string Hex(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

TEST(JsonWriter, StringsAreEscapedAsTheLibraryDoesForEveryShortByteSequence) {
    // Every string of one and two bytes, then every string of three and four bytes
    // made of the bytes where UTF-8 decoding changes its mind.
    std::vector<std::string> cases;
    // This gives 256 + 65536 strings. The one-byte case needs parentheses: with braces, 1 and the
    // byte would become two characters.
    for (int a = 0; a < 256; ++a) {
        cases.push_back(std::string(1, char(a)));
        for (int b = 0; b < 256; ++b)
            cases.push_back({char(a), char(b)});
    }
    // The values sit on both sides of UTF-8's limits: after E0 the second byte must be at least
    // A0, after ED at most 9F, after F0 at least 90, after F4 at most 8F, and C0, C1 and F5 are
    // not valid at all. The 27 values make 19683 strings of three bytes and 531441 of four.
    const unsigned char edges[] = {0x00, 0x08, 0x1F, 0x22, 0x41, 0x5C, 0x7F, 0x80, 0x8F,
                                   0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                   0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    for (unsigned char a : edges)
        for (unsigned char b : edges)
            for (unsigned char c : edges) {
                cases.push_back({char(a), char(b), char(c)});
                for (unsigned char d : edges)
                    cases.push_back({char(a), char(b), char(c), char(d)});
            }
    // One mistake can affect thousands of cases, so the loop stops after ten reports.
    int failures = 0;
    for (const auto& s : cases) {
        if (Ours(s) == Reference(s)) continue;
        ADD_FAILURE() << Hex(s) << ": " << Ours(s) << " instead of " << Reference(s);
        if (++failures == 10) break;
    }
    // Longer texts: a valid one with every kind of character, one broken in the middle.
    for (const std::string s :
         {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5 \"q\" \\ \t\r\n\x01", "ab\xE2\x82"
                                                                           "cd\xF0\x9F\x8E"
                                                                           "\xC3"})
        EXPECT_EQ(Ours(s), Reference(s)) << Hex(s);
}

TEST(JsonWriter, DocumentLayoutIsTheLibrarysIndentedDump) {
    std::string out;
    TJsonWriter w(out);
    w.BeginObject();
    w.Member("schema", 1);
    // Key() only names the value that the following call writes; Member() does both in one step.
    w.Key("files");
    w.BeginArray();
    w.BeginObject();
    w.Member("text", std::string("a\"b"));
    w.Member("ok", true);
    w.Member("no", false);
    // No single 64-bit integer type holds both this value and the next, and a double would round
    // the larger one, so the two catch a wrong conversion.
    w.Member("small", std::numeric_limits<std::int64_t>::min());
    w.Member("big", std::numeric_limits<std::uint64_t>::max());
    w.Member("gain", -7.03);
    // A whole double must keep its fraction, "2.0", to stay distinct from an integer, and the next
    // value comes out of the library as "1e-07" with a two-digit exponent.
    w.Member("whole", 2.0);
    w.Member("tiny", 1e-7);
    w.Key("empty object");
    // The library writes an empty container as {} or [] without a line break inside, unlike the
    // filled ones around it.
    w.BeginObject();
    w.EndObject();
    w.Key("empty array");
    w.BeginArray();
    w.EndArray();
    w.Key("nested");
    w.BeginArray();
    w.BeginArray();
    w.String("x");
    w.EndArray();
    w.EndArray();
    w.EndObject();
    w.BeginObject();
    w.EndObject();
    w.EndArray();
    w.EndObject();

    // ordered_json keeps the order of insertion where plain json would sort the names, so these
    // assignments must follow the order of the calls above.
    ordered_json file;
    file["text"] = "a\"b";
    file["ok"] = true;
    file["no"] = false;
    file["small"] = std::numeric_limits<std::int64_t>::min();
    file["big"] = std::numeric_limits<std::uint64_t>::max();
    file["gain"] = -7.03;
    file["whole"] = 2.0;
    file["tiny"] = 1e-7;
    file["empty object"] = ordered_json::object();
    file["empty array"] = ordered_json::array();
    file["nested"] = ordered_json::array({ordered_json::array({"x"})});
    // A braced list whose elements are all pairs starting with a string becomes an object, as the
    // outer one does here; the inner list of two objects becomes an array.
    const ordered_json doc = {{"schema", 1}, {"files", {file, ordered_json::object()}}};
    EXPECT_EQ(out, doc.dump(2));
}

} // namespace
} // namespace zelvic::cli
