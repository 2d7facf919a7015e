/*
 * Puts a tag into an MP4 file by planning an edit first, one replaced byte range plus patches at
 * old file positions, and then carrying it out. Plan walks the atoms, chooses the range and works
 * out the new atom sizes and chunk offsets. SaveTag then either overwrites the changed bytes in
 * place or streams the old file with the edit into a replacement. Refusals come from the walk and
 * the plan, before a byte is written. RemoveTag needs no plan, as it keeps the atom's size and so
 * moves nothing.
 */
#include "audiofile/mp4/M4AWriter.h"

#include "audiofile/BufferedFileStream.h"
#include "audiofile/mp4/M4ATag.h"
#include "base/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>

namespace zelvic {

namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFFu;

// Bits above the given width are dropped silently, so a value that may pass 32 bits has to be
// checked before a width of 4 is asked for.
std::string BigEndian(uint64_t v, size_t width) {
    std::string b(width, '\0');
    for (size_t i = 0; i < width; ++i)
        b[width - 1 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

[[noreturn]] void Refuse(const std::string& fileName, const std::string& why) {
    throw EM4AFile("Could not write the tag of \"" + fileName + "\": " + why);
}

// The walk with every chunk offset table, or a refusal.
void Walk(TM4AFile& file, TQFDStream& stream, const std::string& fileName) {
    // Must be set before the load; without the tables Plan would leave the chunk offsets as they
    // are.
    file.SetLoadSTCO(true);
    file.LoadFromStream(stream, fileName, 0);
    if (!file.Exists()) Refuse(fileName, "it is not an MP4 file");
    if (!file.Damage().empty())
        throw EM4AFile("Could not read file \"" + fileName + "\": " + file.Damage());
    if (file.IsFragmented())
        Refuse(fileName, "it is a fragmented MP4 file (movie fragments), whose offsets this "
                         "program does not rewrite");
    if (!file.FindAtomByPath({"moov"})) Refuse(fileName, "it has no movie atom (\"moov\")");
}

// Copies in [from, to) to sink with the patches that fall into that range.
void CopyRange(TQFDStream& in, uint64_t from, uint64_t to,
               const std::vector<TM4AEdit::TPatch>& patches,
               const std::function<void(std::string_view)>& sink) {
    std::string buffer;
    // The binary search relies on the patches being sorted. It lets the copy behind the tag start
    // at its own first patch.
    auto patch =
        std::lower_bound(patches.begin(), patches.end(), from,
                         [](const TM4AEdit::TPatch& p, uint64_t at) { return p.Offset < at; });
    uint64_t at = from;
    while (at < to) {
        // A patch stands for as many old bytes as it holds, so the read position skips that many.
        // With a 4-byte patch at 40 in [0, 100), bytes 0 to 39 are copied, then the patch, then 44
        // to 99.
        if (patch != patches.end() && patch->Offset == at) {
            sink(patch->Bytes);
            at += patch->Bytes.size();
            ++patch;
            continue;
        }
        uint64_t until = to;
        if (patch != patches.end() && patch->Offset < until) until = patch->Offset;
        // At most 1 MiB at a time, so that large media data never sits in memory whole.
        const uint64_t n = std::min<uint64_t>(until - at, 1u << 20);
        buffer.resize(static_cast<size_t>(n));
        in.Seek(static_cast<int64_t>(at), TSeekOrigin::soBeginning);
        if (in.Read(buffer.data(), buffer.size()) != buffer.size())
            throw EQFDReadPastEnd("The file ended " + std::to_string(at) + " bytes in");
        sink(buffer);
        at += n;
    }
}

// The old bytes in [Start, End) are never copied. A patch inside that range would be reached by
// neither call, which is why patches have to lie outside it.
void ApplyTo(TQFDStream& in, const TM4AEdit& edit,
             const std::function<void(std::string_view)>& sink) {
    CopyRange(in, 0, edit.Start, edit.Patches, sink);
    sink(edit.NewBytes);
    CopyRange(in, edit.End, static_cast<uint64_t>(in.GetSize()), edit.Patches, sink);
}

} // namespace

TM4AEdit TM4AWriter::Plan(TQFDStream& stream, const std::string& fileName, const TM4ATag& tag) {
    TM4AFile file;
    Walk(file, stream, fileName);
    const TM4AAtom* moov = file.FindAtomByPath({"moov"});
    const TM4AAtom* udta = file.ChildAtom(moov, "udta");
    const TM4AAtom* target = file.MetaAtom();
    if (!target) target = file.CreateMETAAtom();

    TM4AEdit edit;
    const TM4AAtom* innermost = nullptr;
    const uint64_t needed = tag.MetaSizeWithout();
    if (target) {
        edit.Start = target->Offset();
        edit.End = target->End();
        innermost = file.ParentAtom(*target);
        const uint64_t room = target->Size();
        // The new atom must fill the old one exactly, or leave at least 8 bytes for the header of
        // a "free" atom. With 1000 bytes of room, 1000 or 992 needed bytes fit; 995 would leave 5,
        // and the file is rebuilt.
        if (room == needed || (room > needed && room - needed >= 8)) {
            edit.InPlace = true;
            // NewBytes is now as long as the old range, so no size or offset changes and no
            // patches are needed.
            edit.NewBytes = tag.Render(room - needed);
            return edit;
        }
        edit.NewBytes = tag.Render(tag.GetMetaDataSize() - needed);
    } else {
        // No tag yet: a "meta" atom at the end of "udta", or a new "udta"
        // holding one at the end of "moov".
        const TM4AAtom* parent = udta ? udta : moov;
        // Behind its last child: bytes the walk passed over at the end of the
        // parent (too few for a header, zeros) stay at its end.
        uint64_t at = parent->Offset() + parent->HeaderSize();
        for (const TM4AAtom& a : file.Atoms())
            if (a.ParentID() == parent->ID()) at = std::max(at, a.End());
        // Start equals End: nothing is replaced, the bytes are only inserted.
        edit.Start = edit.End = std::min(at, parent->End());
        innermost = parent;
        edit.NewBytes = tag.Render(tag.GetMetaDataSize() - needed);
        // The 8 added bytes are the header of "udta" itself: a "meta" of 2100 bytes gives a size
        // of 2108.
        if (!udta) edit.NewBytes = BigEndian(edit.NewBytes.size() + 8, 4) + "udta" + edit.NewBytes;
    }
    const int64_t delta = edit.Delta();

    std::vector<int32_t> ancestors;
    // Runs from the atom around the new bytes up to the top level. The old "meta" is not among
    // them, since NewBytes brings its own header.
    for (const TM4AAtom* a = innermost; a; a = file.ParentAtom(*a))
        ancestors.push_back(a->ID());
    // An atom that runs to the end of its parent (size 0) right before new
    // bytes would take them in: it gets its size written out.
    for (const TM4AAtom& a : file.Atoms()) {
        // Ancestors are left out because the next loop writes their sizes anyway; two patches at
        // one offset would break the copy.
        if (a.SizeField() != 0 || a.End() != edit.Start || a.Offset() >= edit.Start ||
            std::find(ancestors.begin(), ancestors.end(), a.ID()) != ancestors.end())
            continue;
        if (a.Size() > kMax32) Refuse(fileName, "an atom of unstated size is too large");
        edit.Patches.push_back({a.Offset(), BigEndian(a.Size(), 4)});
    }
    // The atoms around the tag take their new sizes.
    for (const int32_t id : ancestors) {
        const TM4AAtom& a = file.Atom(id);
        // A negative delta wraps as unsigned and the sum wraps back: 5000 with a delta of -100
        // gives 4900.
        const uint64_t size = a.Size() + static_cast<uint64_t>(delta);
        // With a 16-byte header the real size is the 64-bit number behind the 4-byte size field
        // and the 4-byte name.
        if (a.HeaderSize() == 16) {
            edit.Patches.push_back({a.Offset() + 8, BigEndian(size, 8)});
        } else {
            if (size > kMax32)
                Refuse(fileName, "the atom \"" + a.Name() + "\" would grow beyond 4 GiB");
            edit.Patches.push_back({a.Offset(), BigEndian(size, 4)});
        }
    }
    // Every chunk that lies behind the tag moves with it, in every track.
    for (const TM4ASTCOAtom& table : file.ChunkOffsetTables()) {
        const std::vector<uint64_t>& chunks = table.ChunkList();
        if (std::none_of(chunks.begin(), chunks.end(), [&](uint64_t c) { return c >= edit.End; }))
            continue;
        const size_t width = table.Is64Bit() ? 8 : 4;
        std::string bytes;
        bytes.reserve(chunks.size() * width);
        for (const uint64_t c : chunks) {
            // Offsets count from the start of the file and are compared with the old end. If a tag
            // in [1000, 1500) grows by 400, a chunk at 2000 moves to 2400 and one at 500 stays.
            const uint64_t moved = c >= edit.End ? c + static_cast<uint64_t>(delta) : c;
            if (width == 4 && moved > kMax32)
                Refuse(fileName, "a chunk offset of \"stco\" would grow beyond 4 GiB");
            bytes += BigEndian(moved, width);
        }
        // The entries keep their width, so the patch covers the old table exactly.
        edit.Patches.push_back({table.TableOffset(), std::move(bytes)});
    }
    // The patches were gathered atom by atom from the inside out, while CopyRange needs them in
    // file order.
    std::sort(
        edit.Patches.begin(), edit.Patches.end(),
        [](const TM4AEdit::TPatch& a, const TM4AEdit::TPatch& b) { return a.Offset < b.Offset; });
    return edit;
}

void TM4AWriter::Apply(TQFDStream& in, const TM4AEdit& edit, TQFDStream& out) {
    ApplyTo(in, edit, [&](std::string_view bytes) { out.Write(bytes); });
}

TM4AWriter::TMethod TM4AWriter::SaveTag(const std::string& fileName, const TM4ATag& tag) {
    TQFDBufferedFileStream in(fileName);
    const TM4AEdit edit = Plan(in, fileName, tag);
    if (edit.InPlace) {
        // Only the bytes that differ are written.
        in.Seek(static_cast<int64_t>(edit.Start), TSeekOrigin::soBeginning);
        const std::string old = in.ReadBytes(edit.End - edit.Start);
        // Both strings have the same length here, so one index serves both. If they differ only at
        // 10 and 20, first is 10 and last is 21, and 11 bytes are written.
        size_t first = 0, last = old.size();
        while (first < last && old[first] == edit.NewBytes[first])
            ++first;
        while (last > first && old[last - 1] == edit.NewBytes[last - 1])
            --last;
        // An unchanged tag leaves the file unopened for writing.
        if (first == last) return TMethod::InPlace;
        TFd out;
        TFileStatus s = OpenRegularFile(fileName, O_WRONLY, out);
        const auto at = static_cast<off_t>(edit.Start + first);
        // A short write counts as a failure too; it need not set errno, so EIO stands in when that
        // is 0.
        if (s && ::pwrite(out.get(), edit.NewBytes.data() + first, last - first, at) !=
                     static_cast<ssize_t>(last - first))
            s = FileFailure("Error writing", fileName, errno == 0 ? EIO : errno);
        if (s) s = SyncAndClose(out, fileName);
        if (!s) throw EQFDFileWrite(s.Error);
        return TMethod::InPlace;
    }
    const TFileStatus s = ReplaceFile(fileName, [&](int fd) {
        TFileStatus w;
        try {
            ApplyTo(in, edit, [&](std::string_view bytes) {
                if (w) w = WriteAll(fd, bytes.data(), bytes.size(), fileName);
                // The throw only stops the copying at the first failed write; w keeps the reason
                // and is returned below.
                if (!w) throw EQFDFileWrite(w.Error);
            });
        } catch (const EQFDReadPastEnd& e) {
            return TFileStatus{"Cannot read \"" + fileName + "\": " + e.what(), "it changed", 0};
        } catch (const EQFDFileWrite&) {
            // The status says why.
        }
        return w;
    });
    if (!s) throw EQFDFileWrite(s.Error);
    return TMethod::Rebuilt;
}

bool TM4AWriter::RemoveTag(const std::string& fileName) {
    // A copy, because the atom found belongs to the walk, which ends with the block below. The
    // reading stream is closed there too, before the file is opened for writing.
    TM4AAtom meta;
    {
        TQFDBufferedFileStream in(fileName);
        TM4AFile file;
        Walk(file, in, fileName);
        const TM4AAtom* found = file.MetaAtom();
        if (!found) return false;
        meta = *found;
    }
    TQFDFileStream out(fileName, TQFDFileStream::TMode::fmOpenReadWrite);
    TM4AFile::ConvertAtomToFree(meta, out);
    out.Close();
    return true;
}

} // namespace zelvic
