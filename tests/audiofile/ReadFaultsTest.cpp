// Files other programs write that were read wrongly once, each from a fixture
// named after the fault, with an independent reader where one sees the field.

#include "audiofile/AudioFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelvic {
namespace {

std::string Fixture(const char* name) {
    return std::string(ZELVIC_TESTDATA_DIR) + "/" + name;
}

TEST(ReadFaults, WavICRDIsTheRecordingDateWithItsTime) {
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(Fixture("wav-icrd-date-time.wav")));
    // Every other reader takes ICRD as the date; the release date stays as designed.
    for (const TQFDProperty p : {pRecordingDate, pReleaseDate}) {
        const TQFDAudioFileDateRecord d = f.GetDate(p);
        SCOPED_TRACE(Property(p).Name);
        EXPECT_EQ(d.Year, 2020);
        EXPECT_EQ(d.Month, 5);
        EXPECT_EQ(d.Day, 17);
        EXPECT_EQ(d.Hours, 10);
        EXPECT_EQ(d.Minutes, 30);
    }
}

TEST(ReadFaults, WavWithTwoListChunksReadsBothAsFFprobeDoes) {
    const std::string file = Fixture("wav-two-list-chunks.wav");
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file));
    // A later chunk's field replaces an earlier one; fields of either count.
    EXPECT_EQ(f.GetTitle(), "Second title");
    EXPECT_EQ(f.GetArtist(), "First artist");
    EXPECT_EQ(f.GetComment(), "Second comment");
    const auto r =
        test::RunProcess({"ffprobe", "-v", "error", "-show_entries",
                          "format_tags=title,artist,comment", "-of", "default=nw=1:nk=1", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "First artist\nSecond title\nSecond comment\n");
    // The tag is reported where it is saved: at the place of the first chunk.
    EXPECT_EQ(f.WAVTag().OffsetInStream(), 36);
}

} // namespace
} // namespace zelvic
