/*
 * Pins exact results of the byte reader, the tag helper functions, the rating conversions and the
 * text codec on small inputs built in memory. The tests share no state, but within a test the
 * order matters: a ByteReader carries its position and failure flag from call to call, so later
 * expectations count on what earlier reads consumed. Many expected values are fallbacks for input
 * that can't be understood, such as -1, 0 or an empty text. Changing one of them changes how
 * damaged or foreign tags are taken, not just a test.
 */
#include "tags/AudioFileHelper.h"

#include "tags/ByteReader.h"
#include "tags/ClassHelper.h"
#include "tags/TextCodec.h"

#include <gtest/gtest.h>

namespace zelvic::test {

using namespace std::string_literals;

using H = TQFDAudioFileHelper;

TEST(ByteReader, ReadsPastTheEndNeverLeaveTheBuffer) {
    const std::string bytes("\x01\x02\x03", 3);
    ByteReader r(bytes);
    EXPECT_EQ(r.U16BE(), 0x0102);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.U32BE(), 0u); // only one byte left
    EXPECT_TRUE(r.Failed());
    // The short read moves the position from 2 to the end instead of leaving it, so a caller that
    // reads until the end still finishes.
    EXPECT_EQ(r.Position(), 3u);
    // Require is the strict counterpart of the plain reads: it throws where they return 0 and set
    // the flag.
    EXPECT_THROW(r.Require(1), EQFDReadPastEnd);

    ByteReader s(bytes);
    ByteReader sub = s.Sub(1u << 31); // a huge claimed length gives what is there
    EXPECT_EQ(sub.Size(), 3u);
    EXPECT_TRUE(s.Failed());
    s.Seek(1);
    // 1 - 5 would be -4; the position stops at the start of the buffer.
    s.SeekRelative(-5);
    EXPECT_EQ(s.Position(), 0u);
}

TEST(AudioFileHelper, SyncSafeAndBigEndianCodecs) {
    TQFDMemoryStream out;
    // Sync-safe integers carry seven bits a byte, so 257 = 2 * 128 + 1 is stored as 00 00 02 01.
    // WriteSize uses all eight bits, and its bytes follow unchanged.
    H::WriteSyncSafeInteger(out, 257);
    H::WriteSize(out, 0x01020304);
    EXPECT_EQ(out.Data(), "\x00\x00\x02\x01\x01\x02\x03\x04"s);
    EXPECT_EQ(H::CovertToSyncSafeInteger(0, 0, 2, 1), 257);
    ByteReader r(out.Data());
    std::string raw;
    EXPECT_EQ(H::GetID3v2SyncSafeSizeFromStream(r, raw), 257);
    EXPECT_EQ(raw, "\x00\x00\x02\x01"s);
    // The sync-safe read consumed four bytes, so this three-byte size starts at 01 02 03 and
    // leaves the final 04 unread.
    EXPECT_EQ(H::GetID3v22SizeFromStream(r), 0x010203);
    // The top bit of each byte is not masked.
    EXPECT_EQ(H::CovertToSyncSafeInteger(0, 0, 0, 0x80), 128);
    const auto bits = H::GetBits(0x81);
    EXPECT_TRUE(bits[0] && bits[7] && !bits[1]);
}

