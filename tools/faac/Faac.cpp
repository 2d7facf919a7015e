// faac: a command-line AAC encoder compatible with the options of the classic
// faac tool that the converter uses, built on FFmpeg's native AAC encoder.
//
//   faac [-q N | -b KBPS] [-c HZ] [-w] [-o FILE] INPUT
//
// INPUT is a WAV file, or "-" for a WAV stream on standard input (its sizes may
// be the "unknown length" maximums). The output is raw AAC with ADTS headers, or
// an MP4 container with -w.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

// The ranges and the quality table repeat numbers held in ParseArguments and StereoKbps, so a
// change there needs the same change here.
const char* const kUsage =
    "Usage: faac [options] INPUT\n"
    "Encodes a WAV file (INPUT, or - for standard input) to AAC (LC).\n"
    "\n"
    "Options:\n"
    "  -q N      quality, 10 to 500 (default 100)\n"
    "  -b KBPS   average bit rate in kbit/s for all channels (instead of -q)\n"
    "  -c HZ     bandwidth: highest frequency kept\n"
    "  -w        write an MP4 container (.m4a, .m4b: iTunes flavour)\n"
    "  -o FILE   output file (default: INPUT with .aac, or .m4a with -w);\n"
    "            - writes raw AAC to standard output\n"
    "  -h        this help\n"
    "\n"
    "Quality to bit rate (stereo; mono takes half, more channels proportionally more):\n"
    "  -q 10 ~30 kbps, 50 ~70, 100 ~130, 150 ~180, 200 ~215, 250 ~235, 300 ~255,\n"
    "  350 ~270, 400 ~280, 450 ~290, 500 ~305; values between are interpolated.\n"
    "  The encoder caps the rate at what the sample rate allows.\n";

// Zero means "not given" for two fields: without BitrateKbps the rate comes from Quality, and
// without Cutoff the encoder picks its own bandwidth. An Output or Input of "-" means a standard
// stream.
struct TOptions {
    int Quality = 100;
    int BitrateKbps = 0;
    int Cutoff = 0;
    bool Mp4 = false;
    std::string Output;
    std::string Input;
};

// The output being written; a failed run removes it rather than leave half a file.
std::string gPartialOutput;

// Ends the process with exit code 1. std::exit does not unwind the stack, so TEncoder's destructor
// does not run on this path, and removing the unfinished output has to happen here.
[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "faac: %s\n", message.c_str());
    if (!gPartialOutput.empty()) std::remove(gPartialOutput.c_str());
    std::exit(1);
}

std::string ErrText(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return text;
}

int ParseNumber(const std::string& option, const std::string& text, int low, int high) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would make
    // a good number look bad.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test, because strtol then stops at the terminator just as it does
    // after a full number. "12x" fails because end points at the x.
    if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high)
        Die("option " + option + " needs a number from " + std::to_string(low) + " to " +
            std::to_string(high) + ", not \"" + text + "\"");
    return static_cast<int>(v);
}

