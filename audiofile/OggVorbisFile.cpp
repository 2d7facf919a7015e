/*
 * Reads the stream properties of an Ogg Vorbis file and rewrites its comment header. Loading takes
 * the first two header packets, decodes the fixed fields of the first, keeps the second whole, and
 * then looks for the last page with the same serial number to get the sample count. Saving is
 * static and uses nothing that loading leaves behind: it finds the stream start again and decodes
 * the old comment packet itself before replacing it.
 */
#include "audiofile/OggVorbisFile.h"

#include "tags/TagRecords.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/ogg/OggCommentWriter.h"

namespace zelvic {

namespace {

// A Vorbis header packet opens with a type byte and the six letters "vorbis", hence the length of
// seven.
constexpr std::string_view kIdentification("\x01vorbis", 7);
constexpr std::string_view kComment("\x03vorbis", 7);

} // namespace

void TQFDAudioFileOGGVorbisFile::LoadFromStream(TQFDStream& stream, const std::string& fileName,
                                                int64_t offset) {
    TQFDAbstractFile::LoadFromStream(stream, fileName, offset);
    // FExists turns true again near the end, so a return at the header check leaves it false, with
    // no samples and no comment packet.
    FExists = false;
    FParameters = {};
    FSamples = 0;
    FVorbisCommentsOffset = -1;
    FCommentPacket.clear();
    FStreamStart = offset;
    FFileSize = static_cast<uint64_t>(stream.GetSize());

    TOggHeaderPackets headers;
    // 30 bytes cover the reads below: 7 for the signature, 4 + 1 + 4 for version, channels and
    // rate, 12 for the bit rates, 2 for the last two fields.
    if (!ReadOggHeaderPackets(stream, offset, 2, headers) || !headers.Complete[0] ||
        headers.Packets[0].size() < 30 || !headers.Packets[0].starts_with(kIdentification))
        return;
    FSerial = headers.Serial;
    ByteReader id(headers.Packets[0]);
    id.Skip(7);
    FParameters.BitstreamVersion = id.U32LE();
    FParameters.ChannelMode = id.U8();
    FParameters.SampleRate = id.U32LE();
    FParameters.BitRateMaximal = static_cast<int32_t>(id.U32LE());
    FParameters.BitRateNominal = static_cast<int32_t>(id.U32LE());
    FParameters.BitRateMinimal = static_cast<int32_t>(id.U32LE());
    FParameters.BlockSize = id.U8();
    FParameters.StopFlag = id.U8();

    // A missing or incomplete comment header is no failure; the properties are still filled and
    // the offset stays -1.
    if (headers.Complete[1] && headers.Packets[1].starts_with(kComment)) {
        FVorbisCommentsOffset = headers.PacketStart[1] + 7;
        FCommentPacket = std::move(headers.Packets[1]);
    }
    TOggPageHeader last;
    if (FindLastOggPage(stream, offset, FSerial, last) && last.AbsolutePosition > 0)
        FSamples = static_cast<uint64_t>(last.AbsolutePosition);

    FExists = true;
    FChannels = FParameters.ChannelMode;
    FSampleRate = FParameters.SampleRate;
    FVersion = "Vorbis";
    const double nominal = FParameters.BitRateNominal > 0 ? FParameters.BitRateNominal : 0;
    FBitrate = static_cast<uint32_t>(RoundHalfEven(nominal / 1000.0));
    if (FSamples > 0 && FSampleRate > 0) {
        FDuration = static_cast<uint32_t>(
            RoundHalfEven(static_cast<double>(FSamples) / static_cast<double>(FSampleRate)));
    } else if (FBitrate > 0 && FChannels > 0) {
        FDuration = static_cast<uint32_t>(
            RoundHalfEven(static_cast<double>(FFileSize) / FBitrate / FChannels / 125.0 * 2.0));
    } else {
        FDuration = 0;
    }
    // The nominal rate served the estimate above. The reported one is the average over the whole
    // stream size, tags included: 4000000 bytes in 250 s give 128.
    FBitrate = FDuration > 0 ? static_cast<uint32_t>(RoundHalfEven(static_cast<double>(FFileSize) *
                                                                   8.0 / FDuration / 1000.0))
                             : 0;
}

void TQFDAudioFileOGGVorbisFile::SaveTag(const std::string& fileName,
                                         TQFDAudioFileVorbisCommentTag& tag, bool modifyTime) {
    int64_t start = 0;
    {
        TQFDFileStream file(fileName, TQFDFileStream::TMode::fmOpenRead);
        TQFDAudioFileID3v2TagClass id3v2;
        if (!id3v2.ID3v2TagExists(file, start)) start = 0;
    }
    ReplaceVorbisCommentPacket(
        fileName, start,
        [&](std::string_view old) {
            TQFDAudioFileVorbisCommentTag current;
            current.LoadFromPacket(old, fileName, 0);
            // Fields that could not be read would be lost for good.
            if (current.IsErrorFile || current.LostFields)
                throw EQFDAudioFile("Cannot write the tags of \"" + fileName +
                                    "\": its Vorbis comment header is damaged");
            // The caller's tag is changed here and in the next step, not a copy of it.
            tag.SetIsFLAC(false);
            // The encoder's own vendor string stays.
            if (!current.VendorName.empty()) tag.VendorName = current.VendorName;
            TQFDMemoryStream packet;
            tag.SaveToStream(packet);
            return packet.Data() + CommentPacketTail(old, current.EndPosition);
        },
        modifyTime);
}

} // namespace zelvic
