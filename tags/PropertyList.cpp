/*
 * Walks the property table and asks the getter for each entry by kind, turning every answer into
 * text.
 */
#include "tags/PropertyList.h"

#include "tags/AudioFileHelper.h"

namespace zelvic {

std::vector<TPropertyValue> ListProperties(const TQFDAudioFileAbstractPropertyGetter& g) {
    std::vector<TPropertyValue> out;
    out.reserve(pPropertyCount);
    for (const TPropertyDef& p : kProperties) {
        switch (p.Kind) {
        case TPropertyKind::Track:
        case TPropertyKind::Byte:
        case TPropertyKind::Enumeration:
            // Absent numbers are listed too: a missing track appears as "-1", not as an empty
            // text.
            out.push_back({p.Name, std::to_string(g.GetNumber(p.Id))});
            break;
        case TPropertyKind::Date:
            out.push_back({p.Name, TQFDAudioFileHelper::GetDateTimeStringForSave(g.GetDate(p.Id))});
            break;
        // Text, Lines, Custom and Featured end here; a new numeric kind would need its own case.
        default:
            out.push_back({p.Name, g.GetText(p.Id)});
            break;
        }
    }
    return out;
}

} // namespace zelvic