// Walks the arguments once. A repeated option overwrites the earlier value, while a second input
// is an error. The result has both Input and Output filled in, since Die and the help text do not
// return.
TOptions ParseArguments(int argc, char** argv) {
    TOptions o;
    bool haveInput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        // "-" alone is the standard input name, so it has to be caught before the option checks.
        // An empty argument also counts as the input, which keeps a[0] from being read on it.
        if (a == "-" || a.empty() || a[0] != '-') {
            if (haveInput)
                Die("more than one input (\"" + o.Input + "\" and \"" + a +
                    "\"); the output name goes after -o");
            o.Input = a;
            haveInput = true;
            continue;
        }
        if (a == "-w") {
            o.Mp4 = true;
            continue;
        }
        // Options with a value take it attached ("-q100") or as the next argument.
        const std::string name = a.substr(0, 2);
        // Checked before a value is taken, so an unknown option does not swallow the next
        // argument. "-wx" ends here too, as -w takes no value and was matched in full above.
        if (name != "-q" && name != "-b" && name != "-c" && name != "-o")
            Die("unknown option \"" + a + "\" (see faac -h)");
        std::string value;
        // The next argument is taken whatever it looks like, so "-o -" gives "-" as the output
        // name.
        if (a.size() > 2)
            value = a.substr(2);
        else if (i + 1 < argc)
            value = argv[++i];
        else
            Die("option " + name + " needs a value");
        if (name == "-q")
            o.Quality = ParseNumber(name, value, 10, 500);
        else if (name == "-b")
            o.BitrateKbps = ParseNumber(name, value, 8, 1536);
        else if (name == "-c")
            o.Cutoff = ParseNumber(name, value, 1000, 48000);
        else
            o.Output = value;
    }
    if (!haveInput) Die("no input file (use - for standard input; see faac -h)");
    if (o.Output.empty()) {
        if (o.Input == "-") Die("reading standard input needs an output file (-o FILE)");
        const auto dot = o.Input.find_last_of('.');
        const auto slash = o.Input.find_last_of('/');
        // A dot counts as the start of an extension when it comes after the last slash:
        // "a.b/song.wav" gives "a.b/song", while "a.b/song" keeps its whole name and becomes
        // "a.b/song.aac".
        const std::string stem =
            dot != std::string::npos && (slash == std::string::npos || dot > slash)
                ? o.Input.substr(0, dot)
                : o.Input;
        o.Output = stem + (o.Mp4 ? ".m4a" : ".aac");
    }
    // The MP4 muxer goes back to fill in sizes when it finishes, which a pipe does not allow.
    if (o.Mp4 && o.Output == "-") Die("an MP4 container cannot be written to standard output");
    return o;
}

// Stereo bit rate in kbit/s for a faac quality, by the table in the usage text.
double StereoKbps(int quality) {
    static const int kPoints[][2] = {{10, 30},   {50, 70},   {100, 130}, {150, 180},
                                     {200, 215}, {250, 235}, {300, 255}, {350, 270},
                                     {400, 280}, {450, 290}, {500, 305}};
    const int n = static_cast<int>(std::size(kPoints));
    // Qualities outside the table take its end values, so the loop can rely on a point below.
    if (quality <= kPoints[0][0]) return kPoints[0][1];
    for (int i = 1; i < n; ++i) {
        if (quality <= kPoints[i][0]) {
            // Linear between two neighbouring points. Quality 120 lies 20 of 50 steps from 100 to
            // 150, so t is 0.4 and the rate is 130 + 0.4 * 50 = 150 kbit/s.
            const double t =
                double(quality - kPoints[i - 1][0]) / (kPoints[i][0] - kPoints[i - 1][0]);
            return kPoints[i - 1][1] + t * (kPoints[i][1] - kPoints[i - 1][1]);
        }
    }
    return kPoints[n - 1][1];
}

// The sample rate the encoder takes that is nearest to rate, preferring higher.
int SupportedRate(const AVCodec* codec, int rate) {
    // The first pass returns an exact match or remembers the smallest rate above the input, so
    // nothing is lost by resampling down. If the list offers 44100 and 48000, an input of 45000
    // gets 48000, although 44100 is closer.
    int best = 0;
    for (const int* r = codec->supported_samplerates; r && *r; ++r) {
        if (*r == rate) return rate;
        if (*r > rate && (best == 0 || *r < best)) best = *r;
    }
    if (best) return best;
    // Reached when no listed rate is as high as the input: the highest one is taken. Without a
    // list, best stays 0 and the input rate is returned for the encoder to judge.
    for (const int* r = codec->supported_samplerates; r && *r; ++r)
        best = std::max(best, *r);
    return best ? best : rate;
}

// The input's layout when the encoder takes it, else the usual one for the count,
// else stereo.
AVChannelLayout SupportedLayout(const AVCodec* codec, const AVChannelLayout& in) {
    AVChannelLayout wanted{};
    // A native layout names its speakers and can be copied. For other orders just the count is
    // used, to pick the default arrangement.
    if (in.order == AV_CHANNEL_ORDER_NATIVE)
        av_channel_layout_copy(&wanted, &in);
    else
        av_channel_layout_default(&wanted, in.nb_channels);
    for (const AVChannelLayout* l = codec->ch_layouts; l && l->nb_channels; ++l)
        if (av_channel_layout_compare(l, &wanted) == 0) return wanted;
    // A native layout can be refused while the default for the same channel count is accepted, so
    // that is tried before the channels are mixed to stereo.
    av_channel_layout_uninit(&wanted);
    av_channel_layout_default(&wanted, in.nb_channels);
    for (const AVChannelLayout* l = codec->ch_layouts; l && l->nb_channels; ++l)
        if (av_channel_layout_compare(l, &wanted) == 0) return wanted;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    return stereo;
}

