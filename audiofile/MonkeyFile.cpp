/*
 * Reads the stream properties of a Monkey's Audio file. LoadFromStream checks the identifier and
 * version, then picks one of two header layouts; both readers fill the same fields and hand back
 * rate and channels, from which it derives duration and validity. The bit rate is not known at
 * that point: RecalcualteBitrate has to be called afterwards with the sizes of the tags, because
 * it uses the duration and file size stored by the load.
 */
#include "audiofile/MonkeyFile.h"

#include "tags/ByteReader.h"
#include "tags/TextCodec.h"

#include <charconv>
#include <cmath>

namespace zelvic {

namespace {

// Four identifier bytes and a 16-bit version, common to both layouts. The sizes of the rest are
// counted from behind them, so the descriptor's 52 bytes leave 46.
constexpr size_t kIdentSize = 6;
constexpr size_t kOldHeaderRest = 30;
constexpr size_t kDescriptorRest = 46;
constexpr uint32_t kDescriptorSize = 52;
constexpr size_t kNewHeaderSize = 24;

// The last frame may be shorter, so it is counted apart: 3 frames of 73728 blocks with a final one
// of 1000 give 2 * 73728 + 1000 = 148456. Zero frames must return early, as totalFrames - 1 would
// wrap around.
uint64_t SampleCount(uint32_t totalFrames, uint32_t blocksPerFrame, uint32_t finalFrameBlocks) {
    if (totalFrames == 0) return 0;
    return uint64_t{totalFrames - 1} * blocksPerFrame + finalFrameBlocks;
}

// version / 1000 with two decimals, whatever the locale says ("3.99").
std::string VersionText(int version) {
    char buf[32];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, version / 1000.0, std::chars_format::fixed, 2);
    // to_chars writes no terminating zero, so the end comes from r.ptr.
    return std::string(buf, r.ptr);
}

} // namespace

void TQFDAudioFileMonkeyFile::Reset() {
    FValid = false;
    FContainerVersion = 0;
    FVersionStr.clear();
    FBits = 0;
    FPeakLevel = 0;
    FPeakLevelRatio = 0;
    FTotalSamples = 0;
    FExactBitrate = 0;
    FExactDuration = 0;
    FCompressionMode = 0;
    FCompressionModeStr.clear();
    FFormatFlags = 0;
    FHasPeakLevel = FHasSeekElements = FWavNotStored = false;
    FMonkeyFileSize = 0;
}

void TQFDAudioFileMonkeyFile::LoadFromStream(TQFDStream& stream, const std::string& fileName,
                                             int64_t offset) {
    TQFDAbstractFile::LoadFromStream(stream, fileName, offset);
    Reset();
    FExists = false;
    if (offset < 0) offset = 0;
    // The size of the whole stream, tags included; RecalcualteBitrate takes the tags off later.
    FMonkeyFileSize = static_cast<uint64_t>(stream.GetSize());

    const std::string ident = ReadStreamAt(stream, offset, kIdentSize);
    if (ident.size() != kIdentSize || !text::SameText(ident.substr(0, 4), "MAC ")) return;
    ByteReader r(ident);
    r.Skip(4);
    FContainerVersion = r.U16LE();
    FVersionStr = VersionText(FContainerVersion);

    uint32_t rate = 0, channels = 0;
    // Version 3980 is the first with a separate descriptor in front of the header.
    const bool header = FContainerVersion < 3980 ? ReadOldHeader(stream, offset, rate, channels)
                                                 : ReadNewHeader(stream, offset, rate, channels);
    if (header) {
        const int level = FCompressionMode;
        // Only whole thousands up to 6000 are looked up, which keeps the index between 0 and 6:
        // 2000 takes entry 2, while 2500 is shown as its number.
        FCompressionModeStr = level % 1000 != 0 || level > 6000
                                  ? std::to_string(level)
                                  : kCompressionNames[static_cast<size_t>(level / 1000)];
        if (rate > 0) FExactDuration = double(FTotalSamples) / rate;
        FValid = FBits > 0 && rate > 0 && FTotalSamples > 0 && channels > 0;
        FVersion = "Monkey Audio (v. " + FVersionStr + ")";
        // Capped because the field has only eight bits; 256 channels would otherwise turn into 0.
        FChannels = static_cast<uint8_t>(channels > 255 ? 255 : channels);
        FBitsPerSample = static_cast<uint32_t>(FBits);
        FFileSize = FMonkeyFileSize;
        FSampleRate = rate;
        FDuration = RoundToU32(FExactDuration);
        FProfileName = FCompressionModeStr;
    }
    // A header that was read but lacks bits, rate, samples or channels leaves its fields filled in
    // while FExists stays false.
    FExists = FValid;
}

