// Caches and the writers that build a destination's native tag from an ID3v2 cache.
#include "audiofile/AudioFile.h"
#include "audiofile/M4ATagConversion.h"
#include "audiofile/ModelConversion.h"
#include "audiofile/SaveGuard.h"
#include "audiofile/WavTagConversion.h"
#include "audiofile/mp4/M4AWriter.h"
#include "base/FileIO.h"
#include "base/Log.h"
#include "tags/Stream.h"
#include "tags/asf/WMAManagerManaged.h"
#include "tags/vorbis/VorbisCommentField.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace zelvic {

namespace {

void Check(const TFileStatus& st) {
    if (!st) throw EQFDFileWrite(st.Error);
}

// A cache holds one serialised tag; it is written whole or not at all.
void WriteCache(const std::string& fileName, std::string_view bytes) {
    Check(ReplaceFile(fileName,
                      [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size(), fileName); }));
}

bool FileExists(const std::string& fileName) {
    std::error_code ec;
    return !fileName.empty() && std::filesystem::is_regular_file(fileName, ec);
}

std::string ReadCache(const std::string& fileName) {
    // A cache is one tag: far below this.
    return FileExists(fileName) ? ReadWholeFile(fileName, 64u << 20) : std::string();
}

// An ID3v1 cache whose every field is empty (genre 255) asks for no ID3v1 tag.
bool EmptyID3v1(std::string_view tag) {
    if (tag.size() != TQFDID3v1Tag::kTagSize) return true;
    for (size_t i = 3; i + 1 < tag.size(); ++i)
        if (tag[i] != 0) return false;
    return static_cast<uint8_t>(tag.back()) == 255;
}

uint64_t SizeOf(const std::string& fileName) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

// The room a rewrite of fileName with the cache's tag needs.
uint64_t RewriteSize(const std::string& fileName, const std::string& cacheName) {
    return SizeOf(fileName) + (FileExists(cacheName) ? SizeOf(cacheName) : 0);
}

// The model of the cache: a fresh object, so nothing of the destination leaks in.
std::unique_ptr<TQFDAudioFile> LoadModel(const std::string& cacheName) {
    auto model = std::make_unique<TQFDAudioFile>();
    if (FileExists(cacheName)) model->LoadFromFile(cacheName);
    return model;
}

void RequireLoad(TQFDAudioFile& file, const std::string& fileName, bool skipID3v1 = false) {
    if (!file.LoadFromFile(fileName, skipID3v1))
        throw EQFDAudioFile("Cannot open \"" + fileName + "\": " + file.LoadError());
}

// The destination's fields that survive a rewrite (replay gain, unknown fields).
void CopyNeededVorbisFields(const TQFDAudioFileVorbisCommentTag& from,
                            TQFDAudioFileVorbisCommentTag& to, bool all) {
    for (const TQFDVorbisCommentField* f : from.Fields())
        if (f->Exists() && (all || f->GetIsCopyNeeded())) to.SetValuesByKey(f->Key(), f->Values());
}

} // namespace

bool TQFDAudioFile::SaveID3v2CacheAsFile(const std::string& fileName, bool force) {
    TQFDMemoryStream tag;
    FID3v2Tag->SaveToStream(tag);
    if (!force && (tag.Data().size() <= 10 || FID3v2Tag->EmptyTagWritten)) return false;
    WriteCache(fileName, tag.Data());
    return true;
}

bool TQFDAudioFile::SaveID3v1CacheAsFile(const std::string& fileName, bool useCustomData,
                                         bool forceEmptyYear) {
    if (!useCustomData) {
        const TQFDAudioFileAbstractPropertyGetter& id3 = *FID3v2Tag->PropertyGetter();
        FID3v1Tag->SetContentByKey("Title", id3.GetText(pTitle));
        FID3v1Tag->SetContentByKey("Artist", id3.GetText(pArtist));
        FID3v1Tag->SetContentByKey("Album", id3.GetText(pAlbum));
        FID3v1Tag->SetContentByKey("Comment", id3.GetText(pComment));
        FID3v1Tag->SetContentByKey("Genre", id3.GetText(pGenre));
        FID3v1Tag->SetContentByKeyAsInteger("Year", forceEmptyYear ? -1 : GetReleaseDate().Year);
        FID3v1Tag->SetContentByKeyAsInteger("Track", GetCurrentTrack());
    }
    WriteCache(fileName, FID3v1Tag->Render());
    return true;
}

