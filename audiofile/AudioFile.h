#pragma once

#include "audiofile/AACFile.h"
#include "audiofile/AbstractFile.h"
#include "audiofile/FLACFile.h"
#include "audiofile/MPCFile.h"
#include "audiofile/MPEGFile.h"
#include "audiofile/MonkeyFile.h"
#include "audiofile/OggVorbisFile.h"
#include "audiofile/WMAFile.h"
#include "audiofile/WavePackFile.h"
#include "audiofile/mp4/M4AFile.h"
#include "audiofile/mp4/M4ATag.h"
#include "audiofile/wav/WAVFile.h"
#include "audiofile/wav/WavTag.h"
#include "tags/AbstractTagClass.h"
#include "tags/PropertyTable.h"
#include "tags/TagRecords.h"
#include "tags/apev2/APEv2Tag.h"
#include "tags/asf/ASFTag.h"
#include "tags/id3v1/ID3v1Tag.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/lyrics3/Lyrics3v2Tag.h"
#include "tags/vorbis/VorbisCommentTag.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zelvic {

// The container of a file, chosen by its extension alone.
enum TQFDAudioFileFileTypes : uint8_t {
    aftUnknown = 0,
    aftMPEG,
    aftOGG,
    aftFLAC,
    aftMPEGPlus,
    aftWMA,
    aftMonkey,
    aftAAC,
    aftID3v2Cache,
    aftM4A,
    aftCDA,
    aftLyrics3Cache,
    aftCustomMedia,
    aftWAVE,
    aftWavePack
};

// The name of a container type ("aftMPEG", ...).
const char* FileTypeName(TQFDAudioFileFileTypes type);
// The same for the user ("MPEG audio", ...).
const char* FileTypeWords(TQFDAudioFileFileTypes type);

// The one object through which the rest of the system reads and changes the
// metadata of an audio file. It picks the container from the extension, loads
// the container's stream properties and every tag the container may carry, and
// answers each common property by fixed per-container priorities. Every setter
// writes into the ID3v2 tag object, the in-memory model of the whole system.
//
// An instance belongs to one thread; it holds no open file between calls.
// Containers whose parsers are not part of the build yet reach the unknown-file
// parser, exactly as a file their parser does not recognise.
class TQFDAudioFile {
  public:
    TQFDAudioFile(bool giveAPE2Priority = false, bool fastScanID3v2 = false,
                  bool saveTrueID3v24 = false);
    ~TQFDAudioFile();
    TQFDAudioFile(const TQFDAudioFile&) = delete;
    TQFDAudioFile& operator=(const TQFDAudioFile&) = delete;

    // --- loading ---
    // Container and every tag. Throws EQFDAudioFile "File not found (%s)" for a
    // missing file (or a folder); false when it exists but cannot be opened, a
    // FIFO or a device included (which are never waited for). LoadError() says
    // why in both cases.
    bool LoadFromFile(const std::string& fileName, bool skipID3v1 = false);
    // The same from bytes the caller has read already (fileName names them).
    bool LoadFromStream(TQFDStream& stream, const std::string& fileName, bool skipID3v1 = false);
    // Stream properties and the tags at both ends, without the native tags.
    bool LoadFilePropertiesFromFile(const std::string& fileName);
    // Loads the file in an object of its own (fast ID3v2 scan) and reports
    // where the audio starts and ends.
    static void GetAudioStartAndEndPositionFromFile(const std::string& fileName, int64_t& startPos,
                                                    int64_t& endPos);
    // Why the last load found no file or could not open it: "no such file or
    // folder", "permission denied", "not a regular file", "is a folder", ...;
    // empty when it opened the file.
    const std::string& LoadError() const { return FLoadError; }
    // The container for a file name (the loaded file's name when empty).
    TQFDAudioFileFileTypes DetectFileType(const std::string& fileName = {}) const;

