#pragma once

#include "tags/asf/ASFAttribute.h"
#include "tags/asf/ASFGuid.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

// The header object of an ASF file taken apart: its objects in file order and
// the attributes of the four objects that hold them (Content Description,
// Extended Content Description, and inside the Header Extension the Metadata and
// Metadata Library objects).
//
// Reading is tolerant: every length is checked against the bytes there, what
// can be read is read, and the first damage is noted. Render refuses a header
// with damage, so a file is only ever rewritten from a header read whole.
class TASFHeader {
  public:
    TASFHeader() = default;
    // The objects point into the header's own bytes.
    TASFHeader(const TASFHeader&) = delete;
    TASFHeader& operator=(const TASFHeader&) = delete;

    // header: the header object's bytes, cut to what the file holds (kept: the
    // objects point into it). False when they do not start with a header object.
    bool Parse(std::string header);

    // Attributes in the order the component reports them: Content Description,
    // Extended Content Description, Metadata, Metadata Library, each in stored
    // order.
    std::vector<TASFAttribute>& Attributes() { return FAttributes; }
    const std::vector<TASFAttribute>& Attributes() const { return FAttributes; }
    // Why the header must not be rewritten; "" when it may.
    const std::string& Damage() const { return FDamage; }
    // The header object's size as stored.
    uint64_t Size() const { return FSize; }
    // The bytes given to Parse.
    const std::string& Bytes() const { return FHeader; }

    // A new header object holding the attributes: the other objects are kept as
    // they are, the metadata objects are rebuilt (added where missing, left out
    // when empty), the header's size and object count follow, and the file size
    // in the File Properties object becomes the new header's size plus
    // restSize. Values that do not fit the Extended Content Description object
    // (more than 64 KiB, GUIDs, a language, a second value of a name) go to the
    // Metadata Library. Throws EQFDAudioFile when there is damage or the
    // attributes cannot be stored.
    std::string Render(uint64_t restSize) const;

  private:
    struct TObject {
        TASFGuid Guid;
        std::string_view Bytes; // the whole object, into the parsed header
    };

    // Calls f(guid, whole object) for each object in body; notes damage.
    template <typename F> void WalkObjects(std::string_view body, const char* where, F f);
    void ParseContentDescription(std::string_view object);
    void ParseExtendedContent(std::string_view object);
    void ParseRecords(std::string_view object, TASFPlace place);
    void ParseHeaderExtension(std::string_view object);
    void NoteDamage(std::string why);

    std::string FHeader; // the objects point into it
    uint64_t FSize = 0;
    uint32_t FCount = 0;
    uint8_t FReserved1 = 0, FReserved2 = 0;
    std::vector<TObject> FObjects;
    std::vector<TObject> FExtensionObjects; // inside the first header extension
    std::string_view FExtensionReserved;    // its 18 reserved bytes
    std::vector<TASFAttribute> FAttributes;
    std::string FDamage;
};

} // namespace zelvic
