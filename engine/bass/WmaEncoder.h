#pragma once

#include "engine/bass/PcmConverter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVAudioFifo;
struct AVFrame;
struct AVPacket;

namespace zelvic::bass {

// The bit rates FFmpeg's wmav2 encoder accepts for rate and channels, probed by
// opening it with each of the usual WMA rates.
std::vector<std::uint32_t> ProbeWmaRates(int rate, int channels);

// WMA (wmav2) in an ASF file, fed with 16-bit interleaved PCM. Not thread-safe.
class TWmaEncoder {
  public:
    // bitrate in bit/s; error receives a layer error code on failure.
    static std::unique_ptr<TWmaEncoder> Open(int rate, int channels, int bitrate,
                                             const std::string& file, int& error);
    ~TWmaEncoder();
    TWmaEncoder(const TWmaEncoder&) = delete;
    TWmaEncoder& operator=(const TWmaEncoder&) = delete;

    // The format of the PCM written from now on.
    bool SetInput(int rate, int channels);
    bool Write(const std::uint8_t* data, std::size_t bytes);
    // Flushes the encoder and completes the file; false when that failed.
    bool Close();

  private:
    TWmaEncoder() = default;
    int OpenFile(int rate, int channels, int bitrate, const std::string& file);
    bool EncodeFifo(bool final);
    bool Send(AVFrame* frame);

    AVFormatContext* FFormat = nullptr;
    AVCodecContext* FCodec = nullptr;
    AVAudioFifo* FFifo = nullptr;
    AVFrame* FFrame = nullptr;
    AVPacket* FPacket = nullptr;
    TPcmConverter FConverter;
    int FInChannels = 0;
    std::int64_t FNextPts = 0;
    bool FHeaderWritten = false;
    bool FFailed = false;
    bool FClosed = false;
    std::string FFileName;
};

} // namespace zelvic::bass
