/*
 * Flattens a loaded audio file into plain records: its tags with their fields, and the common
 * properties resolved for the file. DescribeTag turns one tag container into a TTagInfo and is the
 * base for every tag in DescribeTags, which then adjusts the MP4 and ASF results.
 * DescribeProperties is independent of both and asks the file object for a value for each row of
 * kProperties.
 */
#include "audiofile/FileDescription.h"

#include "audiofile/AudioFile.h"
#include "audiofile/mp4/fields/M4APictureContainerAtom.h"
#include "tags/AudioFileHelper.h"

namespace zelvic {

TTagInfo DescribeTag(const TQFDAbstractTagClass& tag, bool asInFile) {
    TTagInfo info;
    info.Name = tag.Name();
    info.Version = tag.GetVersion();
    info.Offset = tag.OffsetInStream();
    info.Size = tag.GetSize();
    for (const auto& field : tag.TagList()) {
        if (!field->Exists()) continue;
        // DescribeAsRead gets the whole list, so one field can add several entries; Info yields
        // exactly one.
        if (asInFile)
            field->DescribeAsRead(info.Fields);
        else
            info.Fields.push_back(field->Info());
    }
    return info;
}

// asInFile reaches the ID3v2 tag alone; the other tags are described as the program keeps them.
std::vector<TTagInfo> DescribeTags(const TQFDAudioFile& file, bool asInFile) {
    std::vector<TTagInfo> tags;
    const TContainedTags contained = file.GetTags();
    if (contained.ID3v2) tags.push_back(DescribeTag(file.ID3v2Tag(), asInFile));
    if (contained.VorbisComments) tags.push_back(DescribeTag(file.VorbisTag()));
    if (contained.APEv2) tags.push_back(DescribeTag(file.APEv2Tag()));
    if (contained.Lyrics3v2) tags.push_back(DescribeTag(file.Lyrics3Tag()));
    if (contained.ID3v1) tags.push_back(DescribeTag(file.ID3v1Tag()));
    if (contained.M4A && file.M4ATag().Exists()) {
        // Called for the name, version, offset and size; the field list is built again below.
        TTagInfo m4a = DescribeTag(file.M4ATag());
        // One line for each picture of a "covr" item.
        m4a.Fields.clear();
        for (const auto& field : file.M4ATag().TagList()) {
            if (!field->Exists()) continue;
            const auto* covr = dynamic_cast<const TQFDM4APictureContainerAtom*>(field.get());
            if (!covr) {
                m4a.Fields.push_back(field->Info());
                continue;
            }
            // An item without pictures adds no line. Each picture is given type 3, the ID3v2
            // number for a front cover, since the items have no types.
            for (const TQFDM4APicture& p : covr->Pictures()) {
                TTagFieldInfo info;
                info.Key = field->Key();
                info.MIMEType = p.MIMEType();
                info.PictureType = 3;
                info.ByteSize = p.Data.size();
                m4a.Fields.push_back(std::move(info));
            }
        }
        tags.push_back(std::move(m4a));
    }
    if (contained.WAV && file.WAVTag().Exists()) tags.push_back(DescribeTag(file.WAVTag()));
    // The attributes live in the header: its place and size are the tag's.
    if (contained.WMA && file.ASFTag().Exists()) {
        TTagInfo asf = DescribeTag(file.ASFTag());
        asf.Size = static_cast<int64_t>(file.WMAObject().Reader().FHeaderSize);
        tags.push_back(std::move(asf));
    }
    return tags;
}

std::vector<TPropertyInfo> DescribeProperties(const TQFDAudioFile& file) {
    std::vector<TPropertyInfo> out;
    for (const TPropertyDef& p : kProperties) {
        switch (p.Kind) {
        case TPropertyKind::Track:
        case TPropertyKind::Byte:
        case TPropertyKind::Enumeration: {
            // Track numbers are absent below 0, the others at 0.
            const int32_t value = file.GetNumber(p.Id);
            // The limits differ because a track number of 0 is listed and one of -1 is not, while
            // a byte or enumeration of 0 counts as unset.
            if (value >= (p.Kind == TPropertyKind::Track ? 0 : 1))
                out.push_back({p.JsonKey, {}, value, {}});
            break;
        }
        case TPropertyKind::Date:
            if (const auto d = file.GetDate(p.Id); !TQFDAudioFileHelper::GetDateIsEmpty(d))
                out.push_back(
                    {p.JsonKey, TQFDAudioFileHelper::GetDateTimeStringForSave(d), {}, {}});
            break;
        case TPropertyKind::Featured:
            // The artist alone decides: a command such as "feat." without an artist gives no
            // entry.
            if (const auto f = file.GetFeaturedArtist(); !f.Artist.empty())
                out.push_back({p.JsonKey, f.Command + " " + f.Artist, {}, {}});
            break;
        default:
            if (std::string value = file.GetText(p.Id); !value.empty())
                out.push_back({p.JsonKey, std::move(value), {}, {}});
            break;
        }
    }
    const std::pair<std::string_view, double> gains[] = {
        {"ReplayTrackGain", file.ReplayTrackGain()},
        {"ReplayTrackPeak", file.ReplayTrackPeak()},
        {"ReplayAlbumGain", file.ReplayAlbumGain()},
        {"ReplayAlbumPeak", file.ReplayAlbumPeak()}};
    // Exactly 0 stands for a missing value, so a gain of 0 dB is not listed either.
    for (const auto& [name, value] : gains)
        if (value != 0) out.push_back({name, {}, {}, value});
    return out;
}

} // namespace zelvic
