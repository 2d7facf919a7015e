#include "engine/bass/DecodeStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "base/Ascii.h"
#include "engine/bass/Bass.h"
#include "engine/bass/LayerLog.h"

namespace zelvic::bass {

namespace {

// Recognising a source: FFmpeg's stream analysis reads at most this much and this
// long of the stream (its defaults, fixed here on purpose).
constexpr std::int64_t kProbeBytes = 5'000'000;
constexpr std::int64_t kProbeMicroseconds = 5'000'000;
// Opening reads headers and tags whole (a large cover picture), within this bound.
constexpr std::int64_t kHeaderBytes = std::int64_t{64} << 20;
// After the header: the stream analysis and the first decoded frame. The analysis
// alone does not bound it: FFmpeg's MP3 parser reads a whole file of zeros in search
// of one frame.
constexpr std::int64_t kRecogniseBytes = 2 * kProbeBytes;
constexpr int kIoBufferBytes = 64 * 1024;
// The highest rate a source may have (eight times 96 kHz, as the fastest converters).
constexpr int kMaxSampleRate = 768'000;

// Reads a file name as FFmpeg would, without letting it pick another protocol
// from a colon in the name.
std::string FileUrl(const std::string& file) {
    return "file:" + file;
}

std::string ErrText(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return text;
}

int OpenError(int averror) {
    if (averror == AVERROR(ENOMEM)) return BASS_ERROR_MEM;
    // The file was readable a moment ago: a read error here is a short or broken file.
    if (averror == AVERROR(ENOENT) || averror == AVERROR(EACCES)) return BASS_ERROR_FILEOPEN;
    return BASS_ERROR_FILEFORM;
}

// The bytes at [at, at + n) of a descriptor, or fewer at its end.
std::string ReadAt(int fd, std::int64_t at, std::size_t n) {
    std::string bytes(n, '\0');
    const ssize_t got = at < 0 ? -1 : ::pread(fd, bytes.data(), n, static_cast<off_t>(at));
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

std::uint32_t LE32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// Where the tags at the end of a file begin (ID3v1, Lyrics3v2 and APEv2, in
// any order), else its size. FFmpeg reads a raw AAC stream to the end of the
// file and takes bytes of a tag (a picture's above all) for frames.
std::int64_t TrailingTagsStart(int fd, std::int64_t size) {
    std::int64_t end = size;
    for (int round = 0; round < 3; ++round) {
        if (const std::string v1 = ReadAt(fd, end - 128, 3); end >= 128 && v1 == "TAG") {
            end -= 128;
            continue;
        }
        if (const std::string footer = ReadAt(fd, end - 32, 32);
            end >= 32 && footer.size() == 32 && footer.starts_with("APETAGEX")) {
            const std::int64_t tag = LE32(footer, 12) + ((LE32(footer, 20) & 0x80000000u) ? 32 : 0);
            if (tag >= 32 && tag <= end) {
                end -= tag;
                continue;
            }
        }
        if (const std::string l3 = ReadAt(fd, end - 15, 15);
            end >= 15 && l3.size() == 15 && l3.substr(6) == "LYRICS200") {
            std::int64_t tag = 0;
            for (const char c : l3.substr(0, 6))
                tag = tag < 0 || c < '0' || c > '9' ? -1 : tag * 10 + (c - '0');
            if (tag >= 0 && tag + 15 <= end) {
                end -= tag + 15;
                continue;
            }
        }
        break;
    }
    return end;
}

} // namespace

// Musepack SV8 keeps its exact sample count in the stream header packet; FFmpeg
// rounds its duration to whole 73728-sample blocks. Returns 0 when not found.
std::int64_t Sv8Samples(const std::string& file) {
    std::uint8_t head[256];
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got < 4 || std::memcmp(head, "MPCK", 4) != 0) return 0;
    const std::size_t size = static_cast<std::size_t>(got);
    std::size_t pos = 4;
    // Packet sizes and counts are big-endian base-128 numbers of at most 9 bytes.
    auto number = [&](std::uint64_t& v) {
        v = 0;
        for (int i = 0; i < 9 && pos < size; ++i) {
            const std::uint8_t b = head[pos++];
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    };
    while (pos + 2 < size) {
        const std::size_t start = pos;
        const bool isHeader = head[pos] == 'S' && head[pos + 1] == 'H';
        pos += 2;
        std::uint64_t packetSize = 0;
        if (!number(packetSize) || packetSize < 3 || packetSize > size) return 0;
        if (isHeader) {
            pos += 5; // CRC and version
            std::uint64_t samples = 0, silence = 0;
            if (!number(samples) || !number(silence) || silence > samples) return 0;
            return static_cast<std::int64_t>(samples - silence);
        }
        pos = start + static_cast<std::size_t>(packetSize);
    }
    return 0;
}

std::unique_ptr<TDecodeStream> TDecodeStream::Open(const std::string& file, int& error,
                                                   std::string* detail, bool threads) {
    std::unique_ptr<TDecodeStream> s(new TDecodeStream);
    error = s->OpenFile(file, threads);
    if (error == BASS_OK) return s;
    if (detail) *detail = s->FProblem;
    return nullptr;
}

TDecodeStream::~TDecodeStream() {
    av_frame_free(&FFrame);
    av_packet_free(&FPacket);
    avcodec_free_context(&FCodec);
    avformat_close_input(&FFormat);
    if (FIo) av_freep(&FIo->buffer);
    avio_context_free(&FIo);
    if (FFd >= 0) ::close(FFd);
    av_channel_layout_uninit(&FLayout);
}

int TDecodeStream::ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* s = static_cast<TDecodeStream*>(opaque);
    if (s->FDataEnd > 0) {
        const off_t at = ::lseek(s->FFd, 0, SEEK_CUR);
        if (at < 0) return AVERROR(errno);
        if (at >= s->FDataEnd) return AVERROR_EOF;
        size = static_cast<int>(std::min<std::int64_t>(size, s->FDataEnd - at));
    }
    if (s->FReadLimit > 0) {
        const std::int64_t left = s->FReadLimit - s->FBytesRead;
        if (left <= 0) {
            s->FReadLimitHit = true;
            return AVERROR_EXIT;
        }
        size = static_cast<int>(std::min<std::int64_t>(size, left));
    }
    for (;;) {
        const ssize_t n = ::read(s->FFd, buffer, static_cast<std::size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR_EOF;
        s->FBytesRead += n;
        return static_cast<int>(n);
    }
}

std::int64_t TDecodeStream::SeekPacket(void* opaque, std::int64_t offset, int whence) {
    auto* s = static_cast<TDecodeStream*>(opaque);
    if (whence & AVSEEK_SIZE) return s->FDataEnd > 0 ? s->FDataEnd : s->FFileSize;
    const off_t at = ::lseek(s->FFd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

int TDecodeStream::OpenFile(const std::string& file, bool threads) {
    FFileName = file;
    // Decided here, as FFmpeg reports a missing file, a folder and an empty file in
    // ways that differ between demuxers. Opened without waiting, as a pipe would wait
    // for a writer; only a regular file is read.
    FFd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FFd < 0) return errno == ENOMEM ? BASS_ERROR_MEM : BASS_ERROR_FILEOPEN;
    struct stat st {};
    if (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode)) return BASS_ERROR_FILEOPEN;
    if (st.st_size == 0) return BASS_ERROR_FILEFORM;
    FFileSize = st.st_size;
    // A raw AAC stream ends where its tags begin.
    if (text::LowerAscii(file).ends_with(".aac"))
        if (const std::int64_t end = TrailingTagsStart(FFd, FFileSize); end < FFileSize)
            FDataEnd = end;

    FFormat = avformat_alloc_context();
    FPacket = av_packet_alloc();
    FFrame = av_frame_alloc();
    if (!FFormat || !FPacket || !FFrame) return BASS_ERROR_MEM;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!ioBuffer) return BASS_ERROR_MEM;
    FIo = avio_alloc_context(ioBuffer, kIoBufferBytes, 0, this, &ReadPacket, nullptr, &SeekPacket);
    if (!FIo) {
        av_free(ioBuffer);
        return BASS_ERROR_MEM;
    }
    FFormat->pb = FIo;
    FFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    // A source is outside input: playlists and similar demuxers inside it must not
    // reach the network.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set_int(&options, "probesize", kProbeBytes, 0);
    av_dict_set_int(&options, "analyzeduration", kProbeMicroseconds, 0);
    FReadLimit = kHeaderBytes;
    int rc = avformat_open_input(&FFormat, FileUrl(file).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        FFormat = nullptr; // freed by avformat_open_input
        // The demuxers ask for what a size field claims: their lack of memory is a
        // damaged header, not the machine's.
        if (rc == AVERROR(ENOMEM)) {
            FProblem = "damaged " + ContainerName() + " header";
            return BASS_ERROR_FILEFORM;
        }
        return FReadLimitHit ? BASS_ERROR_FILEFORM : OpenError(rc);
    }
    FReadLimit = FBytesRead + kRecogniseBytes;
    // Failing here is not fatal: the decoder may still find its way.
    avformat_find_stream_info(FFormat, nullptr);
    if (FReadLimitHit) return BASS_ERROR_FILEFORM;

