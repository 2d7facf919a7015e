#include "tags/id3v2/ID3v2Tag.h"

#include "base/Log.h"
#include "tags/AudioFileHelper.h"
#include "tags/ClassHelper.h"
#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2PCNTField.h"
#include "tags/id3v2/frames/ID3v2POPMField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"
#include "tags/id3v2/frames/ID3v2UFIDField.h"
#include "tags/id3v2/frames/ID3v2USLTField.h"
#include "tags/id3v2/frames/ID3v2UndefinedField.h"
#include "tags/id3v2/frames/ID3v2WebField.h"

#include <algorithm>
#include <optional>

namespace zelvic {

using H = TID3v2TagHelper;
using K = TID3v2FrameKind;

namespace {

// Sizes of version 2.4 are sync-safe: 28 bits.
constexpr int64_t kMaxSyncSafe = (int64_t(1) << 28) - 1;
// Frames of unknown and experimental keys larger than these are taken for
// damage rather than data.
constexpr int64_t kMaxUnknownFrame = 131072;
constexpr int64_t kMaxExperimentalFrame = 1048575;

const char* ErrorClassName(const std::exception& e) {
    if (dynamic_cast<const EQFDReadPastEnd*>(&e)) return "EReadError";
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "EOutOfMemory";
    return "Exception";
}

// Keys other programs leave behind when they append their own data to a tag.
bool IsForeignData(const TID3v2FrameHeader& h) {
    const std::string& k = h.Key;
    if (k == std::string("\0\0MP", 4) && h.FirstFourBytesAsString == "3ext") return true;
    if (k == std::string("\0MP3", 4) || k == "MP3e") return true;
    return text::Trim(k).size() < 4;
}

// The bytes of one tag, read from its stream as the frame reader asks for them
// rather than all at once: the bodies of frames that are skipped are never read,
// so a fast load of a tag full of large private frames reads little more than
// the frame headers. Positions count from the tag's start (header included);
// reads past the bytes that are there clamp as a ByteReader's do.
class TTagSource {
  public:
    // size: the bytes of the tag that the stream holds, its header included.
    TTagSource(TQFDStream& stream, int64_t start, size_t size)
        : stream_(stream), start_(start), size_(size) {}

    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    void Seek(size_t pos) { pos_ = std::min(pos, size_); }
    void SeekRelative(int64_t delta) {
        if (delta < 0)
            pos_ -= std::min(pos_, static_cast<size_t>(-delta));
        else
            Skip(static_cast<uint64_t>(delta));
    }
    void Skip(uint64_t n) { pos_ += n > Remaining() ? Remaining() : static_cast<size_t>(n); }

    // The next n bytes (fewer at the end) without moving; valid until the next
    // Peek, Sub or Read.
    std::string_view Peek(uint64_t n) {
        const size_t take = n > Remaining() ? Remaining() : static_cast<size_t>(n);
        if (pos_ < windowStart_ || pos_ + take > windowStart_ + window_.size()) Fill(take);
        return std::string_view(window_).substr(pos_ - windowStart_, take);
    }
    // A reader over the next n bytes (fewer at the end); moves past them. The
    // bytes stay valid until the next Peek, Sub or Read.
    ByteReader Sub(uint64_t n) {
        const std::string_view bytes = Peek(n);
        pos_ += bytes.size();
        return ByteReader(bytes);
    }
    // Reads a fixed-size item (a frame header, a size) through a ByteReader over
    // the next length bytes and moves past what it took.
    template <typename F> void Read(size_t length, F&& read) {
        ByteReader r(Peek(length));
        read(r);
        pos_ += r.Position();
    }

  private:
    static constexpr size_t kWindow = 64 * 1024;

    void Fill(size_t need) {
        const size_t length = std::min(Remaining(), std::max(need, kWindow));
        // A large body read before is not kept for the small reads after it.
        if (window_.capacity() > 4 * kWindow && length <= kWindow) std::string().swap(window_);
        window_.resize(length);
        stream_.Seek(start_ + static_cast<int64_t>(pos_), TSeekOrigin::soBeginning);
        const size_t got = stream_.Read(window_.data(), length);
        window_.resize(got);
        windowStart_ = pos_;
        // The stream ended before the tag did (it changed under us): what is
        // there is all there is.
        if (got < length) size_ = pos_ + got;
    }

    TQFDStream& stream_;
    int64_t start_;
    size_t size_;
    size_t pos_ = 0;
    std::string window_;
    size_t windowStart_ = 0;
};

} // namespace

// Walks the frame area of one tag. Positions are offsets from the tag start,
// which is also how the tag size is compared.
class TQFDAudioFileID3v2TagClass::TFrameReader {
  public:
    TFrameReader(TQFDAudioFileID3v2TagClass& tag, TTagSource& r, int64_t limit, int64_t tagStart,
                 int64_t streamSize, bool forceUnsync)
        : tag_(tag), r_(r), limit_(limit), tagStart_(tagStart), streamSize_(streamSize),
          forceUnsync_(forceUnsync) {}

    void ReadID3v22();
    void ReadID3v23();
    bool MetNORM() const { return metNORM_; }

