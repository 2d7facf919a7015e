// The ID3v2 model side of the audio file object: setters, model maintenance,
// remapping and replay gain.
#include "audiofile/AudioFile.h"
#include "tags/AudioFileHelper.h"
#include "tags/TextCodec.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zelvic {

namespace {

constexpr const char* kTrackGain = "REPLAYGAIN_TRACK_GAIN";
constexpr const char* kTrackPeak = "REPLAYGAIN_TRACK_PEAK";
constexpr const char* kAlbumGain = "REPLAYGAIN_ALBUM_GAIN";
constexpr const char* kAlbumPeak = "REPLAYGAIN_ALBUM_PEAK";

// Shortest text that reads back as the same double, always with ".".
std::string FormatShortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A decimal number with "." whatever the locale; def for anything else.
double ParseDecimal(std::string_view s, double def) {
    const std::string t = text::Trim(s);
    std::string_view v = t;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    double out = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || v.empty()) return def;
    return out;
}

} // namespace

#define ZELVIC_TEXT_FRAME_SETTER(Name, Key)                                                        \
    void TQFDAudioFile::Set##Name(const std::string& v) {                                          \
        FID3v2Tag->SetTextFrame(Key, v);                                                           \
    }
ZELVIC_TEXT_FRAME_SETTER(Title, "TIT2")
ZELVIC_TEXT_FRAME_SETTER(SubTitle, "TIT3")
ZELVIC_TEXT_FRAME_SETTER(Artist, "TPE1")
ZELVIC_TEXT_FRAME_SETTER(Album, "TALB")
ZELVIC_TEXT_FRAME_SETTER(Remix, "TPE4")
ZELVIC_TEXT_FRAME_SETTER(Genre, "TCON")
ZELVIC_TEXT_FRAME_SETTER(AlbumSortOrder, "TSOA")
ZELVIC_TEXT_FRAME_SETTER(ArtistSortOrder, "TSOP")
ZELVIC_TEXT_FRAME_SETTER(TitleSortOrder, "TSOT")
ZELVIC_TEXT_FRAME_SETTER(BandOrchestra, "TPE2")
ZELVIC_TEXT_FRAME_SETTER(BPM, "TBPM")
ZELVIC_TEXT_FRAME_SETTER(Composer, "TCOM")
ZELVIC_TEXT_FRAME_SETTER(Conductor, "TPE3")
ZELVIC_TEXT_FRAME_SETTER(Copyright, "TCOP")
ZELVIC_TEXT_FRAME_SETTER(EncodedBy, "TENC")
ZELVIC_TEXT_FRAME_SETTER(Lyricist, "TEXT")
ZELVIC_TEXT_FRAME_SETTER(Mood, "TMOO")
ZELVIC_TEXT_FRAME_SETTER(OriginalFilename, "TOFN")
ZELVIC_TEXT_FRAME_SETTER(Publisher, "TPUB")
ZELVIC_TEXT_FRAME_SETTER(Studio, "TSTU")
ZELVIC_TEXT_FRAME_SETTER(OriginalTitle, "TOAL")
ZELVIC_TEXT_FRAME_SETTER(OriginalArtist, "TOPE")
ZELVIC_TEXT_FRAME_SETTER(OriginalLyricist, "TOLY")
ZELVIC_TEXT_FRAME_SETTER(Language, "TLAN")
ZELVIC_TEXT_FRAME_SETTER(AlbumSubtitle, "TSST")
ZELVIC_TEXT_FRAME_SETTER(Media, "TMED")
ZELVIC_TEXT_FRAME_SETTER(SoftwareSettings, "TSSE")
ZELVIC_TEXT_FRAME_SETTER(InitialKey, "TKEY")
ZELVIC_TEXT_FRAME_SETTER(ISRC, "TSRC")
ZELVIC_TEXT_FRAME_SETTER(ContentGroupDescription, "TIT1")
ZELVIC_TEXT_FRAME_SETTER(Owner, "TOWN")
ZELVIC_TEXT_FRAME_SETTER(ProducedNotice, "TPRO")
ZELVIC_TEXT_FRAME_SETTER(iTunesTSO2, "TSO2")
#undef ZELVIC_TEXT_FRAME_SETTER