    // --- inspection ---
    const std::string& ActiveFilename() const { return FActiveFilename; }
    TQFDAudioFileFileTypes ActiveFileType() const { return FActiveFileType; }
    // The first parser that recognised the file, else the unknown-file parser.
    const TQFDAbstractFile& ActiveFileClass() const;
    bool IsUnknownFile() const { return FUnknownFile->Exists(); }
    bool ErrorWMA() const { return FErrorWMA; }
    // WMA only: an attribute "Is_Protected", or the header's content encryption.
    bool IsProtectedFile() const;
    bool BadAPETag() const { return FAPEv2Tag->BadHeader(); }
    const TQFDAudioFileMPEGFile& MPEGObject() const { return *FMPEGFile; }
    const TQFDAudioFileWMAFile& WMAObject() const { return *FWMAFile; }
    const TQFDAudioFileFLACFile& FLACObject() const { return *FFLACFile; }
    const TQFDAudioFileOGGVorbisFile& OGGObject() const { return *FOGGFile; }
    TContainedTags GetTags() const;

    bool SupportsID3v2() const;
    bool SupportsID3v1() const;
    bool SupportsLyrics3v2() const;
    bool SupportsAPEv2() const;

    uint64_t AudioStartPosition() const;
    uint64_t AudioEndPosition() const;
    uint64_t AudioDataSize() const;
    int64_t ID3v2Offset() const { return FID3v2Tag->OffsetInStream(); }
    int64_t ID3v1Offset() const { return FID3v1Tag->OffsetInStream(); }
    int64_t Lyrics3v2Offset() const { return FLyrics3Tag->OffsetInStream(); }
    int64_t APEv2Offset() const { return FAPEv2Tag->OffsetInStream(); }
    int64_t ID3v2Size() const { return FID3v2Tag->GetSize(); }
    int64_t ID3v1Size() const { return FID3v1Tag->GetSize(); }
    int64_t Lyrics3v2Size() const { return FLyrics3Tag->GetSize(); }
    int64_t APEv2Size() const { return FAPEv2Tag->GetSize(); }
    // The body of the FLAC file's Vorbis comment block.
    int64_t FLACOffset() const { return FFLACFile->VorbisCommentsOffset(); }

    // The tag objects, for callers that walk their fields.
    TQFDAudioFileID3v2TagClass& ID3v2Tag() const { return *FID3v2Tag; }
    TQFDID3v1Tag& ID3v1Tag() const { return *FID3v1Tag; }
    TQFDLyrics3v2Tag& Lyrics3Tag() const { return *FLyrics3Tag; }
    TQFDAudioFileASFTag& ASFTag() const { return *FASFTag; }
    TWMATagIterator* ASFIterator() const { return FASFTag->Iterator(); }
    TQFDAPEv2Tag& APEv2Tag() const { return *FAPEv2Tag; }
    TAPEv2TagIterator* APEv2Iterator() const { return FAPEv2Tag->Iterator(); }
    TAbstractTagIterator* ID3v1Iterator() const { return FID3v1Tag->TagIterator(); }
    TAbstractTagIterator* Lyrics3v2Iterator() const { return FLyrics3Tag->TagIterator(); }
    TAbstractTagIterator* ID3v2Iterator() const { return FID3v2Tag->TagIterator(); }
    TQFDAudioFileVorbisCommentTag& VorbisTag() const { return *FVorbisTag; }
    TVorbisCommentTagIterator* VorbisCommentIterator() const { return FVorbisTag->Iterator(); }
    TM4AFile& M4AFile() const { return *FM4AFile; }
    TM4ATag& M4ATag() const { return *FM4ATag; }
    TM4ATagIterator* M4AIterator() const { return FM4ATag->Iterator(); }
    TQFDWAVFile& WAVFile() const { return *FWAVFile; }
    TQFDWavTag& WAVTag() const { return *FWAVTag; }
    TAbstractTagIterator* WAVEIterator() const { return FWAVTag->TagIterator(); }

    // --- switches ---
    bool GiveAPE2Priority() const { return FGiveAPE2Priority; }
    void SetGiveAPE2Priority(bool v) { FGiveAPE2Priority = v; }
    bool FastScanID3v2() const { return FFastScanID3v2; }
    void SetFastScanID3v2(bool v) { FFastScanID3v2 = v; }
    bool OverrideReadOnly() const { return FOverrideReadOnly; }
    void SetOverrideReadOnly(bool v) { FOverrideReadOnly = v; }
    bool ForceSaveContentsFromID3v2() const { return FForceSaveContentsFromID3v2; }
    // Also makes the object an MPEG file, so that the model is saved as ID3v2.
    void SetForceSaveContentsFromID3v2(bool v);

