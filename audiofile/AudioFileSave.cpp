// The tag caches, the ID3 writer of MPEG files and the choice of a container's writer.
#include "audiofile/AudioFile.h"
#include "audiofile/M4ATagConversion.h"
#include "audiofile/ModelConversion.h"
#include "audiofile/SaveGuard.h"
#include "audiofile/TagWriter.h"
#include "audiofile/WavTagConversion.h"
#include "audiofile/mp4/M4AWriter.h"
#include "base/FileIO.h"
#include "base/Log.h"
#include "tags/Stream.h"
#include "tags/asf/WMAManagerManaged.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/vorbis/VorbisCommentField.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace zelvic {

namespace {

// Turns a failed status into an exception. In the MPEG writer this also covers opening the source
// for reading, so that failure is an EQFDFileWrite too.
void Check(const TFileStatus& st) {
    if (!st) throw EQFDFileWrite(st.Error);
}

uint64_t SizeOf(const std::string& fileName) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    // On failure file_size returns the largest value of its type, which would wreck any sum, so an
    // error counts as 0.
    return ec ? 0 : static_cast<uint64_t>(size);
}

// ID3v2 in front, the APEv2 tag the file has, Lyrics3v2 and ID3v1 behind (an
// empty ID3v1 cache removes the ID3v1 tag). Without an ID3v2 cache name the
// file's own ID3v2 tag stays; so do its Lyrics3v2 and ID3v1 tags without theirs.
class TMPEGTagWriter final : public ITagWriter {
  public:
    void Write(const std::string& fileName, const TTagCaches& caches,
               bool overrideReadOnly) const override;
};

void TMPEGTagWriter::Write(const std::string& fileName, const TTagCaches& caches,
                           bool overrideReadOnly) const {
    TQFDAudioFile work;
    // Throws before anything is written if the file cannot be parsed; the tags and audio range
    // used below come from this load.
    tagcache::RequireLoad(work, fileName);
    std::string head;
    // Three cases: an existing cache supplies the bytes, an empty name keeps the file's own tag,
    // and a name without a file leaves head empty, which drops the tag.
    if (tagcache::Exists(caches.ID3v2)) {
        head = tagcache::Read(caches.ID3v2);
    } else if (caches.ID3v2.empty() && work.ID3v2Tag().Exists()) {
        TQFDMemoryStream s;
        work.ID3v2Tag().SaveToStream(s);
        head = s.TakeData();
    }
    // The order matters: ID3v1 must end the file, because readers look for it in the last 128
    // bytes.
    std::string tail;
    if (work.APEv2Tag().Exists()) tail += work.APEv2Tag().Render();
    // Only the cache's existence is tested, so a named but missing Lyrics3v2 cache also keeps the
    // file's tag, unlike the two ID3 caches.
    if (tagcache::Exists(caches.Lyrics3))
        tail += tagcache::Read(caches.Lyrics3);
    else if (work.Lyrics3Tag().Exists())
        tail += work.Lyrics3Tag().Render();
    if (tagcache::Exists(caches.ID3v1)) {
        const std::string id3v1 = tagcache::Read(caches.ID3v1);
        if (!tagcache::EmptyID3v1(id3v1)) tail += id3v1;
    } else if (caches.ID3v1.empty() && work.ID3v1Tag().Exists()) {
        tail += work.ID3v1Tag().Render();
    }

    // Only this range is copied from the old file, so a tag outside it survives only through head
    // or tail. With a head of 2048 bytes, 1000000 bytes of audio and a tail of 128, the new file
    // has 1002176 bytes, the size given to the guard.
    const uint64_t start = work.AudioStartPosition();
    const uint64_t size = work.AudioDataSize();
    // The guard needs its name: a temporary would be destroyed before the rewrite begins.
    const TSaveGuard guard(fileName, head.size() + size + tail.size(), overrideReadOnly);
    TFd in;
    Check(OpenRegularFile(fileName, O_RDONLY | O_CLOEXEC, in));
    // One rewrite through a file beside it: the old file or the new one, whole.
    Check(ReplaceFile(fileName, [&](int fd) -> TFileStatus {
        if (TFileStatus st = WriteAll(fd, head.data(), head.size(), fileName); !st) return st;
        // CopyBytes is given no offset, so the descriptor must stand at the start of the audio
        // first.
        if (::lseek(in.get(), static_cast<off_t>(start), SEEK_SET) < 0)
            return FileFailure("Cannot read", fileName, errno);
        if (TFileStatus st = CopyBytes(in.get(), fd, size, fileName); !st) return st;
        return WriteAll(fd, tail.data(), tail.size(), fileName);
    }));
}

} // namespace

