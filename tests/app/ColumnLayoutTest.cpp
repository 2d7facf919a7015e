// The column file of the main list: what is written is what is read, and a file that
// is not a column file for this list is not used.

#include "app/ColumnLayout.h"

#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelvic::test {

namespace {

TColumnLayout Sample() {
    TColumnLayout l;
    l.Columns = {{2, 300, true}, {0, 120, false}, {1, 80, true}};
    return l;
}

} // namespace

TEST(ColumnLayout, RoundTripThroughTheFile) {
    LogCapture log;
    TempDir dir;
    const std::string file = (dir / "columns.dat").string();
    EXPECT_FALSE(LoadColumnLayout(file, 3)) << "a first start has no file";
    EXPECT_FALSE(log.Logged({"columns.dat"}));

    ASSERT_TRUE(SaveColumnLayout(file, Sample()));
    const auto back = LoadColumnLayout(file, 3);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Sample());
    // Written again over the old one.
    TColumnLayout other = Sample();
    other.Columns[1].Visible = true;
    ASSERT_TRUE(SaveColumnLayout(file, other));
    EXPECT_EQ(*LoadColumnLayout(file, 3), other);
}

TEST(ColumnLayout, ForeignOrBrokenFilesAreNotUsed) {
    const std::string ok = RenderColumnLayout(Sample());
    EXPECT_TRUE(ParseColumnLayout(ok, 3));
    struct Case {
        std::string Text;
        std::size_t Columns;
        const char* Why;
    };
    const Case cases[] = {
        {"", 3, "no column file header"},
        {"something else\n0 0 10 1\n", 3, "no column file header"},
        {ok, 4, "column 3 is missing"},        // a list with more columns
        {ok + "3 3 10 1\n", 3, "no column 3"}, // one with fewer
        {"zelvic-columns 1\n0 0 10 1\n0 1 10 1\n1 2 10 1\n", 3, "column 0 named twice"},
        {"zelvic-columns 1\n0 0 10 1\n1 0 10 1\n2 2 10 1\n", 3, "column 1 has position 0"},
        {"zelvic-columns 1\n0 0 10 1\n1 1 1O 1\n2 2 10 1\n", 3, "a line that does not read"},
        {"zelvic-columns 1\n0 0 10 1\n1 1 10 1 7\n2 2 10 1\n", 3, "a line that does not read"},
        {"zelvic-columns 1\n0 0 10 2\n1 1 10 1\n2 2 10 1\n", 3, "column 0 is visible 2"},
        {"zelvic-columns 1\n0 0 10 0\n1 1 10 0\n2 2 10 0\n", 3, "no column is visible"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ParseColumnLayout(c.Text, c.Columns, &why)) << c.Text;
        EXPECT_NE(why.find(c.Why), std::string::npos) << why;
    }
    // Widths out of reason are brought back into it.
    const auto wide = ParseColumnLayout("zelvic-columns 1\n0 0 99999 1\n1 1 -5 1\n", 2);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->Columns[0].Width, kMaxColumnWidth);
    EXPECT_EQ(wide->Columns[1].Width, 0);

    // Broken and oversized files are logged and left alone.
    LogCapture log;
    TempDir dir;
    WriteFile(dir / "columns.dat", "zelvic-columns 1\n0 5 10 1\n");
    EXPECT_FALSE(LoadColumnLayout((dir / "columns.dat").string(), 1));
    EXPECT_TRUE(log.Logged({"columns.dat", "column 0 has position 5"}));
    WriteFile(dir / "big.dat", std::string(kMaxColumnFileSize + 1, '#'));
    EXPECT_FALSE(LoadColumnLayout((dir / "big.dat").string(), 1));
    EXPECT_TRUE(log.Logged({"big.dat", "is larger than"}));
}

} // namespace zelvic::test
