/*
 * Lists a getter's properties as text and decides whether a field key is already covered by the
 * tag library. The listing walks the property table and picks the getter call by property kind.
 * The key test goes from private prefixes to specially handled names, both independent of the
 * format, and then to the key table of the given format.
 */
#include "tags/PropertyList.h"

#include "base/Ascii.h"
#include "tags/AudioFileHelper.h"

#include <algorithm>

namespace zelvic {

std::vector<TPropertyValue> ListProperties(const TQFDAudioFileAbstractPropertyGetter& g) {
    std::vector<TPropertyValue> out;
    out.reserve(pPropertyCount);
    // No property is skipped, so an absent one still gets an entry.
    for (const TPropertyDef& p : kProperties) {
        switch (p.Kind) {
        case TPropertyKind::Track:
        case TPropertyKind::Byte:
        case TPropertyKind::Enumeration:
            out.push_back({p.Name, std::to_string(g.GetNumber(p.Id))});
            break;
        case TPropertyKind::Date:
            out.push_back({p.Name, TQFDAudioFileHelper::GetDateTimeStringForSave(g.GetDate(p.Id))});
            break;
        // Text, Lines, Custom and Featured end up here, as would a new kind without a case of its
        // own.
        default:
            out.push_back({p.Name, g.GetText(p.Id)});
            break;
        }
    }
    return out;
}

namespace {

// Fields read by rules of their own, or written by encoders about themselves.
constexpr std::string_view kHandled[] = {
    "REPLAYGAIN_TRACK_GAIN",
    "REPLAYGAIN_TRACK_PEAK",
    "REPLAYGAIN_ALBUM_GAIN",
    "REPLAYGAIN_ALBUM_PEAK",
    "REPLAYGAIN_REFERENCE_LOUDNESS",
    "R128_TRACK_GAIN",
    "R128_ALBUM_GAIN",
    "FMPS_RATING",
    "RATING",
    "TRACKTOTAL",
    "TOTALTRACKS",
    "DISCTOTAL",
    "TOTALDISCS",
    "CDNUMBER",
    "CDCOUNT",
    "DISC",
    "ENCODER",
    "ENCODER_OPTIONS",
    "METADATA_BLOCK_PICTURE",
    "COVERART",
    "COVERARTMIME",
    "WAVEFORMATEXTENSIBLE_CHANNEL_MASK",
    "iTunNORM",
    "iTunSMPB",
    "iTunes_CDDB_IDs",
    "Encoding Params",
    "cdec",
    "MusicMatch_Bio",
    // ASF attributes of the stream and its encoder.
    "IsVBR",
    "DeviceConformanceTemplate",
    "WMFSDKVersion",
    "WMFSDKNeeded",
    "Title",
    "Author",
    "Copyright",
    "Description",
};

// Only the start of the key is compared, so each "WM/" name counts as known even when no ASF row
// lists it.
bool IsPrivate(std::string_view key) {
    // The program's own fields, in every spelling of every version.
    for (std::string_view prefix : {"#Zelvic", "Q9_", "Q9/", "Songs-DB", "QCF", "WM/", "Cover Art"})
        if (key.size() >= prefix.size() && text::SameText(key.substr(0, prefix.size()), prefix))
            return true;
    return false;
}

} // namespace

bool IsKnownFieldKey(TTagFormat f, std::string_view key) {
    if (IsPrivate(key)) return true;
    if (std::any_of(std::begin(kHandled), std::end(kHandled),
                    [&](std::string_view k) { return text::SameText(k, key); }))
        return true;
    // ID3v2 frames are named "TXXX:description", MP4 items "----:description":
    // the description is what other formats carry.
    const std::string_view prefix = f == tfID3v2 ? "TXXX:" : f == tfM4A ? "----:" : "";
    // For ID3v2 and M4A the key is a bare description, and rows without the prefix cannot match:
    // "CATALOGNUMBER" finds "TXXX:CATALOGNUMBER", while "TIT2" finds no row. Other formats compare
    // the whole key.
    for (const TFormatKey& row : FormatKeys(f)) {
        const auto same = [&](std::string_view k) {
            if (!prefix.empty()) {
                if (!k.starts_with(prefix)) return false;
                k.remove_prefix(prefix.size());
            }
            return text::SameText(k, key);
        };
        // Either column may hold several keys split at "|"; an empty Write column matches nothing.
        if (AnyKey(row.Read, same) || AnyKey(row.Write, same)) return true;
    }
    return false;
}

} // namespace zelvic