// One run from WAV to AAC. Samples pass from decoder to resampler to FIFO to encoder to muxer, and
// each stage pushes its output straight into the next. The FIFO is there because decoded blocks
// come in whatever size the input gives, while the encoder wants fixed frames.
class TEncoder {
  public:
    // Works from any state of setup, because the FFmpeg free functions accept null pointers and
    // the two that would not are guarded. The file has to be closed before the context that holds
    // its pointer is freed.
    ~TEncoder() {
        av_packet_free(&FPacket);
        av_frame_free(&FFrame);
        av_frame_free(&FInFrame);
        if (FFifo) av_audio_fifo_free(FFifo);
        swr_free(&FSwr);
        avcodec_free_context(&FEnc);
        avcodec_free_context(&FDec);
        avformat_close_input(&FIn);
        if (FOut) {
            if (!(FOut->oformat->flags & AVFMT_NOFILE)) avio_closep(&FOut->pb);
            avformat_free_context(FOut);
        }
    }

    // The order is fixed: OpenOutput derives the encoder's rate and layout from the opened
    // decoder, and Encode uses what both have set up.
    void Run(const TOptions& o) {
        OpenInput(o.Input);
        OpenOutput(o);
        Encode();
    }

  private:
    void OpenInput(const std::string& input) {
        // The "file:" prefix keeps a name with a colon in it, such as "a:b.wav", from being read
        // as a protocol.
        const std::string url = input == "-" ? "pipe:0" : "file:" + input;
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "protocol_whitelist", "file,pipe", 0);
        // The WAV format is named outright, so FFmpeg does not guess another container from the
        // content.
        const int rc = avformat_open_input(&FIn, url.c_str(), av_find_input_format("wav"), &opts);
        av_dict_free(&opts);
        if (rc < 0) {
            FIn = nullptr;
            Die((input == "-" ? std::string("standard input") : "\"" + input + "\"") +
                " is not a readable WAV file (" + ErrText(rc) + ")");
        }
        if (FIn->nb_streams < 1 || FIn->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            Die("the WAV input has no audio");
        const AVCodecParameters* par = FIn->streams[0]->codecpar;
        const AVCodec* dec = avcodec_find_decoder(par->codec_id);
        if (!dec) Die("the WAV input uses a sample format this encoder does not read");
        FDec = avcodec_alloc_context3(dec);
        if (!FDec || avcodec_parameters_to_context(FDec, par) < 0 ||
            avcodec_open2(FDec, dec, nullptr) < 0)
            Die("cannot read the WAV input's samples");
        if (FDec->sample_rate <= 0 || FDec->ch_layout.nb_channels <= 0)
            Die("the WAV input has no valid format");
    }

    void OpenOutput(const TOptions& o) {
        const AVCodec* enc = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!enc) Die("FFmpeg has no AAC encoder");
        FEnc = avcodec_alloc_context3(enc);
        if (!FEnc) Die("out of memory");
        FEnc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        FEnc->sample_rate = SupportedRate(enc, FDec->sample_rate);
        FEnc->ch_layout = SupportedLayout(enc, FDec->ch_layout);
        FEnc->profile = FF_PROFILE_AAC_LOW;
        const int channels = FEnc->ch_layout.nb_channels;
        // The table holds stereo rates, so they scale by channels / 2: quality 100 gives 130
        // kbit/s for stereo and 65 for mono. A rate from -b is for all channels and is not scaled.
        const double kbps =
            o.BitrateKbps > 0 ? o.BitrateKbps : StereoKbps(o.Quality) * channels / 2.0;
        // The encoder's own ceiling: 6144 bits per channel per 1024-sample frame.
        const double ceiling = 6144.0 * FEnc->sample_rate / 1024.0 * channels;
        FEnc->bit_rate = static_cast<std::int64_t>(std::min(kbps * 1000.0, ceiling));
        // No frequency above half the sample rate exists in the signal, so a larger request is
        // lowered to that.
        if (o.Cutoff > 0) FEnc->cutoff = std::min(o.Cutoff, FEnc->sample_rate / 2);
        FEnc->time_base = AVRational{1, FEnc->sample_rate};