bool TQFDAudioFile::SaveLyrics3v2CacheAsFile(const std::string& fileName) {
    const TQFDAudioFileAbstractPropertyGetter& id3 = *FID3v2Tag->PropertyGetter();
    FLyrics3Tag->SetContentByKey("LYR", id3.GetText(pLyrics));
    FLyrics3Tag->SetContentByKey("INF", id3.GetText(pComment));
    FLyrics3Tag->SetContentByKey("AUT", id3.GetText(pLyricist));
    FLyrics3Tag->SetContentByKey("EAL", id3.GetText(pAlbum));
    FLyrics3Tag->SetContentByKey("EAR", id3.GetText(pArtist));
    FLyrics3Tag->SetContentByKey("ETT", id3.GetText(pTitle));
    WriteCache(fileName, FLyrics3Tag->Render());
    return true;
}

void TQFDAudioFile::WriteVorbisTag(const std::string& fileName, const std::string& cacheName,
                                   bool copyOriginalFields, bool flac) {
    TQFDAudioFile work;
    RequireLoad(work, fileName, flac);
    TQFDAudioFileVorbisCommentTag target;
    target.SetIsFLAC(flac);
    CopyNeededVorbisFields(work.VorbisTag(), target, copyOriginalFields);
    const auto model = LoadModel(cacheName);
    // Ogg files carry pictures as METADATA_BLOCK_PICTURE comments since the
    // comment header is repaginated.
    ConvertModelToVorbisTag(*model, target, copyOriginalFields, true);
    const TSaveGuard guard(fileName, RewriteSize(fileName, cacheName), FOverrideReadOnly);
    if (flac)
        TQFDAudioFileFLACFile::SaveTag(fileName, target, true);
    else
        TQFDAudioFileOGGVorbisFile::SaveTag(fileName, target, true);
}

void TQFDAudioFile::WriteVorbisTagToFLACFileFromID3v2Tag(const std::string& fileName,
                                                         const std::string& cacheName,
                                                         bool copyOriginalFields) {
    WriteVorbisTag(fileName, cacheName, copyOriginalFields, true);
}

void TQFDAudioFile::WriteVorbisTagToOGGFileFromID3v2Tag(const std::string& fileName,
                                                        const std::string& cacheName,
                                                        bool copyOriginalFields) {
    WriteVorbisTag(fileName, cacheName, copyOriginalFields, false);
}

void TQFDAudioFile::WriteTagToWAVFileFromID3v2Tag(const std::string& fileName,
                                                  const std::string& cacheName,
                                                  bool copyOriginalFields) {
    TQFDAudioFile work;
    RequireLoad(work, fileName);
    TQFDWavTag target;
    const auto model = LoadModel(cacheName);
    ConvertModelToWavTag(*model, work.WAVTag(), target, copyOriginalFields);
    const TSaveGuard guard(fileName, RewriteSize(fileName, cacheName), FOverrideReadOnly);
    TQFDWAVFile::SaveTag(fileName, target, true);
}

void TQFDAudioFile::WriteM4ATagToFileFromID3v2Tag(const std::string& fileName,
                                                  const std::string& cacheName,
                                                  bool copyOriginalFields) {
    TQFDAudioFile work;
    RequireLoad(work, fileName);
    const auto model = LoadModel(cacheName);
    ConvertModelToM4ATag(*model, work.M4ATag(), copyOriginalFields);
    for (const auto& [name, value] : ModelReplayGain(*model))
        work.M4ATag().SetCustomContentByKey(name, value);
    const TSaveGuard guard(fileName, RewriteSize(fileName, cacheName), FOverrideReadOnly);
    TM4AWriter::SaveTag(fileName, work.M4ATag());
}

void TQFDAudioFile::WriteASFTagToWMAFileFromID3v2Tag(const std::string& fileName,
                                                     const std::string& cacheName,
                                                     const std::string& /*tempPath*/) {
    TWMAManagerManaged attributes;
    attributes.ReadFile(fileName);
    if (attributes.ErrorDuringLoad())
        throw EQFDAudioFile("Cannot read the ASF header of \"" + fileName + "\"");
    const auto model = LoadModel(cacheName);
    ConvertModelToASF(*model, attributes);
    const TSaveGuard guard(fileName, RewriteSize(fileName, cacheName), FOverrideReadOnly);
    attributes.ApplyChanges(fileName);
}

