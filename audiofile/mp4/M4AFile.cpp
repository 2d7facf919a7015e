/*
 * Turns an MP4 file into a flat list of atoms and works out duration, sample rate, channels and
 * bit rate from it. Loading checks the first atom, walks the tree from position 0, then seeks back
 * to the few atoms whose payload matters. The list is in file order with parents before their
 * children, and an atom's ID is its index; the lookups depend on both. Lookups return pointers
 * into that list, so the next load invalidates them. Damage met on the way is noted and logged,
 * and the properties are still derived from the atoms recorded so far.
 */
#include "audiofile/mp4/M4AFile.h"

#include "audiofile/mp4/M4AHelper.h"
#include "audiofile/mp4/M4AMVHDAtom.h"
#include "audiofile/mp4/M4ASTSDAtom.h"
#include "base/Log.h"
#include "tags/TextCodec.h"

#include <algorithm>
#include <filesystem>

namespace zelvic {

namespace {

// Printable ASCII or the copyright sign of the iTunes names.
bool PlausibleName(std::string_view name) {
    return name.size() == 4 && std::all_of(name.begin(), name.end(), [](char c) {
               const auto b = static_cast<uint8_t>(c);
               return (b >= 0x20 && b < 0x7F) || b == 0xA9;
           });
}

constexpr uint32_t kConstantRates[] = {16, 20,  24,  28,  32,  40,  48,  56,  64,  80,
                                       96, 112, 128, 160, 192, 224, 256, 320, 388, 448};

} // namespace

// Keeps the first reason only; later ones are often just consequences of it.
void TM4AFile::MarkDamage(std::string reason) {
    if (FDamage.empty()) FDamage = std::move(reason);
}

void TM4AFile::LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) {
    TQFDAbstractFile::LoadFromStream(stream, fileName, offset);
    FAtomList.clear();
    FChunkOffsetTables.clear();
    FExists = false;
    FIsValid = false;
    FDamage.clear();
    FBitrate = FDuration = FSampleRate = FBitsPerSample = 0;
    FChannels = 0;
    FProfileName.clear();
    FVersion.clear();
    FStreamSize = static_cast<uint64_t>(stream.GetSize());

    // The first atom (normally "ftyp") must look like an atom at all; other
    // data named .m4a is left to the unknown-file parser.
    stream.Seek(0, TSeekOrigin::soBeginning);
    TM4AAtom first;
    if (!first.LoadFromStream(stream) || !PlausibleName(first.Name())) return;
    // This atom only serves the check and is not stored; Walk reads the same header again and
    // records it.
    if (first.SizeField() == 0) first.SetSize(FStreamSize);
    if (first.Size() < first.HeaderSize() || first.Size() > FStreamSize) return;
    FIsValid = true;
    FExists = true;
    // The first atom is walked like every other: a movie may come first.
    Walk(stream, 0);
    if (!FDamage.empty())
        LogWarning("The atoms of \"" + fileName + "\" were read in part: " + FDamage);
    LoadStreamProperties(stream);
}

// Walks depth first. The top of the stack is the container being read: where it ends and the ID
// its children get as parent. Entering a container moves position just past its header; anything
// else is stepped over whole.
void TM4AFile::Walk(TQFDStream& stream, uint64_t position) {
    struct TLevel {
        uint64_t End;
        int32_t Parent;
    };
    // An explicit stack: nesting costs no recursion.
    std::vector<TLevel> levels{{FStreamSize, -1}};
    while (!levels.empty()) {
        const TLevel level = levels.back();
        // Fewer than 8 bytes cannot hold a header, so the level is finished. Moving to its end
        // lets the enclosing level go on with the atom after this container.
        if (position >= level.End || level.End - position < 8) {
            position = level.End;
            levels.pop_back();
            continue;
        }
        stream.Seek(static_cast<int64_t>(position), TSeekOrigin::soBeginning);
        TM4AAtom atom;
        // Unlike a bad size, this ends the whole walk, not just the level. An example is a size
        // field of 1 with fewer than 16 bytes left in the file.
        if (!atom.LoadFromStream(stream)) {
            MarkDamage("an atom header is cut off at " + std::to_string(position));
            return;
        }
        // The length is given explicitly because a view made from the bare literal would stop at
        // its first zero and be empty.
        if (atom.Name() == std::string_view("\0\0\0\0", 4)) {
            // Zeros end the file's atoms; inside a container only the header
            // is passed over.
            if (levels.size() == 1) return;
            position += 8;
            continue;
        }
        // A size of 0 means "up to the end of the enclosing atom", which only the walk knows.
        if (atom.SizeField() == 0) atom.SetSize(level.End - position);
        // The second test catches a 16-byte header that crosses the end of its level, for example
        // when only 12 bytes are left there. With no usable size the next atom cannot be found, so
        // the rest of the level is given up; the levels above go on.
        if (atom.Size() < atom.HeaderSize() || atom.HeaderSize() > level.End - position) {
            MarkDamage("the atom \"" + text::Latin1ToUtf8(atom.Name()) + "\" at " +
                       std::to_string(position) + " has an impossible size");
            position = level.End;
            continue;
        }
        // Only noted: the atom is still recorded, with the size it claims, so users of Size() must
        // limit it themselves.
        if (atom.Size() > level.End - position)
            MarkDamage("the atom \"" + text::Latin1ToUtf8(atom.Name()) + "\" at " +
                       std::to_string(position) + " claims more bytes than " +
                       (levels.size() == 1 ? "the file" : "its parent") + " holds");
        if (FAtomList.size() >= kMaxAtoms) {
            MarkDamage("more than " + std::to_string(kMaxAtoms) + " atoms");
            return;
        }
        // The ID has to be taken before the push, so that it equals the index the atom is about to
        // get.
        atom.SetID(static_cast<int32_t>(FAtomList.size()));
        atom.SetParentID(level.Parent);
        FAtomList.push_back(atom);
        const uint64_t end = std::min(atom.End(), level.End);
        // The stack starts with the file itself, so a container is entered while at most 32 levels
        // are open. Deeper ones are stepped over like plain atoms.
        if (TM4AHelper::IsContainerAtom(atom.Name()) && levels.size() <= kMaxDepth) {
            levels.push_back({end, atom.ID()});
            position += atom.HeaderSize();
        } else {
            position = end;
        }
    }
}

