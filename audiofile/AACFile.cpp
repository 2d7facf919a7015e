#include "audiofile/AACFile.h"

#include <algorithm>

namespace zelvic {

namespace {

constexpr uint32_t kMaxFrames = 1000;
// An ADTS header without CRC; no frame is shorter.
constexpr uint32_t kADTSHeaderSize = 7;

// count (up to 25) bits at an absolute bit position of bytes, most significant
// first; bits past the end read as 0.
uint32_t Bits(std::string_view bytes, uint64_t position, unsigned count) {
    uint32_t word = 0;
    const uint64_t at = position / 8;
    for (uint64_t i = 0; i < 4; ++i) {
        word <<= 8;
        if (at + i < bytes.size()) word |= static_cast<uint8_t>(bytes[static_cast<size_t>(at + i)]);
    }
    word <<= position % 8;
    return word >> (32 - count);
}

bool SyncAt(TQFDStream& stream, int64_t position) {
    const std::string two = ReadStreamAt(stream, position, 2);
    return two.size() == 2 && Bits(two, 0, 12) == 0xFFF;
}

} // namespace

void TQFDAACFile::LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) {
    TQFDAbstractFile::LoadFromStream(stream, fileName, offset);
    FExists = false;
    FChannels = 0;
    FHeaderTypeID = FMPEGVersionID = FProfileID = FBitRateTypeID = 0;
    FBitRate = FTotalFrames = FRate = 0;

    // The stream starts at offset, behind a leading ID3v2 tag.
    const int64_t start = std::max<int64_t>(offset, 0);
    const std::string head = ReadStreamAt(stream, start, 32);
    if (head.starts_with("ADIF")) {
        FHeaderTypeID = 1;
        ReadADIF(head);
    } else if (head.size() >= 2 && Bits(head, 0, 12) == 0xFFF) {
        FHeaderTypeID = 2;
        WalkADTS(stream, start);
    }

    FVersion = kVersionNames[FMPEGVersionID];
    FExists = true;
    FBitsPerSample = 16;
    FFileSize = static_cast<uint64_t>(stream.GetSize());
    FBitrate = RoundToU32(FBitRate / 1000.0);
    RecalculateDuration(FFileSize);
    FProfileName = kProfileNames[FProfileID];
    FSampleRate = FRate;
}

void TQFDAACFile::ReadADIF(const std::string& head) {
    // Behind "ADIF": a copyright flag, and with it a 72-bit identifier.
    uint64_t p = Bits(head, 32, 1) == 0 ? 35 : 107;
    FBitRateTypeID = Bits(head, p, 1) == 1 ? 2 : 1;
    FBitRate = Bits(head, p + 1, 23);
    // Bit rate, element count, the buffer fullness of constant rates, the element tag.
    p += FBitRateTypeID == 1 ? 52 : 32;
    FMPEGVersionID = 2;
    FProfileID = static_cast<uint8_t>(Bits(head, p, 2) + 1);
    FRate = kSampleRates[Bits(head, p + 2, 4)];
    FChannels = static_cast<uint8_t>(Bits(head, p + 6, 4) + Bits(head, p + 10, 4) +
                                     Bits(head, p + 14, 4) + Bits(head, p + 18, 2));
}

void TQFDAACFile::WalkADTS(TQFDStream& stream, int64_t start) {
    const int64_t size = stream.GetSize();
    int64_t at = start;
    uint32_t frames = 0;
    while (frames < kMaxFrames && at < size) {
        const std::string h = ReadStreamAt(stream, at, 9);
        if (h.size() < kADTSHeaderSize || Bits(h, 0, 12) != 0xFFF) break;
        const bool mpeg4 = Bits(h, 12, 1) == 0;
        uint32_t length = Bits(h, 30, 13);
        uint64_t fullnessAt = 43;
        // Early MPEG-4 streams carried two emphasis bits before the length;
        // the length that reaches the next frame decides.
        if (mpeg4 && at + length < size && !SyncAt(stream, at + length)) {
            const uint32_t old = Bits(h, 32, 13);
            if (old >= kADTSHeaderSize && SyncAt(stream, at + old)) {
                length = old;
                fullnessAt = 45;
            }
        }
        // A frame shorter than its header would never move the walk on.
        if (length < kADTSHeaderSize) break;
        FMPEGVersionID = mpeg4 ? 2 : 1;
        FProfileID = static_cast<uint8_t>(Bits(h, 16, 2) + 1);
        FRate = kSampleRates[Bits(h, 18, 4)];
        FChannels = static_cast<uint8_t>(Bits(h, 23, 3));
        FBitRateTypeID = Bits(h, fullnessAt, 11) == 0x7FF ? 2 : 1;
        ++frames;
        at += length;
        if (FBitRateTypeID == 1) break;
    }
    FTotalFrames = frames;
    // Each frame holds 1,024 samples.
    if (frames > 0) FBitRate = RoundToU32(double(at - start) * 8.0 / 1024.0 / frames * FRate);
}

void TQFDAACFile::RecalculateDuration(uint64_t audioBytes) {
    FDuration = FBitRate ? RoundToU32(double(audioBytes) * 8.0 / FBitRate) : 0;
}

} // namespace zelvic
