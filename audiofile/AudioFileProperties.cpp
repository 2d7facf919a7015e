// Property resolution: each property is answered by the first tag of the
// container's chain that has it.
#include "audiofile/AudioFile.h"
#include "audiofile/PropertyGuard.h"
#include "tags/AudioFileHelper.h"
#include "tags/ClassHelper.h"
#include "tags/TextCodec.h"

namespace zelvic {

using TGetter = TQFDAudioFileAbstractPropertyGetter;

const TGetter* TQFDAudioFile::Getter(TSource source) const {
    switch (source) {
    case srcID3v2:
        return FID3v2Tag->PropertyGetter();
    case srcLyrics3v2:
        return FLyrics3Tag->PropertyGetter();
    case srcID3v1:
        return FID3v1Tag->PropertyGetter();
    default:
        // Tag formats that are not part of the build yet answer nothing.
        return nullptr;
    }
}

int TQFDAudioFile::PriorityPair(TSource* out) const {
    out[0] = FGiveAPE2Priority ? srcAPEv2 : srcID3v2;
    out[1] = FGiveAPE2Priority ? srcID3v2 : srcAPEv2;
    return 2;
}

int TQFDAudioFile::TextChain(TSource* out) const {
    int n = 0;
    switch (FActiveFileType) {
    case aftMPEG:
    case aftMonkey:
    case aftAAC:
    case aftWavePack:
        n = PriorityPair(out);
        out[n++] = srcLyrics3v2;
        out[n++] = srcID3v1;
        return n;
    case aftMPEGPlus:
        out[n++] = srcAPEv2;
        out[n++] = srcID3v1;
        return n;
    case aftOGG:
    case aftFLAC:
        out[n++] = srcVorbis;
        return n;
    case aftWMA:
        out[n++] = srcASF;
        return n;
    case aftM4A:
        out[n++] = srcM4A;
        return n;
    case aftWAVE:
        out[n++] = srcWAV;
        return n;
    case aftLyrics3Cache:
        out[n++] = srcLyrics3v2;
        return n;
    case aftID3v2Cache:
        n = PriorityPair(out);
        out[n++] = srcLyrics3v2;
        out[n++] = srcID3v1;
        out[n++] = srcVorbis;
        out[n++] = srcM4A;
        return n;
    default:
        return 0;
    }
}

int TQFDAudioFile::NumberChain(TSource* out) const {
    int n = 0;
    switch (FActiveFileType) {
    case aftOGG:
    case aftFLAC:
        out[n++] = srcVorbis;
        return n;
    case aftWMA:
        out[n++] = srcASF;
        return n;
    case aftM4A:
        out[n++] = srcM4A;
        return n;
    case aftWAVE:
        out[n++] = srcWAV;
        return n;
    case aftID3v2Cache:
        for (TSource s : {srcID3v2, srcAPEv2, srcM4A, srcVorbis, srcASF})
            out[n++] = s;
        return n;
    default:
        return PriorityPair(out);
    }
}

int TQFDAudioFile::DateChain(TSource* out) const {
    if (FActiveFileType != aftID3v2Cache) return NumberChain(out);
    int n = 0;
    for (TSource s : {srcID3v2, srcAPEv2, srcASF, srcVorbis, srcM4A, srcWAV})
        out[n++] = s;
    return n;
}

std::string TQFDAudioFile::ResolveText(const char* property, TTextGetter getter,
                                       TSourceMask leaveOut) const {
    return GuardedLookup(FActiveFilename, property, std::string(), [&] {
        TSource chain[srcCount];
        const int n = TextChain(chain);
        for (int i = 0; i < n; ++i) {
            if (leaveOut & (1u << chain[i])) continue;
            const TGetter* g = Getter(chain[i]);
            if (!g) continue;
            std::string value = (g->*getter)();
            if (!value.empty()) return text::Trim(value);
        }
        return std::string();
    });
}

std::string TQFDAudioFile::ResolveCustom(const char* property, TTextGetter getter) const {
    return GuardedLookup(FActiveFilename, property, std::string(), [&] {
        TSource chain[srcCount];
        const int n = NumberChain(chain);
        for (int i = 0; i < n; ++i) {
            const TGetter* g = Getter(chain[i]);
            if (!g) continue;
            std::string value = (g->*getter)();
            if (!value.empty()) return value;
        }
        return std::string();
    });
}

int32_t TQFDAudioFile::ResolveNumber(const char* property, TIntGetter getter,
                                     bool id3v1Track) const {
    return GuardedLookup(FActiveFilename, property, int32_t(-1), [&] {
        TSource chain[srcCount];
        const int n = NumberChain(chain);
        for (int i = 0; i < n; ++i) {
            const TGetter* g = Getter(chain[i]);
            if (!g) continue;
            const int32_t value = (g->*getter)();
            if (value >= 0) return value;
        }
        if (id3v1Track && NumberChainUsesPair())
            return FID3v1Tag->PropertyGetter()->GetCurrentTrack();
        return int32_t(-1);
    });
}

int32_t TQFDAudioFile::ResolveByte(const char* property, TIntGetter getter) const {
    const int32_t value = GuardedLookup(FActiveFilename, property, int32_t(-1), [&] {
        int32_t v = -1;
        TSource chain[srcCount];
        const int n = NumberChain(chain);
        for (int i = 0; i < n && v <= 0; ++i)
            if (const TGetter* g = Getter(chain[i])) v = (g->*getter)();
        return v;
    });
    if (value < 0 || value >= 256) return 0;
    return value;
}

TQFDAudioFileDateRecord TQFDAudioFile::ResolveDate(const char* property, TDateGetter getter) const {
    return GuardedLookup(FActiveFilename, property, TQFDAudioFileDateRecord{}, [&] {
        TSource chain[srcCount];
        const int n = DateChain(chain);
        for (int i = 0; i < n; ++i) {
            const TGetter* g = Getter(chain[i]);
            if (!g) continue;
            const TQFDAudioFileDateRecord value = (g->*getter)();
            if (!TQFDAudioFileHelper::GetDateIsEmpty(value)) return value;
        }
        return TQFDAudioFileDateRecord{};
    });
}

bool TQFDAudioFile::NumberChainUsesPair() const {
    switch (FActiveFileType) {
    case aftOGG:
    case aftFLAC:
    case aftWMA:
    case aftM4A:
    case aftWAVE:
    case aftID3v2Cache:
        return false;
    default:
        return true;
    }
}

namespace {
constexpr uint16_t Bit(int source) {
    return static_cast<uint16_t>(1u << source);
}
} // namespace

#define ZELVIC_TEXT_PROPERTY(Name, GetterName)                                                     \
    std::string TQFDAudioFile::Get##Name() const {                                                 \
        return ResolveText(#Name, &TGetter::GetterName);                                           \
    }

ZELVIC_TEXT_PROPERTY(Title, GetTitle)
ZELVIC_TEXT_PROPERTY(SubTitle, GetSubtitle)
ZELVIC_TEXT_PROPERTY(Artist, GetArtist)
ZELVIC_TEXT_PROPERTY(AlbumArtist, GetAlbumArtist)
ZELVIC_TEXT_PROPERTY(MultipleArtists, GetMultipleArtists)
ZELVIC_TEXT_PROPERTY(Album, GetAlbum)
ZELVIC_TEXT_PROPERTY(AlbumSubtitle, GetAlbumSubtitle)
ZELVIC_TEXT_PROPERTY(Remix, GetRemix)
ZELVIC_TEXT_PROPERTY(Comment, GetComment)
ZELVIC_TEXT_PROPERTY(Genre, GetGenre)
ZELVIC_TEXT_PROPERTY(Lyrics, GetLyrics)
ZELVIC_TEXT_PROPERTY(ISRC, GetISRC)
ZELVIC_TEXT_PROPERTY(AlbumSortOrder, GetAlbumSortOrder)
ZELVIC_TEXT_PROPERTY(ArtistSortOrder, GetArtistSortOrder)
ZELVIC_TEXT_PROPERTY(TitleSortOrder, GetTitleSortOrder)
ZELVIC_TEXT_PROPERTY(AlbumArtistSortOrder, GetAlbumArtistSortOrder)
ZELVIC_TEXT_PROPERTY(BandOrchestra, GetBandOrchestra)
ZELVIC_TEXT_PROPERTY(Composer, GetComposer)
ZELVIC_TEXT_PROPERTY(Conductor, GetConductor)
ZELVIC_TEXT_PROPERTY(Lyricist, GetLyricist)
ZELVIC_TEXT_PROPERTY(OriginalTitle, GetOriginalTitle)
ZELVIC_TEXT_PROPERTY(OriginalArtist, GetOriginalArtist)
ZELVIC_TEXT_PROPERTY(OriginalLyricist, GetOriginalLyricist)
ZELVIC_TEXT_PROPERTY(OriginalFilename, GetOriginalFilename)
ZELVIC_TEXT_PROPERTY(Biography, GetBiography)
ZELVIC_TEXT_PROPERTY(BPM, GetBPM)
ZELVIC_TEXT_PROPERTY(Tempo, GetTempo)
ZELVIC_TEXT_PROPERTY(Mood, GetMood)
ZELVIC_TEXT_PROPERTY(Situation, GetSituation)
ZELVIC_TEXT_PROPERTY(Preference, GetPreference)
ZELVIC_TEXT_PROPERTY(Copyright, GetCopyright)
ZELVIC_TEXT_PROPERTY(EncodedBy, GetEncodedBy)
ZELVIC_TEXT_PROPERTY(Publisher, GetPublisher)
ZELVIC_TEXT_PROPERTY(Studio, GetStudio)
ZELVIC_TEXT_PROPERTY(Owner, GetOwner)
ZELVIC_TEXT_PROPERTY(ProducedNotice, GetProducedNotice)
ZELVIC_TEXT_PROPERTY(Language, GetLanguage)
ZELVIC_TEXT_PROPERTY(Media, GetMedia)
ZELVIC_TEXT_PROPERTY(SoftwareSettings, GetSoftwareSettings)
ZELVIC_TEXT_PROPERTY(InitialKey, GetInitialKey)
ZELVIC_TEXT_PROPERTY(CatalogNumber, GetCatalogNumber)
ZELVIC_TEXT_PROPERTY(ContentGroupDescription, GetContentGroupDescription)
ZELVIC_TEXT_PROPERTY(PartOfSeries, GetPartOfSeries)
ZELVIC_TEXT_PROPERTY(Subtracks, GetSubtracks)
ZELVIC_TEXT_PROPERTY(ArtistURL, GetArtistURL)
ZELVIC_TEXT_PROPERTY(AudioFileURL, GetAudioFileURL)
ZELVIC_TEXT_PROPERTY(CommercialURL, GetCommercialURL)
ZELVIC_TEXT_PROPERTY(RadioStationURL, GetRadioStationURL)
ZELVIC_TEXT_PROPERTY(PublisherURL, GetPublisherURL)
ZELVIC_TEXT_PROPERTY(TIPL, GetTIPL)
ZELVIC_TEXT_PROPERTY(TMCL, GetTMCL)
ZELVIC_TEXT_PROPERTY(PUID, GetPUID)
ZELVIC_TEXT_PROPERTY(AlbumID, GetAlbumID)
#undef ZELVIC_TEXT_PROPERTY

std::string TQFDAudioFile::GetMusicBrainzRecordingID() const {
    return ResolveText("MusicBrainzRecordingID", &TGetter::GetMusicBrainzRecordingID, Bit(srcWAV));
}
std::string TQFDAudioFile::GetMusicBrainzAlbumID() const {
    return ResolveText("MusicBrainzAlbumID", &TGetter::GetMusicBrainzAlbumID, Bit(srcWAV));
}
std::string TQFDAudioFile::GetMusicBrainzArtistID() const {
    return ResolveText("MusicBrainzArtistID", &TGetter::GetMusicBrainzArtistID, Bit(srcWAV));
}
std::string TQFDAudioFile::GetAcoustID_ID() const {
    return ResolveText("AcoustID_ID", &TGetter::GetAcoustID, Bit(srcWAV));
}
std::string TQFDAudioFile::GetAcoustID_Fingerprint() const {
    return ResolveText("AcoustID_Fingerprint", &TGetter::GetAcoustIDFingerprint, Bit(srcWAV));
}
std::string TQFDAudioFile::GetAccurateRipId() const {
    return ResolveText("AccurateRipId", &TGetter::GetAccurateRipId, Bit(srcWAV) | Bit(srcM4A));
}

std::string TQFDAudioFile::GetCustomTagField1() const {
    return ResolveCustom("CustomTagField1", &TGetter::GetCustomTagField1);
}
std::string TQFDAudioFile::GetCustomTagField2() const {
    return ResolveCustom("CustomTagField2", &TGetter::GetCustomTagField2);
}
std::string TQFDAudioFile::GetCustomTagField3() const {
    return ResolveCustom("CustomTagField3", &TGetter::GetCustomTagField3);
}
std::string TQFDAudioFile::GetCustomTagField4() const {
    return ResolveCustom("CustomTagField4", &TGetter::GetCustomTagField4);
}
std::string TQFDAudioFile::GetCustomTagField5() const {
    return ResolveCustom("CustomTagField5", &TGetter::GetCustomTagField5);
}

int32_t TQFDAudioFile::GetCurrentTrack() const {
    return ResolveNumber("CurrentTrack", &TGetter::GetCurrentTrack, true);
}
int32_t TQFDAudioFile::GetTotalTrack() const {
    return ResolveNumber("TotalTrack", &TGetter::GetTotalTrack, false);
}
int32_t TQFDAudioFile::GetCurrentCD() const {
    return ResolveNumber("CurrentCD", &TGetter::GetCurrentCD, false);
}
int32_t TQFDAudioFile::GetTotalCD() const {
    return ResolveNumber("TotalCD", &TGetter::GetTotalCD, false);
}

int32_t TQFDAudioFile::GetRating() const {
    return TQFDClassHelper::CheckRatingBounds(ResolveByte("Rating", &TGetter::GetRating)) & 0xFF;
}
int32_t TQFDAudioFile::GetObscure() const {
    return ResolveByte("Obscure", &TGetter::GetObscure);
}

TReleaseType TQFDAudioFile::GetReleaseType() const {
    return GuardedLookup(FActiveFilename, "ReleaseType", rtUndefined, [&] {
        TSource chain[srcCount];
        const int n = NumberChain(chain);
        for (int i = 0; i < n; ++i)
            if (const TGetter* g = Getter(chain[i]); g && g->GetReleaseType() != rtUndefined)
                return g->GetReleaseType();
        return rtUndefined;
    });
}

TTrackQuality TQFDAudioFile::GetQuality() const {
    return GuardedLookup(FActiveFilename, "Quality", tqUndefined, [&] {
        TSource chain[srcCount];
        const int n = NumberChain(chain);
        for (int i = 0; i < n; ++i)
            if (const TGetter* g = Getter(chain[i]); g && g->GetQuality() != tqUndefined)
                return g->GetQuality();
        return tqUndefined;
    });
}

TQFDAudioFileDateRecord TQFDAudioFile::GetRecordingDate() const {
    return ResolveDate("RecordingDate", &TGetter::GetRecordingDate);
}
TQFDAudioFileDateRecord TQFDAudioFile::GetOriginalRecordingDate() const {
    return ResolveDate("OriginalRecordingDate", &TGetter::GetOriginalRecordingDate);
}
TQFDAudioFileDateRecord TQFDAudioFile::GetTaggingTime() const {
    return ResolveDate("TaggingTime", &TGetter::GetTaggingTime);
}
TQFDAudioFileDateRecord TQFDAudioFile::GetReleaseDate() const {
    TQFDAudioFileDateRecord date = ResolveDate("ReleaseDate", &TGetter::GetReleaseDate);
    if (TQFDAudioFileHelper::GetDateIsEmpty(date))
        date = FID3v1Tag->PropertyGetter()->GetReleaseDate();
    return date;
}

TQFDFeaturedArtistRecord TQFDAudioFile::GetFeaturedArtist() const {
    TQFDFeaturedArtistRecord r;
    const std::string packed = ResolveText("FeaturedArtist", &TGetter::GetFeaturedArtist,
                                           Bit(srcLyrics3v2) | Bit(srcID3v1));
    TQFDAudioFileHelper::SpiltFeaturedArtistString(packed, r.Command, r.Artist);
    return r;
}

} // namespace zelvic