        const std::string ext = o.Output.size() > 4 ? o.Output.substr(o.Output.size() - 4) : "";
        const char* muxer = !o.Mp4                                              ? "adts"
                            : (ext == ".m4a" || ext == ".m4b" || ext == ".M4A") ? "ipod"
                                                                                : "mp4";
        if (avformat_alloc_output_context2(&FOut, nullptr, muxer, nullptr) < 0 || !FOut)
            Die("out of memory");
        // Must be set before the encoder is opened: containers such as MP4 keep the codec setup in
        // their header, not in the stream.
        if (FOut->oformat->flags & AVFMT_GLOBALHEADER) FEnc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(FEnc, enc, nullptr);
        if (rc < 0) Die("the AAC encoder refused the format (" + ErrText(rc) + ")");
        AVStream* st = avformat_new_stream(FOut, nullptr);
        if (!st || avcodec_parameters_from_context(st->codecpar, FEnc) < 0) Die("out of memory");
        // A suggestion to the muxer. Writing the header may replace it, which is why Send rescales
        // every packet's times.
        st->time_base = FEnc->time_base;
        const std::string url = o.Output == "-" ? "pipe:1" : "file:" + o.Output;
        rc = avio_open(&FOut->pb, url.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) Die("cannot create \"" + o.Output + "\" (" + ErrText(rc) + ")");
        rc = avformat_write_header(FOut, nullptr);
        if (rc < 0) Die("cannot write \"" + o.Output + "\" (" + ErrText(rc) + ")");
        FOutputName = o.Output;
        // From here Die deletes the file. Standard output has no file to delete.
        if (o.Output != "-") gPartialOutput = o.Output;

        AVChannelLayout inLayout{};
        // A WAV header may give just a channel count. The resampler needs real positions to map
        // from, so the default layout for the count is used.
        if (FDec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, FDec->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&inLayout, &FDec->ch_layout);
        rc = swr_alloc_set_opts2(&FSwr, &FEnc->ch_layout, FEnc->sample_fmt, FEnc->sample_rate,
                                 &inLayout, FDec->sample_fmt, FDec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        if (rc < 0 || swr_init(FSwr) < 0) Die("cannot convert the input's samples for the encoder");
        // Opening the encoder sets frame_size, so the FIFO cannot be made earlier. Its size is a
        // starting value, as it grows when more is written.
        FFifo = av_audio_fifo_alloc(FEnc->sample_fmt, channels, FEnc->frame_size);
        FFrame = av_frame_alloc();
        FInFrame = av_frame_alloc();
        FPacket = av_packet_alloc();
        if (!FFifo || !FFrame || !FInFrame || !FPacket) Die("out of memory");
    }

    void Encode() {
        AVPacket* in = av_packet_alloc();
        if (!in) Die("out of memory");
        int rc;
        while ((rc = av_read_frame(FIn, in)) >= 0) {
            if (in->stream_index == 0) Decode(in);
            av_packet_unref(in);
        }
        av_packet_free(&in);
        if (rc != AVERROR_EOF) Die("reading the input failed (" + ErrText(rc) + ")");
        // Each stage may hold samples back, so they are emptied in the order of the data: decoder,
        // resampler, FIFO, encoder. A stage emptied too early would miss what the one before it
        // still gives out. The trailer comes last because no packet may follow it.
        Decode(nullptr);
        Convert(nullptr, 0);
        Flush(true);
        Send(nullptr);
        rc = av_write_trailer(FOut);
        if (rc < 0 || (FOut->pb && FOut->pb->error < 0))
            Die("writing \"" + FOutputName + "\" failed");
        // Buffered data may reach the disk just now, so a full disk can show up at the close and
        // not before.
        if (!(FOut->oformat->flags & AVFMT_NOFILE) && avio_closep(&FOut->pb) < 0)
            Die("writing \"" + FOutputName + "\" failed");
        // Checked after the file is closed, and before the name is cleared, so Die still removes
        // the empty output.
        if (FSamples == 0) Die("the input holds no audio");
        gPartialOutput.clear();
    }