    const AVCodec* decoder = nullptr;
    rc = av_find_best_stream(FFormat, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (rc == AVERROR_DECODER_NOT_FOUND) return BASS_ERROR_CODEC;
    if (rc < 0) return BASS_ERROR_FILEFORM;
    FStreamIndex = rc;
    for (unsigned i = 0; i < FFormat->nb_streams; ++i)
        if (static_cast<int>(i) != FStreamIndex) FFormat->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = FFormat->streams[FStreamIndex];

    FCodec = avcodec_alloc_context3(decoder);
    if (!FCodec) return BASS_ERROR_MEM;
    if (avcodec_parameters_to_context(FCodec, stream->codecpar) < 0) return BASS_ERROR_CODEC;
    FCodec->pkt_timebase = stream->time_base;
    if (threads) {
        FCodec->thread_count = 0; // FFmpeg's choice: one per core
        FCodec->thread_type = FF_THREAD_FRAME;
    }
    if (avcodec_open2(FCodec, decoder, nullptr) < 0) return BASS_ERROR_CODEC;
    FCodecName = decoder->name;
    const AVCodecDescriptor* desc = avcodec_descriptor_get(decoder->id);
    FLossless =
        desc && (desc->props & AV_CODEC_PROP_LOSSLESS) && !(desc->props & AV_CODEC_PROP_LOSSY);
    FSourceBits = stream->codecpar->bits_per_raw_sample;
    if (FSourceBits == 0 && FLossless) FSourceBits = stream->codecpar->bits_per_coded_sample;

    // The first frame fixes the output format; a file of which nothing decodes is
    // not audio we can use.
    if (!DecodeNextFrame() || FReadLimitHit || FRate <= 0 || Channels() <= 0)
        return BASS_ERROR_FILEFORM;
    // No encoder takes more, and a header that claims more is broken.
    if (FRate > kMaxSampleRate) {
        FProblem = "unsupported sample rate " + std::to_string(FRate) + " Hz";
        return BASS_ERROR_FILEFORM;
    }
    // Recognised: decoding reads on to the end.
    FReadLimit = 0;

    std::int64_t samples = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        samples = av_rescale_q_rnd(stream->duration, stream->time_base, AVRational{1, FRate},
                                   AV_ROUND_NEAR_INF);
    else if (FFormat->duration != AV_NOPTS_VALUE && FFormat->duration > 0)
        samples = av_rescale_q_rnd(FFormat->duration, AVRational{1, AV_TIME_BASE},
                                   AVRational{1, FRate}, AV_ROUND_NEAR_INF);
    if (std::strcmp(FFormat->iformat->name, "mpc8") == 0)
        if (const std::int64_t exact = Sv8Samples(file); exact > 0) samples = exact;
    // Only a stream's own count is exact; the container-wide figure is an estimate.
    FStatedExact = stream->duration != AV_NOPTS_VALUE && stream->duration > 0;
    FStatedBytes = samples > 0 ? static_cast<std::uint64_t>(samples) * FrameBytes() : 0;
    return BASS_OK;
}

std::string TDecodeStream::ContainerName() const {
    std::vector<std::uint8_t> head(4096 + AVPROBE_PADDING_SIZE, 0);
    const ssize_t n = ::pread(FFd, head.data(), 4096, 0);
    AVProbeData probe{};
    probe.buf = head.data();
    probe.buf_size = n > 0 ? static_cast<int>(n) : 0;
    probe.filename = "";
    const AVInputFormat* format = av_probe_input_format(&probe, 1);
    if (!format) return "file";
    const std::string name = format->name;
    if (name.find("mp4") != std::string::npos) return "MP4";
    if (name == "asf") return "WMA";
    return text::UpperAscii(name.substr(0, name.find(',')));
}

std::uint64_t TDecodeStream::LengthBytes() const {
    if (FEnded) return FDecodedBytes;
    return std::max(FStatedBytes, FDecodedBytes);
}

bool TDecodeStream::Damaged() const {
    if (FDecodeErrors > 0) return true;
    return FEnded && FLossless && FStatedExact && FDecodedBytes < FStatedBytes;
}

std::size_t TDecodeStream::Read(std::uint8_t* buffer, std::size_t length) {
    length -= length % FrameBytes();
    // One byte more than asked for, so that Active() is already false after the
    // call that delivers the last bytes.
    Fill(length + 1);
    const std::size_t n = std::min(length, Buffered());
    if (n) std::memcpy(buffer, FPcm.data() + FPcmRead, n);
    FPcmRead += n;
    FDelivered += n;
    if (FPcmRead == FPcm.size()) {
        FPcm.clear();
        FPcmRead = 0;
    } else if (FPcmRead > (1u << 16)) {
        FPcm.erase(FPcm.begin(), FPcm.begin() + static_cast<std::ptrdiff_t>(FPcmRead));
        FPcmRead = 0;
    }
    return n;
}

void TDecodeStream::Fill(std::size_t want) {
    while (Buffered() < want && !FEnded) {
        if (!DecodeNextFrame()) {
            Drain();
            FEnded = true;
        }
    }
}

bool TDecodeStream::ReceiveFrame() {
    const int rc = avcodec_receive_frame(FCodec, FFrame);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return false;
    if (rc < 0) {
        ++FDecodeErrors;
        return false;
    }
    AppendFrame(FFrame);
    av_frame_unref(FFrame);
    return true;
}

bool TDecodeStream::DecodeNextFrame() {
    for (;;) {
        if (ReceiveFrame()) return true;
        if (FDemuxEnded) return false;
        const int rc = av_read_frame(FFormat, FPacket);
        if (rc < 0) {
            // A read error is the end of the input, as for FFmpeg's own tools, but the
            // output may be incomplete.
            if (rc != AVERROR_EOF) {
                ++FDecodeErrors;
                LayerLog("Read error in " + FFileName + ": " + ErrText(rc));
            }
            FDemuxEnded = true;
            avcodec_send_packet(FCodec, nullptr);
            continue;
        }
        if (FPacket->stream_index == FStreamIndex) {
            const int sent = avcodec_send_packet(FCodec, FPacket);
            if (sent < 0 && sent != AVERROR(EAGAIN)) ++FDecodeErrors;
        }
        av_packet_unref(FPacket);
    }
}

void TDecodeStream::AppendFrame(const AVFrame* frame) {
    if (frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0)
        return;
    const auto fmt = static_cast<AVSampleFormat>(frame->format);
    if (FRate == 0) {
        FRate = frame->sample_rate;
        av_channel_layout_copy(&FLayout, &frame->ch_layout);
    }
    if (!FConverter.InputIs(fmt, frame->sample_rate, frame->ch_layout)) {
        if (FConverter.IsSetUp()) {
            // The stream changed its format midway (chained Ogg, odd MP3): keep the
            // output format of the start and convert.
            Drain();
            LayerLog("Format change in " + FFileName + ": converting " +
                     std::to_string(frame->sample_rate) + " Hz, " +
                     std::to_string(frame->ch_layout.nb_channels) + " channels to " +
                     std::to_string(FRate) + " Hz, " + std::to_string(Channels()) + " channels");
        }
        if (!FConverter.Setup(fmt, frame->sample_rate, frame->ch_layout, AV_SAMPLE_FMT_S16, FRate,
                              FLayout)) {
            ++FDecodeErrors;
            return;
        }
    }
    const int n = FConverter.Convert(frame->extended_data, frame->nb_samples);
    if (n < 0) {
        ++FDecodeErrors;
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(n) * FrameBytes();
    FPcm.insert(FPcm.end(), FConverter.Output()[0], FConverter.Output()[0] + bytes);
    FDecodedBytes += bytes;
}

void TDecodeStream::Drain() {
    if (!FConverter.IsSetUp()) return;
    for (;;) {
        const int n = FConverter.Convert(nullptr, 0);
        if (n <= 0) return;
        const std::size_t bytes = static_cast<std::size_t>(n) * FrameBytes();
        FPcm.insert(FPcm.end(), FConverter.Output()[0], FConverter.Output()[0] + bytes);
        FDecodedBytes += bytes;
    }
}

} // namespace zelvic::bass
