#pragma once

#include "tags/ByteReader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvic {

enum TMPEGVersion : uint8_t { verMPEG_25 = 0, verMPEG_Reserved = 1, verMPEG_2 = 2, verMPEG_1 = 3 };
enum TMPEGLayer : uint8_t { layReserved = 0, layLayer3 = 1, layLayer2 = 2, layLayer1 = 3 };

// Bits 0 to 3 of the Xing flags word.
struct TXINGFlags {
    bool Frames = false;
    bool Bytes = false;
    bool TOC = false;
    bool Quality = false;
};

// One frame of the analyser's scan; for the first frame also its Xing/Info,
// VBRI and LAME headers. Offsets are positions in the scanned data.
struct TMPEGFrame {
    bool FIsValid = false;
    TMPEGVersion FMPEGVersion = verMPEG_Reserved;
    TMPEGLayer FMPEGLayer = layReserved;
    bool FCRCProtected = false;
    uint32_t FBitrate = 0; // kbit/s
    uint32_t FSampleRate = 0;
    bool FPadding = false;
    bool FPrivate = false;
    bool FStereo = false;
    bool FJointStereo = false;
    bool FCopyright = false;
    bool FOriginal = false;
    uint8_t FEmphasis = 0;
    uint64_t FOffset = 0;
    uint32_t FSamplesPerFrame = 0;
    double FFrameLength = 0; // bytes, fractional
    double FFrameTime = 0;   // milliseconds

    bool FIsXing = false;
    bool FIsInfo = false; // the header says "Info": written for a CBR stream
    TXINGFlags FXINGFlags;
    bool FErrorInXingHeader = false;
    uint32_t FXingFrames = 0;
    uint32_t FXingBytes = 0;
    std::array<uint8_t, 100> FXingToc{};
    uint32_t FXingQuality = 0;
    uint64_t FXingEndPos = 0;
    uint32_t FExpectedXingOffset = 0;

    bool FIsLAME = false;
    std::string FLAMEString;
    std::string FLameTagRevision;
    std::string FLameVBRMethod;
    uint32_t FLameLowpass = 0;
    bool FLame_nspsytune = false;
    bool FLame_nssafejoint = false;
    bool FLame_nogap_continued = false;
    bool FLame_nogap_continuation = false;
    uint8_t FLameATH = 0;
    uint32_t FLameMinimumBitrate = 0;
    uint32_t FLameEncoderDelay = 0;
    uint32_t FLamePaddedSamples = 0;
    uint8_t FLameNoiseShaping = 0;
    std::string FLameStereoMode;
    bool FLameUnwiseSettings = false;
    std::string FLameInputFreq;
    std::string FLameGain;
    std::string FLameSurroundInfo;
    uint32_t FLamePreset = 0;
    uint32_t FLameLength = 0;
    bool FLameIsABR = false;

    bool FIsBlank = false;
    uint8_t h_id = 0;
    uint8_t h_mode = 0;
    // The four header bytes as read, most significant first.
    uint32_t FRawHeader = 0;

    bool FIsVBRI = false;
    uint16_t FVBRIVersion = 0;
    uint16_t FVBRIDelay = 0;
    uint16_t FVBRIQuality = 0;
    uint32_t FVBRIBytes = 0;
    uint32_t FVBRIFrames = 0;
    uint16_t FVBRITocEntries = 0;
    uint16_t FVBRIScale = 0;
    uint16_t FVBRISizePerEntry = 0;
    uint16_t FVBRIFramesPerEntry = 0;
    uint32_t FVBRITOCSize = 0;
};

// The four header bytes at p as one number, as TMPEGFrame::FRawHeader holds them.
inline uint32_t RawFrameHeader(const char* p) {
    return uint32_t(uint8_t(p[0])) << 24 | uint32_t(uint8_t(p[1])) << 16 |
           uint32_t(uint8_t(p[2])) << 8 | uint8_t(p[3]);
}

// The per-frame decoder, in the order the analyser calls it. Each reads from the
// reader's position; reads past the end of the data find nothing.
//
// Reads the four header bytes (the reader moves past them) and fills the frame.
void DecodeFrameHeader(TMPEGFrame& frame, ByteReader& data);
// A VBRI header 32 bytes behind the header end; the position is left alone.
void DecodeVBRIHeader(TMPEGFrame& frame, ByteReader& data);
// A Xing or Info header; on success the reader stands behind its last field.
void DecodeXingHeader(TMPEGFrame& frame, ByteReader& data);
// A LAME (or GOGO) tag at the reader's position; on success the reader stands
// behind it.
void DecodeLAMETag(TMPEGFrame& frame, ByteReader& data);

// For a frame with a CRC: whether the CRC behind the header matches the bits
// it protects (the header's last two bytes and the side information, or the
// bit allocation and scale factor selection of Layers I and II). bytes start
// at the header. Empty when the frame is too short or its layout is unknown
// (free format Layer II).
std::optional<bool> CheckFrameCRC(const TMPEGFrame& frame, std::string_view bytes);

// The XML fragments of the report, one element a line, written only when their
// header was found.
void WriteLAMETagXML(const TMPEGFrame& frame, std::vector<std::string>& lines);
void WriteXingTagXML(const TMPEGFrame& frame, std::vector<std::string>& lines);
void WriteVBRITagXML(const TMPEGFrame& frame, std::vector<std::string>& lines);

// The text of a LAME gain byte: "4.5 dB", "-4.5 dB", "0 dB".
std::string LAMEGainText(uint8_t value);

} // namespace zelvic
