/*
 * Checks the four bytes of an MPEG audio frame header, decodes their bit fields and derives the
 * frame's length from them. DecodeHeader tests only the size of its input, so IsValidHeader has to
 * accept the bytes first.
 */
#include "audiofile/MPEGHeader.h"

namespace zelvic::mpeg {

bool IsValidHeader(std::string_view bytes) {
    if (bytes.size() < 4) return false;
    const auto b0 = static_cast<uint8_t>(bytes[0]);
    const auto b1 = static_cast<uint8_t>(bytes[1]);
    const auto b2 = static_cast<uint8_t>(bytes[2]);
    const auto b3 = static_cast<uint8_t>(bytes[3]);
    if (b0 != 0xFF || b1 < 0xE0) return false;
    const int version = (b1 >> 3) & 3;
    const int layer = (b1 >> 1) & 3;
    const int bitrate = b2 >> 4;
    const int sampleRate = (b2 >> 2) & 3;
    const int emphasis = b3 & 3;
    // Bit rate index 0 is free format, which gives no rate to compute a frame length from; the
    // other refused values are reserved or forbidden.
    return version != 1 && layer != 0 && bitrate != 0 && bitrate != 15 && sampleRate != 3 &&
           emphasis != 2;
}

TMPEGFrameData DecodeHeader(std::string_view bytes) {
    TMPEGFrameData f;
    if (bytes.size() < 4) return f;
    for (int i = 0; i < 4; ++i)
        f.Data[i] = static_cast<uint8_t>(bytes[i]);
    const uint8_t b1 = f.Data[1], b2 = f.Data[2], b3 = f.Data[3];
    f.VersionID = (b1 >> 3) & 3;
    f.LayerID = (b1 >> 1) & 3;
    // The header bit is inverted: 0 means that a CRC follows.
    f.ProtectionBit = (b1 & 1) == 0;
    f.BitRateID = b2 >> 4;
    f.SampleRateID = (b2 >> 2) & 3;
    f.PaddingBit = (b2 & 2) != 0;
    f.PrivateBit = (b2 & 1) != 0;
    f.ModeID = b3 >> 6;
    f.ModeExtensionID = (b3 >> 4) & 3;
    f.CopyrightBit = (b3 & 8) != 0;
    f.OriginalBit = (b3 & 4) != 0;
    f.EmphasisID = b3 & 3;
    return f;
}

uint32_t Coefficient(const TMPEGFrameData& f) {
    if (f.LayerID == 3) return 48;
    if (f.LayerID == 2 || f.VersionID == 3) return 144;
    return 72;
}

uint32_t PaddingSize(const TMPEGFrameData& f) {
    if (!f.PaddingBit) return 0;
    return f.LayerID == 3 ? 4 : 1;
}

uint32_t Bitrate(const TMPEGFrameData& f) {
    return kBitrates[f.VersionID & 3][f.LayerID & 3][f.BitRateID & 15];
}

uint32_t SampleRate(const TMPEGFrameData& f) {
    return kSampleRates[f.VersionID & 3][f.SampleRateID & 3];
}

// An MPEG 1 Layer III frame at 128 kbit/s and 44100 Hz takes 144 * 128 * 1000 / 44100 = 417 bytes
// after truncation, or 418 with padding.
uint32_t FrameSize(const TMPEGFrameData& f) {
    const uint32_t rate = SampleRate(f);
    if (rate == 0) return 0;
    return static_cast<uint32_t>(uint64_t(Coefficient(f)) * Bitrate(f) * 1000 / rate) +
           PaddingSize(f);
}

// Layer III side information takes 32 bytes in MPEG 1 and 17 otherwise, or 17 and 9 for mono.
uint32_t SideInfoOffset(const TMPEGFrameData& f) {
    const bool mono = f.ModeID == 3;
    if (f.VersionID == 3) return mono ? 21 : 36;
    return mono ? 13 : 21;
}

} // namespace zelvic::mpeg