void TQFDAudioFile::SetTIPL(const std::string& v) {
    FID3v2Tag->SetTextFrame("TIPL", text::ReplaceAll(v, "\r\n", ""));
}
void TQFDAudioFile::SetTMCL(const std::string& v) {
    FID3v2Tag->SetTextFrame("TMCL", text::ReplaceAll(v, "\r\n", ""));
}

#define ZELVIC_URL_SETTER(Name, Key)                                                               \
    void TQFDAudioFile::Set##Name(const std::string& v) {                                          \
        FID3v2Tag->SetURLFrame(Key, v);                                                            \
    }
ZELVIC_URL_SETTER(ArtistURL, "WOAR")
ZELVIC_URL_SETTER(AudioFileURL, "WOAF")
ZELVIC_URL_SETTER(CommercialURL, "WCOM")
ZELVIC_URL_SETTER(PublisherURL, "WPUB")
ZELVIC_URL_SETTER(RadioStationURL, "WORS")
#undef ZELVIC_URL_SETTER

#define ZELVIC_TXXX_SETTER(Name, Description)                                                      \
    void TQFDAudioFile::Set##Name(const std::string& v) {                                          \
        FID3v2Tag->SetTXXX(Description, v);                                                        \
    }
ZELVIC_TXXX_SETTER(Comment, "Comment")
ZELVIC_TXXX_SETTER(AlbumArtist, "AlbumArtist")
ZELVIC_TXXX_SETTER(MultipleArtists, "#Zelvic Multiple Artists")
ZELVIC_TXXX_SETTER(AlbumArtistSortOrder, "#Zelvic Album Artist Sort Order")
ZELVIC_TXXX_SETTER(Subtracks, "#Zelvic2 MixTag")
ZELVIC_TXXX_SETTER(AlbumID, "#Zelvic AlbumID")
ZELVIC_TXXX_SETTER(Preference, "PREFERENCE")
ZELVIC_TXXX_SETTER(Situation, "SITUATION")
ZELVIC_TXXX_SETTER(Tempo, "TEMPO")
ZELVIC_TXXX_SETTER(PartOfSeries, "PartOfSeries")
ZELVIC_TXXX_SETTER(PUID, "MusicIP PUID")
ZELVIC_TXXX_SETTER(MusicBrainzAlbumID, "MusicBrainz Album Id")
ZELVIC_TXXX_SETTER(MusicBrainzArtistID, "MusicBrainz Artist Id")
ZELVIC_TXXX_SETTER(AcoustID_ID, "Acoustid Id")
ZELVIC_TXXX_SETTER(AcoustID_Fingerprint, "Acoustid Fingerprint")
ZELVIC_TXXX_SETTER(AccurateRipId, "AccurateRipDiscID")
#undef ZELVIC_TXXX_SETTER

void TQFDAudioFile::SetBiography(const std::string& v) {
    FID3v2Tag->SetCOMM("MusicMatch_Bio", v);
}
void TQFDAudioFile::SetCatalogNumber(const std::string& v) {
    FID3v2Tag->SetCOMM("Catalog Number", v);
}
void TQFDAudioFile::SetLyrics(const std::string& v) {
    FID3v2Tag->SetLyrics(v);
}

void TQFDAudioFile::SetMusicBrainzRecordingID(const std::string& v) {
    FID3v2Tag->SetUFID(kMusicBrainzUFIDOwner, v);
    FID3v2Tag->SetTXXX("MusicBrainz Recording Id", v);
}

void TQFDAudioFile::SetCustomTagField(int n, const std::string& v) {
    FID3v2Tag->SetTXXX("#Zelvic Custom Field " + std::to_string(n), v);
    // Another library keeps the same fields as comments; only existing ones follow.
    if (auto* c = FID3v2Tag->Iterator()->FindCOMMFrame("Songs-DB_Custom" + std::to_string(n)))
        c->SetContent(v);
}

