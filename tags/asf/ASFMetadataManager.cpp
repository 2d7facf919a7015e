/*
 * Loads the ASF header of a file into one TASFHeader, changes its attribute list in memory and
 * rewrites the file as a newly rendered header followed by the old remainder. Read and BeginEdit
 * both fill the same FHeader through LoadHeader, but only BeginEdit sets FEditing, which
 * WriteChanges demands and clears. An edit is therefore BeginEdit, the removals and additions,
 * then one WriteChanges. The file is closed between these steps, so WriteChanges first compares it
 * with what BeginEdit saw.
 */
#include "tags/asf/ASFMetadataManager.h"

#include "base/FileIO.h"
#include "tags/TagRecords.h"
#include "tags/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic {

namespace {

std::string CannotRead(const std::string& fileName, std::string_view why) {
    return "Cannot read the tags of \"" + fileName + "\": " + std::string(why);
}

std::string CannotWrite(const std::string& fileName, std::string_view why) {
    return "Cannot write the tags of \"" + fileName + "\": " + std::string(why);
}

// Reads exactly size bytes at offset.
TFileStatus ReadAt(int fd, std::string& out, uint64_t size, uint64_t offset,
                   const std::string& fileName) {
    out.assign(static_cast<size_t>(size), '\0');
    size_t done = 0;
    // One pread may deliver fewer bytes than asked for, so the loop goes on at offset + done until
    // the buffer is full. An interrupted call is repeated; a result of 0 is the end of the file
    // and counts as a failure, so a caller never takes a partly filled buffer for the whole.
    while (done < out.size()) {
        const ssize_t got =
            ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FileFailure("Cannot read", fileName, errno);
        if (got == 0) return {"The file \"" + fileName + "\" ended early", "it ended early"};
        done += static_cast<size_t>(got);
    }
    return {};
}

} // namespace

bool TASFMetadataManager::LoadHeader(TQFDStream& stream) {
    stream.Seek(0, TSeekOrigin::soBeginning);
    std::string start(asf::kHeaderObjectSize, '\0');
    if (stream.Read(start.data(), start.size()) != start.size() ||
        !IsGuid(start, asf::kHeaderObject))
        return false;
    uint64_t size = 0;
    // The size is stored little-endian in bytes 16 to 23, so the highest byte is taken first: with
    // 1E 10 and six zero bytes the result is 0x101E, or 4126.
    for (int i = 7; i >= 0; --i)
        size = size << 8 | static_cast<uint8_t>(start[16 + static_cast<size_t>(i)]);
    // Never more than the file holds, whatever the header claims.
    const auto available = static_cast<uint64_t>(std::max<int64_t>(0, stream.GetSize()));
    // The lower bound keeps the subtraction below from wrapping when the stored size is 0. The
    // upper bound cuts a claimed 5000 bytes to 3000 in a stream of 3000. The bounds are in order,
    // as clamp requires, because kHeaderObjectSize bytes have just been read.
    size = std::clamp<uint64_t>(size, asf::kHeaderObjectSize, available);
    start += stream.ReadBytes(size - asf::kHeaderObjectSize);
    return FHeader.Parse(std::move(start));
}

int TASFMetadataManager::Read(TQFDStream& stream) {
    // Loading replaces the pending list, so an edit in progress ends here and WriteChanges refuses
    // until BeginEdit is called again.
    FEditing = false;
    if (!LoadHeader(stream)) throw EQFDAudioFile(CannotRead(FFileName, "it is not an ASF file"));
    return AttributeCount();
}

int TASFMetadataManager::Read() {
    TQFDFileStream stream(FFileName, TQFDFileStream::TMode::fmOpenRead);
    return Read(stream);
}