namespace tagcache {

// The error code overload makes an unreachable path count as absent instead of throwing.
// Directories and other non-regular files are absent too.
bool Exists(const std::string& fileName) {
    std::error_code ec;
    return !fileName.empty() && std::filesystem::is_regular_file(fileName, ec);
}

// A missing cache and an empty one both give an empty string; callers that must tell them apart
// ask Exists first.
std::string Read(const std::string& fileName) {
    // A cache is one tag: far below this.
    return Exists(fileName) ? ReadWholeFile(fileName, 64u << 20) : std::string();
}

void Write(const std::string& fileName, std::string_view bytes) {
    Check(ReplaceFile(fileName,
                      [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size(), fileName); }));
}

// Never returns null: without a cache the model is a fresh object, and the result of loading is
// not checked.
std::unique_ptr<TQFDAudioFile> LoadModel(const std::string& cacheName) {
    auto model = std::make_unique<TQFDAudioFile>();
    if (Exists(cacheName)) model->LoadFromFile(cacheName);
    return model;
}

uint64_t RewriteSize(const std::string& fileName, const std::string& cacheName) {
    // The old tag is not subtracted: a 5000000 byte file with a 2000 byte cache gives 5002000.
    return SizeOf(fileName) + (Exists(cacheName) ? SizeOf(cacheName) : 0);
}

bool EmptyID3v1(std::string_view tag) {
    // A block of the wrong size counts as empty, so callers never append a truncated tag.
    if (tag.size() != TQFDID3v1Tag::kTagSize) return true;
    // Skips the three byte TAG mark and stops before the last byte, the genre, where 255 means
    // none. A field padded with spaces makes the tag count as filled.
    for (size_t i = 3; i + 1 < tag.size(); ++i)
        if (tag[i] != 0) return false;
    return static_cast<uint8_t>(tag.back()) == 255;
}

// For callers that cannot go on without the file: turns a false result into an exception carrying
// the load error.
void RequireLoad(TQFDAudioFile& file, const std::string& fileName, bool skipID3v1) {
    if (!file.LoadFromFile(fileName, skipID3v1))
        throw EQFDAudioFile("Cannot open \"" + fileName + "\": " + file.LoadError());
}

} // namespace tagcache

// Built on first use and shared by all callers; the reference stays valid because the writer is
// static, and it has no state.
const ITagWriter& MPEGTagWriter() {
    static const TMPEGTagWriter writer;
    return writer;
}

const ITagWriter& TagWriterFor(TQFDAudioFileFileTypes container, bool apeOnMPEG) {
    switch (container) {
    case aftOGG:
        return OggTagWriter();
    case aftM4A:
        return M4ATagWriter();
    case aftWAVE:
        return WAVTagWriter();
    case aftFLAC:
        return FLACTagWriter();
    case aftWMA:
        return WMATagWriter();
    case aftMPEGPlus:
    case aftWavePack:
        // FFmpeg takes an ID3v1 tag behind the APEv2 tag of a Musepack file
        // for audio (mpcdec does not), and of a WavPack file for a broken
        // block: no ID3v1 tag there. The APEv2 tag holds all of it.
        return APEv2OnlyTagWriter();
    case aftAAC:
        return AACTagWriter();
    case aftMonkey:
        return APEv2TagWriter();
    default:
        // The APE choice counts for MPEG alone; any other type not listed above gets the MPEG
        // writer.
        return container == aftMPEG && apeOnMPEG ? APEv2TagWriter() : MPEGTagWriter();
    }
}

bool TQFDAudioFile::SaveID3v2CacheAsFile(const std::string& fileName, bool force) {
    TQFDMemoryStream tag;
    FID3v2Tag->SaveToStream(tag);
    // Ten bytes is the length of a bare ID3v2 header, so such a tag holds no frames. On false
    // nothing is written, and a file already at that path stays as it was.
    if (!force && (tag.Data().size() <= 10 || FID3v2Tag->EmptyTagWritten)) return false;
    tagcache::Write(fileName, tag.Data());
    return true;
}