void TQFDAudioFile::SetTrackPart(const char* key, bool current, int32_t value) {
    if (auto* frame = FID3v2Tag->FindTextFrame(key)) {
        TQFDAudioFileTrackRecord track = TQFDAudioFileHelper::SplitTrackIntoParts(frame->Content());
        (current ? track.Current : track.Total) = value;
        frame->SetContent(TQFDAudioFileHelper::TrackItemToString(track));
        return;
    }
    // A new frame holds the current number alone; a total alone keeps its
    // place behind the slash, or it would read as the current number.
    TQFDAudioFileTrackRecord track;
    (current ? track.Current : track.Total) = value;
    FID3v2Tag->SetTextFrame(key, TQFDAudioFileHelper::TrackItemToString(track));
}

void TQFDAudioFile::SetCurrentTrack(int32_t v) {
    SetTrackPart("TRCK", true, v);
}
void TQFDAudioFile::SetTotalTrack(int32_t v) {
    SetTrackPart("TRCK", false, v);
}
void TQFDAudioFile::SetCurrentCD(int32_t v) {
    SetTrackPart("TPOS", true, v);
}
void TQFDAudioFile::SetTotalCD(int32_t v) {
    SetTrackPart("TPOS", false, v);
}

void TQFDAudioFile::SetRating(int32_t v) {
    FID3v2Tag->SetRating(v & 0xFF);
}
void TQFDAudioFile::SetObscure(int32_t v) {
    FID3v2Tag->SetTXXXInteger("Obscure", v);
}
void TQFDAudioFile::SetReleaseType(TReleaseType v) {
    FID3v2Tag->SetTXXXInteger("ReleaseType", v);
}

void TQFDAudioFile::SetQuality(TTrackQuality v) {
    static constexpr const char* kTexts[] = {"",          "Poor copy",      "Fair copy",
                                             "Good copy", "Very good copy", "Excellent copy"};
    const int i = static_cast<int>(v) % 128;
    FID3v2Tag->SetCOMM("Songs-DB_Preference", i >= 1 && i <= 5 ? kTexts[i] : "");
}

void TQFDAudioFile::SetRecordingDate(const TQFDAudioFileDateRecord& v) {
    FID3v2Tag->SetTextFrame("TDRC", TQFDAudioFileHelper::GetDateTimeStringForSave(v));
}
void TQFDAudioFile::SetReleaseDate(const TQFDAudioFileDateRecord& v) {
    FID3v2Tag->SetTextFrame("TDRL", TQFDAudioFileHelper::GetDateTimeStringForSave(v));
}
void TQFDAudioFile::SetOriginalRecordingDate(const TQFDAudioFileDateRecord& v) {
    FID3v2Tag->SetTextFrame("TDOR", TQFDAudioFileHelper::GetDateTimeStringForSave(v));
}
void TQFDAudioFile::SetTaggingTime(const TQFDAudioFileDateRecord& v) {
    FID3v2Tag->SetTextFrame("TDTG", TQFDAudioFileHelper::GetDateTimeStringForSave(v));
}

// --- model maintenance ---

void TQFDAudioFile::AddTXXXItemToID3v2List(const std::string& description,
                                           const std::string& value) {
    FID3v2Tag->SetTXXX(description, value);
}
void TQFDAudioFile::AddTXXXItemToID3v2List(const std::string& description, int32_t value) {
    FID3v2Tag->SetTXXXInteger(description, value);
}
void TQFDAudioFile::AddUFIDItemToID3v2List(const std::string& owner, const std::string& value) {
    FID3v2Tag->SetUFID(owner, value);
}
void TQFDAudioFile::AddCOMMItemToID3v2List(const std::string& description,
                                           const std::string& value) {
    FID3v2Tag->SetCOMM(description, value);
}

