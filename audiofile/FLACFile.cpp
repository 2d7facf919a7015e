/*
 * Parses the metadata blocks in front of FLAC audio and rewrites them around a new set of tags.
 * LoadFromStream walks the block headers and notes positions and lengths; of the bodies it reads
 * only the first 34 bytes of STREAMINFO, for ReadStreamInfo to decode. SaveTag loads the file into
 * an object of its own, sorts the old blocks into replaced and kept ones, and builds the complete
 * new metadata in memory. ReplaceFile is called only after that, so a refusal comes before any
 * output is written.
 */
#include "audiofile/FLACFile.h"

#include "base/FileIO.h"
#include "tags/RewriteHelper.h"
#include "tags/TagRecords.h"
#include "tags/id3v2/ID3v2Tag.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace zelvic {

namespace {

constexpr uint32_t kMaxBlockLength = 0xFFFFFF;
constexpr uint32_t kDefaultPadding = 2040;
// Padding is sized to keep the audio in place only up to this much.
constexpr int64_t kMaxReusedPadding = int64_t(1) << 20;

[[noreturn]] void Refuse(const std::string& fileName, const std::string& why) {
    throw EQFDAudioFile("Cannot write the tags of \"" + fileName + "\": " + why);
}

// The top bit of the first byte flags the last block, the other seven hold the type, and the
// length follows in 24 bits, big-endian. Type 4, last, length 300 gives 84 00 01 2C. Higher length
// bits would be dropped, hence the size check in SaveTag.
std::string BlockHeader(uint8_t type, bool last, size_t length) {
    const auto l = static_cast<uint32_t>(length);
    return {static_cast<char>(type | (last ? 0x80 : 0)), static_cast<char>((l >> 16) & 0xFF),
            static_cast<char>((l >> 8) & 0xFF), static_cast<char>(l & 0xFF)};
}

// FLAC frames begin with the 14-bit sync code 11111111111110.
bool AudioBeginsAt(std::string_view head) {
    // An empty head means that the file ends with its metadata; "TAG" is an ID3v1 tag with no
    // audio before it.
    if (head.empty() || head.starts_with("TAG")) return true;
    // The mask also demands that the bit after the sync code is 0: FF F8 and FF F9 pass, FF FA
    // does not.
    return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
           (static_cast<unsigned char>(head[1]) & 0xFE) == 0xF8;
}

struct TNewBlock {
    uint8_t Type;
    std::string Body;
};

} // namespace

void TQFDAudioFileFLACFile::LoadFromStream(TQFDStream& stream, const std::string& fileName,
                                           int64_t offset) {
    TQFDAbstractFile::LoadFromStream(stream, fileName, offset);
    FBlocks.clear();
    FPictures.clear();
    FNumberOfUnknownBlocks = 0;
    FPaddingOffset = -1;
    FVorbisCommentsOffset = -1;
    FVorbisCommentsLength = 0;
    FRawDataStart = 0;
    FStreamStart = offset;
    FStreamInfoIndex = -1;
    FHeaderFound = false;
    FMetadataComplete = false;
    FExists = false;
    FFileSize = static_cast<uint64_t>(stream.GetSize());
    const int64_t size = stream.GetSize();

    char marker[4];
    stream.Seek(offset, TSeekOrigin::soBeginning);
    if (stream.Read(marker, 4) != 4 || std::string_view(marker, 4) != "fLaC") return;
    FHeaderFound = true;

    int64_t pos = offset + 4;
    for (bool last = false; !last;) {
        unsigned char h[4];
        stream.Seek(pos, TSeekOrigin::soBeginning);
        if (FBlocks.size() >= kMaxBlocks || stream.Read(h, 4) != 4) break;
        TFLACMetadataBlock block;
        block.Type = h[0] & 0x7F;
        block.Last = (h[0] & 0x80) != 0;
        block.Position = pos;
        block.Length = (uint32_t(h[1]) << 16) | (uint32_t(h[2]) << 8) | h[3];
        // A body may end exactly at the end of the file, but not beyond it. The break comes before
        // push_back, so a truncated block is not listed and FMetadataComplete stays false.
        if (block.BodyOffset() + block.Length > size) break;
        last = block.Last;
        const TFLACBlockPosition body{block.BodyOffset(), block.Length};
        switch (block.Type) {
        case btStreamInfo:
            // The first STREAMINFO of at least 34 bytes counts; a shorter or later one is left for
            // SaveTag to copy as it is. The index is the current size because the block is pushed
            // after the switch.
            if (FStreamInfoIndex < 0 && block.Length >= 34) {
                stream.Seek(body.Offset, TSeekOrigin::soBeginning);
                ReadStreamInfo(stream.ReadBytes(34));
                FStreamInfoIndex = static_cast<int64_t>(FBlocks.size());
            } else {
                ++FNumberOfUnknownBlocks;
            }
            break;
        case btPicture:
            FPictures.push_back(body);
            break;
        case btVorbisComment:
            if (FVorbisCommentsOffset < 0) {
                FVorbisCommentsOffset = body.Offset;
                FVorbisCommentsLength = body.Length;
            } else {
                ++FNumberOfUnknownBlocks;
            }
            break;
        case btPadding:
            if (FPaddingOffset < 0) FPaddingOffset = body.Offset;
            break;
        default:
            ++FNumberOfUnknownBlocks;
            break;
        }
        FBlocks.push_back(block);
        pos = body.Offset + block.Length;
        if (last) {
            FMetadataComplete = true;
            FRawDataStart = pos;
        }
    }
    // A usable STREAMINFO is enough to exist, even if the walk broke off later; SaveTag therefore
    // tests MetadataComplete as well.
    FExists = FStreamInfoIndex >= 0;
    // Tags at the end still count as audio here, until a caller passes their start to
    // RecalculateBitrate.
    RecalculateBitrate(FFileSize);
}