bool TQFDAudioFileMonkeyFile::ReadOldHeader(TQFDStream& stream, int64_t at, uint32_t& rate,
                                            uint32_t& channels) {
    const std::string rest =
        ReadStreamAt(stream, at + static_cast<int64_t>(kIdentSize), kOldHeaderRest);
    if (rest.size() != kOldHeaderRest) return false;
    ByteReader r(rest);
    FCompressionMode = r.U16LE();
    FFormatFlags = r.U16LE();
    channels = r.U16LE();
    rate = r.U32LE();
    r.Skip(8); // WAV header and terminating bytes
    const uint32_t totalFrames = r.U32LE();
    const uint32_t finalFrameBlocks = r.U32LE();
    FPeakLevel = r.U32LE();

    // The 8-bit flag wins if both are set, and 16 bits is the default without either.
    FBits = (FFormatFlags & 0x1) ? 8 : (FFormatFlags & 0x8) ? 24 : 16;
    FHasSeekElements = (FFormatFlags & 0x4) != 0;
    FWavNotStored = (FFormatFlags & 0x10) != 0;
    FHasPeakLevel = (FFormatFlags & 0x20) != 0;
    if (FHasPeakLevel) FPeakLevelRatio = FPeakLevel / std::pow(2.0, FBits) / 2.0 * 100.0;
    uint32_t blocksPerFrame = 9216;
    // The frame length is not stored in this layout and follows from version and level: version
    // 3800 uses 73728 blocks at level 4000 but 9216 at level 2000.
    if (FContainerVersion >= 3950)
        blocksPerFrame = 294912;
    else if (FContainerVersion >= 3900 || (FContainerVersion >= 3800 && FCompressionMode == 4000))
        blocksPerFrame = 73728;
    FTotalSamples = SampleCount(totalFrames, blocksPerFrame, finalFrameBlocks);
    return true;
}

bool TQFDAudioFileMonkeyFile::ReadNewHeader(TQFDStream& stream, int64_t offset, uint32_t& rate,
                                            uint32_t& channels) {
    const std::string descriptor =
        ReadStreamAt(stream, offset + static_cast<int64_t>(kIdentSize), kDescriptorRest);
    if (descriptor.size() != kDescriptorRest) return false;
    ByteReader d(descriptor);
    d.Skip(2); // padding
    const uint32_t descriptorBytes = d.U32LE();
    const uint32_t headerBytes = d.U32LE();
    // A longer descriptor is skipped; a shorter one cannot be, the header follows ours.
    const int64_t headerAt =
        offset + (descriptorBytes > kDescriptorSize ? descriptorBytes : kDescriptorSize);
    // A longer header is read only up to the 24 bytes that are decoded below.
    const size_t want = headerBytes < kNewHeaderSize ? headerBytes : kNewHeaderSize;
    const std::string header = ReadStreamAt(stream, headerAt, want);
    if (header.size() != want) return false;
    ByteReader h(header);
    FCompressionMode = h.U16LE();
    FFormatFlags = h.U16LE();
    const uint32_t blocksPerFrame = h.U32LE();
    const uint32_t finalFrameBlocks = h.U32LE();
    const uint32_t totalFrames = h.U32LE();
    // Depth is stored directly here, not derived from the format flags as in the old layout.
    FBits = h.U16LE();
    channels = h.U16LE();
    rate = h.U32LE();
    FTotalSamples = SampleCount(totalFrames, blocksPerFrame, finalFrameBlocks);
    return true;
}

void TQFDAudioFileMonkeyFile::RecalcualteBitrate(uint32_t id3v2Size, uint32_t ape2Size,
                                                 uint32_t id3v1Size) {
    if (!FExists) return;
    const uint64_t tags = uint64_t{id3v2Size} + ape2Size + id3v1Size;
    // Tag sizes that exceed the file give 0 and not a wrapped difference. For example, 4000000
    // audio bytes over 200 seconds make 160 kbit/s.
    const uint64_t audio = FMonkeyFileSize > tags ? FMonkeyFileSize - tags : 0;
    FExactBitrate = FExactDuration > 0 ? double(audio) * 8.0 / FExactDuration / 1000.0 : 0;
    FBitrate = RoundToU32(FExactBitrate);
}

} // namespace zelvic
