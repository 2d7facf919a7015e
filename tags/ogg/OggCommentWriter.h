#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zelvic {

// Makes the new comment header packet (0x03 "vorbis", body and framing bit)
// from the one in the file.
using TCommentPacketMaker = std::function<std::string(std::string_view oldPacket)>;

// Replaces the comment header of the Ogg Vorbis stream that starts at
// streamStart. The comment and setup headers are paginated anew over as many
// pages as they need (pages that end no packet carry granule position -1);
// when that changes the number of header pages, the following pages of the
// stream are renumbered and their checksums set. Everything else is copied
// byte for byte. The new file replaces the old one in one step, with the old
// one's times unless modifyTime.
//
// A file that cannot be rewritten safely (no Vorbis headers, a header page
// with a wrong checksum, other streams between the headers, audio on the
// last header page) is left untouched: EQFDAudioFile names the file and the
// reason. A failed write throws EQFDFileWrite; the file stays as it was.
void ReplaceVorbisCommentPacket(const std::string& fileName, int64_t streamStart,
                                const TCommentPacketMaker& make, bool modifyTime = false);

// What follows the last field of a comment packet whose fields end at
// fieldsEnd: the framing bit (and whatever a writer put behind it), or the
// framing bit alone when nothing usable is there.
std::string CommentPacketTail(std::string_view packet, int64_t fieldsEnd);

} // namespace zelvic
