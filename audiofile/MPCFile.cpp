/*
 * Reads the stream properties of MusePack files, which come in two unlike layouts. LoadFromStream
 * looks at the first four bytes: "MPCK" leads to LoadSV8, which walks keyed packets, and anything
 * else to LoadHeader, which decodes a fixed 32-byte header. The bit rate can still be 0 after
 * loading, as it depends on the tags around the audio. RecalcualteBitrate then has to be called
 * with the sizes of those tags.
 */
#include "audiofile/MPCFile.h"

#include "tags/ByteReader.h"

#include <algorithm>

namespace zelvic {

namespace {

constexpr size_t kHeaderSize = 32;
constexpr std::string_view kSV8Magic = "MPCK";
// The packet keys of stream version 8 the walk knows; any other ends it.
constexpr std::string_view kKnownKeys[] = {"SH", "RG", "EI", "SO", "AP", "ST", "CT", "SE"};

// A size of stream version 8: seven bits a byte, most significant first, up
// to the first byte whose top bit is clear (at most 9 bytes).
uint64_t ReadPacketNumber(ByteReader& r) {
    // Nine bytes give at most 63 bits, so the shift cannot overflow. 81 00 reads as 128; input
    // that ends early returns the bits read so far.
    uint64_t value = 0;
    for (int i = 0; i < 9 && !r.AtEnd(); ++i) {
        const uint8_t b = r.U8();
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80) == 0) break;
    }
    return value;
}

// The high nibble picks an index into kProfileNames from 1 to 12; those not listed share entry 0.
uint8_t ProfileOfNibble(uint8_t byte10) {
    switch (byte10 & 0xF0) {
    case 0x10:
        return 12;
    case 0x50:
        return 9;
    case 0x60:
        return 10;
    case 0x70:
        return 11;
    case 0x80:
        return 1;
    case 0x90:
        return 2;
    case 0xA0:
        return 3;
    case 0xB0:
        return 4;
    case 0xC0:
        return 5;
    case 0xD0:
        return 6;
    case 0xE0:
        return 7;
    case 0xF0:
        return 8;
    default:
        return 0;
    }
}

} // namespace

void TQFDAudioFileMPCFile::LoadFromStream(TQFDStream& stream, const std::string& fileName,
                                          int64_t offset) {
    TQFDAbstractFile::LoadFromStream(stream, fileName, offset);
    FIntFilename = fileName;
    FIsSV8 = false;
    FValid = false;
    FExists = false;
    if (offset < 0) offset = 0;
    FOffset = offset;
    if (ReadStreamAt(stream, offset, 4) == kSV8Magic) {
        LoadSV8(stream, offset);
        return;
    }
    if (!LoadHeader(stream, offset)) return;
}

bool TQFDAudioFileMPCFile::LoadHeader(TQFDStream& stream, int64_t offset) {
    const std::string header = ReadStreamAt(stream, offset, kHeaderSize);
    // Members are written only after the last return false, so a rejected header leaves FExists
    // false as LoadFromStream set it.
    if (header.size() != kHeaderSize || stream.GetSize() == 0) return false;
    ByteReader r(header);
    const uint32_t word0 = r.U32LE();
    const uint32_t frames = r.U32LE();
    const auto b1 = static_cast<uint8_t>(header[1]);
    const auto b10 = static_cast<uint8_t>(header[10]);
    int version = 0;
    // In file order the bytes are "MP+" and then 07, or 17 for version 7.1, which is held as 71.
    if (word0 == 0x072B504D) {
        version = 7;
    } else if (word0 == 0x172B504D) {
        version = 71;
    } else {
        // Older streams lack that magic; bits 1 to 4 of the second byte tell the version. 0x17
        // gives 11, hence version 6.
        switch ((b1 & 0x1F) >> 1) {
        case 3:
            version = 4;
            break;
        case 7:
            version = 5;
            break;
        case 11:
            version = 6;
            break;
        default:
            return false;
        }
    }

    FExists = FValid = true;
    FStreamVersion = version;
    FFrameCount = version == 4 ? frames >> 16 : frames;
    FSampleCount = FFrameCount;
    // Only version 7 names its rate; the streams before it are all 44.1 kHz.
    FSampleRate = version >= 7 ? kSampleRates[b10 & 3] : 44100;
    FFileSize = static_cast<uint64_t>(stream.GetSize());
    // Versions 4 and 5 carry the rate in the top nine bits; 0 leaves it to RecalcualteBitrate.
    FBitrate = version == 4 || version == 5 ? word0 >> 23 : 0;
    FVersion = "MPC/MusePack SV" + std::to_string(version);
    FProfileID = version == 7 || version == 71 ? ProfileOfNibble(b10) : 0;
    FProfileName = kProfileNames[FProfileID];
    // A frame has 1152 samples: 10,000 frames at 44,100 Hz last 261 seconds.
    FDuration = RoundToU32(double(FFrameCount) * 1152.0 / FSampleRate);
    FChannels = 2;
    FBitsPerSample = 16;
    return true;
}