TEST(AudioFileHelper, StringReaders) {
    {
        // One Latin-1 byte E9 comes back as two bytes of UTF-8, and the padding spaces are
        // trimmed. The position still counts them: five characters and the terminator make 6.
        const std::string b("ab\xE9  \x00rest", 9);
        ByteReader r(b);
        EXPECT_EQ(H::GetNullTerminatedString(r), "ab\xC3\xA9");
        EXPECT_EQ(r.Position(), 6u);
        ByteReader unterminated(std::string_view("xyz"));
        // The end of the data serves as a terminator here, without an exception.
        EXPECT_EQ(H::GetNullTerminatedString(unterminated), "xyz");
    }
    {
        // The literal is split because a hex escape takes in every hex digit after it, so the
        // letter a would become part of \xFE.
        const std::string b("\xFF\xFE"
                            "a\0b\0\0\0z",
                            9);
        ByteReader r(b);
        EXPECT_EQ(H::GetNullTerminatedStringUnicode(r), "ab");
        // Two bytes of mark, four of text and a two-byte terminator are consumed; the z is left
        // for the next read.
        EXPECT_EQ(r.Position(), 8u);
    }
    {
        ByteReader r(std::string_view("a\0b", 3));
        // A fixed-size field keeps a null inside it, and unlike the null-terminated readers it
        // throws when the bytes run out.
        EXPECT_EQ(H::GetFixedSizeString(r, 3), "a\0b"s);
        EXPECT_THROW(H::GetFixedSizeString(r, 1), EQFDReadPastEnd);
    }
    // Little-endian with mark; big-endian keeps the low bytes; anything else is empty.
    const std::string le("\xFF\xFE"
                         "h\0i\0",
                         6),
        be("\xFE\xFF\0h\0i", 6), bad("xx", 2);
    ByteReader rle(le), rbe(be), rbad(bad);
    EXPECT_EQ(H::GetFixedSizeUnicodeString(rle, 6, 0), "hi");
    EXPECT_EQ(H::GetFixedSizeUnicodeString(rbe, 6, 0), "hi");
    EXPECT_EQ(H::GetFixedSizeUnicodeString(rbad, 6, 0), "");
    // Six bytes were claimed but two exist and they are no byte order mark: the result is empty
    // text, not an exception.
    EXPECT_EQ(rbad.Position(), 2u);
    // A field that claims the whole tag is cut at its first unit of 255 or more.
    const std::string damaged("\xFF\xFE"
                              "o\0k\0\xFF\x00x\0",
                              10);
    ByteReader rd(damaged);
    // The unit FF 00 is 255 in little-endian order, so the text ends before it and the x behind it
    // is lost too.
    EXPECT_EQ(H::GetFixedSizeUnicodeString(rd, 10, 10), "ok");
}

TEST(AudioFileHelper, TextHelpers) {
    EXPECT_EQ(H::ValidateString("a\tb"), "");
    EXPECT_EQ(H::ValidateString("ab"), "ab");
    // Given text, the function pads its length, here 3, and not the text itself; given a number,
    // it pads the number.
    EXPECT_EQ(H::ZeroPadString(std::string_view("abc"), 6), "000003");
    EXPECT_EQ(H::ZeroPadString(42, 4), "0042");
    EXPECT_EQ(H::SplitNullSeparatedList("a\0b"s), "a\r\nb");
    // A trailing null closes the last entry and adds no empty line.
    EXPECT_EQ(H::SplitNullSeparatedList("a\0b\0"s), "a\r\nb");
    // C3 BF is U+00FF, which is dropped along with the null, while the character above that range
    // stays.
    EXPECT_EQ(H::ReplaceNullCharacters("a\0\xC3\xBF\xE6\x97\xA5"s), "a\xE6\x97\xA5");
    EXPECT_EQ(H::GetZeroStringLength(""), 1);
    EXPECT_EQ(H::GetZeroStringLength("abc"), 4);
}

TEST(AudioFileHelper, TrackPairs) {
    struct Case {
        std::string text;
        int current, total;
    };
    // Each side of the slash must be a number as a whole: "7 of 10" has no slash and doesn't yield
    // 7. A side that is missing or not numeric is -1, without spoiling the other.
    for (const Case& c : {Case{"07/10", 7, 10}, Case{"7 of 10", -1, -1}, Case{"", -1, -1},
                          Case{"3/", 3, -1}, Case{"x/12", -1, 12}, Case{"5", 5, -1}}) {
        const auto t = H::SplitTrackIntoParts(c.text);
        EXPECT_EQ(t.Current, c.current) << c.text;
        EXPECT_EQ(t.Total, c.total) << c.text;
    }
    EXPECT_EQ(H::TrackItemToString({3, 12}), "3/12");
    EXPECT_EQ(H::TrackItemToString({3, -1}), "3");
    EXPECT_EQ(H::TrackItemToString({-1, 12}), "-1/12");
    EXPECT_EQ(H::TrackItemToString({0, 0}), "");
}