void TQFDAudioFile::AddAPICItemToID3v2List(uint8_t type, const std::string& description,
                                           const std::string& fileName) {
    TID3v2TagIterator* it = FID3v2Tag->Iterator();
    const int index = it->FindAPICIndexByTypeAndDescription(type, description);
    TQFDID3v2AttachedPictureField* picture = index >= 0 ? it->APIC(index) : nullptr;
    if (!picture) {
        auto added = std::make_unique<TQFDID3v2AttachedPictureField>();
        picture = added.get();
        FID3v2Tag->AddTagItem(std::move(added));
        it->UpdateFieldLinks();
    }
    picture->SetPictureType(type);
    picture->SetDescription(description);
    picture->LoadPictureFromFile(fileName);
}

void TQFDAudioFile::ClearComments(bool nativeOnly) {
    FID3v2Tag->ClearComments(nativeOnly);
    FID3v2Tag->DeleteZelvicComment();
    FID3v2Tag->Iterator()->UpdateFieldLinks();
}
void TQFDAudioFile::ClearPictures() {
    FID3v2Tag->ClearPictures();
    FID3v2Tag->Iterator()->UpdateFieldLinks();
}
void TQFDAudioFile::ClearTXXX() {
    FID3v2Tag->ClearTXXX();
    FID3v2Tag->Iterator()->UpdateFieldLinks();
}
void TQFDAudioFile::ClearPRIV() {
    FID3v2Tag->ClearPRIV();
    FID3v2Tag->Iterator()->UpdateFieldLinks();
}
void TQFDAudioFile::ClearPCNT() {
    FID3v2Tag->ClearPCNT();
    FID3v2Tag->Iterator()->UpdateFieldLinks();
    UpdatePCNT({});
}

void TQFDAudioFile::UpdatePCNT(const std::string& value) {
    if (!FID3v2Tag->Exists()) CopyID3v1ToID3v2(true);
    if (value.empty()) return;
    // Text that is not a count adds one play.
    int parsed = 0;
    FID3v2Tag->SetPCNT(text::TryStrToInt(value, parsed) && parsed >= 0 ? parsed : -1);
}

void TQFDAudioFile::ClearID3v1Comment() {
    FID3v1Tag->SetContentByKey("Comment", "");
}
void TQFDAudioFile::ClearID3v1Track() {
    FID3v1Tag->SetContentByKeyAsInteger("Track", 0);
}
void TQFDAudioFile::SetHasID3v2() {
    FID3v2Tag->SetExists(true);
}
void TQFDAudioFile::ConvertITunesTags() {
    FID3v2Tag->ConvertITunesTags();
}

bool TQFDAudioFile::HasMultipleComments() const {
    return FID3v2Tag->Iterator()->NumberOfNativeComments() > 0;
}
bool TQFDAudioFile::HasPictures() const {
    return FID3v2Tag->Iterator()->APICCount() > 0;
}

void TQFDAudioFile::CopyID3v1ToID3v2(bool overwrite, const TQFDID3v1Tag* tag) {
    const TQFDID3v1Tag& source = tag ? *tag : *FID3v1Tag;
    const TQFDAudioFileAbstractPropertyGetter& model = *FID3v2Tag->PropertyGetter();
    struct TextCopy {
        const char* Key;
        std::string (TQFDAudioFileAbstractPropertyGetter::*Get)() const;
        void (TQFDAudioFile::*Set)(const std::string&);
    };
    const TextCopy copies[] = {
        {"Title", &TQFDAudioFileAbstractPropertyGetter::GetTitle, &TQFDAudioFile::SetTitle},
        {"Artist", &TQFDAudioFileAbstractPropertyGetter::GetArtist, &TQFDAudioFile::SetArtist},
        {"Album", &TQFDAudioFileAbstractPropertyGetter::GetAlbum, &TQFDAudioFile::SetAlbum},
        {"Comment", &TQFDAudioFileAbstractPropertyGetter::GetComment, &TQFDAudioFile::SetComment},
        {"Genre", &TQFDAudioFileAbstractPropertyGetter::GetGenre, &TQFDAudioFile::SetGenre},
    };
    for (const TextCopy& c : copies) {
        const std::string value = text::Trim(source.GetContentByKey(c.Key));
        if (value.empty()) continue;
        if (overwrite || (model.*c.Get)().empty()) (this->*c.Set)(value);
    }
    const int32_t year = source.GetContentByKeyAsInteger("Year");
    if (year >= 0 && (overwrite || model.GetReleaseDate().Year <= 0)) {
        TQFDAudioFileDateRecord date = GetReleaseDate();
        date.Year = year;
        SetReleaseDate(date);
    }
    const int32_t track = source.GetContentByKeyAsInteger("Track");
    if (track >= 0 && (overwrite || model.GetCurrentTrack() <= 0)) SetCurrentTrack(track);
}

