/*
 * Keeps what TQFDAudioFileMPEGFile finds in a stream and derives version, bitrate, duration and
 * frame count from it. Decode2 fills the state; the getters only compute from the copied frame,
 * VBR data and file length. With a VBR header that holds a frame count they use that count,
 * otherwise they estimate from the frame found and the bytes from its position on.
 */
#include "analysis/MPEGInfoClass.h"

#include "audiofile/MPEGFile.h"
#include "tags/id3v1/ID3v1Tag.h"

#include <array>
#include <cmath>

namespace zelvic {

namespace {

constexpr std::array<const char*, 5> kChannelModes{"Stereo", "Joint Stereo", "Dual Channel", "Mono",
                                                   "Unknown"};
constexpr std::array<const char*, 4> kEmphasisNames{"None", "50/15 ms", "Unknown", "CCIT J.17"};
// A frame length to count frames with when the header gives none.
constexpr uint64_t kFallbackFrameLength = 417;

} // namespace

void TMPEGInfoClass::Reset() {
    *this = TMPEGInfoClass();
    // These IDs stand for no real setting, so until Decode2 succeeds Channels and Emphasis answer
    // "Unknown", not the "Stereo" and "None" that 0 would select.
    FFrame.VersionID = 1;
    FFrame.SampleRateID = 3;
    FFrame.ModeID = 4;
    FFrame.ModeExtensionID = 4;
    FFrame.EmphasisID = 2;
}

uint64_t TMPEGInfoClass::Decode2(TQFDStream& stream, int64_t id3v2Size, bool id3v1Exists) {
    Reset();
    TQFDAudioFileMPEGFile file;
    file.SetSearchWholeStream(true);
    file.LoadFromStream(stream, {}, id3v2Size);
    if (!file.Exists()) return 0;
    const int64_t size = stream.GetSize();
    // Has to come before the results are copied out below, as file is local. The size test keeps
    // the tag's offset from going negative.
    if (id3v1Exists && size >= TQFDID3v1Tag::kTagSize)
        file.ExcludeTail(stream, static_cast<uint64_t>(size - TQFDID3v1Tag::kTagSize));
    FID32Size = id3v2Size < 0 ? 0 : id3v2Size;
    FFrame = file.Frame();
    FVBR = file.VBR();
    FVendorID = file.VendorID();
    FFileLength = static_cast<uint64_t>(size);
    FEncoder = file.ProfileName();
    FStartPosition = static_cast<uint64_t>(FFrame.StreamPosition);
    return FStartPosition;
}

std::string TMPEGInfoClass::MPEGVersion() const {
    return mpeg::kVersionTexts[FFrame.VersionID & 3];
}

std::string TMPEGInfoClass::MPEGLayer() const {
    return mpeg::kLayerTexts[FFrame.LayerID & 3];
}

uint32_t TMPEGInfoClass::Bitrate() const {
    if (FVBR.Found && FVBR.Frames > 0) {
        const double rate = mpeg::SampleRate(FFrame);
        // Average frame size without padding, turned back into a rate: 4180000 bytes in 10000
        // frames at 44100 Hz with a coefficient of 144 and no padding give 128.01, so 128. The cap
        // keeps the rounding and the cast in range.
        const double perFrame = double(FVBR.Bytes) / FVBR.Frames - mpeg::PaddingSize(FFrame);
        const double kbps = perFrame * rate / mpeg::Coefficient(FFrame) / 1000.0;
        return kbps > 0 ? static_cast<uint32_t>(std::lround(std::min(kbps, 1e9))) : 0;
    }
    return mpeg::Bitrate(FFrame);
}

uint32_t TMPEGInfoClass::Frequency() const {
    return mpeg::SampleRate(FFrame);
}

std::string TMPEGInfoClass::Channels() const {
    return kChannelModes[FFrame.ModeID < kChannelModes.size() ? FFrame.ModeID : 4];
}

std::string TMPEGInfoClass::Emphasis() const {
    return kEmphasisNames[FFrame.EmphasisID & 3];
}

std::string TMPEGInfoClass::Encoder() const {
    return FEncoder;
}

double TMPEGInfoClass::Duration() const {
    if (!FFrame.Found) return 0;
    const uint32_t rate = mpeg::SampleRate(FFrame);
    if (FVBR.Found && FVBR.Frames > 0)
        return rate ? double(FVBR.Frames) * mpeg::Coefficient(FFrame) * 8 / rate : 0;
    const uint32_t kbps = mpeg::Bitrate(FFrame);
    // Measured from the header's place in the file, wherever the search found it.
    const uint64_t start = FFrame.StreamPosition > 0 ? uint64_t(FFrame.StreamPosition) : 0;
    if (kbps == 0 || FFileLength <= start) return 0;
    // Kilobits per second need the extra 1000: 4000000 bytes at 128 kbit/s last 250 seconds.
    return double(FFileLength - start) * 8 / kbps / 1000;
}

uint64_t TMPEGInfoClass::TotalFrames() const {
    // Returned even when it is 0, while Bitrate and Duration then go by the frame header.
    if (FVBR.Found) return FVBR.Frames;
    if (!FFrame.Found) return 0;
    const uint64_t start = uint64_t(FFrame.StreamPosition);
    if (FFileLength <= start) return 0;
    const uint64_t length = FFrame.Size ? FFrame.Size : kFallbackFrameLength;
    return (FFileLength - start) / length;
}

} // namespace zelvic