  private:
    // A reader over the next n bytes: the frame's body. A body running past the
    // end of the stream is a read error, as it always was; one that only runs
    // past the tag is cut at the tag's end instead of taking in audio data.
    ByteReader Body(int64_t n) {
        if (n < 0) n = 0;
        if (tagStart_ + static_cast<int64_t>(r_.Position()) + n > streamSize_)
            throw EQFDReadPastEnd("Stream read error");
        return r_.Sub(static_cast<uint64_t>(n));
    }
    template <typename F> F* Load(std::unique_ptr<F> f, int64_t n, bool unsync) {
        f->SetOffsetInStream(tagStart_ + static_cast<int64_t>(r_.Position()));
        ByteReader body = Body(n);
        f->LoadFromStream(body, unsync);
        return f.release();
    }
    template <typename F> F* Keep(F* f) {
        tag_.FTagList.emplace_back(f);
        return f;
    }
    // Extra fields between a frame header and its body; returns the body size.
    int64_t SkipExtras(const TID3v2FrameHeader& h) {
        int64_t n = h.Size;
        if (h.GroupingIdentity) r_.Skip(1), n -= 1;
        if (h.DataLengthIndicator) r_.Skip(4), n -= 4;
        return n < 0 ? 0 : n;
    }
    void ReadHeader(TID3v2FrameHeader& h, bool v24) {
        r_.Read(10, [&](ByteReader& b) { h.Read(b, v24); });
    }
    void ReadHeader(TID3v22FrameHeader& h) {
        r_.Read(6, [&](ByteReader& b) { h.Read(b); });
    }
    void ReadFrame(const TID3v2FrameHeader& h, int64_t n, size_t headerEnd);