void TASFMetadataManager::BeginEdit() {
    // Cleared first and set again only on the last line: a throw from a check between them leaves
    // the manager not editing.
    FEditing = false;
    TQFDFileStream stream(FFileName, TQFDFileStream::TMode::fmOpenRead);
    if (!LoadHeader(stream)) throw EQFDAudioFile(CannotWrite(FFileName, "it is not an ASF file"));
    // Render would refuse a damaged header too; checking here tells the caller before any change
    // is made.
    if (!FHeader.Damage().empty())
        throw EQFDAudioFile(CannotWrite(FFileName, "its header is damaged: " + FHeader.Damage()));
    FEditedSize = static_cast<uint64_t>(stream.GetSize());
    // The data object must follow the header, or the header's size is wrong.
    stream.Seek(static_cast<int64_t>(FHeader.Size()), TSeekOrigin::soBeginning);
    std::string next(16, '\0');
    // Size is the stored value, not the one LoadHeader cut to the stream, so it can exceed the
    // file. Ruling that out here also keeps FEditedSize - oldSize in WriteChanges from wrapping.
    if (FHeader.Size() > FEditedSize || stream.Read(next.data(), next.size()) != next.size() ||
        !IsGuid(next, asf::kDataObject))
        throw EQFDAudioFile(CannotWrite(FFileName, "no data object follows its header"));
    FEditing = true;
}

void TASFMetadataManager::AddAttribute(TASFAttribute attribute) {
    // Whatever place the attribute brought along, for instance from another file's header, does
    // not apply in this one.
    attribute.Place = TASFPlace::New;
    FHeader.Attributes().push_back(std::move(attribute));
}

void TASFMetadataManager::RemoveAttributes(std::string_view name) {
    const std::string wanted = text::Trim(name);
    std::erase_if(FHeader.Attributes(), [&](const TASFAttribute& a) {
        return text::SameText(text::Trim(a.Name()), wanted);
    });
}

void TASFMetadataManager::AddPicture(const TASFPicture& picture) {
    AddAttribute(TASFAttribute::FromPicture(picture));
}

void TASFMetadataManager::WriteChanges() {
    if (!FEditing) throw EQFDAudioFile(CannotWrite(FFileName, "editing was not begun"));
    // Cleared before the work starts, so each BeginEdit allows one attempt to write, even when
    // that attempt fails.
    FEditing = false;
    const uint64_t oldSize = FHeader.Size();
    std::string head;
    try {
        // The argument is the number of bytes after the old header: a file of 10000 bytes with a
        // header of 4000 passes 6000.
        head = FHeader.Render(FEditedSize - oldSize);
    } catch (const EQFDAudioFile& e) {
        throw EQFDAudioFile(CannotWrite(FFileName, e.what()));
    }
    const TFileStatus s = ReplaceFile(FFileName, [&](int out) -> TFileStatus {
        TFd in;
        if (auto o = OpenRegularFile(FFileName, O_RDONLY, in); !o) return o;
        struct stat st {};
        if (::fstat(in.get(), &st) != 0) return FileFailure("Cannot read", FFileName, errno);
        // Another program may have written the file since it was read: then
        // the header rendered from the old one must not replace it.
        std::string now;
        // With a different file size nothing is read and now stays empty. It then cannot equal the
        // header's bytes, so the one comparison below catches both a changed size and a changed
        // header.
        if (static_cast<uint64_t>(st.st_size) == FEditedSize)
            if (auto r = ReadAt(in.get(), now, oldSize, 0, FFileName); !r) return r;
        if (now != FHeader.Bytes())
            return {"The file \"" + FFileName + "\" changed while its tags were edited",
                    "it changed while its tags were edited"};
        if (auto w = WriteAll(out, head.data(), head.size(), FFileName); !w) return w;
        // ReadAt uses pread, which does not move the file position. Without this seek the copy
        // would start at the old header and write it again behind the new one.
        if (::lseek(in.get(), static_cast<off_t>(oldSize), SEEK_SET) < 0)
            return FileFailure("Cannot read", FFileName, errno);
        return CopyToEnd(in.get(), out, FEditedSize - oldSize, FFileName);
    });
    if (!s) throw EQFDFileWrite(s.Error);
}

// A complete edit in one call. Clearing touches only the pending list, and WriteChanges carries it
// to the file. The file name stays set afterwards.
void TASFMetadataManager::RemoveAllAttributes(const std::string& fileName) {
    SetFileName(fileName);
    BeginEdit();
    FHeader.Attributes().clear();
    WriteChanges();
}

} // namespace zelvic
