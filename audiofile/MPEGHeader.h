#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvic {

// The first accepted frame header of an MPEG audio stream. The analysis shares
// the record; VerifiedBitrate is its field.
struct TMPEGFrameData {
    bool Found = false;
    // Offset of the header inside the search window in which it was found.
    int32_t Position = 0;
    // Where the header lies in the stream.
    int64_t StreamPosition = 0;
    uint16_t Size = 0;
    // The six bytes after the header are all zero.
    bool Xing = false;
    std::array<uint8_t, 4> Data{};
    uint8_t VersionID = 0;      // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
    uint8_t LayerID = 0;        // 0 reserved, 1 Layer III, 2 Layer II, 3 Layer I
    bool ProtectionBit = false; // a CRC follows the header
    uint16_t BitRateID = 0;
    uint16_t SampleRateID = 0;
    bool PaddingBit = false;
    bool PrivateBit = false;
    uint8_t ModeID = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    uint8_t ModeExtensionID = 0;
    bool CopyrightBit = false;
    bool OriginalBit = false;
    uint8_t EmphasisID = 0;
    uint32_t VerifiedBitrate = 0;
};

// A Xing or VBRI header.
struct TMPEGVBRData {
    bool Found = false;
    std::string ID; // "Xing" or "VBRI"
    uint32_t Frames = 0;
    uint32_t Bytes = 0;
    uint8_t Scale = 0;
    std::string VendorID; // eight characters
};

// Tables indexed exactly like the header bits.
namespace mpeg {

inline constexpr std::array<const char*, 4> kVersionTexts{"MPEG 2.5", "MPEG ?", "MPEG 2", "MPEG 1"};
inline constexpr std::array<const char*, 4> kLayerTexts{"Layer ?", "Layer III", "Layer II",
                                                        "Layer I"};
inline constexpr std::array<const char*, 7> kEncoderNames{"Unknown", "Xing", "FhG",  "LAME",
                                                          "Blade",   "GoGo", "Shine"};

// kbit/s by [VersionID][LayerID][BitRateID]; MPEG 2.5 shares the MPEG 2 rows.
inline constexpr uint16_t kBitrates[4][4][16] = {
    {{},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
    {{}, {}, {}, {}},
    {{},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
    {{},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}},
};

// Hz by [VersionID][SampleRateID].
inline constexpr uint32_t kSampleRates[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

// The four header bytes pass the frame-sync and field checks.
bool IsValidHeader(std::string_view bytes);
// Decodes the fields of four header bytes (not Found/Position/Size/Xing).
TMPEGFrameData DecodeHeader(std::string_view bytes);
// Bytes of a frame divided by its bit rate: 48 (Layer I), 144 (Layer II and
// MPEG 1 Layer III) or 72 (MPEG 2 and 2.5 Layer III); times 8 it is the number
// of samples in a frame.
uint32_t Coefficient(const TMPEGFrameData& frame);
uint32_t PaddingSize(const TMPEGFrameData& frame);
uint32_t Bitrate(const TMPEGFrameData& frame);
uint32_t SampleRate(const TMPEGFrameData& frame);
uint32_t FrameSize(const TMPEGFrameData& frame);
// Distance from the header to a Xing or VBRI header: 4 header bytes plus the side information.
uint32_t SideInfoOffset(const TMPEGFrameData& frame);

} // namespace mpeg
} // namespace zelvic