    // A null packet tells the decoder that the input has ended. The loop takes every frame that is
    // ready, which leaves the decoder able to accept the next packet.
    void Decode(const AVPacket* packet) {
        if (avcodec_send_packet(FDec, packet) < 0 && packet)
            Die("the input's samples cannot be read");
        while (avcodec_receive_frame(FDec, FInFrame) >= 0) {
            FSamples += FInFrame->nb_samples;
            Convert(const_cast<const std::uint8_t**>(FInFrame->extended_data),
                    FInFrame->nb_samples);
            av_frame_unref(FInFrame);
        }
    }

    void Convert(const std::uint8_t** data, int count) {
        // An upper bound that includes samples the resampler still holds, so the buffer is large
        // enough for both. With no input and nothing held it is 0 and there is nothing to do.
        const int room = swr_get_out_samples(FSwr, count);
        if (room <= 0) return;
        std::uint8_t** out = nullptr;
        if (av_samples_alloc_array_and_samples(&out, nullptr, FEnc->ch_layout.nb_channels, room,
                                               FEnc->sample_fmt, 0) < 0)
            Die("out of memory");
        const int n = swr_convert(FSwr, out, room, data, count);
        if (n > 0) av_audio_fifo_write(FFifo, reinterpret_cast<void**>(out), n);
        // Two blocks were allocated: the samples, which start at out[0], and the array of channel
        // pointers. The samples go first, as their address is stored in the array.
        av_freep(&out[0]);
        av_freep(&out);
        if (n < 0) Die("converting the samples failed");
        Flush(false);
    }

    // Encodes whole frames from the FIFO; at the end also the last partial one.
    void Flush(bool final) {
        // With frames of 1024 and 2500 samples waiting, two frames go out and 452 stay for the
        // next call. The final call sends those 452 as a short frame, which the encoder accepts as
        // the last one.
        while (av_audio_fifo_size(FFifo) >= FEnc->frame_size ||
               (final && av_audio_fifo_size(FFifo) > 0)) {
            const int n = std::min(av_audio_fifo_size(FFifo), FEnc->frame_size);
            // The encoder may still hold the previous buffer, so the frame lets go of it and gets
            // a new one. This also clears the fields, so all of them are set again.
            av_frame_unref(FFrame);
            FFrame->nb_samples = n;
            FFrame->format = FEnc->sample_fmt;
            FFrame->sample_rate = FEnc->sample_rate;
            av_channel_layout_copy(&FFrame->ch_layout, &FEnc->ch_layout);
            if (av_frame_get_buffer(FFrame, 0) < 0) Die("out of memory");
            av_audio_fifo_read(FFifo, reinterpret_cast<void**>(FFrame->data), n);
            // Time is counted in samples, matching the encoder's time base of 1 / sample_rate:
            // frames start at 0, 1024, 2048 and so on.
            FFrame->pts = FNextPts;
            FNextPts += n;
            Send(FFrame);
        }
    }

    void Send(AVFrame* frame) {
        if (avcodec_send_frame(FEnc, frame) < 0) Die("the AAC encoder failed");
        for (;;) {
            const int rc = avcodec_receive_packet(FEnc, FPacket);
            // EAGAIN means the encoder wants more input before it gives another packet; EOF comes
            // once it has been emptied after a null frame. Neither is a failure.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) Die("the AAC encoder failed");
            FPacket->stream_index = 0;
            av_packet_rescale_ts(FPacket, FEnc->time_base, FOut->streams[0]->time_base);
            // Takes over the packet's data and leaves FPacket blank, so it can be used again
            // without an unref.
            if (av_interleaved_write_frame(FOut, FPacket) < 0)
                Die("writing \"" + FOutputName + "\" failed");
        }
    }

    AVFormatContext* FIn = nullptr;
    AVFormatContext* FOut = nullptr;
    AVCodecContext* FDec = nullptr;
    AVCodecContext* FEnc = nullptr;
    SwrContext* FSwr = nullptr;
    AVAudioFifo* FFifo = nullptr;
    AVFrame* FFrame = nullptr;
    AVFrame* FInFrame = nullptr;
    AVPacket* FPacket = nullptr;
    std::int64_t FNextPts = 0;
    std::int64_t FSamples = 0;
    std::string FOutputName;
};

} // namespace

int main(int argc, char** argv) {
    const TOptions options = ParseArguments(argc, argv);
    // Errors are reported in our own words below.
    av_log_set_level(AV_LOG_QUIET);
    {
        TEncoder encoder;
        encoder.Run(options);
    }
    return 0;
}
