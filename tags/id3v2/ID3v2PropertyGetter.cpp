#include "tags/id3v2/ID3v2PropertyGetter.h"

#include "tags/AudioFileHelper.h"
#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2POPMField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"
#include "tags/id3v2/frames/ID3v2UFIDField.h"
#include "tags/id3v2/frames/ID3v2USLTField.h"
#include "tags/id3v2/frames/ID3v2WebField.h"

namespace zelvic {

std::string TQFDAudioFileID3v2PropertyGetter::Text(std::string_view key) const {
    const auto* f =
        dynamic_cast<const TQFDID3v2TextField*>(FID3v2Iterator->GetIteratorItemByKey(key));
    return f ? f->Content() : std::string();
}

std::string TQFDAudioFileID3v2PropertyGetter::URL(std::string_view key) const {
    const auto* f =
        dynamic_cast<const TQFDID3v2WebField*>(FID3v2Iterator->GetIteratorItemByKey(key));
    return f ? f->URL() : std::string();
}

std::string TQFDAudioFileID3v2PropertyGetter::UserText(std::string_view description) const {
    const auto* f = FID3v2Iterator->FindTXXXFrame(description);
    return f ? f->Content() : std::string();
}

std::string TQFDAudioFileID3v2PropertyGetter::CommentText(std::string_view description) const {
    const auto* f = FID3v2Iterator->FindCOMMFrame(description);
    return f ? f->Content() : std::string();
}

std::string
TQFDAudioFileID3v2PropertyGetter::FirstOf(std::initializer_list<std::string> candidates) {
    for (const std::string& c : candidates)
        if (!c.empty()) return c;
    return {};
}

std::string TQFDAudioFileID3v2PropertyGetter::GetArtist() const {
    return Text("TPE1");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetTitle() const {
    return Text("TIT2");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetISRC() const {
    return Text("TSRC");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetAlbum() const {
    return Text("TALB");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetComment() const {
    return FirstOf({UserText("Comment"), UserText("#Zelvic Comment")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetGenre() const {
    return TID3v2TagHelper::TranslateGenre(Text("TCON"));
}

std::string TQFDAudioFileID3v2PropertyGetter::GetFeaturedArtist() const {
    return UserText("#Zelvic Featured Artist");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetSubtitle() const {
    return Text("TIT3");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetAlbumArtist() const {
    return FirstOf(
        {UserText("AlbumArtist"), UserText("Album Artist"), UserText("#Zelvic2 AlbumArtist")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetRemix() const {
    return Text("TPE4");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetArtistSortOrder() const {
    return Text("TSOP");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetAlbumSortOrder() const {
    return Text("TSOA");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetTitleSortOrder() const {
    return Text("TSOT");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetBandOrchestra() const {
    return Text("TPE2");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetBiography() const {
    return CommentText("MusicMatch_Bio");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetBPM() const {
    return TQFDAudioFileHelper::GetBPMString(Text("TBPM"));
}

std::string TQFDAudioFileID3v2PropertyGetter::GetComposer() const {
    return Text("TCOM");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetConductor() const {
    return Text("TPE3");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetCopyright() const {
    return Text("TCOP");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetEncodedBy() const {
    return Text("TENC");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetLyricist() const {
    return Text("TEXT");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetMood() const {
    return FirstOf({Text("TMOO"), CommentText("MusicMatch_Mood")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetOriginalFilename() const {
    return Text("TOFN");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetPreference() const {
    return FirstOf({UserText("PREFERENCE"), CommentText("MusicMatch_Preference")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetPublisher() const {
    return Text("TPUB");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetSituation() const {
    return FirstOf({UserText("SITUATION"), CommentText("MusicMatch_Situation")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetStudio() const {
    return Text("TSTU");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetTempo() const {
    return FirstOf({UserText("TEMPO"), CommentText("MusicMatch_Tempo")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetOriginalTitle() const {
    return Text("TOAL");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetOriginalArtist() const {
    return Text("TOPE");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetArtistURL() const {
    return URL("WOAR");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetAudioFileURL() const {
    return URL("WOAF");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetOriginalLyricist() const {
    return Text("TOLY");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetLanguage() const {
    return Text("TLAN");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetPartOfSeries() const {
    return FirstOf({UserText("PartOfSeries"), UserText("#Zelvic2 PartOfSeries")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetSubtracks() const {
    return UserText("#Zelvic2 MixTag");
}

int32_t TQFDAudioFileID3v2PropertyGetter::GetCurrentTrack() const {
    return TQFDAudioFileHelper::SplitTrackIntoParts(Text("TRCK")).Current;
}

int32_t TQFDAudioFileID3v2PropertyGetter::GetTotalTrack() const {
    return TQFDAudioFileHelper::SplitTrackIntoParts(Text("TRCK")).Total;
}

int32_t TQFDAudioFileID3v2PropertyGetter::GetCurrentCD() const {
    return TQFDAudioFileHelper::SplitTrackIntoParts(Text("TPOS")).Current;
}

int32_t TQFDAudioFileID3v2PropertyGetter::GetTotalCD() const {
    return TQFDAudioFileHelper::SplitTrackIntoParts(Text("TPOS")).Total;
}

int32_t TQFDAudioFileID3v2PropertyGetter::GetObscure() const {
    return text::StrToIntDef(FirstOf({UserText("Obscure"), UserText("#Zelvic Obscure")}), 0);
}

std::string TQFDAudioFileID3v2PropertyGetter::GetAlbumSubtitle() const {
    return Text("TSST");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetAlbumID() const {
    return UserText("#Zelvic AlbumID");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetMedia() const {
    return TID3v2TagHelper::TranslateMedia(Text("TMED"));
}

std::string TQFDAudioFileID3v2PropertyGetter::GetSoftwareSettings() const {
    return Text("TSSE");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetAlbumArtistSortOrder() const {
    return FirstOf({UserText("#Zelvic Album Artist Sort Order"), Text("TSO2")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetCustomTagField1() const {
    return FirstOf({UserText("#Zelvic Custom Field 1"), CommentText("Songs-DB_Custom1")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetCustomTagField2() const {
    return FirstOf({UserText("#Zelvic Custom Field 2"), CommentText("Songs-DB_Custom2")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetCustomTagField3() const {
    return FirstOf({UserText("#Zelvic Custom Field 3"), CommentText("Songs-DB_Custom3")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetCustomTagField4() const {
    return FirstOf({UserText("#Zelvic Custom Field 4"), CommentText("Songs-DB_Custom4")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetCustomTagField5() const {
    return FirstOf({UserText("#Zelvic Custom Field 5"), CommentText("Songs-DB_Custom5")});
}

std::string TQFDAudioFileID3v2PropertyGetter::GetInitialKey() const {
    return Text("TKEY");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetContentGroupDescription() const {
    return Text("TIT1");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetCommercialURL() const {
    return URL("WCOM");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetRadioStationURL() const {
    return URL("WORS");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetPublisherURL() const {
    return URL("WPUB");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetTIPL() const {
    return TQFDAudioFileHelper::SplitNullSeparatedList(Text("TIPL"));
}

std::string TQFDAudioFileID3v2PropertyGetter::GetTMCL() const {
    return TQFDAudioFileHelper::SplitNullSeparatedList(Text("TMCL"));
}

std::string TQFDAudioFileID3v2PropertyGetter::GetOwner() const {
    return Text("TOWN");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetProducedNotice() const {
    return Text("TPRO");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetCatalogNumber() const {
    return CommentText("Catalog Number");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetMultipleArtists() const {
    return UserText("#Zelvic Multiple Artists");
}

TQFDAudioFileDateRecord TQFDAudioFileID3v2PropertyGetter::GetOriginalRecordingDate() const {
    return TQFDAudioFileHelper::GetDateItem(Text("TDOR"));
}

TQFDAudioFileDateRecord TQFDAudioFileID3v2PropertyGetter::GetRecordingDate() const {
    return TQFDAudioFileHelper::GetDateItem(FirstOf({Text("TDRC"), Text("TYER")}));
}

TQFDAudioFileDateRecord TQFDAudioFileID3v2PropertyGetter::GetTaggingTime() const {
    return TQFDAudioFileHelper::GetDateItem(Text("TDTG"));
}

TQFDAudioFileDateRecord TQFDAudioFileID3v2PropertyGetter::GetReleaseDate() const {
    return TQFDAudioFileHelper::GetDateItem(Text("TDRL"));
}

std::string TQFDAudioFileID3v2PropertyGetter::GetPUID() const {
    return UserText("MusicIP PUID");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetMusicBrainzArtistID() const {
    return UserText("MusicBrainz Artist Id");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetMusicBrainzAlbumID() const {
    return UserText("MusicBrainz Album Id");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetAcoustIDFingerprint() const {
    return UserText("Acoustid Fingerprint");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetAcoustID() const {
    return UserText("Acoustid Id");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetAccurateRipId() const {
    return UserText("AccurateRipDiscID");
}

std::string TQFDAudioFileID3v2PropertyGetter::GetLyrics() const {
    const auto* uslt = FID3v2Iterator->USLT(0);
    return FirstOf({uslt ? uslt->Content() : std::string(), UserText("LYRICS")});
}

int32_t TQFDAudioFileID3v2PropertyGetter::GetRating() const {
    const auto* popm = FID3v2Iterator->POPM(0);
    return popm ? popm->Rating() : 0;
}

TReleaseType TQFDAudioFileID3v2PropertyGetter::GetReleaseType() const {
    const int v =
        text::StrToIntDef(FirstOf({UserText("ReleaseType"), UserText("#Zelvic2 ReleaseType"),
                                   UserText("Q9_RELEASE_TYPE")}),
                          0);
    return v >= rtUndefined && v <= rtEP ? static_cast<TReleaseType>(v) : rtUndefined;
}

TTrackQuality TQFDAudioFileID3v2PropertyGetter::GetQuality() const {
    const std::string q = CommentText("Songs-DB_Preference");
    if (q == "Excellent copy") return tqExcellent;
    if (q == "Very good copy") return tqVeryGood;
    if (q == "Good copy") return tqGood;
    if (q == "Fair copy") return tqFair;
    if (q == "Poor copy") return tqPoor;
    return tqUndefined;
}

std::string TQFDAudioFileID3v2PropertyGetter::GetMusicBrainzRecordingID() const {
    const auto* ufid = FID3v2Iterator->FindUFIDFrame(kMusicBrainzUFIDOwner);
    return FirstOf({ufid ? ufid->Content() : std::string(), UserText("MusicBrainz Recording Id")});
}

} // namespace zelvic
