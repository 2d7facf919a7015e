#include "app/TextFormat.h"

#include <gtest/gtest.h>

using zelvic::FormatText;

TEST(TextFormat, FormatsLikePrintf) {
    EXPECT_EQ(FormatText("File %d of %d", {2, 3}), "File 2 of 3");
    EXPECT_EQ(FormatText("Converting %d file(s) to %s", {4, "Ogg Vorbis"}),
              "Converting 4 file(s) to Ogg Vorbis");
    EXPECT_EQ(FormatText("%.2d:%.2d", {3, 7}), "03:07");
    EXPECT_EQ(FormatText("T_%.3d", {12}), "T_012");
    EXPECT_EQ(FormatText("%g dB", {-6.5}), "-6.5 dB");
    EXPECT_EQ(FormatText("%.2f%% done", {50}), "50.00% done");
    EXPECT_EQ(FormatText("[%5s|%-4s|%.2s]", {"ab", "c", "xyz"}), "[   ab|c   |xy]");
    EXPECT_EQ(FormatText("%s and %s", {7, "x"}), "7 and x"); // numbers can be written as text
    EXPECT_EQ(FormatText("%x %u %ld", {255, 4u, 5}), "ff 4 5");
    const std::string longText(2000, 'a');
    EXPECT_EQ(FormatText("<%s>", {longText}), "<" + longText + ">");
}

// A translation whose arguments do not fit what the program passes must not
// misbehave: the conversion stays visible and the rest still lines up.
TEST(TextFormat, BadConversionsStayAsWritten) {
    const struct {
        const char* format;
        std::vector<zelvic::TFormatArg> args;
        std::string expected;
    } cases[] = {
        {"%d of %d", {1}, "1 of %d"},            // too few arguments
        {"%s then %d", {"a", "b"}, "a then %d"}, // text where a number is wanted
        {"%d then %s", {"x", 2}, "%d then 2"},   // the mismatch still uses up its argument
        {"%n%p%q", {1, 2, 3}, "%n%p%q"},         // unknown or dangerous conversions
        {"%999999d!", {1}, "%999999d!"},         // absurd width
        {"%.500f", {1.0}, "%.500f"},             // absurd precision
        {"50%", {1}, "50%"},                     // lone percent at the end
        {"%-", {1}, "%-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatText(c.format, c.args), c.expected) << c.format;
}
