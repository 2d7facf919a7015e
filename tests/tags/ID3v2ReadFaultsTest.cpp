// Tags other taggers write that were read wrongly once, each from a fixture
// named after the fault: what the properties show, and that a saved copy keeps it.

#include "tags/ID3v2TestSupport.h"
#include "tags/id3v2/frames/ID3v2TextField.h"

#include <gtest/gtest.h>

namespace zelvic::test {

using namespace id3;

TEST(ID3v2ReadFaults, FixturesReadAsEveryOtherReaderShowsThem) {
    struct TCase {
        const char* Fixture;
        TQFDProperty Property;
        const char* Expected;
        std::vector<std::string> Values; // of the property's frame, when it has several
    };
    const TCase cases[] = {
        // Version 2.4 names a genre by its number; "RX" and "CR" are keywords.
        {"id3v24-numeric-genre.id3", pGenre, "Pop,Remix,Cover", {"Pop", "Remix", "Cover"}},
        // A UTF-16 comment with the language as three zero bytes and an empty
        // description without a byte-order mark.
        {"comm-zero-language-no-bom.id3", pComment, "Zero language", {}},
        // One frame per artist, as taggers without a separator write them.
        {"id3v23-two-tpe1.id3", pArtist, "First,Second", {"First", "Second"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fixture);
        auto tag = LoadBytes(ReadFile(std::string(ZELVIC_TESTDATA_DIR) + "/" + c.Fixture));
        ASSERT_TRUE(tag->Exists());
        EXPECT_EQ(tag->Getter()->GetText(c.Property), c.Expected);
        const auto* frame = tag->FindTextFrame(Keys(tfID3v2, c.Property).Write);
        EXPECT_EQ(frame ? frame->Values() : std::vector<std::string>{}, c.Values);
        EXPECT_EQ(LoadBytes(SaveBytes(*tag))->Getter()->GetText(c.Property), c.Expected);
    }
}

} // namespace zelvic::test