    // --- common properties ---
    // Reading resolves each property across the file's tags by the container's
    // priorities; writing goes into the ID3v2 model. Text, Lines, Custom and
    // Featured properties are texts; Track, Byte and Enumeration ones numbers.
    std::string GetText(TQFDProperty p) const;
    int32_t GetNumber(TQFDProperty p) const;
    TQFDAudioFileDateRecord GetDate(TQFDProperty p) const;
    void SetText(TQFDProperty p, const std::string& v);
    void SetNumber(TQFDProperty p, int32_t v);
    void SetDate(TQFDProperty p, const TQFDAudioFileDateRecord& v);

    // The same by name.
    std::string GetTitle() const { return GetText(pTitle); }
    std::string GetSubTitle() const { return GetText(pSubTitle); }
    std::string GetArtist() const { return GetText(pArtist); }
    std::string GetAlbumArtist() const { return GetText(pAlbumArtist); }
    std::string GetMultipleArtists() const { return GetText(pMultipleArtists); }
    std::string GetAlbum() const { return GetText(pAlbum); }
    std::string GetAlbumSubtitle() const { return GetText(pAlbumSubtitle); }
    std::string GetRemix() const { return GetText(pRemix); }
    std::string GetComment() const { return GetText(pComment); }
    std::string GetGenre() const { return GetText(pGenre); }
    std::string GetLyrics() const { return GetText(pLyrics); }
    std::string GetBandOrchestra() const { return GetText(pBandOrchestra); }
    std::string GetComposer() const { return GetText(pComposer); }
    std::string GetLyricist() const { return GetText(pLyricist); }
    std::string GetBPM() const { return GetText(pBPM); }
    std::string GetCopyright() const { return GetText(pCopyright); }
    std::string GetEncodedBy() const { return GetText(pEncodedBy); }
    std::string GetMedia() const { return GetText(pMedia); }
    std::string GetTIPL() const { return GetText(pTIPL); }
    std::string GetMusicBrainzRecordingID() const { return GetText(pMusicBrainzRecordingID); }
    std::string GetMusicBrainzAlbumID() const { return GetText(pMusicBrainzAlbumID); }
    std::string GetMusicBrainzArtistID() const { return GetText(pMusicBrainzArtistID); }
    std::string GetAcoustID_ID() const { return GetText(pAcoustID_ID); }
    std::string GetAcoustID_Fingerprint() const { return GetText(pAcoustID_Fingerprint); }
    std::string GetCustomTagField2() const { return GetText(pCustomTagField2); }
    int32_t GetCurrentTrack() const { return GetNumber(pCurrentTrack); }
    int32_t GetTotalTrack() const { return GetNumber(pTotalTrack); }
    int32_t GetCurrentCD() const { return GetNumber(pCurrentCD); }
    int32_t GetTotalCD() const { return GetNumber(pTotalCD); }
    int32_t GetRating() const { return GetNumber(pRating); }
    TReleaseType GetReleaseType() const {
        return static_cast<TReleaseType>(GetNumber(pReleaseType));
    }
    TTrackQuality GetQuality() const { return static_cast<TTrackQuality>(GetNumber(pQuality)); }
    TQFDAudioFileDateRecord GetRecordingDate() const { return GetDate(pRecordingDate); }
    TQFDAudioFileDateRecord GetOriginalRecordingDate() const {
        return GetDate(pOriginalRecordingDate);
    }
    TQFDAudioFileDateRecord GetReleaseDate() const { return GetDate(pReleaseDate); }
    TQFDFeaturedArtistRecord GetFeaturedArtist() const;
    void SetTitle(const std::string& v) { SetText(pTitle, v); }
    void SetArtist(const std::string& v) { SetText(pArtist, v); }
    void SetMultipleArtists(const std::string& v) { SetText(pMultipleArtists, v); }
    void SetAlbum(const std::string& v) { SetText(pAlbum, v); }
    void SetComment(const std::string& v) { SetText(pComment, v); }
    void SetGenre(const std::string& v) { SetText(pGenre, v); }
    void SetLyrics(const std::string& v) { SetText(pLyrics, v); }
    void SetAlbumArtistSortOrder(const std::string& v) { SetText(pAlbumArtistSortOrder, v); }
    void SetBandOrchestra(const std::string& v) { SetText(pBandOrchestra, v); }
    void SetComposer(const std::string& v) { SetText(pComposer, v); }
    void SetBPM(const std::string& v) { SetText(pBPM, v); }
    void SetLanguage(const std::string& v) { SetText(pLanguage, v); }
    void SetInitialKey(const std::string& v) { SetText(pInitialKey, v); }
    void SetSubtracks(const std::string& v) { SetText(pSubtracks, v); }
    void SetTIPL(const std::string& v) { SetText(pTIPL, v); }
    void SetPUID(const std::string& v) { SetText(pPUID, v); }
    void SetMusicBrainzRecordingID(const std::string& v) { SetText(pMusicBrainzRecordingID, v); }
    void SetMusicBrainzAlbumID(const std::string& v) { SetText(pMusicBrainzAlbumID, v); }
    void SetAcoustID_ID(const std::string& v) { SetText(pAcoustID_ID, v); }
    void SetAcoustID_Fingerprint(const std::string& v) { SetText(pAcoustID_Fingerprint, v); }
    void SetCustomTagField2(const std::string& v) { SetText(pCustomTagField2, v); }
    void SetCurrentTrack(int32_t v) { SetNumber(pCurrentTrack, v); }
    void SetTotalTrack(int32_t v) { SetNumber(pTotalTrack, v); }
    void SetCurrentCD(int32_t v) { SetNumber(pCurrentCD, v); }
    void SetTotalCD(int32_t v) { SetNumber(pTotalCD, v); }
    void SetRating(int32_t v) { SetNumber(pRating, v); }
    void SetReleaseType(TReleaseType v) { SetNumber(pReleaseType, v); }
    void SetQuality(TTrackQuality v) { SetNumber(pQuality, v); }
    void SetRecordingDate(const TQFDAudioFileDateRecord& v) { SetDate(pRecordingDate, v); }
    void SetOriginalRecordingDate(const TQFDAudioFileDateRecord& v) {
        SetDate(pOriginalRecordingDate, v);
    }
    void SetReleaseDate(const TQFDAudioFileDateRecord& v) { SetDate(pReleaseDate, v); }
    void SetiTunesTSO2(const std::string& v);