const TM4AAtom* TM4AFile::FindAtomByName(std::string_view name) const {
    for (const TM4AAtom& a : FAtomList)
        if (a.Name() == name) return &a;
    return nullptr;
}

const TM4AAtom* TM4AFile::ChildAtom(const TM4AAtom* parent, std::string_view name) const {
    // Top-level atoms carry -1 as their parent, so a null parent selects them.
    const int32_t parentID = parent ? parent->ID() : -1;
    // Children follow their parent in the list.
    const size_t from = parent ? static_cast<size_t>(parent->ID()) + 1 : 0;
    for (size_t i = from; i < FAtomList.size(); ++i)
        if (FAtomList[i].ParentID() == parentID && FAtomList[i].Name() == name)
            return &FAtomList[i];
    return nullptr;
}

// Follows the first child of each name and does not go back to try a sibling: with two "udta"
// atoms only the first is searched. A null from starts at the top level.
const TM4AAtom* TM4AFile::Descendant(const TM4AAtom* from,
                                     std::initializer_list<std::string_view> path) const {
    const TM4AAtom* at = from;
    for (std::string_view name : path) {
        at = ChildAtom(at, name);
        if (!at) return nullptr;
    }
    return at;
}

const TM4AAtom* TM4AFile::FindAtomByPath(std::initializer_list<std::string_view> path) const {
    return Descendant(nullptr, path);
}

const TM4AAtom* TM4AFile::ParentAtom(const TM4AAtom& atom) const {
    return atom.ParentID() >= 0 ? &FAtomList[static_cast<size_t>(atom.ParentID())] : nullptr;
}

const TM4AAtom* TM4AFile::FirstChildAtom(const TM4AAtom& atom) const {
    const auto next = static_cast<size_t>(atom.ID()) + 1;
    // A container's first child is recorded directly after it, so looking at one entry is enough.
    // If that entry has another parent, the atom has no recorded children.
    return next < FAtomList.size() && FAtomList[next].ParentID() == atom.ID() ? &FAtomList[next]
                                                                              : nullptr;
}

const TM4AAtom* TM4AFile::CreateMETAAtom() {
    const TM4AAtom* udta = FindAtomByPath({"moov", "udta"});
    if (!udta) return nullptr;
    const TM4AAtom* child = FirstChildAtom(*udta);
    if (!child || child->Name() != "free") return nullptr;
    // The lookups return const pointers; the ID leads back to the entry that can be changed. From
    // here on MetaAtom() finds it under its new name.
    TM4AAtom& meta = FAtomList[static_cast<size_t>(child->ID())];
    meta.SetName("meta");
    return &meta;
}

// An atom at 1000 with size 64 and an 8-byte header gets its name at 1004 and 56 zeros from 1008.
// The size must not be below the header size, or the subtraction wraps; Walk records no such atom.
void TM4AFile::ConvertAtomToFree(const TM4AAtom& atom, TQFDStream& stream) {
    stream.Seek(static_cast<int64_t>(atom.Offset() + 4), TSeekOrigin::soBeginning);
    stream.Write("free");
    // A 64-bit size stays as it is; the zeros start after it.
    stream.Seek(static_cast<int64_t>(atom.Offset() + atom.HeaderSize()), TSeekOrigin::soBeginning);
    stream.WriteZeros(static_cast<size_t>(atom.Size() - atom.HeaderSize()));
}

bool TM4AFile::MOOVAtomAppearsAfterMDATAtom() const {
    int32_t m = -1, v = -1;
    for (const TM4AAtom& a : FAtomList) {
        if (a.Name() == "mdat") m = a.ID();
        if (a.Name() == "moov") v = a.ID();
    }
    // With no "mdat" at all, m stays -1 and the presence of a "moov" gives true; with neither the
    // result is false.
    return m < v;
}