TEST(AudioFileHelper, Dates) {
    const auto year = H::GetDateItem("2004");
    EXPECT_EQ(year, (TQFDAudioFileDateRecord{2004, -1, -1, -1, -1, -1}));
    EXPECT_EQ(H::GetDateItem("2004-07-15T10:20:30"),
              (TQFDAudioFileDateRecord{2004, 7, 15, 10, 20, 30}));
    // Only the ISO order is understood.
    EXPECT_EQ(H::GetDateItem("15.07.2004"), (TQFDAudioFileDateRecord{-1, -1, 4, -1, -1, -1}));
    EXPECT_EQ(H::GetDateItem("07-15"), (TQFDAudioFileDateRecord{-1, 7, 15, -1, -1, -1}));
    EXPECT_EQ(H::GetDateItem("abc"), TQFDAudioFileDateRecord{});
    // An hour of 0 counts as no time, so only the date is saved. In the next case the missing day
    // drops the month as well.
    EXPECT_EQ(H::GetDateTimeStringForSave({2004, 7, 15, 0, 20, 30}), "2004-07-15");
    EXPECT_EQ(H::GetDateTimeStringForSave({2004, 7, -1, -1, -1, -1}), "2004");
    EXPECT_EQ(H::GetDateTimeStringForSave({2004, 7, 15, 9, 5, 1}), "2004-07-15T09:05:01");
    EXPECT_EQ(H::GetDateTimeStringForSave({0, 7, 15, 9, 5, 1}), "");
    // Only year, month and day decide, with 0 and -1 both counting as unset; the time of 5:05:05
    // doesn't make the date non-empty.
    EXPECT_TRUE(H::GetDateIsEmpty({-1, 0, -1, 5, 5, 5}));
    EXPECT_FALSE(H::GetDateIsEmpty({-1, -1, 3, -1, -1, -1}));
}

TEST(AudioFileHelper, FeaturedArtistAndSmallRating) {
    std::string cmd, artist;
    H::SpiltFeaturedArtistString("with|Someone", cmd, artist);
    EXPECT_EQ(cmd, "with");
    EXPECT_EQ(artist, "Someone");
    H::SpiltFeaturedArtistString("Someone", cmd, artist);
    EXPECT_EQ(cmd, "feat.");
    EXPECT_EQ(artist, "Someone");
    // A command without an artist clears both outputs, which still held "feat." and "Someone" from
    // the call before.
    H::SpiltFeaturedArtistString("with|", cmd, artist);
    EXPECT_EQ(cmd, "");
    EXPECT_EQ(artist, "");
    EXPECT_EQ(H::CompactFeaturedArtistString({"feat.", "X"}), "feat.|X");
    EXPECT_EQ(H::CompactFeaturedArtistString({"feat.", ""}), "");
    // Each star is worth 51, so 3 gives 153 and 5 gives 255; a number above 5 gives 0.
    EXPECT_EQ(H::UpsizeSmallRating(3), 153);
    EXPECT_EQ(H::UpsizeSmallRating(6), 0);
    EXPECT_EQ(H::UpsizeSmallRating("5"), "255");
    EXPECT_EQ(H::UpsizeSmallRating("x"), "0");
    EXPECT_EQ(H::UpsizeSmallRating("257"), "51"); // low byte
}

TEST(AudioFileHelper, FileNamesAndGuards) {
    // Only the file name is cleaned: the same accented letter survives in the folder. The star,
    // the accented letter and the line break leave just two underscores, so some characters are
    // removed rather than replaced.
    EXPECT_EQ(H::RenameFileRemoveIllegalChars("/m\xC3\xA9/a?b*\xC3\xA9\r\n\xE6\x97\xA5.mp3"),
              "/m\xC3\xA9/a_b__\xE6\x97\xA5.mp3");
    // Without a prompt the free-space guard never blocks on a dialog.
    EXPECT_EQ(H::CheckDiscSpace("/tmp/x", 1), mrOk);
    int asked = 0;
    // No real disc has 2^62 bytes free, so the prompt must be asked, and its answer is what the
    // guard returns.
    EXPECT_EQ(H::CheckDiscSpace("/tmp/x", int64_t(1) << 62,
                                [&](const std::string& m) {
                                    ++asked;
                                    EXPECT_NE(m.find("was required"), std::string::npos);
                                    return mrCancel;
                                }),
              mrCancel);
    EXPECT_EQ(asked, 1);
}

