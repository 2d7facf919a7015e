/*
 * Parses, edits and writes the fields of a RIFF LIST INFO chunk. Both load entries clear the list
 * and hand a start offset to LoadFields, which walks identifier, size, data and pad and stops at
 * FLISTSize. SetLISTSize therefore has to run before LoadFromStream, while LoadInfoChunks calls it
 * itself for each chunk. The setters change the same list in memory. SaveToStream writes the
 * fields alone, without the chunk header, whose size field GetSize supplies.
 */
#include "audiofile/wav/WavTag.h"

#include "audiofile/wav/WavPropertyGetter.h"
#include "tags/TextCodec.h"

#include <algorithm>

namespace zelvic {

TQFDWavTag::TQFDWavTag() {
    FName = "WAV";
    FTagIterator = std::make_unique<TAbstractTagIterator>(FTagList);
    // Needs the iterator from the line above; before that the pointer would be null.
    FPropertyGetter = std::make_unique<TQFDWavPropertyGetter>(FTagIterator.get());
}

int64_t TQFDWavTag::GetSize() const {
    // Counts by the same Exists test as SaveToStream, or the size field would not fit what is
    // written. Two existing fields of 20 and 14 bytes give 4 + 20 + 14 = 38.
    int64_t size = 4;
    for (const auto& f : FTagList)
        if (f->Exists()) size += f->GetFrameSize();
    return size;
}

const TQFDWAVCommentField* TQFDWavTag::Field(size_t index) const {
    return index < FTagList.size() ? dynamic_cast<const TQFDWAVCommentField*>(FTagList[index].get())
                                   : nullptr;
}

void TQFDWavTag::Clear() {
    FTagList.clear();
    FTagIterator->First();
}

void TQFDWavTag::LoadFromStream(TQFDStream& stream, const std::string&, int64_t offset,
                                TSeekOrigin origin) {
    Clear();
    FExists = false;
    const int64_t start = stream.Seek(offset, origin);
    // "LIST", the size and "INFO" take 12 bytes, so fields starting at 48 belong to a chunk at 36.
    FOffsetInStream = start >= 12 ? start - 12 : 0;
    LoadFields(stream, start, false);
}

void TQFDWavTag::LoadInfoChunks(TQFDStream& stream, const std::vector<TWavInfoChunk>& chunks) {
    Clear();
    FExists = false;
    for (size_t i = 0; i < chunks.size(); ++i) {
        SetLISTSize(chunks[i].Size);
        const auto start = static_cast<int64_t>(chunks[i].Position);
        if (i == 0) FOffsetInStream = start >= 12 ? start - 12 : 0;
        // Only later chunks merge: fields repeated within the first chunk all stay in the list.
        LoadFields(stream, start, i > 0);
    }
}

void TQFDWavTag::LoadFields(TQFDStream& stream, int64_t offset, bool merge) {
    // A size field that points behind the end of the file is cut to the stream's size.
    const int64_t end = std::min<int64_t>(offset + FLISTSize, stream.GetSize());
    int64_t pos = offset, previous = -1;
    while (pos < end - 1 && pos != previous) {
        previous = pos;
        if (end - pos < 8) break;
        stream.Seek(pos, TSeekOrigin::soBeginning);
        uint8_t h[8];
        if (stream.Read(h, 8) != 8) break;
        const std::string id(reinterpret_cast<const char*>(h), 4);
        const uint32_t size =
            uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24;
        // A field that runs past its chunk cannot be read whole.
        if (size > end - pos - 8) break;
        if (id == "cue " || id == "LIST") break;
        if (text::LowerAscii(id).find("smp") != std::string::npos) {
            // The end position becomes the chunk's end here, whereas the other breaks leave it at
            // the field that stopped the load.
            pos = end;
            break;
        }
        const std::string data = stream.ReadBytes(size);
        // The sum cannot wrap in 32 bits, since the check above keeps it within FLISTSize. A
        // 5-byte field at 100 moves pos to 113, and its pad to 114.
        pos += 8 + size;
        // An identifier with control characters (zeros) is no field; any
        // other stays as its four bytes, so that it is written back as it was
        // read and no zero can follow a field but its pad.
        const std::string key = text::Latin1ToUtf8(id);
        if (std::none_of(id.begin(), id.end(), [](char c) { return uint8_t(c) < 0x20; }) &&
            !text::Trim(key).empty()) {
            auto field = std::make_unique<TQFDWAVCommentField>(key, "");
            ByteReader r(data);
            field->LoadFromStream(r, false);
            TQFDAbstractTagField* earlier = merge ? ItemByKey(key) : nullptr;
            if (auto* t = dynamic_cast<TQFDWAVCommentField*>(earlier))
                t->SetValue(field->Content());
            else
                FTagList.push_back(std::move(field));
        }
        // A zero byte behind a field is its pad.
        uint8_t pad = 1;
        // A byte other than zero starts the next field of a writer that left out the pad; it is
        // not lost, as each round seeks to pos again.
        if (pos < end && stream.Read(&pad, 1) == 1 && pad == 0) ++pos;
    }
    FEndPosition = pos;
    FExists = true;
}

void TQFDWavTag::SaveToStream(TQFDStream& stream) {
    for (const auto& f : FTagList)
        if (f->Exists()) f->SaveToStream(stream);
}

void TQFDWavTag::SetContentByKey(std::string_view key, const std::string& value) {
    if (auto* f = dynamic_cast<TQFDWAVCommentField*>(ItemByKey(key)))
        f->SetValue(value);
    else
        AddField(key, value);
}

void TQFDWavTag::AddField(std::string_view key, const std::string& value) {
    FTagList.push_back(std::make_unique<TQFDWAVCommentField>(std::string(key), value));
}

void TQFDWavTag::ClearIntegerTags() {
    // Each index is looked up just before its erase, because an erase shifts the fields behind it.
    for (std::string_view key : {"ICRD", "IRTD", "RELT", "QUAL", "RECY", "TRKN", "DISC", "OBSC"})
        if (const int i = IndexOfKey(key); i >= 0) FTagList.erase(FTagList.begin() + i);
}

} // namespace zelvic
