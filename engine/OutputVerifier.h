#pragma once

#include "engine/EncodeParams.h"
#include "engine/LoudnessMeter.h"

#include <cstdint>
#include <memory>
#include <string>

struct XXH3_state_s;

namespace zelvic {

// A digest of PCM as it passes, made for speed (XXH3, 128 bits): it compares what was
// fed with what an output decodes to, at the pace of memory, and guards against no
// attacker.
class TPcmDigest {
  public:
    TPcmDigest();
    void Update(const void* data, std::size_t size);
    // The digest of everything fed so far, as 32 hex digits.
    std::string Hex() const;

  private:
    struct TFree {
        void operator()(XXH3_state_s* s) const;
    };
    std::unique_ptr<XXH3_state_s, TFree> FState;
};

// The PCM a run fed to the encoder: 16-bit interleaved, as the decoding layer
// delivers it.
struct TFedPcm {
    std::uint64_t Bytes = 0;
    std::uint32_t Rate = 0;
    std::uint32_t Channels = 0;
    // Only a lossless output is compared sample by sample: the others skip the hash.
    bool HashAudio = false;
    TPcmDigest Digest;
    // Measures the loudness of what passes when set (owned by the run).
    TLoudnessMeter* Loudness = nullptr;

    void Add(const void* data, std::uint64_t size) {
        Bytes += size;
        if (HashAudio) Digest.Update(data, static_cast<std::size_t>(size));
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