TEST(ClassHelper, RatingScale) {
    struct Case {
        int in, out;
    };
    // Values on a level, such as 102, stay; others move to one, as 21 goes to 51. 300 is cut to
    // its low byte 44 first and so also ends at 51.
    for (const Case& c : {Case{100, 127}, Case{102, 102}, Case{228, 255}, Case{0, 0}, Case{300, 51},
                          Case{1, 25}, Case{20, 25}, Case{21, 51}, Case{254, 255}, Case{255, 255}})
        EXPECT_EQ(TQFDClassHelper::CheckRatingBounds(c.in), c.out) << c.in;
    // The ten half-star steps are 25.5 apart, rounded down: step 5 is 127 and step 9 is 229. A
    // byte that is no step, like 100, gives 0, as does a step above 10.
    EXPECT_EQ(TQFDClassHelper::DownsizeRating(100), 0);
    EXPECT_EQ(TQFDClassHelper::DownsizeRating(229), 9);
    EXPECT_EQ(TQFDClassHelper::UpsizeRating(11), 0);
    EXPECT_EQ(TQFDClassHelper::UpsizeRating(5), 127);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(TQFDClassHelper::DownsizeObscure(TQFDClassHelper::UpsizeObscure(uint8_t(i))), i);
}

// Each scale other players use: what a level is written as, and what is read back.
TEST(ClassHelper, RatingsOnTheScalesOfOtherPlayers) {
    using S = TRatingScale;
    struct Case {
        S scale;
        int32_t level;
        const char* text;
    };
    // Every row is checked in both directions, so only levels that survive the round trip belong
    // here. 25 / 255 is about 0.098 and is written as "0.1", yet must read back as 25.
    for (const Case& c : {Case{S::Fraction, 204, "0.8"}, Case{S::Fraction, 255, "1.0"},
                          Case{S::Fraction, 25, "0.1"}, Case{S::Stars, 204, "4"},
                          Case{S::Percent, 153, "60"}, Case{S::Percent, 127, "50"},
                          Case{S::SharedUser, 51, "1"}, Case{S::SharedUser, 255, "99"}}) {
        EXPECT_EQ(TQFDClassHelper::RatingToScale(c.level, c.scale), c.text) << c.text;
        EXPECT_EQ(TQFDClassHelper::RatingFromScale(c.text, c.scale), c.level) << c.text;
    }
    // A half star is a whole one where the scale has none; a byte off the levels snaps.
    EXPECT_EQ(TQFDClassHelper::RatingToScale(127, S::Stars), "3");
    EXPECT_EQ(TQFDClassHelper::RatingToScale(25, S::SharedUser), "1");
    // 196 is first snapped to the level 204, which is 80 percent; converted directly it would be
    // about 77.
    EXPECT_EQ(TQFDClassHelper::RatingToScale(196, S::Percent), "80");
    EXPECT_EQ(TQFDClassHelper::RatingToScale(0, S::Fraction), "");
    // Stars, fractions and percentages as other taggers put them in one field.
    for (const auto& [text, level] :
         std::initializer_list<std::pair<const char*, int>>{{"5", 255},
                                                            {"0.6", 153},
                                                            {"80", 204},
                                                            {"100", 255},
                                                            {"0", 0},
                                                            {"abc", 0},
                                                            {"-3", 0},
                                                            {"", 0},
                                                            {"250", 255}})
        EXPECT_EQ(TQFDClassHelper::RatingFromScale(text, S::Stars), level) << text;
    // The player's own steps and what lies between them.
    for (const auto& [value, level] : std::initializer_list<std::pair<const char*, int>>{
             {"12", 51}, {"13", 102}, {"50", 153}, {"75", 204}, {"86", 204}, {"87", 255}})
        EXPECT_EQ(TQFDClassHelper::RatingFromScale(value, S::SharedUser), level) << value;
}

TEST(TextCodec, RoundTripsAndRepairs) {
    const std::string s = "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB5"; // A é 日 🎵
    EXPECT_EQ(text::Utf16ToUtf8(text::Utf8ToUtf16LE(s), false), s);
    // The length counts UTF-16 units: three characters take one each and the last, outside the
    // basic plane, takes a surrogate pair.
    EXPECT_EQ(text::Utf16Length(s), 5u);
    EXPECT_FALSE(text::IsLatin1(s));
    EXPECT_EQ(text::Utf8ToLatin1("\xC3\xA9"), "\xE9");
    // A lone surrogate and an odd last byte do not break decoding.
    EXPECT_EQ(text::Utf16ToUtf8("\x00\xD8x"s, false), "\xEF\xBF\xBD");
    // Latin-1 bytes under a UTF-8 flag are kept as Latin-1 characters.
    EXPECT_EQ(text::SanitizeUtf8("caf\xE9"), "caf\xC3\xA9");
}

} // namespace zelvic::test
