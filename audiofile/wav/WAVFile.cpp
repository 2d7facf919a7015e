/*
 * Walks the chunks of a RIFF WAVE file, either to note the stream properties and the places of its
 * tags, or to copy the file with new tag chunks. LoadFromStream and Rewrite walk by the same
 * rules: RIFFEnd gives the first limit, a chunk that contradicts it moves the limit to the file's
 * end, and an odd size is followed by a pad byte. SaveTag and DeleteTag go through Replace, which
 * runs Rewrite from the old file into a descriptor supplied by ReplaceFile. Rewrite fills in the
 * RIFF size last, so its output must be seekable.
 */
#include "audiofile/wav/WAVFile.h"

#include "audiofile/BufferedFileStream.h"
#include "base/FileIO.h"
#include "base/Log.h"
#include "tags/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace zelvic {

namespace {

constexpr uint16_t kExtensible = 0xFFFE;

uint32_t LE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t LE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

struct TChunkHeader {
    std::string Id;
    uint32_t Size = 0;
};

// On success the stream stands at the chunk's data, which the "fmt " branch of LoadFromStream
// relies on to read without a seek.
bool ReadChunkHeader(TQFDStream& in, uint64_t at, TChunkHeader& h) {
    in.Seek(static_cast<int64_t>(at), TSeekOrigin::soBeginning);
    uint8_t b[8];
    if (in.Read(b, 8) != 8) return false;
    h.Id.assign(reinterpret_cast<const char*>(b), 4);
    h.Size = LE32(b + 4);
    return true;
}

// Moves the stream when the identifier matches, so code that reads the chunk afterwards must seek
// first, as Copy does. Lists of another type give false, and Rewrite keeps them.
bool IsInfoList(TQFDStream& in, const TChunkHeader& h, uint64_t dataStart) {
    if (!text::SameText(h.Id, "LIST") || h.Size < 4) return false;
    in.Seek(static_cast<int64_t>(dataStart), TSeekOrigin::soBeginning);
    char type[4];
    return in.Read(type, 4) == 4 && std::string_view(type, 4) == "INFO";
}

// An ID3v2 tag in a chunk of its own, as other taggers write one ("id3 " or "ID3 ").
bool IsID3Chunk(const TChunkHeader& h) {
    return text::SameText(h.Id, "id3 ");
}

// Where the RIFF chunk ends: its size says so, unless that is 0, beyond the
// file, or contradicted by a chunk that ends later inside the file (writers
// that never filled the size in).
uint64_t RIFFEnd(uint32_t riffSize, uint64_t fileSize) {
    // The sum is made in 64 bits, so a size of 0xFFFFFFFF cannot wrap. Callers have read 12 bytes,
    // so the result is at least 12, where both walks start, and their unsigned end - position
    // cannot wrap either.
    const uint64_t end = 8 + uint64_t(riffSize);
    return riffSize < 4 || end > fileSize ? fileSize : end;
}

// A write-only stream over a descriptor: the temporary file of a rewrite.
class TFdOutStream : public TQFDStream {
  public:
    // Keeps a reference to name and does not close fd; both must outlive the stream.
    TFdOutStream(int fd, const std::string& name) : fd_(fd), name_(name) {}
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void* buffer, size_t count) override {
        if (const TFileStatus s = WriteAll(fd_, buffer, count, name_); !s)
            throw EQFDFileWrite(s.Error);
    }
    using TQFDStream::Write;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                           : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                              : SEEK_END;
        const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
        if (at < 0) throw EQFDFileWrite(FileFailure("Error writing", name_, errno).Error);
        return at;
    }
    int64_t GetPosition() const override { return ::lseek(fd_, 0, SEEK_CUR); }
    int64_t GetSize() const override {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? st.st_size : 0;
    }

  private:
    int fd_;
    const std::string& name_;
};

