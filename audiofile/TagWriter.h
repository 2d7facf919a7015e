#pragma once
// The writers that rewrite a file with its container's native tag, built from the
// caches a tag transfer leaves beside it.
#include "audiofile/AudioFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zelvic {

// The cache files a rewrite takes its tags from; an empty name: no such cache.
// The ID3v2 cache holds the model (a missing one: an empty model).
struct TTagCaches {
    std::string ID3v2{};
    std::string ID3v1{};
    std::string Lyrics3{};
    std::string APEv2{}; // written by the APEv2 writers on their way
};

// One container's writer. Write builds the native tag from the caches and
// rewrites the file in one step; it throws naming the file, which is then
// unchanged. overrideReadOnly writes a tag marked read-only all the same.
class ITagWriter {
  public:
    virtual ~ITagWriter() = default;
    virtual void Write(const std::string& fileName, const TTagCaches& caches,
                       bool overrideReadOnly) const = 0;
};

// The writer of a container; MPEG files (and any container without a writer of
// its own) get the ID3 writer, or the APEv2 writer with apeOnMPEG.
const ITagWriter& TagWriterFor(TQFDAudioFileFileTypes container, bool apeOnMPEG = false);

// Each writer lives beside the conversion that builds its tag.
const ITagWriter& FLACTagWriter();
const ITagWriter& OggTagWriter();
const ITagWriter& WMATagWriter();
const ITagWriter& WAVTagWriter();
const ITagWriter& M4ATagWriter();
// The APEv2 tag behind the audio and the ID3v1 cache's tag behind it.
const ITagWriter& APEv2TagWriter();
// As APEv2TagWriter, without an ID3v1 tag.
const ITagWriter& APEv2OnlyTagWriter();
const ITagWriter& AACTagWriter();
// ID3v2 in front, the APEv2 tag the file has, Lyrics3v2 and ID3v1 behind.
const ITagWriter& MPEGTagWriter();

// What the writers share.
namespace tagcache {

bool Exists(const std::string& fileName);
// The cache's bytes; empty for a cache that does not exist.
std::string Read(const std::string& fileName);
// Written whole or not at all; throws EQFDFileWrite.
void Write(const std::string& fileName, std::string_view bytes);
// The model of the cache: a fresh object, so nothing of the destination leaks in.
std::unique_ptr<TQFDAudioFile> LoadModel(const std::string& cacheName);
// The room a rewrite of fileName with the cache's tag needs.
uint64_t RewriteSize(const std::string& fileName, const std::string& cacheName);
// An ID3v1 cache whose every field is empty (genre 255) asks for no ID3v1 tag.
bool EmptyID3v1(std::string_view tag);
// Throws EQFDAudioFile naming the file when it cannot be loaded.
void RequireLoad(TQFDAudioFile& file, const std::string& fileName, bool skipID3v1 = false);

} // namespace tagcache

} // namespace zelvic