void TQFDAudioFile::RemapTagContentsToID3v2() {
    SetISRC(GetISRC());
    SetCatalogNumber(GetCatalogNumber());
    SetOriginalRecordingDate(GetOriginalRecordingDate());
    SetAlbum(GetAlbum());
    SetArtist(GetArtist());
    SetRecordingDate(GetRecordingDate());
    SetTitle(GetTitle());
    SetComment(GetComment());
    SetCurrentTrack(GetCurrentTrack());
    SetGenre(GetGenre());
    SetLyrics(GetLyrics());
    SetTotalTrack(GetTotalTrack());
    SetMultipleArtists(GetMultipleArtists());
    SetSubTitle(GetSubTitle());
    SetAlbumArtist(GetAlbumArtist());
    SetRemix(GetRemix());
    SetCurrentCD(GetCurrentCD());
    SetTotalCD(GetTotalCD());
    SetRating(GetRating());
    SetReleaseType(GetReleaseType());
    SetAlbumSortOrder(GetAlbumSortOrder());
    SetArtistSortOrder(GetArtistSortOrder());
    SetTitleSortOrder(GetTitleSortOrder());
    SetBandOrchestra(GetBandOrchestra());
    SetBiography(GetBiography());
    SetBPM(GetBPM());
    SetComposer(GetComposer());
    SetConductor(GetConductor());
    SetCopyright(GetCopyright());
    SetEncodedBy(GetEncodedBy());
    SetLyricist(GetLyricist());
    SetMood(GetMood());
    SetOriginalFilename(GetOriginalFilename());
    SetPreference(GetPreference());
    SetPublisher(GetPublisher());
    SetSituation(GetSituation());
    SetStudio(GetStudio());
    SetTempo(GetTempo());
    SetOriginalArtist(GetOriginalArtist());
    SetOriginalTitle(GetOriginalTitle());
    SetArtistURL(GetArtistURL());
    SetAudioFileURL(GetAudioFileURL());
    SetLanguage(GetLanguage());
    SetOriginalLyricist(GetOriginalLyricist());
    SetPartOfSeries(GetPartOfSeries());
    SetSubtracks(GetSubtracks());
    SetTaggingTime(GetTaggingTime());
    SetReleaseDate(GetReleaseDate());
    SetQuality(GetQuality());
    SetAlbumID(GetAlbumID());
    SetMedia(GetMedia());
    SetSoftwareSettings(GetSoftwareSettings());
    SetCommercialURL(GetCommercialURL());
    SetContentGroupDescription(GetContentGroupDescription());
    SetOwner(GetOwner());
    SetProducedNotice(GetProducedNotice());
    SetPublisherURL(GetPublisherURL());
    SetRadioStationURL(GetRadioStationURL());
    SetTMCL(GetTMCL());
    SetTIPL(GetTIPL());
    SetObscure(GetObscure());
    SetAlbumArtistSortOrder(GetAlbumArtistSortOrder());
    SetCustomTagField1(GetCustomTagField1());
    SetCustomTagField2(GetCustomTagField2());
    SetCustomTagField3(GetCustomTagField3());
    SetCustomTagField4(GetCustomTagField4());
    SetCustomTagField5(GetCustomTagField5());
    SetInitialKey(GetInitialKey());
    SetPUID(GetPUID());
}

// --- replay gain ---

bool TQFDAudioFile::HasID3v2TXXX(const char* name) const {
    return FID3v2Tag->Exists() && FID3v2Tag->Iterator()->FindTXXXFrame(name) != nullptr;
}

