/*
 * Encodes 16-bit PCM to WMA in an ASF file. Write converts the input to planar float at the
 * encoder's rate and channel count and queues it in a FIFO, from which EncodeFifo cuts frames of
 * the size the encoder wants and Send passes the resulting packets to the muxer. Close has to
 * empty these stages in the same order before the trailer is written. A failure is remembered in
 * FFailed, after which Write refuses data and Close skips the final encoding but still closes the
 * file.
 */
#include "engine/bass/WmaEncoder.h"

#include <cerrno>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
}

#include "engine/bass/Bass.h"
#include "engine/bass/LayerLog.h"

namespace zelvic::bass {

namespace {

// The rates WMA encoders have always offered.
constexpr int kCandidateRates[] = {32000,  40000,  48000,  64000,  80000, 96000,
                                   128000, 160000, 192000, 256000, 320000};

// The time base of one sample frame lets timestamps be plain sample counts. Returns nullptr when
// out of memory; the caller frees the context.
AVCodecContext* MakeContext(const AVCodec* codec, int rate, int channels, int bitrate) {
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = rate;
    c->ch_layout = DefaultLayout(channels);
    c->bit_rate = bitrate;
    c->time_base = AVRational{1, rate};
    return c;
}

} // namespace

// Finds the usable bit rates by opening the encoder with each candidate and keeping those it
// accepts, in ascending order. The list is empty without a WMA encoder or for a rate or channel
// count that is not positive.
std::vector<std::uint32_t> ProbeWmaRates(int rate, int channels) {
    std::vector<std::uint32_t> rates;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec || rate <= 0 || channels <= 0) return rates;
    for (const int candidate : kCandidateRates) {
        AVCodecContext* c = MakeContext(codec, rate, channels, candidate);
        if (c && avcodec_open2(c, codec, nullptr) >= 0)
            rates.push_back(static_cast<std::uint32_t>(candidate));
        avcodec_free_context(&c);
    }
    return rates;
}

std::unique_ptr<TWmaEncoder> TWmaEncoder::Open(int rate, int channels, int bitrate,
                                               const std::string& file, int& error) {
    std::unique_ptr<TWmaEncoder> e(new TWmaEncoder);
    error = e->OpenFile(rate, channels, bitrate, file);
    if (error != BASS_OK) {
        // Set before Close so that it does not try to drain an encoder whose FIFO or frame may not
        // exist yet.
        e->FFailed = true;
        e->Close();
        return nullptr;
    }
    return e;
}

TWmaEncoder::~TWmaEncoder() {
    Close();
    av_packet_free(&FPacket);
    av_frame_free(&FFrame);
    if (FFifo) av_audio_fifo_free(FFifo);
    avcodec_free_context(&FCodec);
    if (FFormat) {
        avio_closep(&FFormat->pb);
        avformat_free_context(FFormat);
    }
}

int TWmaEncoder::OpenFile(int rate, int channels, int bitrate, const std::string& file) {
    FFileName = file;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec) return BASS_ERROR_CODEC;
    if (rate <= 0 || channels <= 0 || bitrate <= 0) return BASS_ERROR_ILLPARAM;
    FCodec = MakeContext(codec, rate, channels, bitrate);
    if (!FCodec) return BASS_ERROR_MEM;
    if (avformat_alloc_output_context2(&FFormat, nullptr, "asf", nullptr) < 0 || !FFormat)
        return BASS_ERROR_MEM;
    // Has to be set before the codec is opened, since the global header is produced then and
    // copied to the stream's parameters below.
    if (FFormat->oformat->flags & AVFMT_GLOBALHEADER) FCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The encoder refuses rates and channel counts it cannot take.
    if (avcodec_open2(FCodec, codec, nullptr) < 0) return BASS_ERROR_FORMAT;
    AVStream* st = avformat_new_stream(FFormat, nullptr);
    if (!st) return BASS_ERROR_MEM;
    st->time_base = FCodec->time_base;
    if (avcodec_parameters_from_context(st->codecpar, FCodec) < 0) return BASS_ERROR_MEM;
    // The "file:" prefix keeps a name containing a colon from being taken for another protocol.
    if (avio_open(&FFormat->pb, ("file:" + file).c_str(), AVIO_FLAG_WRITE) < 0)
        return BASS_ERROR_FILEOPEN;
    if (avformat_write_header(FFormat, nullptr) < 0) return BASS_ERROR_FILEOPEN;
    FHeaderWritten = true;

    FFifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, FCodec->frame_size);
    FFrame = av_frame_alloc();
    FPacket = av_packet_alloc();
    if (!FFifo || !FFrame || !FPacket) return BASS_ERROR_MEM;
    FFrame->nb_samples = FCodec->frame_size;
    FFrame->format = FCodec->sample_fmt;
    FFrame->sample_rate = rate;
    if (av_channel_layout_copy(&FFrame->ch_layout, &FCodec->ch_layout) < 0 ||
        av_frame_get_buffer(FFrame, 0) < 0)
        return BASS_ERROR_MEM;
    return SetInput(rate, channels) ? BASS_OK : BASS_ERROR_FORMAT;
}