void TQFDAudioFileFLACFile::ReadStreamInfo(std::string_view body) {
    ByteReader r(body);
    r.Skip(10);
    // From the top: 20 bits of sample rate, 3 of channels less one, 5 of bits per sample less one
    // and the upper 4 of the sample count. 0x0AC442F0 gives 44100 Hz, 2 channels and 16 bits.
    const uint32_t rateChannelsBits = r.U32BE();
    FSampleRate = rateChannelsBits >> 12;
    FChannels = static_cast<uint8_t>(((rateChannelsBits >> 9) & 0x07) + 1);
    FBitsPerSample = ((rateChannelsBits >> 4) & 0x1F) + 1;
    // All 36 bits: long recordings at high rates pass 2^32 samples.
    FSamples = (uint64_t(rateChannelsBits & 0x0F) << 32) | r.U32BE();
    FVersion = "FLAC";
    FProfileName = "FLAC";
    FDuration = FSampleRate ? static_cast<uint32_t>(FSamples / FSampleRate) : 0;
}

void TQFDAudioFileFLACFile::RecalculateBitrate(uint64_t audioEnd) {
    FBitrate = 0;
    if (!FExists || !FMetadataComplete || FSampleRate == 0 || FSamples == 0) return;
    const auto start = static_cast<uint64_t>(std::max<int64_t>(0, FRawDataStart));
    // Unsigned subtraction would wrap if audioEnd lay before the audio, so that case counts as no
    // bytes. 5,000,000 bytes over 40 seconds give 1000 kbit/s.
    const uint64_t bytes = audioEnd > start ? audioEnd - start : 0;
    const double seconds = static_cast<double>(FSamples) / FSampleRate;
    FBitrate = RoundToU32(static_cast<double>(bytes) * 8.0 / seconds / 1000.0);
}

bool TQFDAudioFileFLACFile::PicturesAfterComments() const {
    if (FVorbisCommentsOffset < 0) return false;
    for (const TFLACBlockPosition& p : FPictures)
        if (p.Offset < FVorbisCommentsOffset) return false;
    return !FPictures.empty();
}

