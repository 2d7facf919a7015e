#pragma once

#include "engine/bass/PcmConverter.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zelvic::bass {

// Where an encoder attached to a decoding stream sends the PCM it receives.
// Writes come in the stream's format (16-bit interleaved at inRate/inLayout) and
// are converted when the sink was asked for another rate or channel count.
class TEncoderSink {
  public:
    virtual ~TEncoderSink() = default;
    // False once the sink cannot take more (the encoder died, a write failed).
    bool Write(const std::uint8_t* data, std::size_t bytes);
    virtual bool Active() = 0;
    // Completes the output; idempotent. False when the output is not complete.
    bool Stop();
    const std::string& Failure() const { return FFailure; }

  protected:
    // Sets the output format; false when the conversion cannot be made.
    bool SetFormat(int inRate, const AVChannelLayout& inLayout, int outRate, int outChannels);
    int OutRate() const { return FOutRate; }
    const AVChannelLayout& OutLayout() const { return FOutLayout; }
    void Fail(const std::string& why);
    bool Failed() const { return !FFailure.empty(); }
    virtual bool WriteRaw(const std::uint8_t* data, std::size_t bytes) = 0;
    virtual bool Finish() = 0;

  private:
    bool FConverting = false;
    bool FStopped = false;
    bool FStopResult = false;
    TPcmConverter FConverter;
    int FInChannels = 0;
    int FOutRate = 0;
    AVChannelLayout FOutLayout{};
    std::string FFailure;
};

// The stream written as a WAV file; the sizes are patched in when it stops.
class TWaveFileSink final : public TEncoderSink {
  public:
    ~TWaveFileSink() override;
    bool Open(const std::string& file, int rate, const AVChannelLayout& layout);
    bool Active() override { return !Failed(); }

  protected:
    bool WriteRaw(const std::uint8_t* data, std::size_t bytes) override;
    bool Finish() override;

  private:
    int FFd = -1;
    std::uint64_t FDataBytes = 0;
    std::size_t FHeaderSize = 0;
    std::string FFileName;
};

// An external program reading a WAV stream on its standard input.
class TProcessSink final : public TEncoderSink {
  public:
    ~TProcessSink() override;
    // Starts argv; false (with errno-like reason in Failure()) when it cannot run.
    bool Start(const std::vector<std::string>& argv, const std::string& commandLine, int inRate,
               const AVChannelLayout& inLayout, int outRate, int outChannels, bool header);
    bool Active() override;
    int ExitStatus() const { return FStatus; }

  protected:
    bool WriteRaw(const std::uint8_t* data, std::size_t bytes) override;
    bool Finish() override;

  private:
    bool Reap(bool wait);
    std::string OutputTail() const;

    pid_t FPid = -1;
    int FInput = -1;  // write end of the child's standard input
    int FOutput = -1; // unnamed file collecting the child's messages
    int FStatus = -1; // wait status once reaped
    std::string FCommandLine;
};

} // namespace zelvic::bass
