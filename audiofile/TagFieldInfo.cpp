/*
 * Turns the tags and the resolved properties of a loaded audio file into plain records for
 * listings. For tags, the path runs from the file to the tags it reports, then to their existing
 * fields, and the class of a field decides which members of its record are filled. Properties take
 * a separate path through the getters of the file, and values that count as absent are left out.
 * The file and its tags are passed as const references, and the results are returned by value.
 */
#include "audiofile/TagFieldInfo.h"

#include "audiofile/AudioFile.h"
#include "tags/AudioFileHelper.h"
#include "tags/id3v1/ID3v1Tag.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2PCNTField.h"
#include "tags/id3v2/frames/ID3v2POPMField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"
#include "tags/id3v2/frames/ID3v2UFIDField.h"
#include "tags/id3v2/frames/ID3v2USLTField.h"
#include "tags/id3v2/frames/ID3v2UndefinedField.h"
#include "tags/id3v2/frames/ID3v2WebField.h"
#include "tags/lyrics3/Lyrics3v2Tag.h"

namespace zelvic {

// Tries the known field classes in turn, and the first match decides. A field that matches none
// yields a record with just its key, and members that do not apply stay without a value. A class
// derived from another one in this chain has to be tested before its base, or its extra attributes
// are lost.
TTagFieldInfo DescribeTagField(const TQFDAbstractTagField& field) {
    TTagFieldInfo info;
    info.Key = field.Key();
    const TQFDAbstractTagField* f = &field;
    if (const auto* p = dynamic_cast<const TQFDID3v2AttachedPictureField*>(f)) {
        info.MIMEType = p->MIMEType();
        info.PictureType = p->PictureType();
        info.Description = p->Description();
        info.ByteSize = p->PictureSize();
    } else if (const auto* c = dynamic_cast<const TQFDID3v2CommentField*>(f)) {
        info.Description = c->Description();
        info.Language = c->Language();
        info.Content = c->Content();
    } else if (const auto* u = dynamic_cast<const TQFDID3v2USLTField*>(f)) {
        info.Description = u->Description();
        info.Language = u->Language();
        info.Content = u->Content();
    } else if (const auto* x = dynamic_cast<const TQFDID3v2TXXXWXXXField*>(f)) {
        info.Description = x->Description();
        info.Content = x->Content();
    } else if (const auto* id = dynamic_cast<const TQFDID3v2UFIDField*>(f)) {
        info.Owner = id->OwnerID();
        info.Content = id->Content();
    } else if (const auto* pop = dynamic_cast<const TQFDID3v2POPMField*>(f)) {
        info.Owner = pop->EMail();
        info.Rating = pop->Rating();
    } else if (const auto* pc = dynamic_cast<const TQFDID3v2PCNTField*>(f)) {
        info.Number = pc->Counter();
    } else if (const auto* w = dynamic_cast<const TQFDID3v2WebField*>(f)) {
        info.Content = w->URL();
    } else if (const auto* raw = dynamic_cast<const TQFDID3v2UndefinedField*>(f)) {
        info.ByteSize = raw->Data().size();
    } else if (const auto* t = dynamic_cast<const TQFDID3v2TextField*>(f)) {
        info.Content = t->Content();
    } else if (const auto* img = dynamic_cast<const TQFDLyrics3v2ImageField*>(f)) {
        // The abstract text and value classes follow as the last two tests, so that they catch
        // what no specific class above has claimed.
        info.Content = img->Content();
    } else if (const auto* text = dynamic_cast<const TQFDAbstractTextField*>(f)) {
        info.Content = text->Content();
        // An ID3v1 genre sets both members, its text in Content and its index in Number. The test
        // sits inside the text branch because a matching field would not get past it.
        if (const auto* g = dynamic_cast<const TQFDID3v1GenreField*>(f))
            info.Number = g->GenreIndex();
    } else if (const auto* v = dynamic_cast<const TQFDAbstractValueField*>(f)) {
        info.Number = v->Content();
    }
    return info;
}

TTagInfo DescribeTag(const TQFDAbstractTagClass& tag) {
    TTagInfo info;
    info.Name = tag.Name();
    info.Version = tag.GetVersion();
    info.Offset = tag.OffsetInStream();
    info.Size = tag.GetSize();
    // Fields that report themselves as not existing are dropped, so the list can be shorter than
    // the tag's own.
    for (const auto& field : tag.TagList())
        if (field->Exists()) info.Fields.push_back(DescribeTagField(*field));
    return info;
}

std::vector<TTagInfo> DescribeTags(const TQFDAudioFile& file) {
    std::vector<TTagInfo> tags;
    // The flags decide which tag objects are looked at; one that is not flagged gets no entry, not
    // even an empty one.
    const TContainedTags contained = file.GetTags();
    if (contained.ID3v2) tags.push_back(DescribeTag(file.ID3v2Tag()));
    if (contained.Lyrics3v2) tags.push_back(DescribeTag(file.Lyrics3Tag()));
    if (contained.ID3v1) tags.push_back(DescribeTag(file.ID3v1Tag()));
    return tags;
}

namespace {

using TTextProperty = std::string (TQFDAudioFile::*)() const;

// Pairs the reported name of a text property with the getter that resolves it.
struct TNamedText {
    const char* Name;
    TTextProperty Get;
};

// P(Title) becomes the name "Title" and the address of GetTitle, so name and getter cannot drift
// apart. The getter has to be a const method without parameters that returns std::string by value,
// or the entry does not compile.
#define P(Name)                                                                                    \
    { #Name, &TQFDAudioFile::Get##Name }
// The order here is the order in the output. A further text property needs one more entry and no
// other change.
constexpr TNamedText kTextProperties[] = {
    P(Title),
    P(SubTitle),
    P(Artist),
    P(AlbumArtist),
    P(MultipleArtists),
    P(Album),
    P(AlbumSubtitle),
    P(Remix),
    P(Comment),
    P(Genre),
    P(Lyrics),
    P(ISRC),
    P(AlbumSortOrder),
    P(ArtistSortOrder),
    P(TitleSortOrder),
    P(AlbumArtistSortOrder),
    P(BandOrchestra),
    P(Composer),
    P(Conductor),
    P(Lyricist),
    P(OriginalTitle),
    P(OriginalArtist),
    P(OriginalLyricist),
    P(OriginalFilename),
    P(Biography),
    P(BPM),
    P(Tempo),
    P(Mood),
    P(Situation),
    P(Preference),
    P(Copyright),
    P(EncodedBy),
    P(Publisher),
    P(Studio),
    P(Owner),
    P(ProducedNotice),
    P(Language),
    P(Media),
    P(SoftwareSettings),
    P(InitialKey),
    P(CatalogNumber),
    P(ContentGroupDescription),
    P(PartOfSeries),
    P(Subtracks),
    P(ArtistURL),
    P(AudioFileURL),
    P(CommercialURL),
    P(RadioStationURL),
    P(PublisherURL),
    P(TIPL),
    P(TMCL),
    P(PUID),
    P(MusicBrainzRecordingID),
    P(MusicBrainzAlbumID),
    P(MusicBrainzArtistID),
    P(AcoustID_ID),
    P(AcoustID_Fingerprint),
    P(AccurateRipId),
    P(AlbumID),
    P(CustomTagField1),
    P(CustomTagField2),
    P(CustomTagField3),
    P(CustomTagField4),
    P(CustomTagField5),
};
#undef P

} // namespace

std::vector<TPropertyInfo> DescribeProperties(const TQFDAudioFile& file) {
    std::vector<TPropertyInfo> out;
    for (const TNamedText& p : kTextProperties) {
        // Calls the getter on file through its member pointer. An empty string counts as absent,
        // so a listing cannot tell an empty property from a missing one.
        std::string value = (file.*p.Get)();
        if (!value.empty()) out.push_back({p.Name, std::move(value), {}, {}});
    }
    // absentBelow is the smallest value that is listed. With 0, a track number of 0 is listed and
    // -1 is not; with 1, a rating of 0 is left out as well.
    auto number = [&](const char* name, int64_t value, int64_t absentBelow) {
        if (value >= absentBelow) out.push_back({name, {}, value, {}});
    };
    number("CurrentTrack", file.GetCurrentTrack(), 0);
    number("TotalTrack", file.GetTotalTrack(), 0);
    number("CurrentCD", file.GetCurrentCD(), 0);
    number("TotalCD", file.GetTotalCD(), 0);
    // For these four, 0 means that nothing was set, hence the higher limit.
    number("Rating", file.GetRating(), 1);
    number("Obscure", file.GetObscure(), 1);
    number("ReleaseType", file.GetReleaseType(), 1);
    number("Quality", file.GetQuality(), 1);
    // Dates go out as text, in the same form that is used for saving.
    auto date = [&](const char* name, const TQFDAudioFileDateRecord& d) {
        if (!TQFDAudioFileHelper::GetDateIsEmpty(d))
            out.push_back({name, TQFDAudioFileHelper::GetDateTimeStringForSave(d), {}, {}});
    };
    date("RecordingDate", file.GetRecordingDate());
    date("OriginalRecordingDate", file.GetOriginalRecordingDate());
    date("ReleaseDate", file.GetReleaseDate());
    date("TaggingTime", file.GetTaggingTime());
    // The artist decides whether there is an entry; the command alone gives none. "feat." and
    // "Ann" are joined to "feat. Ann".
    const TQFDFeaturedArtistRecord featured = file.GetFeaturedArtist();
    if (!featured.Artist.empty())
        out.push_back({"FeaturedArtist", featured.Command + " " + featured.Artist, {}, {}});
    // Here 0 stands for no value, while negative numbers pass: a gain of -6.5 is listed, a gain of
    // 0 is not.
    auto real = [&](const char* name, double value) {
        if (value != 0) out.push_back({name, {}, {}, value});
    };
    real("ReplayTrackGain", file.ReplayTrackGain());
    real("ReplayTrackPeak", file.ReplayTrackPeak());
    real("ReplayAlbumGain", file.ReplayAlbumGain());
    real("ReplayAlbumPeak", file.ReplayAlbumPeak());
    return out;
}

} // namespace zelvic
