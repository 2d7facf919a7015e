/*
 * Turns a tag model into the LIST INFO fields of a WAV file and saves them, adding an ID3 chunk
 * when those fields cannot hold the whole model. The writer loads the file for its current tag,
 * builds the model from the cached ID3v2 data and fills an empty target tag from both. The target
 * is then compared with the model, and this comparison alone decides whether the chunk is made.
 * Conversion must come before the comparison, and both finish before the file is written.
 */
#include "audiofile/WavTagConversion.h"

#include "audiofile/AudioFile.h"
#include "audiofile/SaveGuard.h"
#include "audiofile/TagWriter.h"
#include "audiofile/wav/WavTag.h"
#include "base/Ascii.h"
#include "tags/AudioFileHelper.h"
#include "tags/Stream.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"

#include <algorithm>
#include <vector>

namespace zelvic {

namespace {

// The order the fields are set in: the model's remap order, then the fields the
// remap leaves alone in the key table's order. The totals go with the currents.
std::vector<TQFDProperty> FieldOrder() {
    std::vector<TQFDProperty> order;
    const auto add = [&](TQFDProperty p) {
        // A property with no WAV write key is left out, and one found in both tables keeps its
        // place from the first. Totals are skipped because the track and CD cases write each
        // current number together with its total.
        if (p != pTotalTrack && p != pTotalCD && !Keys(tfWAV, p).Write.empty() &&
            std::ranges::find(order, p) == order.end())
            order.push_back(p);
    };
    for (const TQFDProperty p : kRemapOrder)
        add(p);
    for (const TFormatKey& k : FormatKeys(tfWAV))
        add(k.Id);
    return order;
}

} // namespace

void ConvertModelToWavTag(const TQFDAudioFile& model, const TQFDWavTag& destination,
                          TQFDWavTag& target, bool copyOriginalFields) {
    for (const auto& f : destination.TagList()) {
        const auto* field = dynamic_cast<const TQFDWAVCommentField*>(f.get());
        if (!field) continue;
        // With the original fields the ones to keep are there already.
        if (copyOriginalFields)
            target.AddField(field->Key(), field->Content());
        else if (field->IsCopyNeeded())
            target.AddField(field->Key(), field->Content());
    }
    // Built once, on the first call, since it depends on the key tables and not on the model or
    // the tags.
    static const std::vector<TQFDProperty> order = FieldOrder();
    for (const TQFDProperty p : order) {
        const std::string_view key = Keys(tfWAV, p).Write;
        switch (p) {
        // Both keys are fixed here; the table's key only decides whether this case is reached.
        // With track 3 of 12, TRKN is made from both numbers and ITRK gets "3"; with track 0, ITRK
        // gets empty text.
        case pCurrentTrack: {
            const TQFDAudioFileTrackRecord track{model.GetCurrentTrack(), model.GetTotalTrack()};
            target.SetContentByKey("TRKN", TQFDAudioFileHelper::TrackItemToString(track));
            // A track number carried over from the old tag must not outlive
            // the model's.
            target.SetContentByKey("ITRK", track.Current > 0 ? std::to_string(track.Current) : "");
            break;
        }
        case pCurrentCD:
            target.SetContentByKey(key, TQFDAudioFileHelper::TrackItemToString(
                                            {model.GetCurrentCD(), model.GetTotalCD()}));
            break;
        case pSubtracks:
            if (copyOriginalFields) target.SetContentByKey(key, model.GetText(p));
            break;
        case pFeaturedArtist:
            target.SetContentByKey(
                key, TQFDAudioFileHelper::CompactFeaturedArtistString(model.GetFeaturedArtist()));
            break;
        default:
            switch (Property(p).Kind) {
            case TPropertyKind::Byte:
            case TPropertyKind::Enumeration:
                target.SetContentByKey(key, std::to_string(model.GetNumber(p)));
                break;
            case TPropertyKind::Date:
                target.SetContentByKey(
                    key, TQFDAudioFileHelper::GetDateTimeStringForSave(model.GetDate(p)));
                break;
            default:
                target.SetContentByKey(key, model.GetText(p));
                break;
            }
        }
    }
}

namespace {

// A TXXX description some property of the model reads or writes.
bool IsPropertyTXXX(std::string_view description) {
    for (const TPropertyDef& def : kProperties) {
        const TPropertyKeys& keys = Keys(tfID3v2, def.Id);
        const auto same = [&](std::string_view key) {
            // The prefix is five characters long, so "TXXX:MOOD" is compared as "MOOD".
            return key.starts_with("TXXX:") && text::SameText(key.substr(5), description);
        };
        if (AnyKey(keys.Read, same) || AnyKey(keys.Write, same)) return true;
    }
    return false;
}

} // namespace

// Tests presence, not equality: a value that was shortened or reformatted in the tag still counts
// as held. The first loss found ends the check with false.
bool WavTagHoldsModel(const TQFDAudioFile& model, const TQFDWavTag& tag) {
    const TQFDAudioFileAbstractPropertyGetter& held = *tag.PropertyGetter();
    for (const TPropertyDef& def : kProperties) {
        const TQFDProperty p = def.Id;
        switch (def.Kind) {
        case TPropertyKind::Featured:
            break;
        case TPropertyKind::Track:
        case TPropertyKind::Byte:
        case TPropertyKind::Enumeration:
            // Zero or less means unset, so a model value of 0 never asks for the ID3 chunk.
            if (model.GetNumber(p) > 0 && held.GetNumber(p) <= 0) return false;
            break;
        case TPropertyKind::Date:
            // Only the year counts; a model date without one is ignored.
            if (model.GetDate(p).Year > 0 && held.GetDate(p).Year <= 0) return false;
            break;
        default:
            if (!model.GetText(p).empty() && held.GetText(p).empty()) return false;
            break;
        }
    }
    const TID3v2TagIterator& it = *model.ID3v2Tag().Iterator();
    // A single picture is enough to need the chunk.
    if (it.APICCount() > 0) return false;
    for (int i = 0; i < it.TXXXCount(); ++i) {
        const TQFDID3v2TXXXWXXXField* f = it.TXXX(i);
        // "replaygain_" is 11 characters, and such a field counts as lost even when a property
        // uses its description. Other descriptions count only when no property knows them, as the
        // loop above has already checked the rest.
        if (f && !f->Content().empty() &&
            (text::SameText(f->Description().substr(0, 11), "replaygain_") ||
             !IsPropertyTXXX(f->Description())))
            return false;
    }
    // The property check sees only whether text is empty, so a second value in a frame would go
    // unnoticed without this.
    for (const auto& f : model.ID3v2Tag().TagList())
        if (const auto* t = dynamic_cast<const TQFDID3v2TextField*>(f.get());
            t && t->Values().size() > 1)
            return false;
    return true;
}

namespace {

class TWAVTagWriter final : public ITagWriter {
  public:
    void Write(const std::string& fileName, const TTagCaches& caches,
               bool overrideReadOnly) const override {
        TQFDAudioFile work;
        tagcache::RequireLoad(work, fileName);
        TQFDWavTag target;
        const auto model = tagcache::LoadModel(caches.ID3v2);
        ConvertModelToWavTag(*model, work.WAVTag(), target, false);
        // What LIST INFO cannot take travels in an ID3 chunk beside it, the whole
        // model as version 2.4, as other taggers write it.
        std::string id3;
        if (!WavTagHoldsModel(*model, target)) {
            TQFDAudioFileID3v2TagClass& tag = model->ID3v2Tag();
            // The mode has to be set before SaveToStream, which produces the bytes for the chunk.
            tag.ID3v2TagModes.Set(tmSaveID3v24, true);
            TQFDMemoryStream bytes;
            tag.SaveToStream(bytes);
            id3 = bytes.Data();
        }
        // The guard needs a name: an unnamed temporary would be destroyed before SaveTag runs.
        const TSaveGuard guard(fileName, tagcache::RewriteSize(fileName, caches.ID3v2),
                               overrideReadOnly);
        TQFDWAVFile::SaveTag(fileName, target, true, id3);
    }
};

} // namespace

const ITagWriter& WAVTagWriter() {
    // One instance serves every caller; the writer has no fields and Write works on locals, so
    // calls share no state through it.
    static const TWAVTagWriter writer;
    return writer;
}

} // namespace zelvic
