#include "audiofile/WavePackFile.h"

#include "tags/ByteReader.h"

#include <algorithm>
#include <array>

namespace zelvic {

namespace {

constexpr size_t kBlockHeaderSize = 32;
// The RIFF header sits in the first sub-blocks; a first block is rarely larger.
constexpr uint32_t kMaxBlockRead = 1 << 20;
constexpr uint32_t kUnknownSamples = 0xFFFFFFFF;

// Sub-block identifiers (the low six bits).
constexpr uint8_t kIDChannelInfo = 0x0D;
constexpr uint8_t kIDDSDBlock = 0x0E;
constexpr uint8_t kIDRIFFHeader = 0x21;
constexpr uint8_t kIDSampleRate = 0x27;

// Block flags.
constexpr uint32_t kFlagMono = 0x4;
constexpr uint32_t kFlagFloat = 0x80;
constexpr uint32_t kFlagDSD = 0x80000000;

constexpr std::array<uint32_t, 15> kSampleRates = {6000,  8000,  9600,  11025, 12000,
                                                   16000, 22050, 24000, 32000, 44100,
                                                   48000, 64000, 88200, 96000, 192000};

uint32_t U24LE(ByteReader& r) {
    const uint32_t b0 = r.U8();
    const uint32_t b1 = r.U8();
    const uint32_t b2 = r.U8();
    return b0 | b1 << 8 | b2 << 16;
}

// Calls f(id, data) for each sub-block of a block until f returns true: the
// identifier's low six bits and a reader over the sub-block's data.
template <typename F> void ForEachSubBlock(ByteReader r, F f) {
    while (r.CanRead(2)) {
        const uint8_t id = r.U8();
        const uint32_t words = (id & 0x80) ? U24LE(r) : r.U8();
        const uint64_t stored = uint64_t{words} * 2;
        if (stored > r.Remaining()) return;
        // An odd size leaves one padding byte at the end.
        const uint64_t size = stored - ((id & 0x40) && stored ? 1 : 0);
        ByteReader data = r.Sub(stored);
        if (f(static_cast<uint8_t>(id & 0x3F), ByteReader(data.Data(), static_cast<size_t>(size))))
            return;
    }
}

} // namespace

void TQFDAudioFileWavePackFile::Reset() {
    FValid = false;
    FBlockVersion = 0;
    FFormatTag = 0;
    FRate = 0;
    FChannelCount = 0;
    FBits = 0;
    FAvgBytesPerSec = 0;
    FBlockTotalSamples = 0;
    FBlockFlags = 0;
    FTotalSamples = 0;
    FExactBitrate = 0;
    FExactDuration = 0;
    FWavPackFileSize = 0;
}

void TQFDAudioFileWavePackFile::LoadFromStream(TQFDStream& stream, const std::string& fileName,
                                               int64_t offset) {
    TQFDAbstractFile::LoadFromStream(stream, fileName, offset);
    Reset();
    FExists = false;
    if (offset < 0) offset = 0;
    FWavPackFileSize = static_cast<uint64_t>(stream.GetSize());

    const std::string head = ReadStreamAt(stream, offset, kBlockHeaderSize);
    if (head.size() != kBlockHeaderSize || !head.starts_with("wvpk")) return;
    ByteReader h(head);
    h.Skip(4);
    const uint32_t blockSize = h.U32LE();
    FBlockVersion = h.U16LE();
    h.Skip(1); // track number
    const uint8_t totalHigh = h.U8();
    FBlockTotalSamples = h.U32LE();
    h.Skip(8); // block index, block samples
    FBlockFlags = h.U32LE();
    // Version 5 keeps eight more bits of the sample count in the index byte.
    if (FBlockTotalSamples != kUnknownSamples)
        FTotalSamples = (uint64_t{totalHigh} << 32) + FBlockTotalSamples - totalHigh;

    // The block's sub-blocks, as far as the block (and the file) goes.
    const uint64_t blockEnd = std::min<uint64_t>(uint64_t{blockSize} + 8, kMaxBlockRead);
    const std::string block =
        blockEnd > kBlockHeaderSize
            ? ReadStreamAt(stream, offset + static_cast<int64_t>(kBlockHeaderSize),
                           static_cast<size_t>(blockEnd - kBlockHeaderSize))
            : std::string();
    ForEachSubBlock(ByteReader(block), [&](uint8_t id, ByteReader data) {
        if (id != kIDRIFFHeader) return false;
        ReadRIFFHeader(data, blockSize);
        return true;
    });
    if (!FValid) ReadBlockHeaderOnly(ByteReader(block), blockSize);

    FExists = FValid;
    if (!FValid) return;
    FVersion = "WavePack (v. 4)";
    FProfileName = std::to_string(FBlockVersion);
    FChannels = static_cast<uint8_t>(std::min<uint32_t>(FChannelCount, 255));
    FBitsPerSample = static_cast<uint32_t>(FBits);
    FFileSize = FWavPackFileSize;
    FDuration = RoundToU32(FExactDuration);
    FSampleRate = FRate;
    FBitrate = RoundToU32(FExactBitrate);
}

bool TQFDAudioFileWavePackFile::ReadRIFFHeader(ByteReader r, uint32_t blockSize) {
    if (r.Bytes(4) != "RIFF") return false;
    r.Skip(4);
    if (r.Bytes(4) != "WAVE") return false;
    uint32_t dataBytes = 0;
    bool dataSeen = false;
    while (r.CanRead(8) && !dataSeen) {
        const std::string_view id = r.Bytes(4);
        const uint32_t size = r.U32LE();
        if (size == 0) break;
        if (id == "fmt " && size >= 16) {
            ByteReader fmt = r.Sub(16);
            FFormatTag = fmt.U16LE();
            FChannelCount = fmt.U16LE();
            FRate = fmt.U32LE();
            FAvgBytesPerSec = fmt.U32LE();
            fmt.Skip(2); // block align
            FBits = fmt.U16LE();
            FValid = true;
            FExactBitrate = FAvgBytesPerSec / 125.0;
            r.Skip(size - 16 + (size & 1));
        } else if (id == "data" && FValid) {
            dataBytes = size;
            dataSeen = true;
        } else {
            // Chunks are padded to an even length.
            r.Skip(uint64_t{size} + (size & 1));
        }
    }
    if (!FValid) return false;
    if (FTotalSamples == 0 && FAvgBytesPerSec != 0 && dataSeen) {
        // The sample count is unknown (a stream that was never finished):
        // the length the RIFF header planned for.
        FExactDuration = double(dataBytes) / FAvgBytesPerSec;
        return true;
    }
    DurationFromBlock(blockSize);
    return true;
}

void TQFDAudioFileWavePackFile::ReadBlockHeaderOnly(ByteReader r, uint32_t blockSize) {
    const uint32_t rateIndex = (FBlockFlags >> 23) & 0xF;
    FRate = rateIndex < kSampleRates.size() ? kSampleRates[rateIndex] : 0;
    FChannelCount = (FBlockFlags & kFlagMono) ? 1 : 2;
    FBits = static_cast<int>(((FBlockFlags & 3) + 1) * 8);
    FFormatTag = (FBlockFlags & kFlagFloat) ? 3 : 1;
    uint32_t dsdShift = 0;
    ForEachSubBlock(r, [&](uint8_t id, ByteReader data) {
        if (id == kIDChannelInfo && data.Size() >= 1) FChannelCount = data.U8();
        if (id == kIDSampleRate && data.Size() >= 3) FRate = U24LE(data);
        if (id == kIDDSDBlock && data.Size() >= 1) dsdShift = data.U8() & 0x1F;
        return false;
    });
    if (FRate == 0 || FChannelCount == 0) return;
    if (FBlockFlags & kFlagDSD) {
        // DSD audio is kept as bytes of eight 1-bit samples, counted at the byte
        // rate; the header names a fraction of that rate, and the DSD block says by
        // how many bits to shift it up.
        if (dsdShift >= 8 || (uint64_t{FRate} << dsdShift) > UINT32_MAX) return;
        FRate <<= dsdShift;
        FBits = 8;
    }
    FValid = true;
    // Until the length is known: the rate of the PCM it decodes to.
    FExactBitrate = double(FRate) * FChannelCount * FBits / 1000.0;
    DurationFromBlock(blockSize);
}

// Lossless files too: the rate of the compressed audio, not of the PCM it decodes to.
void TQFDAudioFileWavePackFile::RecalculateBitrate(uint64_t audioBytes) {
    if (!FExists || FExactDuration <= 0) return;
    FExactBitrate = double(audioBytes) * 8.0 / (FExactDuration * 1000.0);
    FBitrate = RoundToU32(FExactBitrate);
}

void TQFDAudioFileWavePackFile::DurationFromBlock(uint32_t blockSize) {
    if (FRate == 0) return;
    FExactDuration = double(FTotalSamples) / FRate;
    if (FExactDuration > 0) {
        const uint64_t bytes = FWavPackFileSize > blockSize ? FWavPackFileSize - blockSize : 0;
        FExactBitrate = double(bytes) * 8.0 / (FExactDuration * 1000.0);
    }
}

} // namespace zelvic
