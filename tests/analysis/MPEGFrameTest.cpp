/*
 * Feeds short byte strings to the MPEG header, LAME gain and Xing decoders and compares the
 * results with known values. The Xing test decodes the frame header first and passes the same
 * frame object and reader on. The last test gives the stream analyser data without a frame and
 * pins its fallback results.
 */
#include "analysis/MPEGFrame.h"

#include "analysis/MPEGInfoClass.h"

#include <gtest/gtest.h>

using namespace zelvic;

namespace {

TMPEGFrame Decode(std::string bytes) {
    TMPEGFrame f;
    ByteReader r(bytes);
    DecodeFrameHeader(f, r);
    return f;
}

} // namespace

TEST(MPEGFrame, HeaderFieldsAndFrameLength) {
    struct {
        const char* name;
        std::string header;
        bool valid;
        uint32_t bitrate, rate, length;
    } cases[] = {
        {"MPEG 1 Layer III 128k", std::string("\xFF\xFB\x90\x64", 4), true, 128, 44100, 417},
        {"the same with padding", std::string("\xFF\xFB\x92\x64", 4), true, 128, 44100, 418},
        {"MPEG 2 Layer II 64k 24 kHz", std::string("\xFF\xF5\x84\x00", 4), true, 64, 24000, 384},
        {"Layer I 32k 44.1 kHz counts whole slots", std::string("\xFF\xFF\x10\x00", 4), true, 32,
         44100, 32},
        {"Layer I with padding", std::string("\xFF\xFF\x12\x00", 4), true, 32, 44100, 36},
        {"bit-rate index 0", std::string("\xFF\xFB\x00\x64", 4), true, 0, 44100, 0},
        {"reserved sample rate", std::string("\xFF\xFB\x9C\x64", 4), false, 128, 0, 0},
        {"no sync", std::string("\xFF\x1B\x90\x64", 4), false, 0, 0, 0},
        {"short", std::string("\xFF\xFB", 2), false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TMPEGFrame f = Decode(c.header);
        EXPECT_EQ(f.FIsValid, c.valid);
        // Numbers in the rows of rejected headers, such as 128 for the reserved sample rate, are
        // not compared.
        if (!c.valid) continue;
        EXPECT_EQ(f.FBitrate, c.bitrate);
        EXPECT_EQ(f.FSampleRate, c.rate);
        EXPECT_EQ(static_cast<uint32_t>(f.FFrameLength), c.length);
    }
    EXPECT_TRUE(Decode(std::string(4, '\0')).FIsBlank);
}

// The top bit is the sign and the rest counts steps of 1.5 dB, so 0x83 is -(3 * 1.5). Zero prints
// without a sign even when the top bit is set.
TEST(MPEGFrame, LAMEGain) {
    EXPECT_EQ(LAMEGainText(0x80), "0 dB");
    EXPECT_EQ(LAMEGainText(0x83), "-4.5 dB");
    EXPECT_EQ(LAMEGainText(0x03), "4.5 dB");
}

TEST(MPEGFrame, XingHeaderAtExpectedAndFallbackOffsets) {
    // MPEG 1 stereo: expected 32 bytes behind the header.
    auto frame = [](size_t offset, bool padding) {
        std::string b = padding ? "\xFF\xFB\x92\x64" : "\xFF\xFB\x90\x64";
        // The flags value 3 announces a frame count and a byte count, both big-endian: 00 00 01 00
        // is 256 and 00 01 00 00 is 65536.
        b += std::string(offset, '\0') + "Xing" + std::string("\x00\x00\x00\x03", 4) +
             std::string("\x00\x00\x01\x00", 4) + std::string("\x00\x01\x00\x00", 4);
        return b + std::string(200, '\0');
    };
    // A padded frame may carry the tag at 32 or 33 without complaint. At 17 the tag is still found
    // and read, but the frame is marked with an error.
    struct {
        size_t offset;
        bool padding;
        bool error;
    } cases[] = {{32, false, false}, {33, true, false}, {32, true, false}, {17, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        const std::string bytes = frame(c.offset, c.padding);
        TMPEGFrame f;
        ByteReader r(bytes);
        DecodeFrameHeader(f, r);
        DecodeXingHeader(f, r);
        EXPECT_TRUE(f.FIsXing);
        EXPECT_EQ(f.FErrorInXingHeader, c.error);
        EXPECT_EQ(f.FXingFrames, 256u);
        EXPECT_EQ(f.FXingBytes, 65536u);
        // Four header bytes, the gap, then 16 bytes of tag: name, flags, frame count and byte
        // count.
        EXPECT_EQ(f.FXingEndPos, 4 + c.offset + 16);
    }
}

TEST(MPEGInfoClass, NoFrameLeavesTheResetState) {
    TQFDMemoryStream stream(std::string(5000, '\0'));
    TMPEGInfoClass info;
    EXPECT_EQ(info.Decode2(stream, 0, false), 0u);
    EXPECT_EQ(info.MPEGVersion(), "MPEG ?");
    EXPECT_EQ(info.MPEGLayer(), "Layer ?");
    EXPECT_EQ(info.Channels(), "Unknown");
    EXPECT_EQ(info.Emphasis(), "Unknown");
    EXPECT_EQ(info.Encoder(), "Unknown");
    EXPECT_EQ(info.Duration(), 0);
}