std::string TQFDAudioFile::ReplayGainText(const char* name) const {
    if (FActiveFileType == aftOGG || FActiveFileType == aftFLAC) return {};
    if (FID3v2Tag->Exists())
        if (const auto* t = FID3v2Tag->Iterator()->FindTXXXFrame(name)) return t->Content();
    return {};
}

double TQFDAudioFile::ReplayGainValue(const char* name, bool gain) const {
    std::string value = ReplayGainText(name);
    if (value.empty()) return 0;
    if (gain) value = text::ReplaceAll(value, " dB", "");
    const double v = ParseDecimal(value, 1.0);
    // "nan", "inf" and gains beyond 100 dB either way are no gain anyone wrote
    // on purpose: they read as text that is not a number does.
    if (!std::isfinite(v) || (gain && std::fabs(v) > 100)) return 1.0;
    return v;
}

double TQFDAudioFile::ReplayTrackGain() const {
    return ReplayGainValue(kTrackGain, true);
}
double TQFDAudioFile::ReplayAlbumGain() const {
    return ReplayGainValue(kAlbumGain, true);
}
double TQFDAudioFile::ReplayTrackPeak() const {
    return ReplayGainValue(kTrackPeak, false);
}
double TQFDAudioFile::ReplayAlbumPeak() const {
    return ReplayGainValue(kAlbumPeak, false);
}
bool TQFDAudioFile::ID3v2TrackGain() const {
    return HasID3v2TXXX(kTrackGain);
}
bool TQFDAudioFile::ID3v2AlbumGain() const {
    return HasID3v2TXXX(kAlbumGain);
}
bool TQFDAudioFile::ID3v2TrackPeak() const {
    return HasID3v2TXXX(kTrackPeak);
}
bool TQFDAudioFile::ID3v2AlbumPeak() const {
    return HasID3v2TXXX(kAlbumPeak);
}

void TQFDAudioFile::MapReplayGain() {
    for (const char* name : {kAlbumGain, kAlbumPeak, kTrackGain, kTrackPeak}) {
        const std::string value = ReplayGainText(name);
        if (!value.empty()) FID3v2Tag->SetTXXX(name, value);
    }
}

std::string TQFDAudioFile::ITunNORMText(double gain) {
    const double v = std::pow(10.0, -gain / 10.0);
    // Clamped before the conversion: a double beyond the integer's range (or
    // NaN) has no integer value.
    auto clamp = [](double x) -> uint32_t {
        if (!(x < 65534.5)) return 65534;
        if (!(x > 0)) return 0;
        return static_cast<uint32_t>(RoundHalfEven(x));
    };
    const uint32_t a = clamp(1000 * v), b = clamp(2500 * v);
    char buf[128];
    std::snprintf(buf, sizeof buf, " %08X %08X %08X %08X %s %s %s %s %s %s", a, a, b, b, "00024CA8",
                  "00024CA8", "00007FFF", "00007FFF", "00024CA8", "00024CA8");
    return buf;
}

// Numbers are formatted with "." directly, so no process-wide separator changes.
bool TQFDAudioFile::ConvertReplayGainToID3v2(bool writeNORM) {
    struct Item {
        const char* Name;
        double Value;
        bool Gain;
    };
    const Item items[] = {{kTrackGain, ReplayTrackGain(), true},
                          {kTrackPeak, ReplayTrackPeak(), false},
                          {kAlbumGain, ReplayAlbumGain(), true},
                          {kAlbumPeak, ReplayAlbumPeak(), false}};
    bool written = false;
    for (const Item& item : items) {
        if (item.Value == 0 || FID3v2Tag->Iterator()->FindTXXXFrame(item.Name)) continue;
        FID3v2Tag->SetTXXX(text::LowerAscii(item.Name), FormatShortest(item.Value));
        written = true;
        if (!writeNORM || !item.Gain) continue;
        if (item.Name == kAlbumGain && FID3v2Tag->Iterator()->FindCOMMFrame(kAlbumGain)) continue;
        FID3v2Tag->SetCOMM("iTunNORM", ITunNORMText(item.Value));
    }
    return written;
}

} // namespace zelvic