    // --- the ID3v2 model ---
    void AddTXXXItemToID3v2List(const std::string& description, const std::string& value);
    // 0 deletes the frame.
    void AddTXXXItemToID3v2List(const std::string& description, int32_t value);
    void AddUFIDItemToID3v2List(const std::string& owner, const std::string& value);
    void AddCOMMItemToID3v2List(const std::string& description, const std::string& value);
    // The picture of that type and description (new when missing) takes the image file.
    void AddAPICItemToID3v2List(uint8_t type, const std::string& description,
                                const std::string& fileName);
    // The same with the picture (MIME type and data) of another field.
    void AddAPICItemToID3v2List(uint8_t type, const std::string& description,
                                const TQFDID3v2AttachedPictureField& picture);
    void ClearComments(bool nativeOnly);
    void ClearPictures();
    void ClearTXXX();
    void ClearPRIV();
    void ClearPCNT();
    // The play counter; "" leaves it alone. Without an ID3v2 tag the ID3v1 tag
    // is copied into the model first.
    void UpdatePCNT(const std::string& value);
    void ClearID3v1Comment();
    void ClearID3v1Track();
    void ClearWavTag();
    void ClearWAVIntegerTags();
    void SetHasID3v2();
    void ConvertITunesTags();
    // Adds every picture of the APEv2 tag to the model, keeping its type and
    // description (a picture of that type and description is replaced).
    void RemapAPEPicturesToID3v2();
    // Puts the in-memory APEv2 tag into the loaded file behind the audio, in
    // front of the Lyrics3v2 and ID3v1 tags the file has (which are kept, in
    // that order, as is everything before the audio's end). A tag without
    // items removes the file's APEv2 tag. The file is rewritten through a
    // temporary file beside it. Throws EQFDAudioFile when the type carries no
    // APEv2 tag, the file changed since it was loaded, or its APEv2 tag is
    // marked read-only (unless OverrideReadOnly is set); EQFDFileOpen or
    // EQFDFileWrite when it cannot be rewritten. The file is untouched then.
    void SaveAPEv2Tag();