// Works in pieces of at most 1 MiB to bound the memory: 2.5 MiB go as 1, 1 and 0.5. Moving from on
// serves the error message, which names where the short read began.
void Copy(TQFDStream& in, uint64_t from, uint64_t count, TQFDStream& out) {
    std::string buffer;
    in.Seek(static_cast<int64_t>(from), TSeekOrigin::soBeginning);
    while (count > 0) {
        buffer.resize(static_cast<size_t>(std::min<uint64_t>(count, 1u << 20)));
        if (in.Read(buffer.data(), buffer.size()) != buffer.size())
            throw EQFDReadPastEnd("The file ended " + std::to_string(from) + " bytes in");
        out.Write(buffer);
        count -= buffer.size();
        from += buffer.size();
    }
}

void Replace(const std::string& fileName, const TQFDWavTag* tag, bool modifyTime,
             const std::string& id3) {
    struct stat before {};
    // Taken before the rewrite, while the name still leads to the old file; if stat fails, the
    // time is not kept.
    const bool keepTime = !modifyTime && ::stat(fileName.c_str(), &before) == 0;
    TQFDBufferedFileStream in(fileName);
    const TFileStatus s = ReplaceFile(fileName, [&](int fd) {
        try {
            TFdOutStream out(fd, fileName);
            TQFDWAVFile::Rewrite(in, fileName, tag, out, id3);
        } catch (const EQFDFileWrite& e) {
            return TFileStatus{e.what(), "", 0};
        } catch (const EQFDReadPastEnd& e) {
            return TFileStatus{"Cannot read \"" + fileName + "\": " + e.what(), "it changed", 0};
        }
        if (keepTime) {
            // Set after the last write, since writing would change the time again. UTIME_OMIT
            // leaves the access time alone; a failure is logged and the save goes on.
            const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
            if (::futimens(fd, times) != 0)
                LogWarning("The modification time of \"" + fileName +
                           "\" could not be kept: " + ErrnoReason(errno));
        }
        return TFileStatus{};
    });
    if (!s) throw EQFDFileWrite(s.Error);
}

} // namespace

// 0xFFFE has no name here: an extensible header too short to hold its sub-format comes out as
// "Unknown".
std::string TQFDWAVFile::CompressionName(uint16_t code) {
    switch (code) {
    case 1:
        return "PCM/uncompressed";
    case 2:
        return "Microsoft ADPCM";
    case 6:
        return "ITU G.711 a-law";
    case 7:
        return "ITU G.711 mu-law";
    case 17:
        return "IMA ADPCM";
    case 20:
        return "ITU G.723 ADPCM (Yamaha)";
    case 49:
        return "GSM 6.10";
    case 64:
        return "ITU G.721 ADPCM";
    case 80:
        return "MPEG";
    case 65535:
        return "Experimental";
    default:
        return "Unknown";
    }
}

