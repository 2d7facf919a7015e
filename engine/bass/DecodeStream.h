#pragma once

#include "engine/bass/PcmConverter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace zelvic::bass {

// One source file decoded by FFmpeg into 16-bit interleaved PCM at the rate and
// channel count of its first decoded frame. Not thread-safe; the caller locks.
class TDecodeStream {
  public:
    // Opens the file read-only and decodes its first frame. On failure returns nullptr
    // and sets error to a layer error code. Only a regular file is opened, and
    // recognising it reads a bounded amount: its header (at most 64 MiB, tags and
    // pictures included) and then at most 10 MB to find the stream and its first frame,
    // so a large file of junk is refused quickly.
    // On failure, detail says what is wrong with the file when that is known
    // ("damaged MP4 header", "unsupported sample rate 9612356 Hz"). threads decodes
    // with FFmpeg's frame threads, one per core, where the codec has them.
    static std::unique_ptr<TDecodeStream> Open(const std::string& file, int& error,
                                               std::string* detail = nullptr, bool threads = false);
    ~TDecodeStream();
    TDecodeStream(const TDecodeStream&) = delete;
    TDecodeStream& operator=(const TDecodeStream&) = delete;

    int Rate() const { return FRate; }
    int Channels() const { return FLayout.nb_channels; }
    const AVChannelLayout& Layout() const { return FLayout; }
    int FrameBytes() const { return 2 * Channels(); }
    int SourceBits() const { return FSourceBits; }
    const std::string& CodecName() const { return FCodecName; }

    std::uint64_t LengthBytes() const;
    std::uint64_t Position() const { return FDelivered; }
    bool Active() const { return !(FEnded && Buffered() == 0); }
    bool Damaged() const;
    std::size_t Buffered() const { return FPcm.size() - FPcmRead; }

    // Copies up to length bytes (whole sample frames) of PCM into buffer;
    // 0 once everything has been delivered.
    std::size_t Read(std::uint8_t* buffer, std::size_t length);

  private:
    TDecodeStream() = default;
    int OpenFile(const std::string& file, bool threads);
    // The container as FFmpeg guesses it from the file's first bytes ("MP4", "WMA").
    std::string ContainerName() const;
    // FFmpeg's reads and seeks, on our own descriptor and within the read limit.
    static int ReadPacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t SeekPacket(void* opaque, std::int64_t offset, int whence);
    // Decodes until at least want bytes are buffered or the source ends.
    void Fill(std::size_t want);
    // Reads packets until the decoder yields a frame; false at the end.
    bool DecodeNextFrame();
    bool ReceiveFrame();
    void AppendFrame(const AVFrame* frame);
    void Drain();

    int FFd = -1;
    std::int64_t FFileSize = 0;
    std::int64_t FDataEnd = 0; // 0: the end of the file
    AVIOContext* FIo = nullptr;
    std::int64_t FBytesRead = 0;
    std::int64_t FReadLimit = 0; // 0: none
    bool FReadLimitHit = false;
    AVFormatContext* FFormat = nullptr;
    AVCodecContext* FCodec = nullptr;
    AVPacket* FPacket = nullptr;
    AVFrame* FFrame = nullptr;
    int FStreamIndex = -1;
    TPcmConverter FConverter;
    AVChannelLayout FLayout{};
    int FRate = 0;
    int FSourceBits = 0;
    bool FLossless = false;
    std::string FCodecName;
    std::string FProblem; // what is wrong with the file, when an open fails and it is known
    std::uint64_t FStatedBytes = 0; // from the container; 0 when unknown
    bool FStatedExact = false;
    std::uint64_t FDelivered = 0;
    std::uint64_t FDecodedBytes = 0;
    std::vector<std::uint8_t> FPcm;
    std::size_t FPcmRead = 0;
    bool FDemuxEnded = false;
    bool FEnded = false;
    unsigned FDecodeErrors = 0;
    std::string FFileName;
};

} // namespace zelvic::bass