void TQFDAudioFileMPCFile::LoadSV8(TQFDStream& stream, int64_t offset) {
    FIsSV8 = true;
    FSampleRate = 44100;
    FSampleCount = 0;
    FDuration = 0;
    FChannels = 0;
    FAPStart = FAPEnd = -1;
    FProfileID = 0;
    FProfileName.clear();
    int version = 8;

    const int64_t size = stream.GetSize();
    int64_t pos = offset + static_cast<int64_t>(kSV8Magic.size());
    while (pos < size) {
        // Key and size: 2 bytes and at most 9.
        const std::string head = ReadStreamAt(stream, pos, 11);
        if (head.size() < 3) break;
        const std::string_view key = std::string_view(head).substr(0, 2);
        if (std::find(std::begin(kKnownKeys), std::end(kKnownKeys), key) == std::end(kKnownKeys))
            break;
        ByteReader r(std::string_view(head).substr(2));
        const uint64_t packetSize = ReadPacketNumber(r);
        const int64_t payload = pos + 2 + static_cast<int64_t>(r.Position());
        // A packet shorter than its own key and size would never move the walk on.
        if (packetSize < 2 + r.Position() || packetSize > static_cast<uint64_t>(size - pos)) break;
        // The size covers the key and size bytes too: a packet of 128 bytes with the size 81 00
        // has 124 bytes of payload.
        const int64_t packetEnd = pos + static_cast<int64_t>(packetSize);

        if (key == "SH") {
            // CRC, stream version, sample count, beginning silence.
            const std::string body = ReadStreamAt(stream, payload, 4 + 1 + 9 + 9);
            ByteReader b(body);
            b.Skip(4);
            version = b.U8();
            FSampleCount = ReadPacketNumber(b);
            // Fields of variable length precede these two bytes, so they are read from the
            // packet's end. The top 3 bits index the rate table, and the top 4 of the next byte
            // hold the channels less one: 0x10 means stereo.
            const std::string last = ReadStreamAt(stream, packetEnd - 2, 2);
            if (last.size() == 2) {
                const auto rate = static_cast<uint8_t>(last[0]) >> 5;
                if (rate < static_cast<int>(kSampleRates.size()))
                    FSampleRate = kSampleRates[static_cast<size_t>(rate)];
                FChannels = static_cast<uint8_t>((static_cast<uint8_t>(last[1]) >> 4) + 1);
            }
            FDuration =
                static_cast<uint32_t>(std::min<uint64_t>(FSampleCount / FSampleRate, UINT32_MAX));
        } else if (key == "AP") {
            if (FAPStart == -1) FAPStart = pos;
        } else if (key != "EI" && FAPStart != -1 && FAPEnd == -1) {
            // The audio ends at the start of the first packet behind it that is not SH, AP or EI;
            // later ones do not move the mark.
            FAPEnd = pos;
        }
        pos = packetEnd;
    }

    FFrameCount = static_cast<uint32_t>(std::min<uint64_t>(FSampleCount, UINT32_MAX));
    FStreamVersion = version;
    FFileSize = static_cast<uint64_t>(size);
    FBitrate = 0;
    FBitsPerSample = 16;
    FVersion = "MPC/MusePack SV" + std::to_string(version);
    // The magic alone makes the file count as existing, however the walk ended.
    FExists = FValid = true;
}

void TQFDAudioFileMPCFile::RecalcualteBitrate(uint32_t id3v2Size, uint32_t ape2Size,
                                              uint32_t id3v1Size) {
    if (!FExists) return;
    const auto without = [this](uint64_t bytes) {
        return FFileSize > bytes ? FFileSize - bytes : 0;
    };
    if (FIsSV8) {
        // The exact length, not the whole seconds shown: a 3.9 s file would
        // otherwise claim a third more bits than it has.
        const double seconds = FSampleRate ? double(FSampleCount) / FSampleRate : 0;
        // Without a packet behind the audio packets, the audio runs up to the tags.
        const int64_t end =
            FAPEnd != -1 ? FAPEnd : static_cast<int64_t>(without(uint64_t{ape2Size} + id3v1Size));
        FBitrate = FAPStart == -1 || seconds <= 0 || end <= FAPStart
                       ? 0
                       : static_cast<uint32_t>(std::min<double>(
                             double(end - FAPStart) * 8.0 / seconds / 1000.0, UINT32_MAX));
        return;
    }
    // A rate taken from the header is kept, and a frame count of 0 would divide by zero.
    if (FBitrate == 0 && FFrameCount != 0) {
        const uint64_t audio = without(uint64_t{id3v2Size} + ape2Size + id3v1Size);
        // Bytes times 8 times kHz over samples: 4,800,000 bytes in 10,000 frames at 44.1 kHz give
        // 147 kbit/s.
        FBitrate = RoundToU32(double(audio) * 8.0 * (FSampleRate / 1000.0) / FFrameCount / 1152.0);
    }
}

} // namespace zelvic