    // --- caches (the writers from them are in audiofile/TagWriter.h) ---
    // Each cache holds one serialised tag and is written through a file beside
    // it. The ID3v2 cache of an empty model is written only when forced; true
    // when a cache was written. Throw EQFDFileWrite when it cannot be written.
    bool SaveID3v2CacheAsFile(const std::string& fileName, bool force);
    // Fills the ID3v1 tag from the model first unless useCustomData.
    bool SaveID3v1CacheAsFile(const std::string& fileName, bool useCustomData, bool forceEmptyYear);
    bool SaveLyrics3v2CacheAsFile(const std::string& fileName);
    // Loads the file and puts the APEv2 cache's tag in behind the audio, the
    // Lyrics3v2 tag it has behind that, and the ID3v1 cache's tag last (an
    // empty ID3v1 cache removes the ID3v1 tag; without an ID3v1 cache the
    // file's own stays). A leading ID3v2 tag stays. Throws as SaveAPEv2Tag.
    void ApplyCachedAPE2Tag(const std::string& fileName, const std::string& id3v1Cache,
                            const std::string& apeCache);
    // The in-memory APEv2 tag as a cache file.
    bool SaveAPE2CacheAsFile(const std::string& fileName);
    // Fills the properties that resolve empty (title, artist, album, comment,
    // genre, release year, track) from the ID3v1 tag at the start of the
    // cache file. Throws EQFDFileOpen when it cannot be read.
    void MergeID3v1CacheFile(const std::string& fileName);
    // Which tags ClearTags removes.
    struct TClearSwitches {
        bool ID3v2 = true, ID3v1 = true, Lyrics3 = true, APEv2 = true, Vorbis = true;
        bool PreserveReplayGain = false;
    };
    // Removes tags of the file by its container: the ID3v2, APEv2, Lyrics3v2
    // and ID3v1 tags that are switched on from MPEG, Musepack, Monkey's Audio,
    // AAC and WavPack files; the Vorbis comments of FLAC and Ogg files (replay
    // gain fields, pictures and unknown fields stay) or, with Vorbis off, their
    // ID3 tags; the whole native tag of WMA, MP4 and WAV files. A file with
    // nothing to remove is not written. Every rewrite replaces the file in one
    // step; throws as the writers do, the file is then unchanged.
    void ClearTags(const std::string& fileName, const TClearSwitches& what);

    // Copies title, artist, album, comment, genre, year and track of an ID3v1
    // tag (the file's own when none is given) into the model.
    void CopyID3v1ToID3v2(bool overwrite, const TQFDID3v1Tag* tag = nullptr);
    // Writes the resolved value of every common property into the model.
    void RemapTagContentsToID3v2();
    // Fills every property the ID3v2 model lacks from the file's other tags
    // (APEv2, Lyrics3v2, ID3v1) by the container's priorities; what the model
    // holds stays. The ID3v1 year also becomes the recording date when no tag
    // has one, as every other reader takes it.
    void MergeTagContentsIntoID3v2();
    // A text property whose native field holds several values (Vorbis, ASF,
    // MP4, APEv2) keeps them apart in its ID3v2 frame; run after
    // RemapTagContentsToID3v2.
    void RemapSeveralValuesToID3v2();
    // Every Vorbis comment field the program does not know becomes a user text
    // frame described by the field's name.
    void RemapVorbisCommentsToID3v2();
    // The same for the user-defined fields of the native tag of that format
    // (APEv2 items, MP4 free-form items, ASF attributes).
    void RemapUserFieldsToID3v2(TTagFormat format);
    // Every FLAC picture becomes the picture frame of its type and description.
    void RemapVorbisPicturesToID3v2();
    // Every Vorbis rating becomes a popularimeter, unless one by that e-mail
    // ("Default" for none) is there.
    void RemapVorbisRatingsToID3v2();
    // Each picture of the MP4 tag becomes a front cover of the model,
    // described "Attached picture 1", "Attached picture 2", ...
    void RemapM4APicturesToID3v2();
    // Copies every picture of the ASF tag into the model (type and description
    // kept; one of the same type and description is replaced).
    void RemapWMAPicturesToID3v2();

