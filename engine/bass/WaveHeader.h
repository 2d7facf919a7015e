#pragma once

#include <cstdint>
#include <vector>

namespace zelvic::bass {

// Sizes for a WAV stream whose length is not known in advance, as written by
// streaming tools and accepted by the encoders (wavpack needs -i for them).
constexpr std::uint64_t kUnknownWaveDataSize = 0xFFFFFFFFu;

// The RIFF/WAVE header for 16-bit PCM: the plain format for one or two channels,
// the extensible one (with the speaker mask, 0 when unknown) for more. The sizes
// are capped at what the 32-bit fields hold.
std::vector<std::uint8_t> MakeWaveHeader(int rate, int channels, std::uint64_t channelMask,
                                         std::uint64_t dataSize);

// Offsets of the two size fields in a header made by MakeWaveHeader.
constexpr std::size_t kRiffSizeOffset = 4;
std::size_t DataSizeOffset(int channels);

} // namespace zelvic::bass
