// Removing the tags of a file, container by container.
#include "audiofile/AudioFile.h"
#include "audiofile/SaveGuard.h"
#include "audiofile/mp4/M4AWriter.h"
#include "audiofile/wav/WAVFile.h"
#include "base/FileIO.h"
#include "tags/asf/WMAManagerManaged.h"
#include "tags/vorbis/RemoveOggVorbisTagsHelper.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace zelvic {

namespace {

// Removes tags from one audio file, by a route picked from the detected type. WMA, M4A and WAVE
// lose their native tag through their own container code, as do FLAC and Ogg when Vorbis comments
// are asked for. The rest take a general route that lists the byte ranges to keep and builds the
// new file out of them. Each route first checks whether there is anything to remove and only then
// sets up its TSaveGuard, so a file without such tags is left alone. Failures leave as exceptions,
// while an unsupported type just returns.
struct TByteRange {
    uint64_t Offset = 0, Size = 0;
};

void Check(const TFileStatus& st) {
    if (!st) throw EQFDFileWrite(st.Error);
}

int CountFields(const TQFDAudioFileVorbisCommentTag& tag) {
    const auto fields = tag.Fields();
    return static_cast<int>(
        std::count_if(fields.begin(), fields.end(), [](const auto* f) { return f->Exists(); }));
}

} // namespace

void TQFDAudioFile::ClearTags(const std::string& fileName, const TClearSwitches& what) {
    TQFDAudioFile work;
    work.SetOverrideReadOnly(FOverrideReadOnly);
    const TQFDAudioFileFileTypes type = work.DetectFileType(fileName);
    switch (type) {
    case aftWMA:
    case aftM4A:
    case aftWAVE:
    case aftMPEG:
    case aftMPEGPlus:
    case aftMonkey:
    case aftAAC:
    case aftWavePack:
    case aftFLAC:
    case aftOGG:
        break;
    default:
        return;
    }
    if (!work.LoadFromFile(fileName))
        throw EQFDAudioFile("Cannot open \"" + fileName + "\": " + work.LoadError());
    const uint64_t size = work.ActiveFileClass().FileSize();

    // The whole native tag of these goes, whatever the switches say.
    if (type == aftWMA) {
        if (work.ASFIterator()->TXXXCount() + work.ASFIterator()->APICCount() == 0) return;
        const TSaveGuard guard(fileName, size, FOverrideReadOnly);
        TWMAManagerManaged::ClearAllTags(fileName);
        return;
    }
    if (type == aftM4A) {
        if (!work.M4AFile().MetaAtom()) return;
        // The item list becomes padding of the same size: nothing moves.
        const TSaveGuard guard(fileName, 0, FOverrideReadOnly);
        TM4AWriter::RemoveTag(fileName);
        return;
    }
    if (type == aftWAVE) {
        if (work.WAVFile().InfoChunks().empty()) return;
        const TSaveGuard guard(fileName, size, FOverrideReadOnly);
        TQFDWAVFile::DeleteTag(fileName, true);
        return;
    }

    if ((type == aftFLAC || type == aftOGG) && what.Vorbis) {
        TQFDAudioFileVorbisCommentTag& tag = work.VorbisTag();
        // The clearing happens in memory first. An equal count afterwards means no field went, and
        // the file is not written.
        const int before = CountFields(tag);
        tag.ClearVorbisTag(what.PreserveReplayGain);
        if (CountFields(tag) == before) return;
        const TSaveGuard guard(fileName, size, FOverrideReadOnly);
        if (type == aftFLAC) {
            TQFDAudioFileFLACFile::SaveTag(fileName, tag, true);
        } else if (!TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(fileName)) {
            throw EQFDAudioFile("The Vorbis comments of \"" + fileName + "\" could not be removed");
        }
        return;
    }

    // Everything but the tags to go, in file order.
    const bool dropHead = what.ID3v2 && work.ID3v2Tag().Exists();
    // With the head kept, the leading tag and the audio form one range from byte 0. For audio from
    // 4096 to 10000 the first range is {0, 10000}, or {4096, 5904} once the head is dropped.
    const uint64_t start = dropHead ? work.AudioStartPosition() : 0;
    std::vector<TByteRange> keep{{start, work.AudioEndPosition() - start}};
    bool dropTail = false;
    // A dropped tag is removed simply by not being listed; only the flag records that there is
    // something to do.
    const auto tail = [&](const TQFDAbstractTagClass& tag, bool drop) {
        if (!tag.Exists()) return;
        if (drop) {
            dropTail = true;
        } else {
            keep.push_back({static_cast<uint64_t>(tag.OffsetInStream()),
                            static_cast<uint64_t>(tag.GetSize())});
        }
    };
    tail(work.APEv2Tag(), what.APEv2);
    tail(work.Lyrics3Tag(), what.Lyrics3);
    tail(work.ID3v1Tag(), what.ID3v1);
    if (!dropHead && !dropTail) return;
    // The audio range must stay first, so sorting starts behind it. The kept tags then follow in
    // their order on disc, not in the order of the calls above.
    std::sort(keep.begin() + 1, keep.end(),
              [](const TByteRange& a, const TByteRange& b) { return a.Offset < b.Offset; });

    uint64_t newSize = 0;
    for (const TByteRange& r : keep)
        newSize += r.Size;
    const TSaveGuard guard(fileName, newSize, FOverrideReadOnly);
    TFd in;
    Check(OpenRegularFile(fileName, O_RDONLY | O_CLOEXEC, in));
    Check(ReplaceFile(fileName, [&](int fd) -> TFileStatus {
        // Dropped tags leave gaps between the ranges, so the source is positioned anew before each
        // copy.
        for (const TByteRange& r : keep) {
            if (::lseek(in.get(), static_cast<off_t>(r.Offset), SEEK_SET) < 0)
                return FileFailure("Cannot read", fileName, errno);
            if (TFileStatus st = CopyBytes(in.get(), fd, r.Size, fileName); !st) return st;
        }
        return {};
    }));
}

} // namespace zelvic