void TQFDAudioFile::WriteAPETagToFileFromID3v2Tag(const std::string& fileName,
                                                  const std::string& id3v1CacheName,
                                                  const std::string& id3v2CacheName,
                                                  const std::string& apeCacheName,
                                                  bool copyOriginalFields) {
    TQFDAudioFile work;
    work.SetOverrideReadOnly(FOverrideReadOnly);
    RequireLoad(work, fileName);
    const auto model = LoadModel(id3v2CacheName);
    ConvertModelToAPEv2Tag(*model, work.APEv2Tag(), copyOriginalFields);
    work.SaveAPE2CacheAsFile(apeCacheName);
    work.ApplyCachedAPE2Tag(fileName, id3v1CacheName, apeCacheName);
}

void TQFDAudioFile::ApplyCachedAPE2Tag(const std::string& fileName, const std::string& id3v1Cache,
                                       const std::string& apeCache) {
    RequireLoad(*this, fileName);
    std::optional<std::string> id3v1;
    if (FileExists(id3v1Cache)) {
        id3v1 = ReadCache(id3v1Cache);
        if (EmptyID3v1(*id3v1)) id3v1->clear();
    }
    // A cache of an empty tag removes the file's APEv2 tag.
    std::string tail = ReadCache(apeCache);
    // Rewrites through a file beside it, keeping a leading ID3v2 tag.
    WriteAPEv2Tail(std::move(tail), id3v1);
}

bool TQFDAudioFile::SaveAPE2CacheAsFile(const std::string& fileName) {
    WriteCache(fileName, FAPEv2Tag->HasNoItems() ? std::string() : FAPEv2Tag->Render());
    return true;
}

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
    if (const int32_t year = cache.GetContentByKeyAsInteger("Year");
        year > 0 && GetReleaseDate() == TQFDAudioFileDateRecord{})
        SetReleaseDate({.Year = year});
    if (const int32_t track = cache.GetContentByKeyAsInteger("Track");
        track > 0 && GetCurrentTrack() < 1)
        SetCurrentTrack(track);
}

void TQFDAudioFile::ApplyID3AndLyricsTagsToMPEGFile(const std::string& fileName,
                                                    const std::string& id3v2Cache,
                                                    const std::string& lyrics3Cache,
                                                    const std::string& id3v1Cache, bool clearID31) {
    RequireLoad(*this, fileName);
    std::string head;
    if (FileExists(id3v2Cache)) {
        head = ReadCache(id3v2Cache);
    } else if (id3v2Cache.empty() && FID3v2Tag->Exists()) {
        TQFDMemoryStream s;
        FID3v2Tag->SaveToStream(s);
        head = s.TakeData();
    }
    std::string tail;
    if (FAPEv2Tag->Exists()) tail += FAPEv2Tag->Render();
    if (FileExists(lyrics3Cache))
        tail += ReadCache(lyrics3Cache);
    else if (FLyrics3Tag->Exists())
        tail += FLyrics3Tag->Render();
    if (FileExists(id3v1Cache)) {
        const std::string id3v1 = ReadCache(id3v1Cache);
        if (!EmptyID3v1(id3v1)) tail += id3v1;
    } else if (id3v1Cache.empty() && FID3v1Tag->Exists() && !clearID31) {
        tail += FID3v1Tag->Render();
    }

    const uint64_t start = AudioStartPosition();
    const uint64_t size = AudioDataSize();
    const TSaveGuard guard(fileName, head.size() + size + tail.size(), FOverrideReadOnly);
    TFd in;
    Check(OpenRegularFile(fileName, O_RDONLY | O_CLOEXEC, in));
    // One rewrite through a file beside it: the old file or the new one, whole.
    Check(ReplaceFile(fileName, [&](int fd) -> TFileStatus {
        if (TFileStatus st = WriteAll(fd, head.data(), head.size(), fileName); !st) return st;
        if (::lseek(in.get(), static_cast<off_t>(start), SEEK_SET) < 0)
            return FileFailure("Cannot read", fileName, errno);
        if (TFileStatus st = CopyBytes(in.get(), fd, size, fileName); !st) return st;
        return WriteAll(fd, tail.data(), tail.size(), fileName);
    }));
}

} // namespace zelvic
