#pragma once

#include "base/Md5.h"
#include "engine/EncodeParams.h"
#include "engine/LoudnessMeter.h"

#include <cstdint>
#include <string>

namespace zelvic {

// The PCM a run fed to the encoder: 16-bit interleaved, as the decoding layer
// delivers it.
struct TFedPcm {
    std::uint64_t Bytes = 0;
    std::uint32_t Rate = 0;
    std::uint32_t Channels = 0;
    // Only a lossless output is compared sample by sample: the others skip the hash.
    bool HashAudio = false;
    TMd5 Md5;
    // Measures the loudness of what passes when set (owned by the run).
    TLoudnessMeter* Loudness = nullptr;

    void Add(const void* data, std::uint64_t size) {
        Bytes += size;
        if (HashAudio) Md5.Update(data, static_cast<std::size_t>(size));
        if (Loudness) Loudness->Add(data, size);
    }
    std::uint64_t Frames() const { return Channels ? Bytes / (2 * Channels) : 0; }
};

// How far an output's length may stray from what was fed, in sample frames at
// the output's rate: lossy encoders round up to whole codec frames, and where
// the container cannot record the encoder's delay (raw AAC, Musepack) a frame
// more; WMA drops the last partial frame. Lossless outputs: none.
std::uint64_t LengthTolerance(TEncoderMode mode);
bool IsLosslessOutput(TEncoderMode mode);

// Decodes the output and compares it with what was fed: the length, and for a
// lossless output in the same format whose fed PCM was hashed, the PCM itself.
// "" when it agrees, otherwise the reason. fed is spent.
std::string VerifyEncodedOutput(const std::string& output, TEncoderMode mode, TFedPcm& fed);

} // namespace zelvic
