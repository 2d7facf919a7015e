#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

struct SwrContext;

namespace zelvic::bass {

// A channel layout for count channels: the usual one for that count.
AVChannelLayout DefaultLayout(int channels);

// Converts PCM between sample formats, rates and channel layouts (swresample).
class TPcmConverter {
  public:
    TPcmConverter() = default;
    ~TPcmConverter();
    TPcmConverter(const TPcmConverter&) = delete;
    TPcmConverter& operator=(const TPcmConverter&) = delete;

    // False when swresample refuses the pair of formats.
    bool Setup(AVSampleFormat inFmt, int inRate, const AVChannelLayout& inLayout,
               AVSampleFormat outFmt, int outRate, const AVChannelLayout& outLayout);
    bool IsSetUp() const { return FSwr != nullptr; }
    bool InputIs(AVSampleFormat fmt, int rate, const AVChannelLayout& layout) const;
    // True when input and output differ in rate or channels (worth a log line).
    bool Remixes() const;

    // Converts count input sample frames (one pointer per plane, or one for packed
    // formats); nullptr/0 drains what the resampler still holds. The result stays
    // valid until the next call: Output() planes and the returned frame count
    // (negative on failure).
    int Convert(const std::uint8_t* const* in, int count);
    std::uint8_t** Output() const { return FOut; }
    int OutChannels() const { return FOutLayout.nb_channels; }
    AVSampleFormat OutFormat() const { return FOutFmt; }

  private:
    void Release();

    SwrContext* FSwr = nullptr;
    AVSampleFormat FInFmt = AV_SAMPLE_FMT_NONE, FOutFmt = AV_SAMPLE_FMT_NONE;
    int FInRate = 0, FOutRate = 0;
    AVChannelLayout FInLayout{}, FOutLayout{};
    std::uint8_t** FOut = nullptr;
    int FOutCapacity = 0;
};

} // namespace zelvic::bass