// Returns nullptr as well when SetLoadSTCO(true) was not called before loading, since the tables
// are then empty.
const TM4ASTCOAtom* TM4AFile::STCOAtom() const {
    for (const TM4ASTCOAtom& t : FChunkOffsetTables)
        if (!t.Is64Bit()) return &t;
    return nullptr;
}

bool TM4AFile::IsFragmented() const {
    return std::any_of(FAtomList.begin(), FAtomList.end(),
                       [](const TM4AAtom& a) { return a.Name() == "moof" || a.Name() == "mvex"; });
}

// Judged from the rounded average alone: 128 counts as constant, 129 as variable. A bit rate of 0,
// left when the duration is unknown, counts as variable.
bool TM4AFile::IsVBR() const {
    return std::find(std::begin(kConstantRates), std::end(kConstantRates), FBitrate) ==
           std::end(kConstantRates);
}

const TM4AAtom* TM4AFile::SoundTrack(TQFDStream& stream) const {
    for (const TM4AAtom& a : FAtomList) {
        if (a.Name() != "trak") continue;
        const TM4AAtom* hdlr = Descendant(&a, {"mdia", "hdlr"});
        // 12 bytes are version and flags, the reserved word and the handler type itself.
        if (!hdlr || hdlr->Size() < hdlr->HeaderSize() + 12u) continue;
        // The handler type follows version, flags and a reserved word.
        stream.Seek(static_cast<int64_t>(hdlr->Offset() + hdlr->HeaderSize() + 8),
                    TSeekOrigin::soBeginning);
        char type[4];
        if (stream.Read(type, 4) == 4 && std::string_view(type, 4) == "soun") return &a;
    }
    return nullptr;
}

void TM4AFile::LoadStreamProperties(TQFDStream& stream) {
    double seconds = 0;
    if (const TM4AAtom* atom = FindAtomByPath({"moov", "mvhd"})) {
        TM4AMVHDAtom mvhd(*atom);
        if (mvhd.LoadTable(stream)) seconds = mvhd.Seconds();
        // The limit keeps the value within 32 bits; converting a larger double would be undefined.
        FDuration = static_cast<uint32_t>(RoundHalfEven(std::min(seconds, 4294967295.0)));
    }
    const TM4AAtom* track = SoundTrack(stream);
    // Any "stsd" will do only when no sound track was found; otherwise a video track's description
    // could be taken for the audio.
    const TM4AAtom* description =
        track ? Descendant(track, {"mdia", "minf", "stbl", "stsd"}) : FindAtomByName("stsd");
    if (const TM4AAtom* atom = description) {
        TM4ASTSDAtom stsd(*atom);
        stsd.LoadTable(stream);
        const TSampleDescriptionTable& d = stsd.Description();
        // Limited before narrowing: 256 channels would otherwise become 0.
        FChannels = static_cast<uint8_t>(std::min<uint16_t>(d.AudioChannels, 255));
        FBitsPerSample = d.AudioBitDepth;
        FSampleRate = d.AudioSampleRate;
        FProfileName = d.DataFormat == "mp4a"   ? "AAC"
                       : d.DataFormat == "mp4s" ? "MPEG4 multiplexed stream"
                                                : "Unknown";
    }
    // Rates above 65535 Hz do not fit the description; the track's time scale
    // is its sample rate then.
    if (FSampleRate == 0 && track)
        if (const TM4AAtom* mdhd = Descendant(track, {"mdia", "mdhd"})) {
            // "mdhd" starts with the same version, times and time scale as "mvhd", so the same
            // reader serves.
            TM4AMVHDAtom header(*mdhd);
            if (header.LoadTable(stream)) FSampleRate = header.TimeScale();
        }
    if (FLoadSTCO)
        for (const TM4AAtom& a : FAtomList)
            if (a.Name() == "stco" || a.Name() == "co64") {
                FChunkOffsetTables.emplace_back(a);
                FChunkOffsetTables.back().LoadTable(stream);
            }
    // Audio may be spread over several "mdat" atoms, so their sizes are added up, each limited to
    // the file size because a recorded size may be too large. 4,800,000 bytes in 240 seconds give
    // 160 kbit/s.
    uint64_t mdat = 0;
    for (const TM4AAtom& a : FAtomList)
        if (a.Name() == "mdat" && a.ParentID() < 0) mdat += std::min(a.Size(), FStreamSize);
    if (mdat > 0 && seconds > 0)
        FBitrate = static_cast<uint32_t>(RoundHalfEven(
            std::min(static_cast<double>(mdat) * 8.0 / seconds / 1000.0, 4294967295.0)));
    FFileSize = FStreamSize;
    const std::string ext = text::LowerAscii(std::filesystem::path(FFileName).extension().string());
    // Decided by the file's extension, not by its content.
    FVersion = ext == ".m4p" ? "AAC (Protected)" : "AAC";
}

} // namespace zelvic