    TQFDAudioFileID3v2TagClass& tag_;
    TTagSource& r_;
    int64_t limit_;
    int64_t tagStart_;
    int64_t streamSize_;
    bool forceUnsync_;
    bool metNORM_ = false;
};

void TQFDAudioFileID3v2TagClass::TFrameReader::ReadID3v22() {
    auto& it = *tag_.FID3v2Iterator;
    while (static_cast<int64_t>(r_.Position()) < limit_ && !r_.AtEnd()) {
        TID3v22FrameHeader h;
        ReadHeader(h);
        const int64_t n = h.Size;
        if (H::IsID3v22TextFrame(h.Key)) {
            if (h.Key == "TCP") {
                r_.Skip(static_cast<uint64_t>(n));
                if (!it.FindTXXXFrame("ReleaseType"))
                    it.AddTXXXFrame(tag_.AppendTXXX("ReleaseType", "8"));
            } else {
                Keep(Load(std::make_unique<TQFDID3v2TextField>(h, ""), n, false));
            }
        } else if (h.Key == "COM") {
            auto c = std::make_unique<TQFDID3v2CommentField>(h, "COMM");
            c->SetTagSize(tag_.ID3v2Header.SizeOnDisc());
            it.AddCOMMFrame(Keep(Load(std::move(c), n, false)));
        } else if (h.Key == "PIC" && n > 64) {
            auto pic = std::make_unique<TQFDID3v2AttachedPictureField>(h, "");
            pic->SetOffsetInStream(tagStart_ + static_cast<int64_t>(r_.Position()));
            ByteReader body = Body(n);
            pic->LoadFromStreamID3v22(body);
            it.AddAPICFrame(Keep(pic.release()));
        } else {
            r_.Skip(static_cast<uint64_t>(n));
        }
    }
}

void TQFDAudioFileID3v2TagClass::TFrameReader::ReadID3v23() {
    const bool v24 = tag_.ID3v2TagModes.Has(tmTrueID3v24);
    int64_t prevPos = -1;
    int repeat = 0;
    // Every step below moves at least one byte forward over two passes; the
    // guard only keeps a future rule from ever looping.
    size_t guard = 0;
    const size_t maxPasses = r_.Size() * 4 + 64;
    while (static_cast<int64_t>(r_.Position()) < limit_) {
        if (++guard > maxPasses) break;
        TID3v2FrameHeader h;
        ReadHeader(h, v24);
        if (static_cast<int64_t>(r_.Position()) == prevPos && ++repeat > 10) break;
        prevPos = static_cast<int64_t>(r_.Position());

        // A picture frame whose header was entered one byte late.
        if (h.Key == std::string("PIC\0", 4)) {
            r_.SeekRelative(-11);
            ReadHeader(h, v24);
        }
        if (!H::IsValidID3v2Key(h.Key)) {
            if (h.IsPadding()) break;
            r_.SeekRelative(-9); // scan on byte by byte
            continue;
        }
        if (h.Key == "NCON") {
            r_.Skip(static_cast<uint64_t>(h.Size));
            if (!H::IsKnownFrameID(r_.Peek(4))) break;
            continue;
        }
        if (h.Key == "WOAR" && h.Size == 1) {
            r_.Skip(1);
            continue;
        }
        if (h.Key == "NORM") {
            metNORM_ = true;
            r_.Skip(86);
            ReadHeader(h, v24);
            if (h.Key == "COM ") h.Key = "COMM";
        }
        if (IsForeignData(h)) {
            r_.Seek(static_cast<size_t>(std::max<int64_t>(limit_, 0)));
            break;
        }
        if (h.Key == "COMM" && h.Size == 2) {
            r_.Skip(2);
            TID3v2FrameHeader probe;
            ReadHeader(probe, v24);
            const std::string& p = probe.Key;
            if (H::IsKnownFrameID(p) || p == "TCMP" || p == "IPLS" || p == "TORY" || p == "TYER") {
                r_.SeekRelative(-10); // the two bytes were not a comment
                ReadHeader(h, v24);
            } else {
                r_.SeekRelative(-12);
            }
        }
        // A stray identifier in front of the real header.
        if (H::IsKnownFrameID(h.FirstFourBytesAsString)) {
            r_.SeekRelative(-6);
            ReadHeader(h, v24);
        }
        const size_t headerEnd = r_.Position();
        const int64_t n = SkipExtras(h);
        // The next frame starts right here: this one has no body.
        if (H::IsKnownFrameID(r_.Peek(4))) continue;
        if (h.Compression || h.Encryption) {
            r_.Skip(static_cast<uint64_t>(n));
            continue;
        }
        if (tag_.FastDecoding && H::IsFastloadFrame(h.Key)) {
            r_.Skip(static_cast<uint64_t>(n));
            continue;
        }
        ReadFrame(h, n, headerEnd);
    }
}

void TQFDAudioFileID3v2TagClass::TFrameReader::ReadFrame(const TID3v2FrameHeader& h, int64_t n,
                                                         size_t headerEnd) {
    auto& it = *tag_.FID3v2Iterator;
    const std::string& k = h.Key;
    const bool unsync = h.Unsynchronization || forceUnsync_;
    const auto skip = [&] { r_.Skip(static_cast<uint64_t>(n)); };
    K raw;

    if (k == "APIC") {
        if (n < 33) return skip();
        std::unique_ptr<TQFDID3v2AttachedPictureField> pic(
            Load(std::make_unique<TQFDID3v2AttachedPictureField>(h, ""), n, unsync));
        if (pic->GetExists()) it.AddAPICFrame(Keep(pic.release()));
    } else if (k == "COMM") {
        auto c = std::make_unique<TQFDID3v2CommentField>(h, "");
        c->SetTagSize(tag_.ID3v2Header.SizeOnDisc());
        std::unique_ptr<TQFDID3v2CommentField> comment(Load(std::move(c), n, unsync));
        if (comment->GetExists()) it.AddCOMMFrame(Keep(comment.release()));
    } else if (k == "TXXX") {
        std::unique_ptr<TQFDID3v2TXXXWXXXField> t(
            Load(std::make_unique<TQFDID3v2TXXXWXXXField>(h, ""), n, unsync));
        if (t->Description() == "#Zelvic2 Rating") {
            // The old five-star rating, brought to the byte scale.
            t->SetDescription("#Zelvic Rating");
            t->SetContent(std::to_string(
                TQFDAudioFileHelper::UpsizeSmallRating(text::StrToIntDef(t->Content(), 0))));
        }
        if (t->Description() == "MOOD")
            tag_.AppendText("TMOO", t->Content());
        else
            it.AddTXXXFrame(Keep(t.release()));
    } else if (k == "WXXX") {
        it.AddWXXXFrame(Keep(Load(std::make_unique<TQFDID3v2TXXXWXXXField>(h, ""), n, unsync)));
    } else if (k == "USLT") {
        it.AddUSLTFrame(Keep(Load(std::make_unique<TQFDID3v2USLTField>(h, ""), n, unsync)));
    } else if (TID3v2TagIterator::RawKindOfKey(k, raw)) {
        it.Add(raw, Keep(Load(std::make_unique<TQFDID3v2UndefinedField>(h, ""), n, unsync)));
    } else if (k == "MCDI") {
        // The CD identifier is dropped; some writers counted 4 bytes too many.
        if (n < 4) return skip();
        const std::string_view ahead = r_.Peek(static_cast<uint64_t>(n) + 4);
        const std::string_view after =
            ahead.size() == static_cast<size_t>(n) + 4 ? ahead.substr(static_cast<size_t>(n)) : "";
        r_.Skip(static_cast<uint64_t>(H::IsKnownFrameID(after) ? n : n - 4));
    } else if (k == "POPM") {
        it.AddPOPMFrame(Keep(Load(std::make_unique<TQFDID3v2POPMField>(h, ""), n, unsync)));
    } else if (k == "UFID") {
        it.AddUFIDFrame(Keep(Load(std::make_unique<TQFDID3v2UFIDField>(h, ""), n, unsync)));
    } else if (k == "PCNT") {
        Keep(Load(std::make_unique<TQFDID3v2PCNTField>(h, ""), n, unsync));
    } else if (H::IsID3v2TextFrame(k)) {
        Keep(Load(std::make_unique<TQFDID3v2TextField>(h, ""), n, unsync));
    } else if (H::IsID3v2WebFrame(k)) {
        Keep(Load(std::make_unique<TQFDID3v2WebField>(h, ""), n, unsync));
    } else if (H::IsExperimentalFrame(k)) {
        if (n >= 1 && n <= kMaxExperimentalFrame)
            Keep(Load(std::make_unique<TQFDID3v2UndefinedField>(h, ""), n, unsync));
    } else if (k == "TFEA") {
        if (it.FindTXXXFrame("#Zelvic Featured Artist")) return skip();
        std::unique_ptr<TQFDID3v2TextField> f(
            Load(std::make_unique<TQFDID3v2TextField>(h, ""), n, unsync));
        it.AddTXXXFrame(tag_.AppendTXXX("#Zelvic Featured Artist", f->Content()));
    } else if (k == "TYER" || k == "TORY" || k == "IPLS") {
        it.ContainsConvertedID3v23Tags = true;
        const std::string newKey = k == "TYER" ? "TDRC" : k == "TORY" ? "TDOR" : "TIPL";
        if (tag_.FindFrame(newKey)) return skip();
        Keep(Load(std::make_unique<TQFDID3v2TextField>(h, newKey), n, unsync));
    } else if (n > kMaxUnknownFrame) {
        r_.Seek(headerEnd >= 9 ? headerEnd - 9 : 0); // a damaged size: resynchronise
    } else {
        Keep(Load(std::make_unique<TQFDID3v2UndefinedField>(h, ""), n, unsync));
    }
}

// --- the tag ---

TQFDAudioFileID3v2TagClass::TQFDAudioFileID3v2TagClass() {
    FName = "ID3v2";
    auto iterator = std::make_unique<TID3v2TagIterator>(FTagList);
    FID3v2Iterator = iterator.get();
    FTagIterator = std::move(iterator);
    auto getter = std::make_unique<TQFDAudioFileID3v2PropertyGetter>(FID3v2Iterator);
    FID3v2Getter = getter.get();
    FPropertyGetter = std::move(getter);
    H::PopulateFrameList(ValidFrameIDList);
}

std::string TQFDAudioFileID3v2TagClass::GetVersion() const {
    return std::to_string(MajorVersion) + "." + std::to_string(MinorVersion);
}

int64_t TQFDAudioFileID3v2TagClass::GetSize() const {
    return FExists ? ID3v2Header.SizeOnDisc() : 0;
}

std::string TQFDAudioFileID3v2TagClass::GetContentByKey(std::string_view key) const {
    return FID3v2Iterator->ContentByKey(key);
}

bool TQFDAudioFileID3v2TagClass::ID3v2TagExists(TQFDStream& stream, int64_t& size) {
    const int64_t start = stream.GetPosition();
    char hdr[10];
    const size_t got = stream.Read(hdr, sizeof hdr);
    ByteReader r(hdr, got);
    TInternalID3v2TagHeader header;
    header.Read(r, stream.GetSize());
    if (header.ValidTag()) header.ConfirmFooter(stream, start);
    size = header.ValidTag() ? header.SizeOnDisc() : 0;
    return header.ValidTag();
}

void TQFDAudioFileID3v2TagClass::LoadFromStream(TQFDStream& stream, const std::string& fileName,
                                                int64_t offset, TSeekOrigin origin) {
    FeaturedArtistConverted = false;
    HasConvertedMultipleArtists = false;
    const int64_t tagStart = stream.Seek(offset, origin);
    FOffsetInStream = tagStart;
    const int64_t streamSize = stream.GetSize();
    char hdr[10];
    const size_t got = stream.Read(hdr, sizeof hdr);
    ByteReader hr(hdr, got);
    ID3v2Header.Read(hr, streamSize);
    MajorVersion = ID3v2Header.MajorVersion;
    MinorVersion = ID3v2Header.MinorVersion;
    FTagList.clear();
    FID3v2Iterator->ClearAll();
    FID3v2Iterator->ContainsConvertedID3v23Tags = false;
    FExists = ID3v2Header.ValidTag();
    FID3v2Iterator->SetExists(FExists);
    if (ID3v2Header.BrokenHeader) {
        ByteReader claimed(hdr + 6, 4);
        LogWarning("The ID3v2 tag of \"" + fileName + "\" claims " +
                   std::to_string(claimed.SyncSafe32()) +
                   " bytes, more than the file holds; it is not read");
    }
    if (!FExists) return;
    ID3v2Header.ConfirmFooter(stream, tagStart);
    ID3v2TagModes.Set(tmTrueID3v24, MajorVersion == 4);

    // The tag size was checked against the stream, so nothing here reads (or
    // allocates) more than the stream holds.
    const int64_t available = std::max<int64_t>(0, streamSize - tagStart - 10);
    const auto tagBytes = static_cast<size_t>(10 + std::min(ID3v2Header.TagSize, available));
    int64_t limit = ID3v2Header.TagSize;
    bool forceFrameUnsync = false;
    TQFDStream* source = &stream;
    int64_t sourceStart = tagStart;
    size_t sourceSize = tagBytes;
    std::optional<TQFDMemoryStream> restored;
    if (ID3v2Header.Unsynchronisation) {
        if (MajorVersion < 4) {
            // Before version 2.4 the whole tag is unsynchronised as one block,
            // frame sizes included: restore it before anything is read.
            stream.Seek(tagStart + 10, TSeekOrigin::soBeginning);
            restored.emplace(std::string(hdr, 10) +
                             H::UnsynchronizeData(stream.ReadBytes(tagBytes - 10)));
            limit = restored->GetSize() - 10;
            source = &*restored;
            sourceStart = 0;
            sourceSize = static_cast<size_t>(restored->GetSize());
        } else {
            forceFrameUnsync = true; // every frame is unsynchronised
        }
    }
    TTagSource r(*source, sourceStart, sourceSize);
    r.Seek(10);
    if (ID3v2Header.ExtendedHeader && MajorVersion == 3) {
        uint32_t size = 0;
        r.Read(4, [&](ByteReader& b) { size = b.U32BE(); });
        r.Skip(size);
    } else if (ID3v2Header.ExtendedHeader && MajorVersion == 4) {
        uint32_t size = 0;
        r.Read(4, [&](ByteReader& b) { size = b.SyncSafe32(); });
        r.Skip(size >= 4 ? size - 4 : 0);
    }

    TFrameReader reader(*this, r, limit, tagStart, streamSize, forceFrameUnsync);
    try {
        if (MajorVersion == 2)
            reader.ReadID3v22();
        else
            reader.ReadID3v23();
    } catch (const std::exception& e) {
        FID3v2Iterator->UpdateFieldLinks();
        throw EQFDAudioFile("Unable to decode tags for the file: \r" + fileName +
                            "\r\rOriginal error message: " + e.what() +
                            "\rOriginal error class: " + ErrorClassName(e));
    }
    if (MajorVersion != 2) {
        ConvertMultipleArtists();
        JoinID3v23Date();
        // The last frame that was read from the stream (not one made by a conversion).
        const TQFDID3v2BaseTagField* last = nullptr;
        for (auto i = FTagList.rbegin(); i != FTagList.rend() && !last; ++i)
            if ((*i)->OffsetInStream() != 0)
                last = static_cast<const TQFDID3v2BaseTagField*>(i->get());
        if (reader.MetNORM() && last) {
            // Some taggers count padding they never wrote; the tag ends where
            // the first non-zero header after the last frame starts.
            stream.Seek(static_cast<int64_t>(last->OffsetInStream()) + last->GetFrameSize(),
                        TSeekOrigin::soBeginning);
            char probe[10];
            while (stream.Read(probe, 10) == 10) {
                ByteReader pr(probe, 10);
                TID3v2FrameHeader ph;
                ph.Read(pr, MajorVersion == 4);
                if (!ph.IsPadding()) {
                    ID3v2Header.AdjustTagSize(stream.GetPosition() - tagStart - 17);
                    break;
                }
            }
        }
    }
    if (!ID3v2TagModes.Has(tmNoFrameConversion)) LoadTimeConversions();
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::LoadFromFile(const std::string& fileName) {
    std::unique_ptr<TQFDFileStream> f;
    try {
        f = std::make_unique<TQFDFileStream>(fileName, TQFDFileStream::TMode::fmOpenRead);
    } catch (const EQFDFileOpen&) {
        throw EQFDAudioFile("File not found (" + fileName + ")");
    }
    LoadFromStream(*f, fileName, 0, TSeekOrigin::soBeginning);
}

// --- frame list operations ---

TQFDID3v2BaseTagField* TQFDAudioFileID3v2TagClass::FindFrame(std::string_view key) const {
    for (const auto& f : FTagList)
        if (f->Key() == key) return static_cast<TQFDID3v2BaseTagField*>(f.get());
    return nullptr;
}

TQFDID3v2TextField* TQFDAudioFileID3v2TagClass::FindTextFrame(std::string_view key) const {
    for (const auto& f : FTagList)
        if (f->Key() == key)
            if (auto* t = dynamic_cast<TQFDID3v2TextField*>(f.get())) return t;
    return nullptr;
}

void TQFDAudioFileID3v2TagClass::AddTagItem(std::unique_ptr<TQFDID3v2BaseTagField> frame) {
    FTagList.push_back(std::move(frame));
}

TQFDID3v2TXXXWXXXField* TQFDAudioFileID3v2TagClass::AppendTXXX(const std::string& description,
                                                               const std::string& value) {
    auto* f = new TQFDID3v2TXXXWXXXField("TXXX", description, value);
    FTagList.emplace_back(f);
    return f;
}

TQFDID3v2TextField* TQFDAudioFileID3v2TagClass::AppendText(const std::string& key,
                                                           const std::string& value) {
    auto* f = new TQFDID3v2TextField(key, value);
    FTagList.emplace_back(f);
    return f;
}

void TQFDAudioFileID3v2TagClass::RemoveIf(const std::function<bool(TQFDAbstractTagField*)>& pred) {
    std::erase_if(FTagList, [&](const auto& f) { return pred(f.get()); });
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::RemoveFrame(TQFDAbstractTagField* frame) {
    if (!frame) return;
    RemoveIf([frame](TQFDAbstractTagField* f) { return f == frame; });
}

void TQFDAudioFileID3v2TagClass::Clear() {
    FTagList.clear();
    FID3v2Iterator->ClearAll();
    FExists = false;
    FID3v2Iterator->SetExists(false);
}

void TQFDAudioFileID3v2TagClass::ClearComments(bool nativeOnly) {
    RemoveIf([nativeOnly](TQFDAbstractTagField* f) {
        auto* c = dynamic_cast<TQFDID3v2CommentField*>(f);
        return c && (!nativeOnly || c->IsNative());
    });
}

void TQFDAudioFileID3v2TagClass::ClearPictures() {
    RemoveIf([](TQFDAbstractTagField* f) {
        return dynamic_cast<TQFDID3v2AttachedPictureField*>(f) != nullptr;
    });
}

void TQFDAudioFileID3v2TagClass::ClearTXXX() {
    RemoveIf([](TQFDAbstractTagField* f) { return f->Key() == "TXXX"; });
}

void TQFDAudioFileID3v2TagClass::ClearPRIV() {
    RemoveIf([](TQFDAbstractTagField* f) { return f->Key() == "PRIV"; });
}

void TQFDAudioFileID3v2TagClass::ClearPCNT() {
    RemoveIf([](TQFDAbstractTagField* f) { return f->Key() == "PCNT"; });
}

void TQFDAudioFileID3v2TagClass::DeleteTXXXFrame(const std::string& description) {
    for (const auto& f : FTagList)
        if (auto* t = dynamic_cast<TQFDID3v2TXXXWXXXField*>(f.get());
            t && t->Key() == "TXXX" && t->Description() == description)
            return RemoveFrame(t);
}

void TQFDAudioFileID3v2TagClass::DeleteMMJBRating() {
    if (auto* c = FID3v2Iterator->FindCOMMFrame("MusicMatch_Preference")) c->SetContent("");
}

void TQFDAudioFileID3v2TagClass::ConvertITunesTags() {
    if (auto* t = FID3v2Iterator->FindTXXXFrame("AlbumArtist")) SetTextFrame("TPE2", t->Content());
    if (auto* t = FID3v2Iterator->FindTXXXFrame("#Zelvic Album Artist Sort Order"))
        SetTextFrame("TSO2", t->Content());
    const std::string artist = FID3v2Getter->GetText(pArtist);
    const std::string title = FID3v2Getter->GetText(pTitle);
    for (int i = 0; i < FID3v2Iterator->APICCount(); ++i) {
        auto* pic = FID3v2Iterator->APIC(i);
        if (!pic->Description().empty()) continue;
        pic->SetDescription(!artist.empty() && !title.empty() ? artist + " - " + title
                                                              : "No description");
    }
}

void TQFDAudioFileID3v2TagClass::SetPCNT(int64_t value) {
    for (const auto& f : FTagList)
        if (auto* p = dynamic_cast<TQFDID3v2PCNTField*>(f.get())) {
            p->SetCounter(value == -1 ? p->Counter() + 1 : static_cast<uint32_t>(value));
            return;
        }
    FTagList.push_back(
        std::make_unique<TQFDID3v2PCNTField>(value == -1 ? 1u : static_cast<uint32_t>(value)));
}

uint32_t TQFDAudioFileID3v2TagClass::PCNTValue() const {
    for (const auto& f : FTagList)
        if (auto* p = dynamic_cast<TQFDID3v2PCNTField*>(f.get()); p && p->GetExists())
            return p->Counter();
    return 0;
}

std::string TQFDAudioFileID3v2TagClass::iTunesTSO2() const {
    const auto* t = FindTextFrame("TSO2");
    return t ? t->Content() : std::string();
}

TQFDAudioFileTrackRecord TQFDAudioFileID3v2TagClass::GetTrack() const {
    const auto* t = FindTextFrame("TRCK");
    return t ? TQFDAudioFileHelper::SplitTrackIntoParts(t->Content()) : TQFDAudioFileTrackRecord{};
}

TQFDAudioFileTrackRecord TQFDAudioFileID3v2TagClass::GetCD() const {
    const auto* t = FindTextFrame("TPOS");
    return t ? TQFDAudioFileHelper::SplitTrackIntoParts(t->Content()) : TQFDAudioFileTrackRecord{};
}

// --- setters' frame operations ---

void TQFDAudioFileID3v2TagClass::SetTextFrame(const std::string& key, const std::string& value) {
    if (auto* t = dynamic_cast<TQFDID3v2TextField*>(FID3v2Iterator->GetIteratorItemByKey(key)))
        t->SetContent(value);
    else
        AppendText(text::UpperAscii(key), value);
}

void TQFDAudioFileID3v2TagClass::SetURLFrame(const std::string& key, const std::string& value) {
    if (auto* w = dynamic_cast<TQFDID3v2WebField*>(FID3v2Iterator->GetIteratorItemByKey(key)))
        w->SetURL(value);
    else
        FTagList.push_back(std::make_unique<TQFDID3v2WebField>(text::UpperAscii(key), value));
}

void TQFDAudioFileID3v2TagClass::SetTXXX(const std::string& description, const std::string& value) {
    if (auto* t = FID3v2Iterator->FindTXXXFrame(description)) {
        t->SetContent(value);
        return;
    }
    AppendTXXX(description, value);
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::SetTXXXInteger(const std::string& description, int32_t value) {
    if (value == 0)
        DeleteTXXXFrame(description);
    else
        SetTXXX(description, std::to_string(value));
}

void TQFDAudioFileID3v2TagClass::SetCOMM(const std::string& description, const std::string& value) {
    if (auto* c = FID3v2Iterator->FindCOMMFrame(description)) {
        c->SetContent(value);
        return;
    }
    FTagList.push_back(std::make_unique<TQFDID3v2CommentField>(description, value, "ENG"));
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::SetUFID(const std::string& owner, const std::string& value) {
    if (auto* u = FID3v2Iterator->FindUFIDFrame(owner)) {
        u->SetContent(value);
        return;
    }
    FTagList.push_back(std::make_unique<TQFDID3v2UFIDField>(owner, value));
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::SetLyrics(const std::string& value) {
    if (auto* u = FID3v2Iterator->USLT(0)) {
        u->SetContent(value);
        return;
    }
    FTagList.push_back(std::make_unique<TQFDID3v2USLTField>("Unsynchronized Lyrics", value, "ENG"));
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::SetContentByKey(std::string_view key, const std::string& value) {
    const size_t colon = key.find(':');
    const std::string arg(colon == std::string_view::npos ? "" : key.substr(colon + 1));
    if (key.starts_with("TXXX:"))
        SetTXXX(arg, value);
    else if (key.starts_with("COMM:"))
        SetCOMM(arg, value);
    else if (key.starts_with("UFID:"))
        SetUFID(arg, value);
    else if (key == "USLT")
        SetLyrics(value);
    else if (H::IsID3v2WebFrame(key))
        SetURLFrame(std::string(key), value);
    else
        SetTextFrame(std::string(key), value);
}

void TQFDAudioFileID3v2TagClass::SetRating(int32_t rating) {
    auto* popm = FID3v2Iterator->FindPOPMFrame("Default");
    if (!popm) {
        popm = new TQFDID3v2POPMField("Default", 0);
        FTagList.emplace_back(popm);
    }
    popm->SetRating(static_cast<uint8_t>(rating));
    // The rating is read from the first popularimeter: put ours first, or the
    // value set would not be the value read.
    auto first = std::find_if(FTagList.begin(), FTagList.end(), [](const auto& f) {
        return dynamic_cast<TQFDID3v2POPMField*>(f.get()) != nullptr;
    });
    auto mine = std::find_if(FTagList.begin(), FTagList.end(),
                             [popm](const auto& f) { return f.get() == popm; });
    if (first != FTagList.end() && first < mine) std::rotate(first, mine, mine + 1);
    FID3v2Iterator->UpdateFieldLinks();
    DeleteZelvicRatingTXXX();
    if (rating == 0) {
        for (int i = 0; i < FID3v2Iterator->POPMCount(); ++i)
            FID3v2Iterator->POPM(i)->SetRating(0);
        if (auto* c = FID3v2Iterator->FindCOMMFrame("MusicMatch_Preference")) {
            const std::string v = text::UpperAscii(c->Content());
            for (const char* level :
                 {"EXCELLENT", "VERY GOOD", "GOOD", "FAIR", "POOR", "BAD TASTE"})
                if (v == level) c->SetContent("");
        }
    }
}

// --- load-time conversions ---

void TQFDAudioFileID3v2TagClass::ConvertMultipleArtists() {
    auto* tpe1 = FindTextFrame("TPE1");
    if (!tpe1 || tpe1->Content().find('\0') == std::string::npos) return;
    std::vector<std::string> parts;
    const std::string& content = tpe1->Content();
    for (size_t start = 0;;) {
        const size_t zero = content.find('\0', start);
        parts.push_back(
            content.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
        if (zero == std::string::npos) break;
        start = zero + 1;
    }
    if (!parts.empty() && text::Trim(parts.back()).empty()) parts.pop_back();
    std::string packed;
    for (size_t i = 0; i < parts.size(); ++i)
        packed += (i ? ",|" : "|") + parts[i] + "|";
    // Joined by "," as the content; kept apart as the frame's values.
    tpe1->SetValues(std::move(parts));
    FID3v2Iterator->UpdateFieldLinks();
    if (!FID3v2Iterator->FindTXXXFrame("#Zelvic Multiple Artists")) {
        HasConvertedMultipleArtists = true;
        AppendTXXX("#Zelvic Multiple Artists", packed);
        FID3v2Iterator->UpdateFieldLinks();
    }
}

void TQFDAudioFileID3v2TagClass::JoinID3v23Date() {
    auto* tdrc = FindTextFrame("TDRC");
    int year;
    if (!tdrc || tdrc->Content().size() != 4 || !text::TryStrToInt(tdrc->Content(), year)) return;
    // TDAT (DDMM) and TIME (HHMM) of version 2.3 complete the year of TYER.
    const auto frameText = [this](std::string_view key, std::string& out) {
        auto* raw = dynamic_cast<TQFDID3v2UndefinedField*>(FindFrame(key));
        if (!raw) return static_cast<TQFDID3v2UndefinedField*>(nullptr);
        TQFDID3v2TextField parsed{std::string(key), ""};
        ByteReader body(raw->Data());
        parsed.LoadFromStream(body, false);
        int v;
        if (parsed.Content().size() != 4 || !text::TryStrToInt(parsed.Content(), v)) return raw;
        out = parsed.Content();
        return raw;
    };
    std::string dat, time;
    auto* tdat = frameText("TDAT", dat);
    auto* ttime = frameText("TIME", time);
    if (dat.empty()) return;
    std::string date = tdrc->Content() + "-" + dat.substr(2, 2) + "-" + dat.substr(0, 2);
    if (!time.empty()) date += "T" + time.substr(0, 2) + ":" + time.substr(2, 2);
    tdrc->SetContent(date);
    RemoveFrame(tdat);
    if (ttime) RemoveFrame(ttime);
}

void TQFDAudioFileID3v2TagClass::LoadTimeConversions() {
    auto& it = *FID3v2Iterator;
    it.UpdateFieldLinks();
    // A featured artist becomes part of the artist and of the artist list.
    if (auto* featured = it.FindTXXXFrame("#Zelvic Featured Artist");
        featured && !it.FindTXXXFrame("#Zelvic Multiple Artists")) {
        const std::string f = featured->Content();
        auto* tpe1 = FindTextFrame("TPE1");
        if (tpe1 && !tpe1->Content().empty()) {
            const std::string a = tpe1->Content();
            tpe1->SetContent(a + " " + text::ReplaceAll(f, "|", " "));
            AppendTXXX("#Zelvic Multiple Artists", "|" + a + "|" + f);
        } else {
            AppendTXXX("#Zelvic Multiple Artists", f);
        }
        RemoveFrame(featured);
        FeaturedArtistConverted = true;
    }
    // The private rating field becomes a popularimeter.
    if (auto* rating = it.FindTXXXFrame("#Zelvic Rating")) {
        int v = 0;
        const bool isNumber = text::TryStrToInt(rating->Content(), v);
        if (it.POPMCount() == 0) {
            FTagList.push_back(std::make_unique<TQFDID3v2POPMField>(
                "Default", static_cast<uint8_t>(isNumber ? v & 0xFF : 0)));
            it.UpdateFieldLinks();
        } else if (isNumber) {
            it.POPM(0)->SetRating(static_cast<uint8_t>(v & 0xFF));
        }
    }
    // So does a MusicMatch preference, when nothing else rated the track.
    if (it.POPMCount() == 0) {
        if (auto* pref = it.FindCOMMFrame("MusicMatch_Preference")) {
            static constexpr std::pair<const char*, uint8_t> kLevels[] = {
                {"EXCELLENT", 255}, {"VERY GOOD", 204}, {"GOOD", 153}, {"FAIR", 102},
                {"POOR", 51},       {"BAD TASTE", 25},  {"5", 255},    {"4", 204},
                {"3", 153},         {"2", 102},         {"1", 51}};
            const std::string v = text::UpperAscii(pref->Content());
            uint8_t value = 0;
            for (const auto& [name, level] : kLevels)
                if (v == name) value = level;
            if (value) {
                FTagList.push_back(std::make_unique<TQFDID3v2POPMField>("Default", value));
                it.UpdateFieldLinks();
            }
        }
    }
    if (auto* popm = it.POPM(0))
        popm->SetRating(static_cast<uint8_t>(TQFDClassHelper::CheckRatingBounds(popm->Rating())));
    // "2-05": the disc number written into the track number.
    if (auto* trck = FindTextFrame("TRCK")) {
        const std::string content = trck->Content();
        const size_t dash = content.find('-');
        if (dash != std::string::npos) {
            const int disc = text::StrToIntDef(std::string_view(content).substr(0, dash), -1);
            trck->SetContent(content.substr(dash + 1));
            if (!FindFrame("TPOS") && disc > 0) AppendText("TPOS", std::to_string(disc));
        }
    }
}

// --- save ---

void TQFDAudioFileID3v2TagClass::PrepareForSave() {
    auto& it = *FID3v2Iterator;
    it.UpdateFieldLinks();
    const auto content = [this](std::string_view key) {
        const auto* t = FindTextFrame(key);
        return t ? t->Content() : std::string();
    };
    if (ID3v2TagModes.Has(tmSaveOnlyDifferingSO)) {
        for (const auto& [so, of] : {std::pair{"TSOA", "TALB"}, {"TSOP", "TPE1"}, {"TSOT", "TIT2"}})
            if (auto* t = FindTextFrame(so); t && text::SameText(t->Content(), content(of)))
                t->Clear();
        auto* sort = it.FindTXXXFrame("#Zelvic Album Artist Sort Order");
        auto* albumArtist = it.FindTXXXFrame("AlbumArtist");
        if (sort && albumArtist && text::SameText(sort->Content(), albumArtist->Content()))
            RemoveIf([](TQFDAbstractTagField* f) {
                auto* t = dynamic_cast<TQFDID3v2TXXXWXXXField*>(f);
                return t && t->Key() == "TXXX" &&
                       text::SameText(t->Description(), "#Zelvic Album Artist Sort Order");
            });
    }
    if (auto* sort = it.FindTXXXFrame("#Zelvic Album Artist Sort Order")) {
        if (!sort->Content().empty())
            SetTextFrame("TSO2", sort->Content());
        else if (!content("TSO2").empty())
            sort->SetContent(content("TSO2"));
    }
    // The compilation flag follows the release type. Without any release type
    // the flag is kept as it was read, so that a file's own TCMP survives.
    if (auto* release = it.FindTXXXFrame("ReleaseType")) {
        const int v = text::StrToIntDef(release->Content(), 0);
        if (v == rtSampler || v == rtSoundtrack || v == rtCompilation)
            SetTextFrame("TCMP", "1");
        else
            RemoveFrame(FindFrame("TCMP"));
    }
    for (const char* d :
         {"MusicMatch_Mood", "MusicMatch_Preference", "MusicMatch_Situation", "MusicMatch_Tempo"})
        for (int i = 0; i < it.COMMCount(); ++i)
            if (text::SameText(it.COMM(i)->Description(), d)) it.COMM(i)->Clear();
    for (const char* d :
         {"#Zelvic2 AlbumArtist", "#Zelvic Album Artist Sort Order", "#Zelvic Comment",
          "#Zelvic2 PartOfSeries", "#Zelvic Obscure", "#Zelvic2 ReleaseType"})
        if (auto* t = it.FindTXXXFrame(d)) t->Clear();
    if (content("TMOO").empty()) {
        if (auto* c = it.FindCOMMFrame("MusicMatch_Mood")) c->Clear();
        if (auto* t = it.FindTXXXFrame("MOOD")) t->Clear();
    }
    if (!ID3v2TagModes.Has(tmCompatible) && !ID3v2TagModes.Has(tmSaveID3v24)) {
        for (const auto& f : FTagList) {
            auto* t = dynamic_cast<TQFDID3v2TextField*>(f.get());
            if (!t) continue;
            const std::string& k = t->Key();
            if (k == "TDRC")
                t->SetKey("TYER");
            else if (k == "TDOR")
                t->SetKey("TORY");
            else if (k == "TMCL" || k == "TIPL" || k == "TDRL" || k == "TDTG" || k == "TMOO" ||
                     k == "TPRO" || k == "TSOA" || k == "TSOP" || k == "TSOT" || k == "TSST")
                t->Clear();
        }
    }
}

void TQFDAudioFileID3v2TagClass::MovePicturesForSave() {
    const auto isPicture = [](const auto& f) {
        return dynamic_cast<TQFDID3v2AttachedPictureField*>(f.get()) != nullptr;
    };
    for (const int type : {0, 3}) {
        const auto first = std::find_if(FTagList.begin(), FTagList.end(), isPicture);
        const auto match = std::find_if(FTagList.begin(), FTagList.end(), [&](const auto& f) {
            auto* p = dynamic_cast<TQFDID3v2AttachedPictureField*>(f.get());
            return p && p->PictureType() == type;
        });
        if (first != FTagList.end() && match != FTagList.end() && first < match)
            std::rotate(first, match, match + 1);
    }
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::SaveToStream(TQFDStream& stream) {
    EmptyTagWritten = false;
    PrepareForSave();
    int64_t provisional = 0;
    for (const auto& f : FTagList) {
        auto* frame = static_cast<TQFDID3v2BaseTagField*>(f.get());
        frame->CalculateFrameSize(ID3v2TagModes);
        provisional += frame->TotalFrameSize();
    }
    if (provisional <= 0) return;

    TQFDMemoryStream out;
    ID3v2Header.Update(std::min<int64_t>(provisional, kMaxSyncSafe), ID3v2TagModes);
    ID3v2Header.Write(out);
    MovePicturesForSave();
    for (const auto& f : FTagList)
        if (f->GetExists())
            static_cast<TQFDID3v2BaseTagField*>(f.get())->SaveToStream(out, ID3v2TagModes);

    int64_t size = out.GetPosition() - 10;
    if (size == 0) {
        // A header without frames says so, instead of claiming bytes that
        // would then be taken from whatever follows it.
        EmptyTagWritten = true;
    } else if (out.GetPosition() < static_cast<int64_t>(PaddingSize)) {
        out.WriteZeros(static_cast<size_t>(PaddingSize - out.GetPosition() + 10));
        size = PaddingSize;
    }
    if (size > kMaxSyncSafe) throw EQFDAudioFile("The ID3v2 tag is too large to be written");
    ID3v2Header.Update(size, ID3v2TagModes);
    out.Seek(0, TSeekOrigin::soBeginning);
    ID3v2Header.Write(out);
    stream.Write(out.Data());
}

void TQFDAudioFileID3v2TagClass::SaveToFile(const std::string& fileName) {
    int64_t oldSize = 0;
    {
        TQFDFileStream in(fileName, TQFDFileStream::TMode::fmOpenRead);
        if (!ID3v2TagExists(in, oldSize)) oldSize = 0;
    }
    TQFDMemoryStream tag;
    SaveToStream(tag);
    ReplaceFileHead(fileName, tag.Data(), static_cast<uint64_t>(oldSize));
}

} // namespace zelvic
