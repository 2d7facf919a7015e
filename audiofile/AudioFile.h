#pragma once

#include "audiofile/AbstractFile.h"
#include "audiofile/MPEGFile.h"
#include "tags/AbstractTagClass.h"
#include "tags/TagRecords.h"
#include "tags/id3v1/ID3v1Tag.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/lyrics3/Lyrics3v2Tag.h"

#include <cstdint>
#include <memory>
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
    bool IsProtectedFile() const { return false; }
    bool BadAPETag() const { return false; }
    const TQFDAudioFileMPEGFile& MPEGObject() const { return *FMPEGFile; }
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
    int64_t APEv2Offset() const { return 0; }
    int64_t ID3v2Size() const { return FID3v2Tag->GetSize(); }
    int64_t ID3v1Size() const { return FID3v1Tag->GetSize(); }
    int64_t Lyrics3v2Size() const { return FLyrics3Tag->GetSize(); }
    int64_t APEv2Size() const { return 0; }

    // The tag objects, for callers that walk their fields.
    TQFDAudioFileID3v2TagClass& ID3v2Tag() const { return *FID3v2Tag; }
    TQFDID3v1Tag& ID3v1Tag() const { return *FID3v1Tag; }
    TQFDLyrics3v2Tag& Lyrics3Tag() const { return *FLyrics3Tag; }
    TAbstractTagIterator* ID3v1Iterator() const { return FID3v1Tag->TagIterator(); }
    TAbstractTagIterator* Lyrics3v2Iterator() const { return FLyrics3Tag->TagIterator(); }
    TAbstractTagIterator* ID3v2Iterator() const { return FID3v2Tag->TagIterator(); }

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

    // --- common properties (resolved across the tags by container) ---
    std::string GetTitle() const;
    std::string GetSubTitle() const;
    std::string GetArtist() const;
    std::string GetAlbumArtist() const;
    std::string GetMultipleArtists() const;
    std::string GetAlbum() const;
    std::string GetAlbumSubtitle() const;
    std::string GetRemix() const;
    std::string GetComment() const;
    std::string GetGenre() const;
    std::string GetLyrics() const;
    std::string GetISRC() const;
    std::string GetAlbumSortOrder() const;
    std::string GetArtistSortOrder() const;
    std::string GetTitleSortOrder() const;
    std::string GetAlbumArtistSortOrder() const;
    std::string GetBandOrchestra() const;
    std::string GetComposer() const;
    std::string GetConductor() const;
    std::string GetLyricist() const;
    std::string GetOriginalTitle() const;
    std::string GetOriginalArtist() const;
    std::string GetOriginalLyricist() const;
    std::string GetOriginalFilename() const;
    std::string GetBiography() const;
    std::string GetBPM() const;
    std::string GetTempo() const;
    std::string GetMood() const;
    std::string GetSituation() const;
    std::string GetPreference() const;
    std::string GetCopyright() const;
    std::string GetEncodedBy() const;
    std::string GetPublisher() const;
    std::string GetStudio() const;
    std::string GetOwner() const;
    std::string GetProducedNotice() const;
    std::string GetLanguage() const;
    std::string GetMedia() const;
    std::string GetSoftwareSettings() const;
    std::string GetInitialKey() const;
    std::string GetCatalogNumber() const;
    std::string GetContentGroupDescription() const;
    std::string GetPartOfSeries() const;
    std::string GetSubtracks() const;
    std::string GetArtistURL() const;
    std::string GetAudioFileURL() const;
    std::string GetCommercialURL() const;
    std::string GetRadioStationURL() const;
    std::string GetPublisherURL() const;
    std::string GetTIPL() const;
    std::string GetTMCL() const;
    std::string GetPUID() const;
    std::string GetMusicBrainzRecordingID() const;
    std::string GetMusicBrainzAlbumID() const;
    std::string GetMusicBrainzArtistID() const;
    std::string GetAcoustID_ID() const;
    std::string GetAcoustID_Fingerprint() const;
    std::string GetAccurateRipId() const;
    std::string GetAlbumID() const;
    std::string GetCustomTagField1() const;
    std::string GetCustomTagField2() const;
    std::string GetCustomTagField3() const;
    std::string GetCustomTagField4() const;
    std::string GetCustomTagField5() const;
    int32_t GetCurrentTrack() const;
    int32_t GetTotalTrack() const;
    int32_t GetCurrentCD() const;
    int32_t GetTotalCD() const;
    int32_t GetRating() const;
    int32_t GetObscure() const;
    TReleaseType GetReleaseType() const;
    TTrackQuality GetQuality() const;
    TQFDAudioFileDateRecord GetRecordingDate() const;
    TQFDAudioFileDateRecord GetOriginalRecordingDate() const;
    TQFDAudioFileDateRecord GetReleaseDate() const;
    TQFDAudioFileDateRecord GetTaggingTime() const;
    TQFDFeaturedArtistRecord GetFeaturedArtist() const;

    // --- setters: every one writes into the ID3v2 model ---
    void SetTitle(const std::string& v);
    void SetSubTitle(const std::string& v);
    void SetArtist(const std::string& v);
    void SetAlbumArtist(const std::string& v);
    void SetMultipleArtists(const std::string& v);
    void SetAlbum(const std::string& v);
    void SetAlbumSubtitle(const std::string& v);
    void SetRemix(const std::string& v);
    void SetComment(const std::string& v);
    void SetGenre(const std::string& v);
    void SetLyrics(const std::string& v);
    void SetISRC(const std::string& v);
    void SetAlbumSortOrder(const std::string& v);
    void SetArtistSortOrder(const std::string& v);
    void SetTitleSortOrder(const std::string& v);
    void SetAlbumArtistSortOrder(const std::string& v);
    void SetBandOrchestra(const std::string& v);
    void SetComposer(const std::string& v);
    void SetConductor(const std::string& v);
    void SetLyricist(const std::string& v);
    void SetOriginalTitle(const std::string& v);
    void SetOriginalArtist(const std::string& v);
    void SetOriginalLyricist(const std::string& v);
    void SetOriginalFilename(const std::string& v);
    void SetBiography(const std::string& v);
    void SetBPM(const std::string& v);
    void SetTempo(const std::string& v);
    void SetMood(const std::string& v);
    void SetSituation(const std::string& v);
    void SetPreference(const std::string& v);
    void SetCopyright(const std::string& v);
    void SetEncodedBy(const std::string& v);
    void SetPublisher(const std::string& v);
    void SetStudio(const std::string& v);
    void SetOwner(const std::string& v);
    void SetProducedNotice(const std::string& v);
    void SetLanguage(const std::string& v);
    void SetMedia(const std::string& v);
    void SetSoftwareSettings(const std::string& v);
    void SetInitialKey(const std::string& v);
    void SetCatalogNumber(const std::string& v);
    void SetContentGroupDescription(const std::string& v);
    void SetPartOfSeries(const std::string& v);
    void SetSubtracks(const std::string& v);
    void SetArtistURL(const std::string& v);
    void SetAudioFileURL(const std::string& v);
    void SetCommercialURL(const std::string& v);
    void SetRadioStationURL(const std::string& v);
    void SetPublisherURL(const std::string& v);
    void SetTIPL(const std::string& v);
    void SetTMCL(const std::string& v);
    void SetPUID(const std::string& v);
    void SetMusicBrainzRecordingID(const std::string& v);
    void SetMusicBrainzAlbumID(const std::string& v);
    void SetMusicBrainzArtistID(const std::string& v);
    void SetAcoustID_ID(const std::string& v);
    void SetAcoustID_Fingerprint(const std::string& v);
    void SetAccurateRipId(const std::string& v);
    void SetAlbumID(const std::string& v);
    void SetiTunesTSO2(const std::string& v);
    void SetCustomTagField1(const std::string& v) { SetCustomTagField(1, v); }
    void SetCustomTagField2(const std::string& v) { SetCustomTagField(2, v); }
    void SetCustomTagField3(const std::string& v) { SetCustomTagField(3, v); }
    void SetCustomTagField4(const std::string& v) { SetCustomTagField(4, v); }
    void SetCustomTagField5(const std::string& v) { SetCustomTagField(5, v); }
    void SetCurrentTrack(int32_t v);
    void SetTotalTrack(int32_t v);
    void SetCurrentCD(int32_t v);
    void SetTotalCD(int32_t v);
    void SetRating(int32_t v);
    void SetObscure(int32_t v);
    void SetReleaseType(TReleaseType v);
    void SetQuality(TTrackQuality v);
    void SetRecordingDate(const TQFDAudioFileDateRecord& v);
    void SetOriginalRecordingDate(const TQFDAudioFileDateRecord& v);
    void SetReleaseDate(const TQFDAudioFileDateRecord& v);
    void SetTaggingTime(const TQFDAudioFileDateRecord& v);

    // --- the ID3v2 model ---
    void AddTXXXItemToID3v2List(const std::string& description, const std::string& value);
    // 0 deletes the frame.
    void AddTXXXItemToID3v2List(const std::string& description, int32_t value);
    void AddUFIDItemToID3v2List(const std::string& owner, const std::string& value);
    void AddCOMMItemToID3v2List(const std::string& description, const std::string& value);
    // The picture of that type and description (new when missing) takes the image file.
    void AddAPICItemToID3v2List(uint8_t type, const std::string& description,
                                const std::string& fileName);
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
    void SetHasID3v2();
    void ConvertITunesTags();
    // Copies title, artist, album, comment, genre, year and track of an ID3v1
    // tag (the file's own when none is given) into the model.
    void CopyID3v1ToID3v2(bool overwrite, const TQFDID3v1Tag* tag = nullptr);
    // Writes the resolved value of every common property into the model.
    void RemapTagContentsToID3v2();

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
    void LoadContainer(TQFDStream& stream, TLoadKind kind);
    void LoadTailTags(TQFDStream& stream, TLoadKind kind, bool skipID3v1);
    // The size of an ID3v2 tag at the start of the stream (0 when none); the
    // stream is left behind it.
    int64_t LeadingID3v2Size(TQFDStream& stream) const;
    void RunUnknownFallback(TQFDStream& stream, const TQFDAbstractFile* parser);

    // Property resolution.
    enum TSource : uint8_t {
        srcID3v2,
        srcAPEv2,
        srcLyrics3v2,
        srcID3v1,
        srcVorbis,
        srcASF,
        srcM4A,
        srcWAV,
        srcCount
    };
    using TSourceMask = uint16_t;
    using TTextGetter = std::string (TQFDAudioFileAbstractPropertyGetter::*)() const;
    using TIntGetter = int32_t (TQFDAudioFileAbstractPropertyGetter::*)() const;
    using TDateGetter = TQFDAudioFileDateRecord (TQFDAudioFileAbstractPropertyGetter::*)() const;
    const TQFDAudioFileAbstractPropertyGetter* Getter(TSource source) const;
    // The sources in the container's order for texts, numbers and dates.
    int TextChain(TSource* out) const;
    int NumberChain(TSource* out) const;
    int DateChain(TSource* out) const;
    int PriorityPair(TSource* out) const;
    // The property's name serves the log when a tag fails to answer.
    std::string ResolveText(const char* property, TTextGetter getter,
                            TSourceMask leaveOut = 0) const;
    std::string ResolveCustom(const char* property, TTextGetter getter) const;
    int32_t ResolveNumber(const char* property, TIntGetter getter, bool id3v1Track) const;
    int32_t ResolveByte(const char* property, TIntGetter getter) const;
    TQFDAudioFileDateRecord ResolveDate(const char* property, TDateGetter getter) const;
    void SetCustomTagField(int n, const std::string& v);
    void SetTrackPart(const char* key, bool current, int32_t value);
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
    std::unique_ptr<TQFDAudioFileMPEGFile> FMPEGFile;
    std::unique_ptr<TQFDAudioFileUnknownFile> FUnknownFile;
    std::unique_ptr<TQFDAudioFileID3v2TagClass> FID3v2Tag;
    std::unique_ptr<TQFDID3v1Tag> FID3v1Tag;
    std::unique_ptr<TQFDLyrics3v2Tag> FLyrics3Tag;
    bool FForceSaveContentsFromID3v2 = false;
    bool FErrorWMA = false;
};

} // namespace zelvic
