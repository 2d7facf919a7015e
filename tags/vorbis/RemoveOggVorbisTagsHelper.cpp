/*
 * Empties the comment header of an Ogg Vorbis file in two passes. ReadFromFile finds where the Ogg
 * stream starts, parses the second header packet and keeps the vendor, the stream start and the
 * end of the fields. ClearTag runs that read itself, then uses these three values to build the
 * replacement packet. A std::runtime_error in either pass is logged and becomes a false result.
 */
#include "tags/vorbis/RemoveOggVorbisTagsHelper.h"

#include "base/Log.h"
#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/ogg/OggCommentWriter.h"
#include "tags/ogg/OggPage.h"
#include "tags/vorbis/VorbisCommentTag.h"

#include <unistd.h>

namespace zelvic {

bool TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(const std::string& fileName) {
    TRemoveOggVorbisTagsHelper helper;
    return helper.ClearTag(fileName);
}

bool TRemoveOggVorbisTagsHelper::ReadFromFile(const std::string& fileName) {
    *this = TRemoveOggVorbisTagsHelper{};
    try {
        TQFDFileStream file(fileName, TQFDFileStream::TMode::fmOpenRead);
        FileSize = static_cast<uint64_t>(file.GetSize());
        TQFDAudioFileID3v2TagClass id3v2;
        // Without a leading ID3v2 tag the Ogg stream starts at byte 0, whatever the call left in
        // StreamStart.
        if (!id3v2.ID3v2TagExists(file, StreamStart)) StreamStart = 0;
        TOggHeaderPackets headers;
        if (!ReadOggHeaderPackets(file, StreamStart, 2, headers) || !headers.Complete[1] ||
            !headers.Packets[1].starts_with(std::string_view("\x03vorbis", 7)))
            return false;
        TQFDAudioFileVorbisCommentTag tag;
        tag.LoadFromPacket(headers.Packets[1], fileName, headers.PacketStart[1]);
        if (tag.IsErrorFile) return false;
        // The fallback name is asked when the first is missing or empty.
        const auto field = [&](const char* key, const char* fallback) {
            std::string v = tag.GetContentByKey(key);
            return v.empty() && fallback ? tag.GetContentByKey(fallback) : v;
        };
        Title = field("TITLE", nullptr);
        Artist = field("ARTIST", "PERFORMER");
        Album = field("ALBUM", nullptr);
        Track = static_cast<uint16_t>(text::StrToIntDef(field("TRACKNUMBER", nullptr), 0));
        Date = field("DATE", nullptr);
        Genre = field("GENRE", nullptr);
        Comment = field("COMMENT", "DESCRIPTION");
        Vendor = tag.VendorName;
        TagEndPos = tag.EndPosition;
        return true;
    } catch (const std::runtime_error& e) {
        LogWarning(std::string("Cannot read the Vorbis comment: ") + e.what());
        return false;
    }
}

bool TRemoveOggVorbisTagsHelper::ClearTag(const std::string& fileName) {
    if (!ReadFromFile(fileName)) return false;
    if (::access(fileName.c_str(), W_OK) != 0) {
        LogWarning("\"" + fileName + "\" is read-only: its Vorbis comment is not emptied");
        return false;
    }
    try {
        ReplaceVorbisCommentPacket(fileName, StreamStart, [&](std::string_view old) {
            TQFDAudioFileVorbisCommentTag empty;
            // This must come before the vendor is set: SetIsFLAC replaces VendorName with a
            // default. It also makes SaveToStream write the packet type and "vorbis" in front.
            empty.SetIsFLAC(false);
            empty.VendorName = Vendor;
            TQFDMemoryStream packet;
            empty.SaveToStream(packet);
            return packet.Data() + CommentPacketTail(old, TagEndPos);
        });
    } catch (const std::runtime_error& e) {
        LogWarning(e.what());
        return false;
    }
    // Cleared only after the rewrite succeeded, so after a failure they still describe the file.
    Title.clear();
    Artist.clear();
    Album.clear();
    Date.clear();
    Genre.clear();
    Comment.clear();
    Track = 0;
    return true;
}

} // namespace zelvic