void TQFDAudioFileFLACFile::SaveTag(const std::string& fileName, TQFDAudioFileVorbisCommentTag& tag,
                                    bool modifyTime) {
    TQFDAudioFileFLACFile disc;
    std::vector<TNewBlock> kept;
    std::string streamInfo;
    {
        TQFDFileStream file(fileName, TQFDFileStream::TMode::fmOpenRead);
        TQFDAudioFileID3v2TagClass id3v2;
        int64_t start = 0;
        if (!id3v2.ID3v2TagExists(file, start)) start = 0;
        disc.LoadFromStream(file, fileName, start);
        if (!disc.Exists())
            throw EQFDAudioFile("File " + fileName + " does not contain a valid FLAC header");
        if (!disc.MetadataComplete())
            Refuse(fileName, "its metadata blocks run past the end of the file");
        file.Seek(disc.RawDataStart(), TSeekOrigin::soBeginning);
        char head[3];
        if (!AudioBeginsAt(std::string_view(head, file.Read(head, 3))))
            Refuse(fileName, "no audio frame begins where its metadata ends");

        tag.SetIsFLAC(true);
        // The old comment is loaded only for its vendor string and as a damage test. Its fields
        // are not merged: what the caller's tag lacks is gone from the new file.
        if (disc.VorbisCommentsOffset() >= 0) {
            TQFDAudioFileVorbisCommentTag old;
            old.LoadFromBlock(file, fileName, disc.VorbisCommentsOffset(),
                              disc.VorbisCommentsLength());
            // Fields that could not be read would be lost for good.
            if (old.IsErrorFile || old.LostFields)
                Refuse(fileName, "its Vorbis comment block is damaged");
            if (!old.VendorName.empty()) tag.VendorName = old.VendorName;
        }
        for (size_t i = 0; i < disc.FBlocks.size(); ++i) {
            const TFLACMetadataBlock& b = disc.FBlocks[i];
            file.Seek(b.BodyOffset(), TSeekOrigin::soBeginning);
            // Compared by index, not by type, so that a surplus STREAMINFO block falls through to
            // the kept ones.
            if (static_cast<int64_t>(i) == disc.FStreamInfoIndex) {
                streamInfo = file.ReadBytes(b.Length);
                continue;
            }
            if (b.Type == btPadding) continue;
            if (b.Type == btVorbisComment && b.BodyOffset() == disc.VorbisCommentsOffset())
                continue;
            if (b.Type == btPicture) {
                // Pictures are the tag's; a damaged one keeps its bytes.
                TFLACPicture probe;
                if (probe.LoadFromStream(file, b.BodyOffset(), b.Length)) continue;
                file.Seek(b.BodyOffset(), TSeekOrigin::soBeginning);
            }
            kept.push_back({b.Type, file.ReadBytes(b.Length)});
        }
    }

    std::vector<TNewBlock> blocks;
    blocks.push_back({btStreamInfo, std::move(streamInfo)});
    TQFDMemoryStream comment;
    tag.SaveToStream(comment);
    blocks.push_back({btVorbisComment, comment.TakeData()});
    for (int i = 0; i < tag.Iterator()->APICCount(); ++i)
        if (const TFLACPicture* p = tag.Iterator()->APIC(i); p->Exists())
            blocks.push_back({btPicture, p->Body()});
    for (const TNewBlock& b : blocks)
        if (b.Body.size() > kMaxBlockLength)
            Refuse(fileName, (b.Type == btPicture ? std::string("a picture") : "the comment") +
                                 " is larger than a FLAC block can hold (16 MiB)");
    const bool padding = disc.HasPadding() || tag.HasPictures();
    int64_t metadata = 4;
    for (const TNewBlock& b : blocks)
        metadata += 4 + static_cast<int64_t>(b.Body.size());
    for (const TNewBlock& b : kept)
        metadata += 4 + static_cast<int64_t>(b.Body.size());
    if (padding) {
        // Sized so that the audio stays where it was, when that fits.
        const int64_t room = disc.RawDataStart() - disc.StreamStart() - metadata - 4;
        // With the audio at 8192, the stream at 0 and 5000 bytes of metadata, room is 3188 and the
        // audio stays put. With 9000 bytes room is negative, the default applies and the audio
        // moves to 11044. A room of 0 still works: the padding is then a bare header.
        const int64_t length = room >= 0 && room <= kMaxReusedPadding ? room : kDefaultPadding;
        blocks.push_back({btPadding, std::string(static_cast<size_t>(length), '\0')});
    }
    blocks.insert(blocks.end(), std::make_move_iterator(kept.begin()),
                  std::make_move_iterator(kept.end()));

    std::string head = "fLaC";
    for (size_t i = 0; i < blocks.size(); ++i) {
        // The last flag depends on the final order, so headers are made only now, when padding and
        // kept blocks are in place.
        head += BlockHeader(blocks[i].Type, i + 1 == blocks.size(), blocks[i].Body.size());
        head += blocks[i].Body;
    }

    TFd in;
    if (auto s = OpenRegularFile(fileName, O_RDONLY, in); !s) throw EQFDFileWrite(s.Error);
    struct stat old {};
    if (::fstat(in.get(), &old) != 0)
        throw EQFDFileWrite(FileFailure("Cannot read", fileName, errno).Error);
    const int64_t audio = disc.RawDataStart();
    // This also keeps the copy length below, st_size - audio, from going negative and turning huge
    // as an unsigned number.
    if (old.st_size < audio) Refuse(fileName, "it changed while it was read");
    const TFileStatus s = ReplaceFile(fileName, [&](int fd) -> TFileStatus {
        // A leading ID3v2 tag, the new metadata, then the audio and any tag behind it.
        if (auto r =
                CopyRange(in.get(), fd, 0, static_cast<uint64_t>(disc.StreamStart()), fileName);
            !r)
            return r;
        if (auto r = WriteAll(fd, head.data(), head.size(), fileName); !r) return r;
        if (auto r = CopyRange(in.get(), fd, audio, static_cast<uint64_t>(old.st_size - audio),
                               fileName);
            !r)
            return r;
        // The times are set last, because each write before it would move the modification time
        // on.
        return modifyTime ? TFileStatus{} : KeepFileTimes(fd, old, fileName);
    });
    if (!s) throw EQFDFileWrite(s.Error);
}

} // namespace zelvic