    std::string ID3v2TagVersion() const { return FID3v2Tag->GetVersion(); }
    uint32_t ID3v2PCNT() const { return FID3v2Tag->PCNTValue(); }
    bool HasConvertedMultipleArtists() const { return FID3v2Tag->HasConvertedMultipleArtists; }
    bool OldFeaturedArtistConverted() const { return FID3v2Tag->FeaturedArtistConverted; }
    bool HasMultipleComments() const;
    bool HasPictures() const;
    uint32_t PaddingSize() const { return FID3v2Tag->PaddingSize; }
    void SetPaddingSize(uint32_t v) { FID3v2Tag->PaddingSize = v; }
    bool SaveInCompatibleMode() const { return FID3v2Tag->ID3v2TagModes.Has(tmCompatible); }
    void SetSaveInCompatibleMode(bool v) { FID3v2Tag->ID3v2TagModes.Set(tmCompatible, v); }
    bool NoAutoConversionID3v2() const { return FID3v2Tag->ID3v2TagModes.Has(tmNoFrameConversion); }
    void SetNoAutoConversionID3v2(bool v) { FID3v2Tag->ID3v2TagModes.Set(tmNoFrameConversion, v); }

    // --- replay gain ---
    // Gains in dB, peaks as stored; 0 when absent, 1.0 for text that is not a
    // finite number and for gains beyond 100 dB either way.
    double ReplayTrackGain() const;
    double ReplayAlbumGain() const;
    double ReplayTrackPeak() const;
    double ReplayAlbumPeak() const;
    // Whether the tags hold a track or album gain at all (a gain of 0 dB is one).
    bool HasReplayTrackGain() const;
    bool HasReplayAlbumGain() const;
    double ReplayGain() const { return 1.0; }
    bool ID3v2TrackGain() const;
    bool ID3v2AlbumGain() const;
    bool ID3v2TrackPeak() const;
    bool ID3v2AlbumPeak() const;
    // Copies the four replay gain texts unchanged into TXXX frames.
    void MapReplayGain();
    // Stores the four values as lower-case TXXX frames where the model has none,
    // optionally with the iTunNORM comment; true when a frame was written.
    bool ConvertReplayGainToID3v2(bool writeNORM);
    // The iTunNORM comment text for a gain in dB.
    static std::string ITunNORMText(double gain);

    // Lyrics3v2 image links, one a line.
    std::string GetLyrics3v2AddImages() const;
    void SetLyrics3v2AddImages(const std::string& value);

    // Clears the selected in-memory tag objects.
    void InvalidateTags(bool id3v1, bool lyrics3, bool ape2, bool vorbis, bool id3v2);

  private:
    enum class TLoadKind { Full, Light };
    bool Load(const std::string& fileName, TLoadKind kind, bool skipID3v1);
    void ResetForLoad(const std::string& fileName, TLoadKind kind);
    void LoadOpened(TQFDStream& stream, TLoadKind kind, bool skipID3v1);
    void LoadContainer(TQFDStream& stream, TLoadKind kind);
    void LoadTailTags(TQFDStream& stream, TLoadKind kind, bool skipID3v1);
    void LoadFLACTags(TQFDStream& stream);
    void LoadOggTags();
    // Tells the parser of the file the tags' sizes and where the audio ends.
    void AfterTailTags(TQFDStream& stream);
    // The size of an ID3v2 tag at the start of the stream (0 when none); the
    // stream is left behind it.
    int64_t LeadingID3v2Size(TQFDStream& stream) const;
    void RunUnknownFallback(TQFDStream& stream, const TQFDAbstractFile* parser);
    void LoadWAVID3Chunk(TQFDStream& stream, TLoadKind kind);
    void LoadWMA(TQFDStream& stream, TLoadKind kind);
    // Writes tail behind the audio of the loaded file, keeping its Lyrics3v2
    // tag, then id3v1, or the file's own ID3v1 tag when there is none.
    void WriteAPEv2Tail(std::string tail, const std::optional<std::string>& id3v1);
    // The picture of that type and description in the model, appended when missing.
    TQFDID3v2AttachedPictureField& APICOfTypeAndDescription(uint8_t type,
                                                            const std::string& description);

