#pragma once

#include "tags/AbstractTagClass.h"
#include "tags/TagRecords.h"
#include "tags/apev2/APE2ImageField.h"
#include "tags/apev2/APE2TextField.h"
#include "tags/apev2/APEv2PropertyGetter.h"
#include "tags/apev2/APEv2TagIterator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

class TQFDID3v2AttachedPictureField;

// An APE tag (version 2.0 read and written, version 1.0 read): a 32-byte
// header and footer around a list of key/value items, pictures among them. It
// sits at the end of a file; the audio file object decides where.
class TQFDAPEv2Tag : public TQFDAbstractTagClass {
  public:
    // The maker's older keys that a tag built from the model leaves empty.
    static constexpr std::string_view kLegacyKeys[] = {"Q9_Custom1",
                                                       "Q9_Custom2",
                                                       "Q9_Custom3",
                                                       "Q9_Custom4",
                                                       "Q9_Custom5",
                                                       "Q9_AlbumArtist",
                                                       "Q9_AlbumArtistSO",
                                                       "Q9_AlbumSortOrder",
                                                       "Q9_ArtistSortOrder",
                                                       "Q9_ArtistURL",
                                                       "Q9_AudioFileURL",
                                                       "Q9_BandOrchestra",
                                                       "Q9_CatalogNumber",
                                                       "Q9_CD",
                                                       "Q9_CommercialURL",
                                                       "Q9_ContentGroupDescription",
                                                       "Q9_EncodedBy",
                                                       "Q9_FileOwner",
                                                       "Q9_Lyricist",
                                                       "Q9_Lyrics",
                                                       "Q9_Media",
                                                       "Q9_Mood",
                                                       "Q9_Obscure",
                                                       "Q9_OriginalFilename",
                                                       "Q9_OriginalArtist",
                                                       "Q9_OriginalLyricist",
                                                       "Q9_OriginalRecordingDate",
                                                       "Q9_OriginalTitle",
                                                       "Q9_PartOfSeries",
                                                       "Q9_Preference",
                                                       "Q9_ProducedNotice",
                                                       "Q9_PublisherURL",
                                                       "Q9_Quality",
                                                       "Q9_RadioStationURL",
                                                       "Q9_ReleaseType",
                                                       "Q9_ReleaseYear",
                                                       "Q9_Remix",
                                                       "Q9_SetSubtitle",
                                                       "Q9_Situation",
                                                       "Q9_SoftwareSettings",
                                                       "Q9_Tempo",
                                                       "Q9_TitleSortOrder"};
    static constexpr size_t kHeaderSize = 32;

    TQFDAPEv2Tag();

    // "2.0", "1.0", or "0.0" for a version this reader does not know.
    std::string GetVersion() const override;
    // TagSize (items and footer, without the header) when the tag exists, else 0.
    int64_t GetSize() const override { return FExists ? FTagSize : 0; }
    // Every byte of the tag in the file, header included; 0 when it does not exist.
    int64_t SizeOnDisc() const { return FExists ? FEnd - FOffsetInStream : 0; }
    // The position given is the end of the tag (the caller knows where the
    // audio ends). Reads what can be read: items past the tag's end, keys
    // without an end and sizes beyond the file end the item list there.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset,
                        TSeekOrigin origin) override;
    // Header, every existing item in list order, footer; version 2.0. Throws
    // EQFDAudioFile, before anything is written, for a key that cannot be
    // written or a tag larger than its size field can say.
    void SaveToStream(TQFDStream& stream) override;
    std::string Render() const;
    // The content of the first item with that key (ignoring case), "" when none.
    std::string GetContentByKey(std::string_view key) const override;
    // "Track" as an integer, other keys the current part of a track text;
    // -1 when there is no such item or no number.
    int32_t GetContentByKeyAsInteger(std::string_view key) const override;
    bool GetIsEmpty() const override { return false; }
    // True when no item would be written.
    bool HasNoItems() const;

    // The first text item with that key takes the value; a new one is appended
    // when there is none.
    void SetContentByKey(std::string_view key, const std::string& value);
    // The first text item with that key (ignoring case), or nullptr.
    const TQFDAPE2TextField* FindTextItem(std::string_view key) const;
    // Several values under one key (one list item); none empties the item.
    void SetValuesByKey(std::string_view key, std::vector<std::string> values);
    // Every text item's content becomes empty (pictures stay).
    void Clear();
    // Empties every item and picture; the tag no longer exists.
    void ClearAll();
    // Empties the legacy items (kLegacyKeys).
    void ClearLegacyItems();
    void AddTextItem(std::unique_ptr<TQFDAPE2TextField> item);
    void AddPictureFromAPIC(const TQFDID3v2AttachedPictureField& picture);
    TQFDAudioFileTrackRecord GetTrack() const;
    TQFDAudioFileTrackRecord GetCD() const;

    TAPEv2TagIterator* Iterator() const { return FAPEIterator; }
    int MajVersion() const { return FMajVersion; }
    int MinVersion() const { return FMinVersion; }
    uint32_t TagSize() const { return FTagSize; }
    uint32_t NumberOfItems() const { return FNumberOfItems; }
    bool HasHeader() const { return FHasHeader; }
    bool HasFooter() const { return FHasFooter; }
    bool ReadOnly() const { return FReadOnly; }
    bool ValidFooter() const { return FValidFooter; }
    bool BadHeader() const { return FBadHeader; }
    // Where a tag with a bad header begins and ends (its header's place and
    // behind its footer); both 0 without one.
    int64_t BadTagStart() const { return FBadHeader ? FBadStart : 0; }
    int64_t BadTagEnd() const { return FBadHeader ? FEnd : 0; }
    bool VersionMismatch() const { return FVersionMismatch; }

  private:
    void ResetHeaderFields();
    void ParseItems(ByteReader& r);
    void ReadRatings();

    TAPEv2TagIterator* FAPEIterator;
    int FMajVersion = 0;
    int FMinVersion = 0;
    uint32_t FTagSize = 0;
    uint32_t FNumberOfItems = 0;
    bool FHasHeader = false;
    bool FHasFooter = false;
    bool FReadOnly = false;
    bool FValidFooter = false;
    bool FBadHeader = false;
    bool FVersionMismatch = false;
    // Where the tag (its footer) ends in the stream it was read from.
    int64_t FEnd = 0;
    int64_t FBadStart = 0;
};

} // namespace zelvic