bool TQFDAudioFile::SaveID3v1CacheAsFile(const std::string& fileName, bool useCustomData,
                                         bool forceEmptyYear) {
    // Unless the caller has set the ID3v1 fields itself, they are overwritten in this object too,
    // not just in the cache.
    if (!useCustomData) {
        const TQFDAudioFileAbstractPropertyGetter& id3 = *FID3v2Tag->PropertyGetter();
        FID3v1Tag->SetContentByKey("Title", id3.GetText(pTitle));
        FID3v1Tag->SetContentByKey("Artist", id3.GetText(pArtist));
        FID3v1Tag->SetContentByKey("Album", id3.GetText(pAlbum));
        FID3v1Tag->SetContentByKey("Comment", id3.GetText(pComment));
        FID3v1Tag->SetContentByKey("Genre", id3.GetText(pGenre));
        // Year and track come from this object's own getters, while the texts above are taken from
        // ID3v2 alone.
        FID3v1Tag->SetContentByKeyAsInteger("Year", forceEmptyYear ? -1 : GetReleaseDate().Year);
        FID3v1Tag->SetContentByKeyAsInteger("Track", GetCurrentTrack());
    }
    // An empty tag is written as well, since TMPEGTagWriter takes such a cache as the order to
    // remove ID3v1.
    tagcache::Write(fileName, FID3v1Tag->Render());
    return true;
}

// Replaces the six fields in the object's Lyrics3v2 tag with the ID3v2 texts before rendering.
// Failure shows as an exception, not as false.
bool TQFDAudioFile::SaveLyrics3v2CacheAsFile(const std::string& fileName) {
    const TQFDAudioFileAbstractPropertyGetter& id3 = *FID3v2Tag->PropertyGetter();
    FLyrics3Tag->SetContentByKey("LYR", id3.GetText(pLyrics));
    FLyrics3Tag->SetContentByKey("INF", id3.GetText(pComment));
    FLyrics3Tag->SetContentByKey("AUT", id3.GetText(pLyricist));
    FLyrics3Tag->SetContentByKey("EAL", id3.GetText(pAlbum));
    FLyrics3Tag->SetContentByKey("EAR", id3.GetText(pArtist));
    FLyrics3Tag->SetContentByKey("ETT", id3.GetText(pTitle));
    tagcache::Write(fileName, FLyrics3Tag->Render());
    return true;
}

void TQFDAudioFile::ApplyCachedAPE2Tag(const std::string& fileName, const std::string& id3v1Cache,
                                       const std::string& apeCache) {
    tagcache::RequireLoad(*this, fileName);
    // Keeps two cases apart: nullopt when there is no ID3v1 cache, an empty string when the cache
    // holds an empty tag.
    std::optional<std::string> id3v1;
    if (tagcache::Exists(id3v1Cache)) {
        id3v1 = tagcache::Read(id3v1Cache);
        if (tagcache::EmptyID3v1(*id3v1)) id3v1->clear();
    }
    // A cache of an empty tag removes the file's APEv2 tag.
    std::string tail = tagcache::Read(apeCache);
    // Rewrites through a file beside it, keeping a leading ID3v2 tag.
    WriteAPEv2Tail(std::move(tail), id3v1);
}

bool TQFDAudioFile::SaveAPE2CacheAsFile(const std::string& fileName) {
    // A tag without items becomes an empty cache rather than a rendered header, which
    // ApplyCachedAPE2Tag reads back as an empty tail.
    tagcache::Write(fileName, FAPEv2Tag->HasNoItems() ? std::string() : FAPEv2Tag->Render());
    return true;
}

// Fills gaps only: a value the object already has wins over the cache.
void TQFDAudioFile::MergeID3v1CacheFile(const std::string& fileName) {
    TQFDID3v1Tag cache;
    // The tag is the cache's first bytes; a cache is never large.
    TQFDMemoryStream bytes(ReadWholeFile(fileName, 1u << 16).substr(0, TQFDID3v1Tag::kTagSize));
    cache.LoadFromStream(bytes, fileName, 0, TSeekOrigin::soBeginning);
    if (!cache.Exists()) return;
    for (const auto& [property, key] :
         {std::pair{pArtist, "Artist"}, std::pair{pTitle, "Title"}, std::pair{pAlbum, "Album"},
          std::pair{pComment, "Comment"}, std::pair{pGenre, "Genre"}})
        if (GetText(property).empty()) SetText(property, cache.GetContentByKey(key));
    // The year is used only if the release date equals a default record, so a date with any part
    // set is left alone.
    if (const int32_t year = cache.GetContentByKeyAsInteger("Year");
        year > 0 && GetReleaseDate() == TQFDAudioFileDateRecord{})
        SetReleaseDate({.Year = year});
    // A track below 1 counts as missing: a cached 7 replaces 0 or -1 but not 3.
    if (const int32_t track = cache.GetContentByKeyAsInteger("Track");
        track > 0 && GetCurrentTrack() < 1)
        SetCurrentTrack(track);
}

} // namespace zelvic