    // Property resolution: the tags asked, in the container's order.
    using TChain = std::array<TTagFormat, tfTagFormatCount>;
    const TQFDAudioFileAbstractPropertyGetter* Getter(TTagFormat format) const;
    // The one tag of containers that carry only their own (Vorbis, ASF, M4A, WAV).
    std::optional<TTagFormat> NativeTag() const;
    size_t TextChain(TChain& out) const;
    size_t NumberChain(TChain& out) const;
    size_t DateChain(TChain& out) const;
    size_t PriorityPair(TChain& out) const;
    // Calls answer(getter) along the chain until it returns true; false when
    // no tag answered. A tag that fails to answer is logged and passed over.
    template <typename F>
    bool Ask(TQFDProperty p, const TChain& chain, size_t n, TTagFormatSet leaveOut, F answer) const;
    void SetTrackPart(std::string_view key, bool current, int32_t value);
    // The replay gain text of that name from the tags of this container.
    std::string ReplayGainText(const char* name) const;
    double ReplayGainValue(const char* name, bool gain) const;
    bool HasID3v2TXXX(const char* name) const;
    // Track numbers of this type come from the ID3v2/APEv2 pair (and ID3v1).
    bool NumberChainUsesPair() const;

    TQFDAudioFileFileTypes FActiveFileType = aftUnknown;
    bool FGiveAPE2Priority = false;
    bool FFastScanID3v2 = false;
    bool FSaveTrueID3v24 = false;
    bool FOverrideReadOnly = false;
    std::string FActiveFilename;
    std::string FLoadError;
    uint32_t FStreamReadMode = 0x40;
    uint32_t FStreamWriteMode = 0xFF00;
    std::unique_ptr<TQFDAudioFileFLACFile> FFLACFile;
    std::unique_ptr<TQFDAudioFileMPEGFile> FMPEGFile;
    std::unique_ptr<TQFDAudioFileWMAFile> FWMAFile;
    std::unique_ptr<TQFDAudioFileOGGVorbisFile> FOGGFile;
    std::unique_ptr<TQFDAudioFileMPCFile> FMPCFile;
    std::unique_ptr<TQFDAudioFileMonkeyFile> FMonkeyFile;
    std::unique_ptr<TQFDAudioFileWavePackFile> FWavePackFile;
    std::unique_ptr<TQFDAACFile> FAACFile;
    std::unique_ptr<TQFDAudioFileUnknownFile> FUnknownFile;
    std::unique_ptr<TQFDAudioFileID3v2TagClass> FID3v2Tag;
    std::unique_ptr<TQFDID3v1Tag> FID3v1Tag;
    std::unique_ptr<TQFDLyrics3v2Tag> FLyrics3Tag;
    std::unique_ptr<TQFDAudioFileVorbisCommentTag> FVorbisTag;
    std::unique_ptr<TM4AFile> FM4AFile;
    std::unique_ptr<TM4ATag> FM4ATag;
    std::unique_ptr<TQFDWAVFile> FWAVFile;
    std::unique_ptr<TQFDWavTag> FWAVTag;
    std::unique_ptr<TQFDAudioFileASFTag> FASFTag;
    std::unique_ptr<TQFDAPEv2Tag> FAPEv2Tag;
    bool FForceSaveContentsFromID3v2 = false;
    bool FErrorWMA = false;
};

} // namespace zelvic