// The walk begins at 0 whatever offset is. Header and tag positions are reset first, so an early
// return leaves none from a previous load.
void TQFDWAVFile::LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) {
    TQFDAbstractFile::LoadFromStream(stream, fileName, offset);
    FExists = false;
    FValid = false;
    FLISTPosition = 0;
    FLISTSize = 0;
    FInfoChunks.clear();
    FID3Position = 0;
    FWaveFmtHeader = {};
    FRIFFSize = 0;

    stream.Seek(0, TSeekOrigin::soBeginning);
    uint8_t head[12];
    if (stream.Read(head, 12) != 12) return;
    FRIFFSize = LE32(head + 4);
    FValid = std::string_view(reinterpret_cast<const char*>(head), 4) == "RIFF" &&
             std::string_view(reinterpret_cast<const char*>(head + 8), 4) == "WAVE";
    if (!FValid) return;

    const auto fileSize = static_cast<uint64_t>(stream.GetSize());
    uint64_t end = RIFFEnd(FRIFFSize, fileSize);
    uint64_t position = 12;
    int64_t dataSize = -1;
    TChunkHeader h;
    // Every chunk moves the walk on by at least its header: it ends.
    while (end - position >= 8 && ReadChunkHeader(stream, position, h)) {
        const uint64_t dataStart = position + 8;
        // A chunk that leaves the RIFF range but fits the file proves the RIFF size wrong: size 36
        // puts the end at 44, and 1000 data bytes from 44 on in a file of 1044 move it to 1044. A
        // chunk that overruns the file as well is cut by available.
        if (dataStart + h.Size > end && dataStart + h.Size <= fileSize) end = fileSize;
        const uint64_t available = std::min<uint64_t>(h.Size, end - dataStart);
        if (text::SameText(h.Id, "fmt ")) {
            // Zeroed so that fields a short chunk does not hold read as 0.
            uint8_t fmt[40] = {};
            stream.Read(fmt, static_cast<size_t>(std::min<uint64_t>(available, sizeof fmt)));
            FWaveFmtHeader = {LE16(fmt),     LE16(fmt + 2),  LE32(fmt + 4),
                              LE32(fmt + 8), LE16(fmt + 12), LE16(fmt + 14)};
            // The extensible format names its real one in the first two bytes
            // of its sub-format.
            if (FWaveFmtHeader.CompressionCode == kExtensible && available >= 26)
                FWaveFmtHeader.CompressionCode = LE16(fmt + 24);
        } else if (text::SameText(h.Id, "data")) {
            if (dataSize < 0) dataSize = static_cast<int64_t>(available);
        } else if (IsInfoList(stream, h, dataStart)) {
            // The position skips the "INFO" type but the size still counts it;
            // TQFDWavTag::SetLISTSize takes those 4 bytes off.
            FLISTPosition = dataStart + 4;
            FLISTSize = h.Size;
            FInfoChunks.push_back({FLISTPosition, h.Size});
        } else if (IsID3Chunk(h) && FID3Position == 0 && h.Size >= 10) {
            FID3Position = dataStart;
        }
        if (dataStart + h.Size >= end) break;
        // An odd size is followed by a pad byte: size 5 moves on by 6. The break above keeps
        // position at or below end.
        position = dataStart + h.Size + (h.Size & 1);
    }

    FVersion = "WAVE format";
    FExists = true;
    FBitsPerSample = FWaveFmtHeader.SignificantBytesperSample;
    FChannels = static_cast<uint8_t>(std::min<uint16_t>(FWaveFmtHeader.NumberOfChannels, 255));
    FFileSize = fileSize;
    FBitrate =
        static_cast<uint32_t>(RoundHalfEven(FWaveFmtHeader.AverageBytesPerSecond * 8.0 / 1000.0));
    FDuration = 0;
    if (FWaveFmtHeader.AverageBytesPerSecond > 0) {
        // The audio alone, when the data chunk was found.
        const double bytes = dataSize >= 0 ? double(dataSize) : double(FRIFFSize);
        // 1764000 bytes at 176400 per second give 10 seconds. With no data chunk the RIFF size is
        // used, which counts the other chunks too.
        FDuration =
            static_cast<uint32_t>(RoundHalfEven(bytes / FWaveFmtHeader.AverageBytesPerSecond));
    }
    FSampleRate = FWaveFmtHeader.SampleRate;
    FProfileName = CompressionName(FWaveFmtHeader.CompressionCode);
}

