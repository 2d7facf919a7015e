#pragma once

#include "tags/Stream.h"

#include <cstdint>
#include <string>

namespace zelvic {

// Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4).
int64_t RoundHalfEven(double value);
// Clamped into 0..2^32-1 after rounding half to even.
uint32_t RoundToU32(double value);

// Up to count bytes at position (fewer where the stream ends first; never
// more is allocated than the stream holds).
std::string ReadStreamAt(TQFDStream& stream, int64_t position, size_t count);

// The file's modification time packed the DOS way (date in the high 16 bits);
// 0 when the time cannot be read or lies outside 1980..2107.
uint32_t PackedFileTime(const std::string& fileName);

// Base of every container parser: reads the container's own headers and reports
// the stream properties. Parsers only read and never throw for bad data; a parser
// that does not recognise the data leaves Exists false.
class TQFDAbstractFile {
  public:
    TQFDAbstractFile() = default;
    virtual ~TQFDAbstractFile() = default;
    TQFDAbstractFile(const TQFDAbstractFile&) = delete;
    TQFDAbstractFile& operator=(const TQFDAbstractFile&) = delete;

    // offset is where the container starts (behind a leading ID3v2 tag). The base
    // records the file name and time; every parser but the fallback calls it first.
    virtual void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset);
    virtual bool IsVBR() const { return false; }
    virtual std::string FileType() const = 0;

    const std::string& Version() const { return FVersion; }
    void SetVersion(std::string v) { FVersion = std::move(v); }
    const std::string& ProfileName() const { return FProfileName; }
    void SetProfileName(std::string v) { FProfileName = std::move(v); }
    bool Exists() const { return FExists; }
    void SetExists(bool v) { FExists = v; }
    uint32_t Bitrate() const { return FBitrate; }
    void SetBitrate(uint32_t v) { FBitrate = v; }
    uint32_t Duration() const { return FDuration; }
    void SetDuration(uint32_t v) { FDuration = v; }
    uint32_t SampleRate() const { return FSampleRate; }
    void SetSampleRate(uint32_t v) { FSampleRate = v; }
    // 64 bits wide so that files beyond 4 GiB keep their tail tags in place.
    uint64_t FileSize() const { return FFileSize; }
    void SetFileSize(uint64_t v) { FFileSize = v; }
    uint8_t Channels() const { return FChannels; }
    void SetChannels(uint8_t v) { FChannels = v; }
    uint32_t BitsPerSample() const { return FBitsPerSample; }
    void SetBitsPerSample(uint32_t v) { FBitsPerSample = v; }
    uint32_t FileTime() const { return FFileTime; }
    const std::string& Filename() const { return FFileName; }

  protected:
    std::string FFileName;
    std::string FVersion;
    std::string FProfileName;
    bool FExists = false;
    uint32_t FBitrate = 0;
    uint32_t FDuration = 0;
    uint32_t FSampleRate = 0;
    uint64_t FFileSize = 0;
    uint8_t FChannels = 0;
    uint32_t FBitsPerSample = 0;
    uint32_t FFileTime = 0;
};

// The fallback for data no parser recognised: accepts anything and reports only
// the size.
class TQFDAudioFileUnknownFile : public TQFDAbstractFile {
  public:
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) override;
    std::string FileType() const override { return "DB"; }
};

} // namespace zelvic
