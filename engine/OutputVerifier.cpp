/*
 * Checks an encoded output by decoding it again and comparing it with the PCM that was fed to the
 * encoder. VerifyEncodedOutput counts the decoded audio in a TFedPcm like the one given for the
 * source, then compares lengths and, for lossless formats, the TPcmDigest hashes. It returns the
 * first problem found as text, or an empty string when there is none.
 */
#include "engine/OutputVerifier.h"

#include "engine/bass/Bass.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>
#include <xxhash.h>

namespace zelvic {

TPcmDigest::TPcmDigest() : FState(XXH3_createState()) {
    if (!FState) throw std::bad_alloc();
    // A new state must be reset before its first update.
    XXH3_128bits_reset(FState.get());
}

void TPcmDigest::TFree::operator()(XXH3_state_s* s) const {
    XXH3_freeState(s);
}

// The digest depends on the bytes alone, not on how they are split between calls, so source and
// output may arrive in different block sizes.
void TPcmDigest::Update(const void* data, std::size_t size) {
    XXH3_128bits_update(FState.get(), data, size);
}

std::string TPcmDigest::Hex() const {
    const XXH128_hash_t h = XXH3_128bits_digest(FState.get());
    // Two zero-padded halves of 16 digits, high half first, plus the terminating NUL. Reading the
    // digest leaves the state usable for more updates.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(h.high64),
                  static_cast<unsigned long long>(h.low64));
    return text;
}

std::uint64_t LengthTolerance(TEncoderMode mode) {
    const TEncoderFormat* f = FindEncoderFormat(mode);
    return f ? f->LengthTolerance : 2048;
}

bool IsLosslessOutput(TEncoderMode mode) {
    const TEncoderFormat* f = FindEncoderFormat(mode);
    return f && f->Lossless;
}

std::string VerifyEncodedOutput(const std::string& output, TEncoderMode mode, TFedPcm& fed) {
    const HSTREAM chan =
        BASS_StreamCreateFile(false, output, 0, 0, BASS_STREAM_DECODE | BASS_STREAM_THREADS);
    if (!chan)
        return "the output cannot be decoded (error " + std::to_string(BASS_ErrorGetCode()) + ")";
    BASS_CHANNELINFO info;
    BASS_ChannelGetInfo(chan, &info);
    TFedPcm got;
    got.Rate = info.freq;
    got.Channels = info.chans;
    // Must be set before the first Add. A lossy output never matches bit for bit, so it is not
    // hashed.
    got.HashAudio = fed.HashAudio && IsLosslessOutput(mode);
    std::vector<std::uint8_t> buffer(1 << 18);
    while (BASS_ChannelIsActive(chan)) {
        const DWORD n = BASS_ChannelGetData(chan, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == static_cast<DWORD>(-1)) break;
        got.Add(buffer.data(), n);
    }
    // An error above only ends the loop; whether the output is damaged is asked here, while the
    // channel still exists.
    const bool damaged = BASS_ChannelIsDamaged(chan);
    BASS_StreamFree(chan);
    if (damaged) return "the output does not decode to its end";
    if (got.Rate == 0 || got.Channels == 0 || fed.Rate == 0) return "the output holds no audio";

    // Compared at the output's rate, as an encoder may resample.
    const double fedFrames =
        static_cast<double>(fed.Frames()) * got.Rate / static_cast<double>(fed.Rate);
    // Ten seconds at 44100 Hz are 441000 frames, so 480000 are expected from an output at 48000
    // Hz. The extra 1.0 below absorbs the fraction this conversion can leave.
    const double diff = static_cast<double>(got.Frames()) - fedFrames;
    if (std::fabs(diff) > static_cast<double>(LengthTolerance(mode)) + 1.0)
        return "the output's length (" + std::to_string(got.Frames()) +
               " samples) differs from the source's (" + std::to_string(std::llround(fedFrames)) +
               ")";
    // After a change of rate or channels the bytes differ even in a good output, so then only the
    // length is compared.
    if (got.HashAudio && got.Rate == fed.Rate && got.Channels == fed.Channels &&
        got.Digest.Hex() != fed.Digest.Hex())
        return "the output's audio differs from the source's";
    return "";
}

} // namespace zelvic