void TQFDWAVFile::Rewrite(TQFDStream& in, const std::string& fileName, const TQFDWavTag* tag,
                          TQFDStream& out, const std::string& id3) {
    const auto fileSize = static_cast<uint64_t>(in.GetSize());
    in.Seek(0, TSeekOrigin::soBeginning);
    uint8_t head[12];
    if (in.Read(head, 12) != 12 ||
        std::string_view(reinterpret_cast<const char*>(head), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<const char*>(head + 8), 4) != "WAVE")
        throw EQFDAudioFile("The file \"" + fileName + "\" is not a RIFF WAVE file");
    uint64_t end = RIFFEnd(LE32(head + 4), fileSize);

    bool written = false;
    const auto writeTag = [&] {
        // Set even when nothing gets written, so that neither a later INFO list nor the call
        // behind the loop writes the tag again.
        written = true;
        if (!tag || tag->GetSize() <= 4) return;
        if (tag->GetSize() > 0xFFFFFFF0)
            throw EQFDAudioFile("The LIST INFO chunk for \"" + fileName + "\" is too large");
        out.Write("LIST");
        out.WriteU32LE(static_cast<uint32_t>(tag->GetSize()));
        out.Write("INFO");
        // GetSize counts the existing fields, so exactly those must be written or the size field
        // would be wrong. Fields pad themselves to an even length, so the list needs no pad byte.
        for (const auto& f : tag->TagList())
            if (f->Exists()) f->SaveToStream(out);
    };

    out.Write("RIFF");
    out.WriteU32LE(0);
    out.Write("WAVE");
    uint64_t position = 12;
    TChunkHeader h;
    while (end - position >= 8 && ReadChunkHeader(in, position, h)) {
        const uint64_t dataStart = position + 8;
        if (dataStart + h.Size > end && dataStart + h.Size <= fileSize) end = fileSize;
        if (IsInfoList(in, h, dataStart)) {
            if (!written) writeTag();
        } else if (IsID3Chunk(h)) {
            // The old ID3 chunks give way to the new one at the end.
        } else if (dataStart + h.Size > end) {
            // A chunk that claims more than the file holds (a stream whose
            // writer never came back to fill its size in) gets its real size,
            // so that nothing written behind it is taken for its data.
            const uint64_t real = end - dataStart;
            out.Write(h.Id);
            // Fits 32 bits because real is below the claimed size: 0xFFFFFFFF with 1000 bytes
            // present becomes 1000.
            out.WriteU32LE(static_cast<uint32_t>(real));
            Copy(in, dataStart, real, out);
            if (real % 2) out.WriteByte(0);
        } else {
            Copy(in, position, 8 + uint64_t(h.Size), out);
            if (h.Size % 2) {
                // The pad byte comes from the file if it is there. A chunk that stops exactly at
                // the end has none, and without an added one the next chunk would start at an odd
                // position.
                if (dataStart + h.Size < end)
                    Copy(in, dataStart + h.Size, 1, out);
                else
                    out.WriteByte(0);
            }
        }
        if (dataStart + h.Size >= end) {
            position = end;
            break;
        }
        position = dataStart + h.Size + (h.Size & 1);
    }
    if (!written) writeTag();
    if (!id3.empty()) {
        if (id3.size() > 0xFFFFFFF0)
            throw EQFDAudioFile("The ID3 chunk for \"" + fileName + "\" is too large");
        out.Write("id3 ");
        out.WriteU32LE(static_cast<uint32_t>(id3.size()));
        out.Write(id3);
        if (id3.size() % 2) out.WriteByte(0);
    }
    // Bytes too few for a chunk header at the end of the RIFF chunk, then
    // whatever lies behind it, are kept as they are.
    if (position < end) Copy(in, position, end - position, out);
    // Measured before the bytes behind the RIFF chunk are copied, because the size must not cover
    // them.
    const auto riffEnd = static_cast<uint64_t>(out.GetPosition());
    if (end < fileSize) Copy(in, end, fileSize - end, out);
    // Checked after the writing, when the total is known; on this throw out still has a RIFF size
    // of 0 and the caller must discard it.
    if (riffEnd - 8 > 0xFFFFFFFFu)
        throw EQFDAudioFile("The file \"" + fileName + "\" would be too large for a RIFF file");
    out.Seek(4, TSeekOrigin::soBeginning);
    // The size leaves out "RIFF" and itself: an end at 1044 gives 1036.
    out.WriteU32LE(static_cast<uint32_t>(riffEnd - 8));
    out.Seek(0, TSeekOrigin::soEnd);
}

// With the default empty id3 the file's ID3 chunks are dropped, so a caller that wants to keep the
// tag must pass it in again.
void TQFDWAVFile::SaveTag(const std::string& fileName, const TQFDWavTag& tag, bool modifyTime,
                          const std::string& id3) {
    Replace(fileName, &tag, modifyTime, id3);
}

void TQFDWAVFile::DeleteTag(const std::string& fileName, bool modifyTime) {
    {
        // The block closes this stream before Replace opens the file again. Loading first lets the
        // return below spare a file the rewrite.
        TQFDBufferedFileStream in(fileName);
        TQFDWAVFile wav;
        wav.LoadFromStream(in, fileName, 0);
        if (!wav.Valid())
            throw EQFDAudioFile("The file \"" + fileName + "\" is not a RIFF WAVE file");
        if (wav.InfoChunks().empty() && wav.ID3Position() == 0) return;
    }
    Replace(fileName, nullptr, modifyTime, {});
}

} // namespace zelvic