bool TWmaEncoder::SetInput(int rate, int channels) {
    if (!FCodec || rate <= 0 || channels <= 0) return false;
    const AVChannelLayout in = DefaultLayout(channels);
    FInChannels = channels;
    if (rate != FCodec->sample_rate || channels != FCodec->ch_layout.nb_channels)
        LayerLog("WMA encoder: converting " + std::to_string(rate) + " Hz, " +
                 std::to_string(channels) + " channels to " + std::to_string(FCodec->sample_rate) +
                 " Hz, " + std::to_string(FCodec->ch_layout.nb_channels) + " channels");
    return FConverter.Setup(AV_SAMPLE_FMT_S16, rate, in, AV_SAMPLE_FMT_FLTP, FCodec->sample_rate,
                            FCodec->ch_layout);
}

bool TWmaEncoder::Write(const std::uint8_t* data, std::size_t bytes) {
    if (FFailed || FClosed) return false;
    const std::uint8_t* planes[1] = {data};
    const int n = FConverter.Convert(planes, static_cast<int>(bytes / (2 * FInChannels)));
    if (n < 0 || av_audio_fifo_write(FFifo, reinterpret_cast<void**>(FConverter.Output()), n) < n) {
        FFailed = true;
        return false;
    }
    return EncodeFifo(false);
}

// Encodes one frame, or with nullptr starts the final drain, and writes every packet that is
// ready. EAGAIN means the encoder wants more input and EOF that it is empty; both are the normal
// way out. Fetching until then leaves the encoder ready for the next frame.
bool TWmaEncoder::Send(AVFrame* frame) {
    if (avcodec_send_frame(FCodec, frame) < 0) return false;
    for (;;) {
        const int rc = avcodec_receive_packet(FCodec, FPacket);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        FPacket->stream_index = 0;
        // The muxer may have chosen its own time base when the header was written: in
        // milliseconds, timestamp 44100 at 44100 Hz becomes 1000.
        av_packet_rescale_ts(FPacket, FCodec->time_base, FFormat->streams[0]->time_base);
        if (av_interleaved_write_frame(FFormat, FPacket) < 0) return false;
    }
}

// With a frame size of 2048 and 5000 samples per channel queued, two frames are encoded and 904
// samples wait for the next Write. When final is set, those 904 are sent too, followed by 1144 of
// silence.
bool TWmaEncoder::EncodeFifo(bool final) {
    const int frameSize = FCodec->frame_size;
    while (av_audio_fifo_size(FFifo) >= frameSize || (final && av_audio_fifo_size(FFifo) > 0)) {
        // The encoder may still hold a reference to the previous frame's buffer, which must not be
        // overwritten; a new buffer is made in that case.
        if (av_frame_make_writable(FFrame) < 0) return !(FFailed = true);
        const int n = av_audio_fifo_read(FFifo, reinterpret_cast<void**>(FFrame->data), frameSize);
        // The encoder takes whole frames only: the last one is padded with silence.
        if (n < frameSize)
            av_samples_set_silence(FFrame->data, n, frameSize - n, FCodec->ch_layout.nb_channels,
                                   FCodec->sample_fmt);
        FFrame->pts = FNextPts;
        FNextPts += frameSize;
        if (!Send(FFrame)) {
            LayerLog("WMA encoder: writing " + FFileName + " failed");
            return !(FFailed = true);
        }
    }
    return true;
}

bool TWmaEncoder::Close() {
    if (FClosed) return !FFailed;
    // Set first, so a second call, such as the destructor's, returns the same result without
    // writing the trailer twice.
    FClosed = true;
    if (FHeaderWritten && !FFailed) {
        const int n = FConverter.IsSetUp() ? FConverter.Convert(nullptr, 0) : 0;
        if (n > 0) av_audio_fifo_write(FFifo, reinterpret_cast<void**>(FConverter.Output()), n);
        // The order matters: queued samples, then the packets the encoder holds back, then the
        // trailer, which is skipped if an earlier step fails.
        if (!EncodeFifo(true) || !Send(nullptr) || av_write_trailer(FFormat) < 0) FFailed = true;
    }
    if (FFormat && FFormat->pb) {
        // Buffered data may fail to reach the disk only now, and the error is kept in the I/O
        // context, so it is read before closing frees that context.
        avio_flush(FFormat->pb);
        if (FFormat->pb->error < 0) FFailed = true;
        if (avio_closep(&FFormat->pb) < 0) FFailed = true;
    }
    return !FFailed;
}

} // namespace zelvic::bass
