#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The common property set of every tag format, once: each property's name, the
// kind of value it holds, its key in the info output, and for every tag format
// the keys it is read from (tried in order) and the key it is written to. The
// property getters, the resolution across a file's tags, the remap into the
// ID3v2 model, the listings and the info output all walk this table; a new
// tag format adds its key table below as data.
namespace zelvic {

// In the order the info output lists them: texts, numbers, dates.
enum TQFDProperty : uint8_t {
    pTitle,
    pSubTitle,
    pArtist,
    pAlbumArtist,
    pMultipleArtists,
    pAlbum,
    pAlbumSubtitle,
    pRemix,
    pComment,
    pGenre,
    pLyrics,
    pISRC,
    pAlbumSortOrder,
    pArtistSortOrder,
    pTitleSortOrder,
    pAlbumArtistSortOrder,
    pBandOrchestra,
    pComposer,
    pConductor,
    pLyricist,
    pOriginalTitle,
    pOriginalArtist,
    pOriginalLyricist,
    pOriginalFilename,
    pBiography,
    pBPM,
    pTempo,
    pMood,
    pSituation,
    pPreference,
    pCopyright,
    pEncodedBy,
    pPublisher,
    pStudio,
    pOwner,
    pProducedNotice,
    pLanguage,
    pMedia,
    pSoftwareSettings,
    pInitialKey,
    pCatalogNumber,
    pContentGroupDescription,
    pPartOfSeries,
    pSubtracks,
    pArtistURL,
    pAudioFileURL,
    pCommercialURL,
    pRadioStationURL,
    pPublisherURL,
    pTIPL,
    pTMCL,
    pPUID,
    pMusicBrainzRecordingID,
    pMusicBrainzAlbumID,
    pMusicBrainzArtistID,
    pMusicBrainzAlbumArtistID,
    pMusicBrainzReleaseGroupID,
    pAcoustID_ID,
    pAcoustID_Fingerprint,
    pAccurateRipId,
    pAlbumID,
    pCustomTagField1,
    pCustomTagField2,
    pCustomTagField3,
    pCustomTagField4,
    pCustomTagField5,
    pCurrentTrack,
    pTotalTrack,
    pCurrentCD,
    pTotalCD,
    pRating,
    pObscure,
    pReleaseType,
    pQuality,
    pCompilation,
    pRecordingDate,
    pOriginalRecordingDate,
    pReleaseDate,
    pTaggingTime,
    // The featured artist travels packed: command, "|", artist.
    pFeaturedArtist,
    pPropertyCount
};

// What a property holds, and so how it is resolved across the tags of a file.
enum class TPropertyKind : uint8_t {
    Text,        // trimmed text; the first tag of the container's chain that has it
    Lines,       // text whose NUL-separated values are read as lines
    Custom,      // untrimmed text from the number chain (the custom fields)
    Featured,    // packed text, never from Lyrics3v2 or ID3v1
    Track,       // current or total of a number pair; -1 when absent
    Byte,        // 0..255 on the rating scale; 0 when absent
    Enumeration, // an ordinal; 0 when absent
    Date,        // a date record; every field -1 when absent
};

// The tag formats, one bit each in a TTagFormatSet.
enum TTagFormat : uint8_t {
    tfID3v2,
    tfAPEv2,
    tfLyrics3v2,
    tfID3v1,
    tfVorbis,
    tfASF,
    tfM4A,
    tfWAV,
    tfTagFormatCount
};
using TTagFormatSet = uint16_t;
constexpr TTagFormatSet FormatBit(TTagFormat f) {
    return static_cast<TTagFormatSet>(1u << f);
}

struct TPropertyDef {
    TQFDProperty Id;
    // The property's name on the audio file object (GetTitle, SetSubTitle, ...).
    std::string_view Name;
    TPropertyKind Kind;
    // The key of the property in `zelvic info --json`; never renamed.
    std::string_view JsonKey;
    // Formats that are never asked for this property, whatever they hold.
    TTagFormatSet LeaveOut = 0;
};

inline constexpr TPropertyDef kProperties[] = {
    {pTitle, "Title", TPropertyKind::Text, "Title"},
    {pSubTitle, "SubTitle", TPropertyKind::Text, "SubTitle"},
    {pArtist, "Artist", TPropertyKind::Text, "Artist"},
    {pAlbumArtist, "AlbumArtist", TPropertyKind::Text, "AlbumArtist"},
    {pMultipleArtists, "MultipleArtists", TPropertyKind::Text, "MultipleArtists"},
    {pAlbum, "Album", TPropertyKind::Text, "Album"},
    {pAlbumSubtitle, "AlbumSubtitle", TPropertyKind::Text, "AlbumSubtitle"},
    {pRemix, "Remix", TPropertyKind::Text, "Remix"},
    {pComment, "Comment", TPropertyKind::Text, "Comment"},
    {pGenre, "Genre", TPropertyKind::Text, "Genre"},
    {pLyrics, "Lyrics", TPropertyKind::Text, "Lyrics"},
    {pISRC, "ISRC", TPropertyKind::Text, "ISRC"},
    {pAlbumSortOrder, "AlbumSortOrder", TPropertyKind::Text, "AlbumSortOrder"},
    {pArtistSortOrder, "ArtistSortOrder", TPropertyKind::Text, "ArtistSortOrder"},
    {pTitleSortOrder, "TitleSortOrder", TPropertyKind::Text, "TitleSortOrder"},
    {pAlbumArtistSortOrder, "AlbumArtistSortOrder", TPropertyKind::Text, "AlbumArtistSortOrder"},
    {pBandOrchestra, "BandOrchestra", TPropertyKind::Text, "BandOrchestra"},
    {pComposer, "Composer", TPropertyKind::Text, "Composer"},
    {pConductor, "Conductor", TPropertyKind::Text, "Conductor"},
    {pLyricist, "Lyricist", TPropertyKind::Text, "Lyricist"},
    {pOriginalTitle, "OriginalTitle", TPropertyKind::Text, "OriginalTitle"},
    {pOriginalArtist, "OriginalArtist", TPropertyKind::Text, "OriginalArtist"},
    {pOriginalLyricist, "OriginalLyricist", TPropertyKind::Text, "OriginalLyricist"},
    {pOriginalFilename, "OriginalFilename", TPropertyKind::Text, "OriginalFilename"},
    {pBiography, "Biography", TPropertyKind::Text, "Biography"},
    {pBPM, "BPM", TPropertyKind::Text, "BPM"},
    {pTempo, "Tempo", TPropertyKind::Text, "Tempo"},
    {pMood, "Mood", TPropertyKind::Text, "Mood"},
    {pSituation, "Situation", TPropertyKind::Text, "Situation"},
    {pPreference, "Preference", TPropertyKind::Text, "Preference"},
    {pCopyright, "Copyright", TPropertyKind::Text, "Copyright"},
    {pEncodedBy, "EncodedBy", TPropertyKind::Text, "EncodedBy"},
    {pPublisher, "Publisher", TPropertyKind::Text, "Publisher"},
    {pStudio, "Studio", TPropertyKind::Text, "Studio"},
    {pOwner, "Owner", TPropertyKind::Text, "Owner"},
    {pProducedNotice, "ProducedNotice", TPropertyKind::Text, "ProducedNotice"},
    {pLanguage, "Language", TPropertyKind::Text, "Language"},
    {pMedia, "Media", TPropertyKind::Text, "Media"},
    {pSoftwareSettings, "SoftwareSettings", TPropertyKind::Text, "SoftwareSettings"},
    {pInitialKey, "InitialKey", TPropertyKind::Text, "InitialKey"},
    {pCatalogNumber, "CatalogNumber", TPropertyKind::Text, "CatalogNumber"},
    {pContentGroupDescription, "ContentGroupDescription", TPropertyKind::Text,
     "ContentGroupDescription"},
    {pPartOfSeries, "PartOfSeries", TPropertyKind::Text, "PartOfSeries"},
    {pSubtracks, "Subtracks", TPropertyKind::Text, "Subtracks"},
    {pArtistURL, "ArtistURL", TPropertyKind::Text, "ArtistURL"},
    {pAudioFileURL, "AudioFileURL", TPropertyKind::Text, "AudioFileURL"},
    {pCommercialURL, "CommercialURL", TPropertyKind::Text, "CommercialURL"},
    {pRadioStationURL, "RadioStationURL", TPropertyKind::Text, "RadioStationURL"},
    {pPublisherURL, "PublisherURL", TPropertyKind::Text, "PublisherURL"},
    {pTIPL, "TIPL", TPropertyKind::Lines, "TIPL"},
    {pTMCL, "TMCL", TPropertyKind::Lines, "TMCL"},
    {pPUID, "PUID", TPropertyKind::Text, "PUID"},
    // WAV files carry none of the external identifiers, M4A no AccurateRip one.
    {pMusicBrainzRecordingID, "MusicBrainzRecordingID", TPropertyKind::Text,
     "MusicBrainzRecordingID", FormatBit(tfWAV)},
    {pMusicBrainzAlbumID, "MusicBrainzAlbumID", TPropertyKind::Text, "MusicBrainzAlbumID",
     FormatBit(tfWAV)},
    {pMusicBrainzArtistID, "MusicBrainzArtistID", TPropertyKind::Text, "MusicBrainzArtistID",
     FormatBit(tfWAV)},
    {pMusicBrainzAlbumArtistID, "MusicBrainzAlbumArtistID", TPropertyKind::Text,
     "MusicBrainzAlbumArtistID", FormatBit(tfWAV)},
    {pMusicBrainzReleaseGroupID, "MusicBrainzReleaseGroupID", TPropertyKind::Text,
     "MusicBrainzReleaseGroupID", FormatBit(tfWAV)},
    {pAcoustID_ID, "AcoustID_ID", TPropertyKind::Text, "AcoustID_ID", FormatBit(tfWAV)},
    {pAcoustID_Fingerprint, "AcoustID_Fingerprint", TPropertyKind::Text, "AcoustID_Fingerprint",
     FormatBit(tfWAV)},
    {pAccurateRipId, "AccurateRipId", TPropertyKind::Text, "AccurateRipId",
     FormatBit(tfWAV) | FormatBit(tfM4A)},
    {pAlbumID, "AlbumID", TPropertyKind::Text, "AlbumID"},
    {pCustomTagField1, "CustomTagField1", TPropertyKind::Custom, "CustomTagField1"},
    {pCustomTagField2, "CustomTagField2", TPropertyKind::Custom, "CustomTagField2"},
    {pCustomTagField3, "CustomTagField3", TPropertyKind::Custom, "CustomTagField3"},
    {pCustomTagField4, "CustomTagField4", TPropertyKind::Custom, "CustomTagField4"},
    {pCustomTagField5, "CustomTagField5", TPropertyKind::Custom, "CustomTagField5"},
    {pCurrentTrack, "CurrentTrack", TPropertyKind::Track, "CurrentTrack"},
    {pTotalTrack, "TotalTrack", TPropertyKind::Track, "TotalTrack"},
    {pCurrentCD, "CurrentCD", TPropertyKind::Track, "CurrentCD"},
    {pTotalCD, "TotalCD", TPropertyKind::Track, "TotalCD"},
    {pRating, "Rating", TPropertyKind::Byte, "Rating"},
    {pObscure, "Obscure", TPropertyKind::Byte, "Obscure"},
    {pReleaseType, "ReleaseType", TPropertyKind::Enumeration, "ReleaseType"},
    {pQuality, "Quality", TPropertyKind::Enumeration, "Quality"},
    // 1 for a compilation of several artists, else absent.
    {pCompilation, "Compilation", TPropertyKind::Enumeration, "Compilation"},
    {pRecordingDate, "RecordingDate", TPropertyKind::Date, "RecordingDate"},
    {pOriginalRecordingDate, "OriginalRecordingDate", TPropertyKind::Date, "OriginalRecordingDate"},
    {pReleaseDate, "ReleaseDate", TPropertyKind::Date, "ReleaseDate"},
    {pTaggingTime, "TaggingTime", TPropertyKind::Date, "TaggingTime"},
    {pFeaturedArtist, "FeaturedArtist", TPropertyKind::Featured, "FeaturedArtist"},
};
static_assert(std::size(kProperties) == pPropertyCount);

constexpr const TPropertyDef& Property(TQFDProperty p) {
    return kProperties[p];
}
// Current parts of number pairs: CurrentTrack and CurrentCD.
constexpr bool IsCurrentPart(TQFDProperty p) {
    return p == pCurrentTrack || p == pCurrentCD;
}

// The order in which RemapTagContentsToID3v2 reads every property and writes it
// back through its setter (a later value may rely on an earlier one: the totals
// after the currents of the same frame).
inline constexpr TQFDProperty kRemapOrder[] = {
    pISRC,
    pCatalogNumber,
    pOriginalRecordingDate,
    pAlbum,
    pArtist,
    pRecordingDate,
    pTitle,
    pComment,
    pCurrentTrack,
    pGenre,
    pLyrics,
    pTotalTrack,
    pMultipleArtists,
    pSubTitle,
    pAlbumArtist,
    pRemix,
    pCurrentCD,
    pTotalCD,
    pRating,
    pReleaseType,
    pAlbumSortOrder,
    pArtistSortOrder,
    pTitleSortOrder,
    pBandOrchestra,
    pBiography,
    pBPM,
    pComposer,
    pConductor,
    pCopyright,
    pEncodedBy,
    pLyricist,
    pMood,
    pOriginalFilename,
    pPreference,
    pPublisher,
    pSituation,
    pStudio,
    pTempo,
    pOriginalArtist,
    pOriginalTitle,
    pArtistURL,
    pAudioFileURL,
    pLanguage,
    pOriginalLyricist,
    pPartOfSeries,
    pSubtracks,
    pTaggingTime,
    pReleaseDate,
    pQuality,
    pAlbumID,
    pMedia,
    pSoftwareSettings,
    pCommercialURL,
    pContentGroupDescription,
    pOwner,
    pProducedNotice,
    pPublisherURL,
    pRadioStationURL,
    pTMCL,
    pTIPL,
    pObscure,
    pAlbumArtistSortOrder,
    pCustomTagField1,
    pCustomTagField2,
    pCustomTagField3,
    pCustomTagField4,
    pCustomTagField5,
    pInitialKey,
    pPUID,
    // The identifiers of other services travel with the rest.
    pMusicBrainzRecordingID,
    pMusicBrainzAlbumID,
    pMusicBrainzArtistID,
    pMusicBrainzAlbumArtistID,
    pMusicBrainzReleaseGroupID,
    pAcoustID_ID,
    pAcoustID_Fingerprint,
    pCompilation,
};

// --- key tables ---
// Read: the keys a format's getter tries in order, separated by "|"; the first
// non-empty content wins. Write: the key (or keys, "|") the value is stored
// under when the format is written from the model. The key syntax is the
// format's own:
//   ID3v2: a frame identifier (a text frame, or for W... a URL frame),
//          "TXXX:description", "COMM:description", "UFID:owner", "USLT" (the
//          first lyrics frame) and "POPM" (the first popularimeter's rating).
//   Vorbis comments: the field name, compared ignoring case. Track and disc
//          numbers also fall back on TRACKTOTAL, TOTALTRACKS, CDNUMBER, DISCTOTAL,
//          CDCOUNT and TOTALDISCS; the rating is the first "e-mail=rating" part
//          of Q9_RATING, else FMPS_RATING (0..1) or RATING (stars), and several
//          ARTIST fields make the artist list (the getter knows these). Several
//          write keys are all written.
//   M4A:   an item key of the MP4 item list ("©nam": the iTunes keys keep their
//          copyright sign as UTF-8), or "----:description" for the first
//          free-form item with exactly that description, whatever its namespace.
//          The getter reads "trkn"/"disk" as number pairs and answers the rating
//          ("rate" as 0..100), the release type and the compilation by its own
//          rules. A "----:" write key is a free-form item of the iTunes namespace.
//   WAV:   a LIST INFO identifier ("INAM"); the getter splits "TRKN" and "DISC"
//          at "/" and falls back to "ITRK" for the track.
//   ASF:   an attribute name (compared ignoring case); a name that appears
//          several times gives its string values joined by ",". Rules the
//          rows cannot say live in the getter: Artist joins every "Author" by
//          " & "; numbers stored as numbers serve the track, disc, BPM,
//          rating and year. Write keys after the first are written only when
//          the file already has them.
//   APEv2: an item key, compared ignoring case. "Q9_Rating" is the rating
//          list ("e-mail=rating;...") of older files, "Rating" the stars other
//          players write; the MM/BPM and WM/BPM items are only updated by a
//          writer where the tag already has them.
struct TFormatKey {
    TQFDProperty Id;
    std::string_view Read;
    std::string_view Write;
};

inline constexpr TFormatKey kID3v2Keys[] = {
    {pTitle, "TIT2", "TIT2"},
    {pSubTitle, "TIT3", "TIT3"},
    {pArtist, "TPE1", "TPE1"},
    // Every other tagger keeps the album artist in TPE2; older files of ours
    // have it in a TXXX frame.
    {pAlbumArtist, "TXXX:AlbumArtist|TXXX:Album Artist|TXXX:#Zelvic2 AlbumArtist|TPE2", "TPE2"},
    {pMultipleArtists, "TXXX:#Zelvic Multiple Artists|TXXX:ARTISTS",
     "TXXX:#Zelvic Multiple Artists"},
    {pAlbum, "TALB", "TALB"},
    {pAlbumSubtitle, "TSST", "TSST"},
    {pRemix, "TPE4", "TPE4"},
    // Other taggers write the comment as a COMM frame without description.
    {pComment, "TXXX:Comment|TXXX:#Zelvic Comment|COMM:", "COMM:"},
    {pGenre, "TCON", "TCON"},
    {pLyrics, "USLT|TXXX:LYRICS", "USLT"},
    {pISRC, "TSRC", "TSRC"},
    {pAlbumSortOrder, "TSOA", "TSOA"},
    {pArtistSortOrder, "TSOP", "TSOP"},
    {pTitleSortOrder, "TSOT", "TSOT"},
    {pAlbumArtistSortOrder, "TXXX:#Zelvic Album Artist Sort Order|TSO2|TXXX:ALBUMARTISTSORT",
     "TSO2"},
    // TPE2 is the album artist to every reader: the band has a frame of its own.
    {pBandOrchestra, "TXXX:ENSEMBLE|TXXX:BAND", "TXXX:ENSEMBLE"},
    {pComposer, "TCOM", "TCOM"},
    {pConductor, "TPE3", "TPE3"},
    {pLyricist, "TEXT", "TEXT"},
    {pOriginalTitle, "TOAL", "TOAL"},
    {pOriginalArtist, "TOPE", "TOPE"},
    {pOriginalLyricist, "TOLY", "TOLY"},
    {pOriginalFilename, "TOFN", "TOFN"},
    {pBiography, "COMM:MusicMatch_Bio", "COMM:MusicMatch_Bio"},
    {pBPM, "TBPM", "TBPM"},
    {pTempo, "TXXX:TEMPO|COMM:MusicMatch_Tempo", "TXXX:TEMPO"},
    {pMood, "TMOO|COMM:MusicMatch_Mood", "TMOO"},
    {pSituation, "TXXX:SITUATION|COMM:MusicMatch_Situation", "TXXX:SITUATION"},
    {pPreference, "TXXX:PREFERENCE|COMM:MusicMatch_Preference", "TXXX:PREFERENCE"},
    {pCopyright, "TCOP", "TCOP"},
    {pEncodedBy, "TENC", "TENC"},
    {pPublisher, "TPUB", "TPUB"},
    {pStudio, "TSTU", "TSTU"},
    {pOwner, "TOWN", "TOWN"},
    {pProducedNotice, "TPRO", "TPRO"},
    {pLanguage, "TLAN", "TLAN"},
    {pMedia, "TMED", "TMED"},
    {pSoftwareSettings, "TSSE", "TSSE"},
    {pInitialKey, "TKEY", "TKEY"},
    {pCatalogNumber, "TXXX:CATALOGNUMBER|COMM:Catalog Number|TXXX:Catalog Number",
     "TXXX:CATALOGNUMBER"},
    // kid3 writes the grouping into a TXXX frame of that name.
    {pContentGroupDescription, "TIT1|TXXX:GROUPING", "TIT1"},
    {pPartOfSeries, "TXXX:PartOfSeries|TXXX:#Zelvic2 PartOfSeries", "TXXX:PartOfSeries"},
    {pSubtracks, "TXXX:#Zelvic2 MixTag", "TXXX:#Zelvic2 MixTag"},
    {pArtistURL, "WOAR", "WOAR"},
    {pAudioFileURL, "WOAF", "WOAF"},
    {pCommercialURL, "WCOM", "WCOM"},
    {pRadioStationURL, "WORS", "WORS"},
    {pPublisherURL, "WPUB", "WPUB"},
    {pTIPL, "TIPL", "TIPL"},
    {pTMCL, "TMCL", "TMCL"},
    {pPUID, "TXXX:MusicIP PUID", "TXXX:MusicIP PUID"},
    {pMusicBrainzRecordingID, "UFID:http://musicbrainz.org|TXXX:MusicBrainz Recording Id",
     "UFID:http://musicbrainz.org"},
    {pMusicBrainzAlbumID, "TXXX:MusicBrainz Album Id", "TXXX:MusicBrainz Album Id"},
    {pMusicBrainzArtistID, "TXXX:MusicBrainz Artist Id", "TXXX:MusicBrainz Artist Id"},
    {pMusicBrainzAlbumArtistID, "TXXX:MusicBrainz Album Artist Id",
     "TXXX:MusicBrainz Album Artist Id"},
    {pMusicBrainzReleaseGroupID, "TXXX:MusicBrainz Release Group Id",
     "TXXX:MusicBrainz Release Group Id"},
    {pAcoustID_ID, "TXXX:Acoustid Id", "TXXX:Acoustid Id"},
    {pAcoustID_Fingerprint, "TXXX:Acoustid Fingerprint", "TXXX:Acoustid Fingerprint"},
    {pAccurateRipId, "TXXX:AccurateRipDiscID", "TXXX:AccurateRipDiscID"},
    {pAlbumID, "TXXX:#Zelvic AlbumID", "TXXX:#Zelvic AlbumID"},
    // Another library keeps the custom fields as comments; the setter updates
    // an existing one of those, never creates it.
    {pCustomTagField1, "TXXX:#Zelvic Custom Field 1|COMM:Songs-DB_Custom1",
     "TXXX:#Zelvic Custom Field 1"},
    {pCustomTagField2, "TXXX:#Zelvic Custom Field 2|COMM:Songs-DB_Custom2",
     "TXXX:#Zelvic Custom Field 2"},
    {pCustomTagField3, "TXXX:#Zelvic Custom Field 3|COMM:Songs-DB_Custom3",
     "TXXX:#Zelvic Custom Field 3"},
    {pCustomTagField4, "TXXX:#Zelvic Custom Field 4|COMM:Songs-DB_Custom4",
     "TXXX:#Zelvic Custom Field 4"},
    {pCustomTagField5, "TXXX:#Zelvic Custom Field 5|COMM:Songs-DB_Custom5",
     "TXXX:#Zelvic Custom Field 5"},
    {pCurrentTrack, "TRCK", "TRCK"},
    {pTotalTrack, "TRCK", "TRCK"},
    {pCurrentCD, "TPOS", "TPOS"},
    {pTotalCD, "TPOS", "TPOS"},
    {pRating, "POPM", "POPM"},
    {pObscure, "TXXX:Obscure|TXXX:#Zelvic Obscure", "TXXX:Obscure"},
    {pReleaseType, "TXXX:ReleaseType|TXXX:#Zelvic2 ReleaseType|TXXX:Q9_RELEASE_TYPE",
     "TXXX:ReleaseType"},
    {pQuality, "COMM:Songs-DB_Preference", "COMM:Songs-DB_Preference"},
    {pCompilation, "TCMP|TXXX:COMPILATION", "TCMP"},
    {pRecordingDate, "TDRC|TYER", "TDRC"},
    {pOriginalRecordingDate, "TDOR|TORY|TXXX:ORIGINALDATE|TXXX:originalyear", "TDOR"},
    {pReleaseDate, "TDRL", "TDRL"},
    {pTaggingTime, "TDTG", "TDTG"},
    {pFeaturedArtist, "TXXX:#Zelvic Featured Artist", ""},
};

// APEv2: the item keys. Other taggers' spellings ("Album Artist", "Disc") are
// read too; the maker's older Q9_ keys come last.
inline constexpr TFormatKey kAPEv2Keys[] = {
    {pTitle, "Title", "Title"},
    {pSubTitle, "Subtitle", "Subtitle"},
    {pArtist, "Artist", "Artist"},
    {pAlbumArtist, "Album Artist|AlbumArtist|Q9_AlbumArtist", "Album Artist"},
    {pMultipleArtists, "Q9_MultipleArtists|Artists", "Q9_MultipleArtists"},
    {pAlbum, "Album", "Album"},
    {pAlbumSubtitle, "DiscSubtitle|SetSubtitle|Q9_SetSubtitle", "DiscSubtitle"},
    {pRemix, "MixArtist|Remix|Q9_Remix", "MixArtist"},
    {pComment, "Comment", "Comment"},
    {pGenre, "Genre", "Genre"},
    {pLyrics, "Lyrics|Q9_Lyrics", "Lyrics"},
    {pISRC, "ISRC|Q9_ISRC", "ISRC"},
    {pAlbumSortOrder, "AlbumSort|AlbumSortOrder|Q9_AlbumSortOrder", "AlbumSort"},
    {pArtistSortOrder, "ArtistSort|ArtistSortOrder|Q9_ArtistSortOrder", "ArtistSort"},
    {pTitleSortOrder, "TitleSort|TitleSortOrder|Q9_TitleSortOrder", "TitleSort"},
    {pAlbumArtistSortOrder, "AlbumArtistSort|Q9_AlbumArtistSO", "AlbumArtistSort"},
    {pBandOrchestra, "BandOrchestra|Q9_BandOrchestra", "BandOrchestra"},
    {pComposer, "Composer", "Composer"},
    {pConductor, "Conductor", "Conductor"},
    {pLyricist, "Lyricist|Q9_Lyricist", "Lyricist"},
    {pOriginalTitle, "OriginalAlbum|OriginalTitle|Q9_OriginalTitle", "OriginalAlbum"},
    {pOriginalArtist, "Original Artist|OriginalArtist|Q9_OriginalArtist", "Original Artist"},
    {pOriginalLyricist, "OriginalLyricist|Q9_OriginalLyricist", "OriginalLyricist"},
    {pOriginalFilename, "OriginalFilename|Q9_OriginalFilename", "OriginalFilename"},
    {pBiography, "Bibliography", "Bibliography"},
    {pBPM, "Q9_BPM|BPM|MM/BPM|WM/BPM", "BPM"},
    {pTempo, "Tempo|Q9_Tempo", "Tempo"},
    {pMood, "Mood|Q9_Mood", "Mood"},
    {pSituation, "Situation|Q9_Situation", "Situation"},
    {pPreference, "Preference|Q9_Preference", "Preference"},
    {pCopyright, "Copyright", "Copyright"},
    {pEncodedBy, "EncodedBy|Q9_EncodedBy", "EncodedBy"},
    {pPublisher, "Label|Publisher", "Label"},
    {pStudio, "Record Location", "Record Location"},
    {pOwner, "FileOwner|Q9_FileOwner", "FileOwner"},
    {pProducedNotice, "ProducedNotice|Q9_ProducedNotice", "ProducedNotice"},
    {pLanguage, "Language", "Language"},
    {pMedia, "Media|Q9_Media", "Media"},
    {pSoftwareSettings, "EncoderSettings|SoftwareSettings|Q9_SoftwareSettings", "EncoderSettings"},
    {pInitialKey, "Key|InitialKey", "Key"},
    {pCatalogNumber, "CatalogNumber|Q9_CatalogNumber", "CatalogNumber"},
    {pContentGroupDescription, "Grouping|ContentGroupDescription|Q9_ContentGroupDescription",
     "Grouping"},
    {pPartOfSeries, "PartOfSeries|Q9_PartOfSeries", "PartOfSeries"},
    {pSubtracks, "Q9_Subtracks", "Q9_Subtracks"},
    {pArtistURL, "Weblink|ArtistURL|Q9_ArtistURL", "Weblink"},
    {pAudioFileURL, "AudioFileURL|Q9_AudioFileURL", "AudioFileURL"},
    {pCommercialURL, "CommercialURL|Q9_CommercialURL", "CommercialURL"},
    {pRadioStationURL, "RadioStationURL|Q9_RadioStationURL", "RadioStationURL"},
    {pPublisherURL, "PublisherURL|Q9_PublisherURL", "PublisherURL"},
    {pTIPL, "Q9_TIPL", "Q9_TIPL"},
    {pTMCL, "Q9_TMCL", "Q9_TMCL"},
    {pPUID, "Musicip_Puid", "Musicip_Puid"},
    {pMusicBrainzRecordingID, "Musicbrainz_Trackid", "Musicbrainz_Trackid"},
    {pMusicBrainzAlbumID, "Musicbrainz_Albumid", "Musicbrainz_Albumid"},
    {pMusicBrainzArtistID, "Musicbrainz_Artistid", "Musicbrainz_Artistid"},
    {pMusicBrainzAlbumArtistID, "Musicbrainz_Albumartistid", "Musicbrainz_Albumartistid"},
    {pMusicBrainzReleaseGroupID, "Musicbrainz_Releasegroupid", "Musicbrainz_Releasegroupid"},
    {pAcoustID_ID, "Acoustid_Id", "Acoustid_Id"},
    {pAcoustID_Fingerprint, "Acoustid_Fingerprint", "Acoustid_Fingerprint"},
    {pAccurateRipId, "AccurateRipDiscID", ""},
    {pAlbumID, "Q9_AlbumGUID", "Q9_AlbumGUID"},
    {pCustomTagField1, "Custom1|Q9_Custom1", "Custom1"},
    {pCustomTagField2, "Custom2|Q9_Custom2", "Custom2"},
    {pCustomTagField3, "Custom3|Q9_Custom3", "Custom3"},
    {pCustomTagField4, "Custom4|Q9_Custom4", "Custom4"},
    {pCustomTagField5, "Custom5|Q9_Custom5", "Custom5"},
    {pCurrentTrack, "Track", "Track"},
    {pTotalTrack, "Track", "Track"},
    // Each part is taken from the first key whose part is above 0.
    {pCurrentCD, "Disc|CD|Q9_CD", "Disc"},
    {pTotalCD, "Disc|CD|Q9_CD", "Disc"},
    // The rating list of older files first; "Rating" is what other players write.
    {pRating, "Q9_Rating|Rating", "Rating"},
    {pObscure, "Obscure|Q9_Obscure", "Obscure"},
    {pReleaseType, "ReleaseType|Q9_ReleaseType", "ReleaseType"},
    {pQuality, "Quality|Q9_Quality", "Quality"},
    {pCompilation, "Compilation", "Compilation"},
    {pRecordingDate, "Year|Record Date", "Year"},
    {pOriginalRecordingDate,
     "OriginalDate|OriginalRecordingDate|Q9_OriginalRecordingDate|OriginalYear|ORIGYEAR",
     "OriginalDate"},
    {pReleaseDate, "ReleaseYear|Q9_ReleaseYear", "ReleaseYear"},
    {pTaggingTime, "Q9_TaggingTime", ""},
    {pFeaturedArtist, "Q9_FeaturedArtist", "Q9_FeaturedArtist"},
};

// ID3v1: the field names of the 128-byte tag. Its track and year serve only as
// the last resort of CurrentTrack and ReleaseDate.
inline constexpr TFormatKey kID3v1Keys[] = {
    {pTitle, "Title", "Title"},     {pArtist, "Artist", "Artist"},
    {pAlbum, "Album", "Album"},     {pComment, "Comment", "Comment"},
    {pGenre, "Genre", "Genre"},     {pCurrentTrack, "Track", "Track"},
    {pReleaseDate, "Year", "Year"},
};

// Lyrics3v2: the field identifiers.
inline constexpr TFormatKey kLyrics3v2Keys[] = {
    {pTitle, "ETT", "ETT"},   {pArtist, "EAR", "EAR"}, {pAlbum, "EAL", "EAL"},
    {pComment, "INF", "INF"}, {pLyrics, "LYR", "LYR"},
};

// Vorbis comments (FLAC and Ogg Vorbis): field names.
inline constexpr TFormatKey kVorbisKeys[] = {
    {pTitle, "TITLE", "TITLE"},
    {pSubTitle, "SUBTITLE|PART", "SUBTITLE"},
    {pArtist, "ARTIST", "ARTIST"},
    {pAlbumArtist, "ALBUMARTIST|ALBUM ARTIST|Q9_ALBUM_ARTIST|WM/ALBUMARTIST", "ALBUMARTIST"},
    {pMultipleArtists, "Q9_MULTIPLE_ARTISTS", "Q9_MULTIPLE_ARTISTS"},
    {pAlbum, "ALBUM", "ALBUM"},
    {pAlbumSubtitle, "DISCSUBTITLE|ALBUMSUBTITLE|Q9_ALBUM_SUBTITLE", "DISCSUBTITLE"},
    {pRemix, "REMIXER|VERSION|INTERPRETED, REMIXED, OR OTHERWISE MODIFIED BY", "REMIXER"},
    {pComment, "COMMENT|DESCRIPTION", "COMMENT"},
    {pGenre, "GENRE", "GENRE"},
    {pLyrics, "LYRICS", "LYRICS"},
    {pISRC, "ISRC", "ISRC"},
    {pAlbumSortOrder, "ALBUMSORT|ALBUMSORTORDER|Q9_ASO", "ALBUMSORT"},
    {pArtistSortOrder, "ARTISTSORT|ARTISTSORTORDER|Q9_ARSO", "ARTISTSORT"},
    {pTitleSortOrder, "TITLESORT|TITLESORTORDER|Q9_TSO", "TITLESORT"},
    {pAlbumArtistSortOrder, "ALBUMARTISTSORT|ALBUMARTISTSORTORDER|Q9_ALBUM_ARTIST_SORT_ORDER",
     "ALBUMARTISTSORT"},
    {pBandOrchestra, "ENSEMBLE", "ENSEMBLE"},
    {pComposer, "COMPOSER", "COMPOSER"},
    {pConductor, "CONDUCTOR", "CONDUCTOR"},
    {pLyricist, "LYRICIST", "LYRICIST"},
    {pOriginalTitle, "ORIGINALALBUM|ORIGINALTITLE|Q9_ORIGINAL_TITLE", "ORIGINALALBUM"},
    {pOriginalArtist, "ORIGINALARTIST|Q9_ORIGINAL_ARTIST", "ORIGINALARTIST"},
    {pOriginalLyricist, "ORIGINALLYRICIST|Q9_ORIGINAL_LYRICIST", "ORIGINALLYRICIST"},
    {pOriginalFilename, "ORIGINALFILENAME|Q9_ORIGINAL_FILENAME", "ORIGINALFILENAME"},
    {pBiography, "BIOGRAPHY|Q9_BIO", "BIOGRAPHY"},
    {pBPM, "BPM", "BPM"},
    {pTempo, "TEMPO|Q9_TEMPO", "TEMPO"},
    {pMood, "MOOD", "MOOD"},
    {pSituation, "SITUATION|Q9_SITUATION", "SITUATION"},
    {pPreference, "PREFERENCE|Q9_PREFERENCE", "PREFERENCE"},
    {pCopyright, "COPYRIGHT", "COPYRIGHT"},
    {pEncodedBy, "ENCODEDBY|ENCODED-BY|ENCODED BY", "ENCODEDBY"},
    {pPublisher, "LABEL|PUBLISHER|ORGANIZATION", "LABEL"},
    {pStudio, "LOCATION", "LOCATION"},
    {pOwner, "FILEOWNER|Q9_FILEOWNER", "FILEOWNER"},
    {pProducedNotice, "PRODUCEDNOTICE|Q9_PRODUCEDNOTICE", "PRODUCEDNOTICE"},
    {pLanguage, "LANGUAGE|Q9_LANGUAGE", "LANGUAGE"},
    {pMedia, "MEDIA|SOURCEMEDIA|SOURCE", "MEDIA"},
    {pSoftwareSettings, "ENCODERSETTINGS|ENCODING", "ENCODERSETTINGS"},
    {pInitialKey, "KEY|INITIALKEY", "KEY"},
    {pCatalogNumber, "CATALOGNUMBER|LABELNO|CATALOG NUMBER", "CATALOGNUMBER"},
    {pContentGroupDescription,
     "GROUPING|CONTENTGROUPDESCRIPTION|CONTENCTGROUPDESCRIPTION|Q9_CONTENTGROUPDESCRIPTION",
     "GROUPING"},
    {pPartOfSeries, "PART_OF_SERIES|Q9_PART_OF_SERIES", "PART_OF_SERIES"},
    {pSubtracks, "Q9_SUBTRACKS", "Q9_SUBTRACKS"},
    {pArtistURL, "WEBSITE|AUTHORURL", "WEBSITE"},
    {pAudioFileURL, "AUDIOFILEURL", "AUDIOFILEURL"},
    {pCommercialURL, "Q9_COMMERCIAL_URL|COMMERCIALURL", "COMMERCIALURL"},
    {pRadioStationURL, "RADIOSTATIONURL", "RADIOSTATIONURL"},
    {pPublisherURL, "PUBLISHERURL|Q9_PUBLISHERURL", "PUBLISHERURL"},
    {pTIPL, "INVOLVEDPEOPLES|Q9_TIPL", "INVOLVEDPEOPLES"},
    {pTMCL, "MUSICIANCREDITS|Q9_TMCL", "MUSICIANCREDITS"},
    {pPUID, "MUSICIP_PUID", "MUSICIP_PUID"},
    {pMusicBrainzRecordingID, "MUSICBRAINZ_TRACKID", "MUSICBRAINZ_TRACKID"},
    {pMusicBrainzAlbumID, "MUSICBRAINZ_ALBUMID", "MUSICBRAINZ_ALBUMID"},
    {pMusicBrainzArtistID, "MUSICBRAINZ_ARTISTID", "MUSICBRAINZ_ARTISTID"},
    {pMusicBrainzAlbumArtistID, "MUSICBRAINZ_ALBUMARTISTID", "MUSICBRAINZ_ALBUMARTISTID"},
    {pMusicBrainzReleaseGroupID, "MUSICBRAINZ_RELEASEGROUPID", "MUSICBRAINZ_RELEASEGROUPID"},
    {pAcoustID_ID, "ACOUSTID_ID", "ACOUSTID_ID"},
    {pAcoustID_Fingerprint, "ACOUSTID_FINGERPRINT", "ACOUSTID_FINGERPRINT"},
    {pAccurateRipId, "ACCURATERIPDISCID", ""},
    {pAlbumID, "Q9_ALBUM_GUID", "Q9_ALBUM_GUID"},
    {pCustomTagField1, "CUSTOM_1|Q9_CUSTOM_1", "CUSTOM_1"},
    {pCustomTagField2, "CUSTOM_2|Q9_CUSTOM_2", "CUSTOM_2"},
    {pCustomTagField3, "CUSTOM_3|Q9_CUSTOM_3", "CUSTOM_3"},
    {pCustomTagField4, "CUSTOM_4|Q9_CUSTOM_4", "CUSTOM_4"},
    {pCustomTagField5, "CUSTOM_5|Q9_CUSTOM_5", "CUSTOM_5"},
    {pCurrentTrack, "TRACKNUMBER", "TRACKNUMBER"},
    {pTotalTrack, "TRACKNUMBER|TRACKTOTAL|TOTALTRACKS", "TRACKTOTAL"},
    {pCurrentCD, "DISCNUMBER|DISC|CDNUMBER", "DISCNUMBER"},
    {pTotalCD, "DISCNUMBER|DISC|DISCTOTAL|CDCOUNT|TOTALDISCS", "DISCTOTAL"},
    {pRating, "Q9_RATING|FMPS_RATING|RATING", "FMPS_RATING|RATING"},
    {pObscure, "OBSCURE|Q9_OBSCURE", "OBSCURE"},
    {pReleaseType, "RELEASE_TYPE|Q9_RELEASE_TYPE", "RELEASE_TYPE"},
    {pQuality, "QUALITY|Q9_QUALITY", "QUALITY"},
    {pCompilation, "COMPILATION", "COMPILATION"},
    {pRecordingDate, "DATE", "DATE"},
    {pOriginalRecordingDate, "ORIGINALDATE|ORIGYEAR|ORIGINALYEAR|Q9_ORIGINAL_DATE", "ORIGINALDATE"},
    {pReleaseDate, "RELEASEDATE|RELEASEYEAR|Q9_RELEASE_YEAR", "RELEASEDATE"},
    {pTaggingTime, "TAGGING_TIME|Q9_TAGGING_TIME", ""},
    {pFeaturedArtist, "Q9_FEAT_ARTIST", "Q9_FEAT_ARTIST"},
};

// M4A: the items of the MP4 item list.
inline constexpr TFormatKey kM4AKeys[] = {
    {pTitle, "©nam", "©nam"},
    {pSubTitle, "----:SUBTITLE|tit3", "----:SUBTITLE"},
    {pArtist, "©ART", "©ART"},
    {pAlbumArtist, "aART|alba", "aART"},
    {pMultipleArtists, "muar", "muar"},
    {pAlbum, "©alb", "©alb"},
    {pAlbumSubtitle, "----:DISCSUBTITLE|astt", "----:DISCSUBTITLE"},
    {pRemix, "----:REMIXER|remx", "----:REMIXER"},
    {pComment, "©cmt", "©cmt"},
    {pGenre, "©gen", "©gen"},
    {pLyrics, "©lyr", "©lyr"},
    {pISRC, "----:ISRC|ISRC", "----:ISRC"},
    {pAlbumSortOrder, "soal|also", "soal"},
    {pArtistSortOrder, "soar|arso", "soar"},
    {pTitleSortOrder, "sonm|tiso", "sonm"},
    {pAlbumArtistSortOrder, "soaa", "soaa"},
    {pBandOrchestra, "orch", "orch"},
    {pComposer, "©wrt", "©wrt"},
    {pConductor, "----:CONDUCTOR|cond", "----:CONDUCTOR"},
    {pLyricist, "----:LYRICIST|lyrt", "----:LYRICIST"},
    {pOriginalTitle, "otit", "otit"},
    {pOriginalArtist, "©ope", "©ope"},
    {pOriginalLyricist, "olyr", "olyr"},
    {pOriginalFilename, "orfn", "orfn"},
    {pBiography, "biog", "biog"},
    {pBPM, "tmpo", "tmpo"},
    {pTempo, "temp", "temp"},
    {pMood, "----:MOOD|mood", "----:MOOD"},
    {pSituation, "situ", "situ"},
    {pPreference, "pref", "pref"},
    // Other taggers keep the copyright under the iTunes key.
    {pCopyright, "cprt|©cpy", "cprt"},
    {pEncodedBy, "©enc", "©enc"},
    // TagLib (and so kid3) keeps the publisher under a name of its own.
    {pPublisher, "----:LABEL|----:PUBLISHER|labl", "----:LABEL"},
    {pStudio, "stud", "stud"},
    {pOwner, "owne", "owne"},
    {pProducedNotice, "pron", "pron"},
    {pLanguage, "----:LANGUAGE|mlng", "----:LANGUAGE"},
    {pMedia, "----:MEDIA|tmed", "----:MEDIA"},
    // The encoding tool, as FFmpeg and iTunes fill it.
    {pSoftwareSettings, "©too", "©too"},
    {pInitialKey, "----:initialkey|tkey", "----:initialkey"},
    {pCatalogNumber, "----:CATALOGNUMBER|cat#", "----:CATALOGNUMBER"},
    {pContentGroupDescription, "©grp", "©grp"},
    {pPartOfSeries, "pose", "pose"},
    {pSubtracks, "sutr", "sutr"},
    {pArtistURL, "aurl", "aurl"},
    {pAudioFileURL, "surl", "surl"},
    {pCommercialURL, "curl", "curl"},
    {pRadioStationURL, "rurl", "rurl"},
    {pPublisherURL, "purl", "purl"},
    {pTIPL, "tipl", "tipl"},
    {pTMCL, "tmcl", "tmcl"},
    {pPUID, "puid", "puid"},
    {pMusicBrainzRecordingID, "----:MusicBrainz Track Id", "----:MusicBrainz Track Id"},
    {pMusicBrainzAlbumID, "----:MusicBrainz Album Id", "----:MusicBrainz Album Id"},
    {pMusicBrainzArtistID, "----:MusicBrainz Artist Id", "----:MusicBrainz Artist Id"},
    {pMusicBrainzAlbumArtistID, "----:MusicBrainz Album Artist Id",
     "----:MusicBrainz Album Artist Id"},
    {pMusicBrainzReleaseGroupID, "----:MusicBrainz Release Group Id",
     "----:MusicBrainz Release Group Id"},
    {pAcoustID_ID, "----:Acoustid Id", "----:Acoustid Id"},
    {pAcoustID_Fingerprint, "----:Acoustid Fingerprint", "----:Acoustid Fingerprint"},
    {pAlbumID, "agui", "agui"},
    {pCustomTagField1, "qcf1", "qcf1"},
    {pCustomTagField2, "qcf2", "qcf2"},
    {pCustomTagField3, "qcf3", "qcf3"},
    {pCustomTagField4, "qcf4", "qcf4"},
    {pCustomTagField5, "qcf5", "qcf5"},
    {pCurrentTrack, "trkn", "trkn"},
    {pTotalTrack, "trkn", "trkn"},
    {pCurrentCD, "disk", "disk"},
    {pTotalCD, "disk", "disk"},
    // The rating lists of older files first, then what other players write.
    {pRating, "q9ra|rati|rate", "rate"},
    {pObscure, "obsc", "obsc"},
    {pReleaseType, "rtyp", "rtyp"},
    {pQuality, "qual", "qual"},
    {pCompilation, "cpil", "cpil"},
    {pRecordingDate, "©day", "©day"},
    {pOriginalRecordingDate, "----:ORIGINALDATE|oyer", "----:ORIGINALDATE"},
    {pReleaseDate, "rely", "rely"},
    {pFeaturedArtist, "feat", "feat"},
};

// WAV: the identifiers of the LIST INFO chunk, the usual ones and this
// program's own.
inline constexpr TFormatKey kWAVKeys[] = {
    {pTitle, "INAM", "INAM"},
    {pSubTitle, "SUBT", "SUBT"},
    {pArtist, "IART", "IART"},
    {pAlbumArtist, "IAAR", "IAAR"},
    {pMultipleArtists, "MART", "MART"},
    {pAlbum, "IPRD", "IPRD"},
    {pAlbumSubtitle, "ALSU", "ALSU"},
    {pRemix, "REMX", "REMX"},
    {pComment, "ICMT", "ICMT"},
    {pGenre, "IGNR", "IGNR"},
    {pLyrics, "LYRI", "LYRI"},
    {pISRC, "ISRC", "ISRC"},
    {pAlbumSortOrder, "ALBS", "ALBS"},
    {pArtistSortOrder, "ARTS", "ARTS"},
    {pTitleSortOrder, "TITS", "TITS"},
    {pAlbumArtistSortOrder, "AARS", "AARS"},
    {pBandOrchestra, "BAOR", "BAOR"},
    {pComposer, "IMUS", "IMUS"},
    {pConductor, "COND", "COND"},
    {pLyricist, "IWRI", "IWRI"},
    {pOriginalTitle, "ORTI", "ORTI"},
    {pOriginalArtist, "ORAR", "ORAR"},
    {pOriginalLyricist, "OLYR", "OLYR"},
    {pOriginalFilename, "ORFN", "ORFN"},
    {pBiography, "BIOG", "BIOG"},
    {pBPM, "IBPM", "IBPM"},
    {pTempo, "TMPO", "TMPO"},
    {pMood, "MOOD", "MOOD"},
    {pSituation, "SITU", "SITU"},
    {pPreference, "PREF", "PREF"},
    {pCopyright, "ICOP", "ICOP"},
    {pEncodedBy, "ITCH", "ITCH"},
    {pPublisher, "ICMS", "ICMS"},
    {pStudio, "ISTD", "ISTD"},
    {pOwner, "OWNE", "OWNE"},
    {pProducedNotice, "IPRO", "IPRO"},
    {pLanguage, "ILNG", "ILNG"},
    {pMedia, "IMED", "IMED"},
    {pSoftwareSettings, "ISFT", "ISFT"},
    {pInitialKey, "TKEY", "TKEY"},
    {pCatalogNumber, "CATN", "CATN"},
    {pContentGroupDescription, "CGDE", "CGDE"},
    {pPartOfSeries, "PAOS", "PAOS"},
    {pSubtracks, "SBTR", "SBTR"},
    {pArtistURL, "WART", "WART"},
    {pAudioFileURL, "WAFL", "WAFL"},
    {pCommercialURL, "WCOM", "WCOM"},
    {pRadioStationURL, "WRST", "WRST"},
    {pPublisherURL, "WPUB", "WPUB"},
    {pTIPL, "TIPL", "TIPL"},
    {pTMCL, "TMCL", "TMCL"},
    {pPUID, "PUID", "PUID"},
    {pAlbumID, "ALBI", "ALBI"},
    {pCustomTagField1, "QCF1", "QCF1"},
    {pCustomTagField2, "QCF2", "QCF2"},
    {pCustomTagField3, "QCF3", "QCF3"},
    {pCustomTagField4, "QCF4", "QCF4"},
    {pCustomTagField5, "QCF5", "QCF5"},
    {pCurrentTrack, "TRKN|ITRK", "TRKN|ITRK"},
    {pTotalTrack, "TRKN|ITRK", "TRKN"},
    {pCurrentCD, "DISC", "DISC"},
    {pTotalCD, "DISC", "DISC"},
    {pRating, "IRTD", "IRTD"},
    {pObscure, "OBSC", "OBSC"},
    {pReleaseType, "RELT", "RELT"},
    {pQuality, "QUAL", "QUAL"},
    {pRecordingDate, "RECY|ICRD", "RECY"},
    {pOriginalRecordingDate, "ORGY", "ORGY"},
    {pReleaseDate, "ICRD", "ICRD"},
    {pTaggingTime, "TDTG", ""},
    {pFeaturedArtist, "FTAR", "FTAR"},
};

// ASF: attribute names of WMA files.
inline constexpr TFormatKey kASFKeys[] = {
    {pTitle, "Title", "Title"},
    {pSubTitle, "WM/SubTitle", "WM/SubTitle"},
    {pArtist, "Author", "Author"},
    {pAlbumArtist, "WM/AlbumArtist|Q9/AlbumArtist", "WM/AlbumArtist"},
    {pMultipleArtists, "Q9/MultipleArtists", "Q9/MultipleArtists"},
    {pAlbum, "WM/AlbumTitle", "WM/AlbumTitle"},
    {pAlbumSubtitle, "WM/SetSubTitle", "WM/SetSubTitle"},
    {pRemix, "WM/ModifiedBy", "WM/ModifiedBy"},
    {pComment, "Description", "Description"},
    {pGenre, "WM/Genre", "WM/Genre"},
    {pLyrics, "WM/Lyrics", "WM/Lyrics"},
    {pISRC, "WM/ISRC", "WM/ISRC"},
    {pAlbumSortOrder, "WM/AlbumSortOrder", "WM/AlbumSortOrder"},
    {pArtistSortOrder, "WM/ArtistSortOrder", "WM/ArtistSortOrder"},
    {pTitleSortOrder, "WM/TitleSortOrder", "WM/TitleSortOrder"},
    {pAlbumArtistSortOrder, "WM/AlbumArtistSortOrder|Q9/AlbumArtistSo", "WM/AlbumArtistSortOrder"},
    {pBandOrchestra, "Q9/BandOrchestra", "Q9/BandOrchestra"},
    {pComposer, "WM/Composer", "WM/Composer"},
    {pConductor, "WM/Conductor", "WM/Conductor"},
    {pLyricist, "WM/Writer", "WM/Writer"},
    {pOriginalTitle, "WM/OriginalAlbumTitle", "WM/OriginalAlbumTitle"},
    {pOriginalArtist, "WM/OriginalArtist", "WM/OriginalArtist"},
    {pOriginalLyricist, "WM/OriginalLyricist", "WM/OriginalLyricist"},
    {pOriginalFilename, "WM/OriginalFilename", "WM/OriginalFilename"},
    {pBiography, "Q9/Biography", "Q9/Biography"},
    {pBPM, "WM/BeatsPerMinute|MM/BPM|WM/BPM", "WM/BeatsPerMinute|MM/BPM|WM/BPM"},
    {pTempo, "Q9/Tempo", "Q9/Tempo"},
    {pMood, "WM/Mood", "WM/Mood"},
    {pSituation, "Q9/Situation", "Q9/Situation"},
    {pPreference, "Q9/Preference", "Q9/Preference"},
    {pCopyright, "Copyright", "Copyright"},
    {pEncodedBy, "WM/EncodedBy", "WM/EncodedBy"},
    {pPublisher, "WM/Publisher", "WM/Publisher"},
    {pStudio, "Q9/Studio", "Q9/Studio"},
    {pOwner, "Q9/FileOwner", "Q9/FileOwner"},
    {pProducedNotice, "Q9/ProducedNotice", "Q9/ProducedNotice"},
    {pLanguage, "WM/Language", "WM/Language"},
    {pMedia, "WM/Media", "WM/Media"},
    {pSoftwareSettings, "WM/EncodingSettings", "WM/EncodingSettings"},
    {pInitialKey, "WM/InitialKey", "WM/InitialKey"},
    {pCatalogNumber, "WM/CatalogNo|Q9/Catalog", "WM/CatalogNo"},
    {pContentGroupDescription, "WM/ContentGroupDescription", "WM/ContentGroupDescription"},
    {pPartOfSeries, "Q9/PartOfSeries", "Q9/PartOfSeries"},
    {pSubtracks, "Q9/Subtracks", "Q9/Subtracks"},
    {pArtistURL, "WM/AuthorURL", "WM/AuthorURL"},
    {pAudioFileURL, "WM/AudioFileURL", "WM/AudioFileURL"},
    {pCommercialURL, "CopyrightURL", "CopyrightURL"},
    {pRadioStationURL, "Q9/RadioStationURL", "Q9/RadioStationURL"},
    {pPublisherURL, "Q9/PublisherURL", "Q9/PublisherURL"},
    {pTIPL, "Q9/IPL", "Q9/IPL"},
    {pTMCL, "Q9/MCL", "Q9/MCL"},
    {pPUID, "MusicIP/PUID", "MusicIP/PUID"},
    {pMusicBrainzRecordingID, "MusicBrainz/Track Id", "MusicBrainz/Track Id"},
    {pMusicBrainzAlbumID, "MusicBrainz/Album Id", "MusicBrainz/Album Id"},
    {pMusicBrainzArtistID, "MusicBrainz/Artist Id", "MusicBrainz/Artist Id"},
    {pMusicBrainzAlbumArtistID, "MusicBrainz/Album Artist Id", "MusicBrainz/Album Artist Id"},
    {pMusicBrainzReleaseGroupID, "MusicBrainz/Release Group Id", "MusicBrainz/Release Group Id"},
    {pAcoustID_ID, "Acoustid/Id", "Acoustid/Id"},
    {pAcoustID_Fingerprint, "Acoustid/Fingerprint", "Acoustid/Fingerprint"},
    {pAccurateRipId, "AccurateRipDiscID", ""},
    {pAlbumID, "Q9/AlbumGUID", "Q9/AlbumGUID"},
    {pCustomTagField1, "Q9/Custom1", "Q9/Custom1"},
    {pCustomTagField2, "Q9/Custom2", "Q9/Custom2"},
    {pCustomTagField3, "Q9/Custom3", "Q9/Custom3"},
    {pCustomTagField4, "Q9/Custom4", "Q9/Custom4"},
    {pCustomTagField5, "Q9/Custom5", "Q9/Custom5"},
    {pCurrentTrack, "WM/TrackNumber", "WM/TrackNumber"},
    {pTotalTrack, "WM/TrackNumber", "WM/TrackNumber"},
    {pCurrentCD, "WM/PartOfSet", "WM/PartOfSet"},
    {pTotalCD, "WM/PartOfSet", "WM/PartOfSet"},
    {pRating, "Q9/Rating|WM/SharedUserRating", "WM/SharedUserRating"},
    {pObscure, "Q9/Obscure", "Q9/Obscure"},
    {pReleaseType, "Q9/ReleaseType", "Q9/ReleaseType"},
    {pQuality, "Q9/Quality", "Q9/Quality"},
    {pCompilation, "WM/IsCompilation", "WM/IsCompilation"},
    // WM/Year is the year every other reader shows; it serves both dates.
    {pRecordingDate, "Q9/RecordingYear|WM/Year", "Q9/RecordingYear"},
    {pOriginalRecordingDate, "WM/OriginalReleaseYear", "WM/OriginalReleaseYear"},
    {pReleaseDate, "Q9/ReleaseYear|WM/Year", "WM/Year|Q9/ReleaseYear"},
    {pTaggingTime, "Q9/TaggingTime", ""},
    {pFeaturedArtist, "Q9/FeaturedArtist", "Q9/FeaturedArtist"},
};

// The key tables of the formats whose tags are not read yet are empty.
inline constexpr std::span<const TFormatKey> kNoKeys{};

constexpr std::span<const TFormatKey> FormatKeys(TTagFormat f) {
    switch (f) {
    case tfID3v2:
        return kID3v2Keys;
    case tfAPEv2:
        return kAPEv2Keys;
    case tfID3v1:
        return kID3v1Keys;
    case tfLyrics3v2:
        return kLyrics3v2Keys;
    case tfVorbis:
        return kVorbisKeys;
    case tfM4A:
        return kM4AKeys;
    case tfWAV:
        return kWAVKeys;
    case tfASF:
        return kASFKeys;
    default:
        return kNoKeys;
    }
}

struct TPropertyKeys {
    std::string_view Read;
    std::string_view Write;
};

namespace detail {
template <TTagFormat F> consteval std::array<TPropertyKeys, pPropertyCount> IndexKeys() {
    std::array<TPropertyKeys, pPropertyCount> index{};
    for (const TFormatKey& k : FormatKeys(F))
        index[k.Id] = {k.Read, k.Write};
    return index;
}
template <size_t... F>
consteval std::array<std::array<TPropertyKeys, pPropertyCount>, tfTagFormatCount>
IndexAll(std::index_sequence<F...>) {
    return {IndexKeys<static_cast<TTagFormat>(F)>()...};
}
inline constexpr auto kKeyIndex = IndexAll(std::make_index_sequence<tfTagFormatCount>());

consteval bool EveryTableInOrder() {
    for (size_t i = 0; i < pPropertyCount; ++i)
        if (kProperties[i].Id != i) return false;
    for (size_t f = 0; f < tfTagFormatCount; ++f) {
        const auto keys = FormatKeys(static_cast<TTagFormat>(f));
        for (size_t i = 1; i < keys.size(); ++i)
            if (keys[i].Id <= keys[i - 1].Id) return false;
    }
    return true;
}
static_assert(EveryTableInOrder(), "property rows must follow TQFDProperty, once each");
} // namespace detail

// The keys of property p in format f; both empty when the format does not have it.
constexpr const TPropertyKeys& Keys(TTagFormat f, TQFDProperty p) {
    return detail::kKeyIndex[f][p];
}

// Calls f(key) for each key of a "|"-separated list, in order, until f returns true.
template <typename F> constexpr bool AnyKey(std::string_view list, F f) {
    while (!list.empty()) {
        const size_t bar = list.find('|');
        if (f(list.substr(0, bar))) return true;
        if (bar == std::string_view::npos) break;
        list.remove_prefix(bar + 1);
    }
    return false;
}

} // namespace zelvic
