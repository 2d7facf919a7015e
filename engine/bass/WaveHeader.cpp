/*
 * Builds a WAV header in memory, byte by byte in little-endian order, so the result does not
 * depend on the machine. Its length follows from the channel count alone, so a header made again
 * with the final data size can overwrite the first one in place.
 */
#include "engine/bass/WaveHeader.h"

#include <algorithm>

namespace zelvic::bass {

namespace {

void Put(std::vector<std::uint8_t>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

constexpr std::uint16_t kFormatPCM = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

} // namespace

std::size_t DataSizeOffset(int channels) {
    // The data size follows 12 bytes of RIFF head, 8 of fmt head, the fmt body and the 4-byte
    // "data" tag: 12 + 8 + 16 + 4 = 40, or 64 with the 40-byte body.
    return channels > 2 ? 64 : 40;
}

std::vector<std::uint8_t> MakeWaveHeader(int rate, int channels, std::uint64_t channelMask,
                                         std::uint64_t dataSize) {
    const bool extensible = channels > 2;
    const std::uint32_t fmtSize = extensible ? 40 : 16;
    const std::uint32_t blockAlign = 2u * static_cast<std::uint32_t>(channels);
    const std::uint64_t headerRest = 4 + 8 + fmtSize + 8; // "WAVE", fmt chunk, data chunk head
    const std::uint32_t data =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(dataSize, 0xFFFFFFFFu));
    // Added in 64 bits and then capped, because an unknown size of 0xFFFFFFFF plus 36 would wrap
    // round to 35 in 32 bits.
    const std::uint32_t riff =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(dataSize + headerRest, 0xFFFFFFFFu));

    std::vector<std::uint8_t> b;
    b.reserve(8 + headerRest);
    Put(b, "RIFF");
    Put32(b, riff);
    Put(b, "WAVE");
    Put(b, "fmt ");
    Put32(b, fmtSize);
    Put16(b, extensible ? kFormatExtensible : kFormatPCM);
    Put16(b, static_cast<std::uint32_t>(channels));
    Put32(b, static_cast<std::uint32_t>(rate));
    Put32(b, static_cast<std::uint32_t>(rate) * blockAlign);
    Put16(b, blockAlign);
    Put16(b, 16);
    if (extensible) {
        // Counts what follows it in the chunk: 2 bytes of valid bits, 4 of speaker mask and 16 of
        // GUID.
        Put16(b, 22); // extension size
        Put16(b, 16); // valid bits
        Put32(b, static_cast<std::uint32_t>(channelMask));
        // KSDATAFORMAT_SUBTYPE_PCM
        static const std::uint8_t kPcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                  0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        b.insert(b.end(), kPcmGuid, kPcmGuid + 16);
    }
    Put(b, "data");
    Put32(b, data);
    return b;
}

} // namespace zelvic::bass
