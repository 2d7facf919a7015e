/*
 * Splits an ASF header into its objects and one list of attributes, and builds a header from them
 * again. Parse first cuts the top level into objects, then reads the attribute objects in a fixed
 * order; where the structure is broken it notes the damage and keeps what it could read. Render
 * refuses a damaged header. Otherwise Place assigns each attribute to one of four objects, which
 * are rebuilt where they stood or added at the end, while objects of other kinds are copied byte
 * for byte. Parse must run first for those objects to be carried over.
 */
#include "tags/asf/ASFHeader.h"

#include "tags/ByteReader.h"
#include "tags/TagRecords.h"
#include "tags/TextCodec.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace zelvic {

namespace {

// The five texts of the Content Description object, in stored order.
constexpr std::string_view kContentNames[] = {"Title", "Author", "Copyright", "Description",
                                              "Rating"};
// The largest number a two-byte field holds. It bounds the name lengths, the record counts and the
// value lengths outside the metadata objects.
constexpr size_t kMaxWord = 0xFFFF;

void PutLE(std::string& out, uint64_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Overwrites bytes already in out and does not make it longer, so at + bytes must lie within it.
void PatchLE(std::string& out, size_t at, uint64_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutGuid(std::string& out, const TASFGuid& g) {
    out.append(reinterpret_cast<const char*>(g.data()), g.size());
}

// The caller must supply at least 16 bytes; WalkObjects calls it only with a full object header
// ahead.
TASFGuid GuidAt(std::string_view bytes) {
    TASFGuid g{};
    std::copy_n(bytes.begin(), g.size(), g.begin());
    return g;
}

// An object: GUID, size and body.
std::string Object(const TASFGuid& g, std::string_view body) {
    std::string out;
    out.reserve(asf::kObjectHeaderSize + body.size());
    PutGuid(out, g);
    // The stored size counts the object's own 24 bytes: a body of 10 bytes gives 34.
    PutLE(out, asf::kObjectHeaderSize + body.size(), 8);
    out += body;
    return out;
}

std::string StoredName(const TASFAttribute& a) {
    // A name unchanged since it was read goes back with its exact bytes; a new or renamed one is
    // encoded here.
    return a.StoredName().empty() ? EncodeASFString(a.Name()) : a.StoredName();
}

// The value as the target object stores it: booleans are four bytes in the
// Extended Content Description object and two in the metadata objects.
std::string StoredValue(const TASFAttribute& a, bool record) {
    if (a.DataType() == adtBool) {
        std::string v;
        PutLE(v, a.BoolValue() ? 1 : 0, record ? 2 : 4);
        return v;
    }
    return a.Value();
}

// The index found is both the place in TPlacement::Content and the position in the stored object.
// Case does not matter, so "title" takes slot 0.
int ContentSlot(std::string_view name) {
    for (size_t i = 0; i < std::size(kContentNames); ++i)
        if (text::SameText(name, kContentNames[i])) return static_cast<int>(i);
    return -1;
}

using TList = std::vector<const TASFAttribute*>;

// Which object each attribute goes to.
struct TPlacement {
    // These and the lists below point into the attribute vector given to Place, so they hold only
    // while that vector is left unchanged.
    std::array<const TASFAttribute*, std::size(kContentNames)> Content{};
    TList Extended, Metadata, Library;
    bool AnyContent() const {
        return std::any_of(Content.begin(), Content.end(), [](auto* a) { return a != nullptr; });
    }
};

// The objects in the order their attributes are read.
enum TRank : uint8_t { rNone, rContent, rExtended, rMetadata, rLibrary };

TPlacement Place(const std::vector<TASFAttribute>& attributes) {
    TPlacement p;
    // The latest object each name went to: a later value of a name never goes
    // to an earlier object, so the values of a name read back in their order.
    std::unordered_map<std::string, TRank> rank;
    std::unordered_set<std::string> metadataNames; // name and stream
    for (const TASFAttribute& a : attributes) {
        // The limit is on stored bytes, not characters: 32766 two-byte characters and the ending
        // zero make 65534 bytes and fit, one more makes 65536 and does not.
        if (StoredName(a).size() > kMaxWord)
            throw EQFDAudioFile("the attribute name \"" + a.Name().substr(0, 40) +
                                "...\" is longer than the format allows");
        const std::string key = text::LowerAscii(a.Name());
        // A name seen for the first time starts at rNone. Being a reference, r also carries the
        // update at the end of the loop back into the map.
        TRank& r = rank[key];
        const int slot = ContentSlot(a.Name());
        // The library is the fallback: a branch below that finds its object unsuitable simply
        // leaves this target standing. Two new "Mood" strings show it: the first goes to Extended,
        // the second finds r at rExtended and goes to the library.
        TRank target = rLibrary;
        // These need the library: its records have a four-byte value length and are the only ones
        // here written with a language.
        if (a.Value().size() > kMaxWord || a.DataType() == adtGUID || a.Language != 0 ||
            a.Place == TASFPlace::Library) {
            target = rLibrary;
        } else if (a.Place == TASFPlace::Metadata || a.Stream != 0) {
            // Names are unique per stream in the Metadata object.
            const std::string named = key + '\0' + std::to_string(a.Stream);
            // Equal rank is allowed because one name may stand here once per stream. The insert
            // comes last, so a name is marked as used only when its record really goes to this
            // object.
            if (r <= rMetadata && p.Metadata.size() < kMaxWord &&
                metadataNames.insert(named).second)
                target = rMetadata;
        } else if (slot >= 0 && a.Place != TASFPlace::ExtendedContent) {
            // One text each (an empty one would not be read back from there);
            // the other values of these names keep theirs in the library.
            if (r == rNone && a.DataType() == adtString && !DecodeASFString(a.Value()).empty())
                target = rContent;
        } else if (r < rExtended && p.Extended.size() < kMaxWord) {
            // Names are unique in the Extended Content Description object.
            target = rExtended;
        }
        // The slot is valid for rContent, since only the branch that checked slot >= 0 chooses
        // that target.
        switch (target) {
        case rContent:
            p.Content[static_cast<size_t>(slot)] = &a;
            break;
        case rExtended:
            p.Extended.push_back(&a);
            break;
        case rMetadata:
            p.Metadata.push_back(&a);
            break;
        default:
            p.Library.push_back(&a);
            break;
        }
        // Recorded after placing, so the next value of this name sees where this one went.
        r = std::max(r, target);
    }
    // The other lists pass their surplus on to the library, but nothing comes after the library,
    // so here too many is an error.
    if (p.Library.size() > kMaxWord)
        throw EQFDAudioFile("more attributes than the format can hold");
    return p;
}

std::string RenderContent(const TPlacement& p) {
    std::string body;
    // All five lengths come before the first text, and a missing text still writes length 0. With
    // only the title "A" (4 bytes) the lengths are 4, 0, 0, 0, 0 and the body is 14 bytes.
    for (const TASFAttribute* a : p.Content)
        PutLE(body, a ? a->Value().size() : 0, 2);
    for (const TASFAttribute* a : p.Content)
        if (a) body += a->Value();
    return Object(asf::kContentDescription, body);
}

std::string RenderExtended(const TList& list) {
    std::string body;
    PutLE(body, list.size(), 2);
    for (const TASFAttribute* a : list) {
        // The value is converted before its length is written, because a boolean read as two bytes
        // takes four here.
        const std::string name = StoredName(*a), value = StoredValue(*a, false);
        PutLE(body, name.size(), 2);
        body += name;
        PutLE(body, StoredTypeOf(a->DataType()), 2);
        PutLE(body, value.size(), 2);
        body += value;
    }
    return Object(asf::kExtendedContentDescription, body);
}

std::string RenderRecords(const TASFGuid& guid, const TList& list, bool library) {
    std::string body;
    PutLE(body, list.size(), 2);
    for (const TASFAttribute* a : list) {
        const std::string name = StoredName(*a), value = StoredValue(*a, true);
        // Writing 0 for the Metadata object loses nothing, as Place sends attributes with a
        // language to the library.
        PutLE(body, library ? a->Language : 0, 2);
        PutLE(body, a->Stream, 2);
        PutLE(body, name.size(), 2);
        PutLE(body, StoredTypeOf(a->DataType()), 2);
        PutLE(body, value.size(), 4);
        // Name and value follow the twelve fixed bytes that hold both lengths, the order
        // ParseRecords reads them in.
        body += name;
        body += value;
    }
    return Object(guid, body);
}

} // namespace

void TASFHeader::NoteDamage(std::string why) {
    // Keeps the first reason; later ones are often consequences of it. Any text here makes Render
    // throw.
    if (FDamage.empty()) FDamage = std::move(why);
}

template <typename F> void TASFHeader::WalkObjects(std::string_view body, const char* where, F f) {
    size_t pos = 0;
    // The subtraction cannot wrap, because pos moves on only by sizes already checked against the
    // rest of the body.
    while (body.size() - pos >= asf::kObjectHeaderSize) {
        ByteReader r(body.substr(pos + 16, 8));
        const uint64_t size = r.U64LE();
        // A size below 24 would not even cover the object's own header, and 0 would keep the loop
        // in place forever. After a bad size the start of the next object is unknown, so the walk
        // stops.
        if (size < asf::kObjectHeaderSize || size > body.size() - pos) {
            NoteDamage(std::string("an object of the ") + where + " has a wrong size");
            return;
        }
        // The callback gets the whole object with its 24-byte header, which is why the parsers
        // below begin by cutting that off.
        f(GuidAt(body.substr(pos)), body.substr(pos, static_cast<size_t>(size)));
        pos += static_cast<size_t>(size);
    }
    // Reached with bytes left over only when 1 to 23 remain, too few for another object header.
    if (pos != body.size()) NoteDamage(std::string("the ") + where + " ends in a broken object");
}

bool TASFHeader::Parse(std::string header) {
    // Results of an earlier call are dropped first, so one header object can parse several files
    // in turn.
    FObjects.clear();
    FExtensionObjects.clear();
    FExtensionReserved = {};
    FAttributes.clear();
    FDamage.clear();
    FSize = 0;
    FCount = 0;
    FHeader = std::move(header);
    const std::string_view h = FHeader;
    // Only a header that is too short or starts with another GUID gives false. Damage further in
    // still gives true and is kept in FDamage.
    if (h.size() < asf::kHeaderObjectSize || !IsGuid(h, asf::kHeaderObject)) return false;
    ByteReader r(h);
    r.Skip(16);
    FSize = r.U64LE();
    FCount = r.U32LE();
    FReserved1 = r.U8();
    FReserved2 = r.U8();
    // Without this check the length end - 30 below would wrap around for a size such as 10.
    if (FSize < asf::kHeaderObjectSize) {
        NoteDamage("the header object's size is too small");
        return true;
    }
    if (FSize > h.size()) NoteDamage("the header object is cut short");
    // The smaller size is picked in 64 bits before the cast, so a huge announced size is not cut
    // to a wrong small one.
    const size_t end = static_cast<size_t>(std::min<uint64_t>(FSize, h.size()));
    WalkObjects(h.substr(asf::kHeaderObjectSize, end - asf::kHeaderObjectSize), "header",
                [&](const TASFGuid& g, std::string_view o) {
                    FObjects.push_back({g, o});
                });
    if (FObjects.size() != FCount)
        NoteDamage("the header announces " + std::to_string(FCount) + " objects but holds " +
                   std::to_string(FObjects.size()));

    // The component's order, whatever the order of the objects.
    const auto each = [&](const std::vector<TObject>& objects, const TASFGuid& g, auto parse) {
        int seen = 0;
        for (const TObject& o : objects) {
            if (o.Guid != g) continue;
            // Tests for exactly 2, so the damage is noted once per kind. The repeated object is
            // parsed all the same.
            if (++seen == 2) NoteDamage("the header holds an object twice");
            parse(o.Bytes);
        }
    };
    // The order of these calls sets the order of FAttributes and has to match TRank. The header
    // extension must come before the two metadata kinds, because parsing it fills
    // FExtensionObjects.
    each(FObjects, asf::kContentDescription,
         [&](std::string_view o) { ParseContentDescription(o); });
    each(FObjects, asf::kExtendedContentDescription,
         [&](std::string_view o) { ParseExtendedContent(o); });
    each(FObjects, asf::kHeaderExtension, [&](std::string_view o) { ParseHeaderExtension(o); });
    each(FExtensionObjects, asf::kMetadata,
         [&](std::string_view o) { ParseRecords(o, TASFPlace::Metadata); });
    each(FExtensionObjects, asf::kMetadataLibrary,
         [&](std::string_view o) { ParseRecords(o, TASFPlace::Library); });
    return true;
}

void TASFHeader::ParseContentDescription(std::string_view object) {
    ByteReader r(object.substr(asf::kObjectHeaderSize));
    uint16_t lengths[std::size(kContentNames)];
    // The five lengths stand together in front, so they are all read before the first text.
    for (uint16_t& n : lengths)
        n = r.U16LE();
    for (size_t i = 0; i < std::size(kContentNames) && !r.Failed(); ++i) {
        const std::string_view value = r.Bytes(lengths[i]);
        // Stops before a text that was cut off is stored; the ones read completely stay in the
        // list.
        if (r.Failed()) break;
        // An empty text is no attribute.
        if (!DecodeASFString(value).empty())
            FAttributes.push_back(TASFAttribute::Stored(EncodeASFString(kContentNames[i]), 0, value,
                                                        TASFPlace::ContentDescription, 0, 0));
    }
    if (r.Failed()) NoteDamage("the content description is cut short");
}

void TASFHeader::ParseExtendedContent(std::string_view object) {
    ByteReader r(object.substr(asf::kObjectHeaderSize));
    const uint16_t count = r.U16LE();
    for (uint16_t i = 0; i < count && !r.Failed(); ++i) {
        // The inner read runs first: it takes the two-byte length, then Bytes takes that many
        // bytes of name.
        const std::string_view name = r.Bytes(r.U16LE());
        const uint16_t type = r.U16LE();
        const std::string_view value = r.Bytes(r.U16LE());
        if (r.Failed()) break;
        FAttributes.push_back(
            TASFAttribute::Stored(name, type, value, TASFPlace::ExtendedContent, 0, 0));
    }
    if (r.Failed()) NoteDamage("the extended content description is cut short");
}

void TASFHeader::ParseRecords(std::string_view object, TASFPlace place) {
    ByteReader r(object.substr(asf::kObjectHeaderSize));
    const uint16_t count = r.U16LE();
    for (uint16_t i = 0; i < count && !r.Failed(); ++i) {
        const uint16_t language = r.U16LE();
        const uint16_t stream = r.U16LE();
        const uint16_t nameLength = r.U16LE();
        const uint16_t type = r.U16LE();
        const uint32_t valueLength = r.U32LE();
        const std::string_view name = r.Bytes(nameLength);
        const std::string_view value = r.Bytes(valueLength);
        // One check covers the six fields and both byte runs, and keeps a half-read record out of
        // the list.
        if (r.Failed()) break;
        // The first word of a Metadata object record is reserved.
        FAttributes.push_back(TASFAttribute::Stored(name, type, value, place, stream,
                                                    place == TASFPlace::Library ? language : 0));
    }
    if (r.Failed()) NoteDamage("a metadata object is cut short");
}

void TASFHeader::ParseHeaderExtension(std::string_view object) {
    if (object.size() < asf::kHeaderExtensionFixedSize) {
        NoteDamage("the header extension is cut short");
        return;
    }
    // Only the first one is taken apart; a second one is damage (noted above).
    if (!FExtensionReserved.empty()) return;
    // The 18 bytes are a GUID and a two-byte field, kept for Render to repeat. With the object
    // header and the four-byte data size they make the 46 fixed bytes.
    FExtensionReserved = object.substr(asf::kObjectHeaderSize, 18);
    ByteReader r(object.substr(asf::kObjectHeaderSize + 18, 4));
    const uint32_t dataSize = r.U32LE();
    std::string_view data = object.substr(asf::kHeaderExtensionFixedSize);
    if (dataSize != data.size()) {
        NoteDamage("the header extension's size does not match its data");
        // Shortens the data to the announced size; when that is larger than what is there, substr
        // gives all there is.
        data = data.substr(0, dataSize);
    }
    WalkObjects(data, "header extension", [&](const TASFGuid& g, std::string_view o) {
        FExtensionObjects.push_back({g, o});
    });
}

std::string TASFHeader::Render(uint64_t restSize) const {
    // Rebuilding from a partly read header would lose what could not be read, so nothing is
    // written.
    if (!FDamage.empty()) throw EQFDAudioFile("the header is damaged: " + FDamage);
    const TPlacement p = Place(FAttributes);

    const auto extension = [&]() {
        std::string data;
        bool metadata = false, library = false;
        // The two metadata objects are rebuilt at their old positions, or left out when they have
        // no attributes now. Each is written at most once, since a second one of a kind is damage
        // and has thrown above. The other objects are copied unchanged.
        for (const TObject& o : FExtensionObjects) {
            if (o.Guid == asf::kMetadata) {
                if (!p.Metadata.empty()) data += RenderRecords(asf::kMetadata, p.Metadata, false);
                metadata = true;
            } else if (o.Guid == asf::kMetadataLibrary) {
                if (!p.Library.empty())
                    data += RenderRecords(asf::kMetadataLibrary, p.Library, true);
                library = true;
            } else {
                data += o.Bytes;
            }
        }
        if (!metadata && !p.Metadata.empty())
            data += RenderRecords(asf::kMetadata, p.Metadata, false);
        if (!library && !p.Library.empty())
            data += RenderRecords(asf::kMetadataLibrary, p.Library, true);
        std::string body;
        // Without a parsed extension the same 18 bytes are made here: the 16-byte GUID and the
        // two-byte value 6.
        if (FExtensionReserved.empty()) {
            PutGuid(body, asf::kHeaderExtensionReserved);
            PutLE(body, 6, 2);
        } else {
            body += FExtensionReserved;
        }
        PutLE(body, data.size(), 4);
        return Object(asf::kHeaderExtension, body + data);
    };

    // Room for the header object's fixed part, filled in at the end when size and count are known.
    // Because it is there from the start, positions noted in out stay right.
    std::string out(asf::kHeaderObjectSize, '\0');
    out.reserve(static_cast<size_t>(FSize) + 1024);
    uint32_t count = 0;
    size_t fileProperties = std::string::npos;
    bool content = false, extended = false, headerExtension = false;
    const auto add = [&](const std::string& object) {
        out += object;
        ++count;
    };
    for (const TObject& o : FObjects) {
        if (o.Guid == asf::kContentDescription) {
            // An object left without attributes is dropped and not counted. The flag is set either
            // way, so it is not added again after the loop.
            if (p.AnyContent()) add(RenderContent(p));
            content = true;
        } else if (o.Guid == asf::kExtendedContentDescription) {
            if (!p.Extended.empty()) add(RenderExtended(p.Extended));
            extended = true;
        } else if (o.Guid == asf::kHeaderExtension) {
            // An existing extension is kept even without metadata, as it may hold other objects; a
            // new one is made only when there is metadata to put in it.
            add(extension());
            headerExtension = true;
        } else {
            // The 48 bytes are the 24-byte object header, 16 bytes of body and the 8-byte file
            // size, so the patch below stays inside the object. The position is taken before the
            // object is appended.
            if (o.Guid == asf::kFileProperties && fileProperties == std::string::npos &&
                o.Bytes.size() >= 48)
                fileProperties = out.size();
            out += o.Bytes;
            ++count;
        }
    }
    if (!content && p.AnyContent()) add(RenderContent(p));
    if (!extended && !p.Extended.empty()) add(RenderExtended(p.Extended));
    if (!headerExtension && (!p.Metadata.empty() || !p.Library.empty())) add(extension());

    std::string head;
    PutGuid(head, asf::kHeaderObject);
    // The size is that of the whole header, its 30 fixed bytes included, as out already begins
    // with them.
    PutLE(head, out.size(), 8);
    PutLE(head, count, 4);
    head += static_cast<char>(FReserved1);
    head += static_cast<char>(FReserved2);
    // The head is 16 + 8 + 4 + 1 + 1 = 30 bytes, just the room kept free, so nothing after it
    // moves. The patch that follows also keeps the length: a 5000-byte header and a restSize of
    // 100000 give a file size of 105000.
    out.replace(0, head.size(), head);
    // The file size lies 16 bytes into the File Properties object's body.
    if (fileProperties != std::string::npos)
        PatchLE(out, fileProperties + asf::kObjectHeaderSize + 16, out.size() + restSize, 8);
    return out;
}

} // namespace zelvic
