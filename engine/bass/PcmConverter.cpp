/*
 * Wraps one swresample context and an output buffer that is reused and grows on demand. Setup
 * fixes the input and output formats and has to succeed before Convert, which returns -1 without a
 * context. A new Setup first releases the old context and buffer, so samples still held by the
 * resampler are lost unless they were drained before.
 */
#include "engine/bass/PcmConverter.h"

extern "C" {
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace zelvic::bass {

AVChannelLayout DefaultLayout(int channels) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

TPcmConverter::~TPcmConverter() {
    Release();
}

void TPcmConverter::Release() {
    swr_free(&FSwr);
    if (FOut) {
        // One allocation holds the samples of all planes and starts at FOut[0]; it is freed before
        // the pointer array that leads to it.
        av_freep(&FOut[0]);
        av_freep(&FOut);
    }
    FOutCapacity = 0;
    av_channel_layout_uninit(&FInLayout);
    av_channel_layout_uninit(&FOutLayout);
}

bool TPcmConverter::Setup(AVSampleFormat inFmt, int inRate, const AVChannelLayout& inLayout,
                          AVSampleFormat outFmt, int outRate, const AVChannelLayout& outLayout) {
    Release();
    // Layouts without a known order (some WAV and raw streams) are taken in the
    // usual order for their channel count, so swresample can mix them.
    AVChannelLayout in{}, out{};
    if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC)
        in = DefaultLayout(inLayout.nb_channels);
    else
        av_channel_layout_copy(&in, &inLayout);
    if (outLayout.order == AV_CHANNEL_ORDER_UNSPEC)
        out = DefaultLayout(outLayout.nb_channels);
    else
        av_channel_layout_copy(&out, &outLayout);
    int rc = swr_alloc_set_opts2(&FSwr, &out, outFmt, outRate, &in, inFmt, inRate, 0, nullptr);
    if (rc >= 0) rc = swr_init(FSwr);
    if (rc < 0) {
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        swr_free(&FSwr);
        return false;
    }
    // Remember the caller's layouts so InputIs compares like with like.
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    av_channel_layout_copy(&FInLayout, &inLayout);
    av_channel_layout_copy(&FOutLayout, &outLayout);
    FInFmt = inFmt;
    FOutFmt = outFmt;
    FInRate = inRate;
    FOutRate = outRate;
    return true;
}

bool TPcmConverter::InputIs(AVSampleFormat fmt, int rate, const AVChannelLayout& layout) const {
    return FSwr && fmt == FInFmt && rate == FInRate &&
           av_channel_layout_compare(&layout, &FInLayout) == 0;
}

bool TPcmConverter::Remixes() const {
    return FInRate != FOutRate || FInLayout.nb_channels != FOutLayout.nb_channels;
}

int TPcmConverter::Convert(const std::uint8_t* const* in, int count) {
    if (!FSwr) return -1;
    // An upper bound that includes samples still held by the resampler: 1024 frames from 44100 to
    // 48000 Hz need room for at least 1115.
    const int needed = swr_get_out_samples(FSwr, count);
    if (needed < 0) return -1;
    if (needed > FOutCapacity) {
        if (FOut) {
            av_freep(&FOut[0]);
            av_freep(&FOut);
        }
        // Cleared before allocating, so that a failed allocation does not leave a capacity without
        // a buffer.
        FOutCapacity = 0;
        if (av_samples_alloc_array_and_samples(&FOut, nullptr, FOutLayout.nb_channels, needed,
                                               FOutFmt, 0) < 0)
            return -1;
        FOutCapacity = needed;
    }
    // Returns before FOut is used, since it may still be null when no output has been needed yet.
    if (needed == 0) return 0;
    return swr_convert(FSwr, FOut, FOutCapacity, const_cast<const std::uint8_t**>(in), count);
}

} // namespace zelvic::bass
