#pragma once

#include <cstdint>
#include <string>

namespace zelvic {

// Empties the comment header of an Ogg Vorbis file: the vendor stays, every
// field goes. It reads the few fields it reports first.
class TRemoveOggVorbisTagsHelper {
  public:
    // Reads the file and empties its comment header; false when that fails.
    static bool DeleteOggVorbisTags(const std::string& fileName);

    // False when the file has no readable comment header.
    bool ReadFromFile(const std::string& fileName);
    // Writes a comment header without fields; false (logged) when the file is
    // missing, read-only or cannot be rewritten; the file then stays as it was.
    bool ClearTag(const std::string& fileName);

    uint64_t FileSize = 0;
    std::string Title, Artist, Album, Date, Genre, Comment, Vendor;
    uint16_t Track = 0;
    // Where the fields of the comment end, within its packet.
    int64_t TagEndPos = 0;
    // Where the Ogg stream starts (behind a leading ID3v2 tag).
    int64_t StreamStart = 0;
};

} // namespace zelvic
