// Reading an ID3v2 tag: the frame area is walked with the tolerance rules of
// the taggers that wrote it, and each frame is read into the class the frame
// factory names.
#include "base/Log.h"
#include "tags/AudioFileHelper.h"
#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2FrameFactory.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"
#include "tags/id3v2/frames/ID3v2UndefinedField.h"

#include <algorithm>
#include <optional>

namespace zelvic {

using H = TID3v2TagHelper;

namespace {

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
    // Frames of older versions and other programs that are converted or
    // dropped as they are read; true when the frame was handled.
    bool ConvertOnTheWayIn(const TID3v2FrameHeader& h, int64_t n, bool unsync);
    // False when a user text frame is converted into another frame.
    bool KeepUserText(TQFDID3v2TXXXWXXXField& t);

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
    const std::string& k = h.Key;
    const bool unsync = h.Unsynchronization || forceUnsync_;
    const auto skip = [&] { r_.Skip(static_cast<uint64_t>(n)); };
    if (ConvertOnTheWayIn(h, n, unsync)) return;

    const TID3v2FrameType* type = ID3v2FrameTypeOf(k);
    if (!type) {
        // Unknown and experimental frames are kept as they are, unless their
        // size says damage rather than data.
        if (H::IsExperimentalFrame(k)) {
            if (n >= 1 && n <= kMaxExperimentalFrame)
                Keep(Load(std::make_unique<TQFDID3v2UndefinedField>(h, ""), n, unsync));
        } else if (n > kMaxUnknownFrame) {
            r_.Seek(headerEnd >= 9 ? headerEnd - 9 : 0); // a damaged size: resynchronise
        } else {
            Keep(Load(std::make_unique<TQFDID3v2UndefinedField>(h, ""), n, unsync));
        }
        return;
    }
    if (n < type->MinBodySize) return skip();
    std::unique_ptr<TQFDID3v2BaseTagField> frame(
        Load(type->Make(h, tag_.ID3v2Header.SizeOnDisc()), n, unsync));
    if (type->DropEmpty && !frame->GetExists()) return;
    if (k == "TXXX" && !KeepUserText(static_cast<TQFDID3v2TXXXWXXXField&>(*frame))) return;
    TQFDID3v2BaseTagField* kept = Keep(frame.release());
    if (type->Index) tag_.FID3v2Iterator->Add(*type->Index, kept);
}

bool TQFDAudioFileID3v2TagClass::TFrameReader::ConvertOnTheWayIn(const TID3v2FrameHeader& h,
                                                                 int64_t n, bool unsync) {
    auto& it = *tag_.FID3v2Iterator;
    const std::string& k = h.Key;
    const auto skip = [&] { r_.Skip(static_cast<uint64_t>(n)); };
    if (k == "MCDI") {
        // The CD identifier is dropped; some writers counted 4 bytes too many.
        if (n < 4) {
            skip();
            return true;
        }
        const std::string_view ahead = r_.Peek(static_cast<uint64_t>(n) + 4);
        const std::string_view after =
            ahead.size() == static_cast<size_t>(n) + 4 ? ahead.substr(static_cast<size_t>(n)) : "";
        r_.Skip(static_cast<uint64_t>(H::IsKnownFrameID(after) ? n : n - 4));
        return true;
    }
    if (k == "TFEA") {
        // The featured artist of an older version becomes the private field.
        if (it.FindTXXXFrame("#Zelvic Featured Artist")) {
            skip();
            return true;
        }
        std::unique_ptr<TQFDID3v2TextField> f(
            Load(std::make_unique<TQFDID3v2TextField>(h, ""), n, unsync));
        it.AddTXXXFrame(tag_.AppendTXXX("#Zelvic Featured Artist", f->Content()));
        return true;
    }
    if (k == "TYER" || k == "TORY" || k == "IPLS") {
        // Version 2.3 frames are kept under their version 2.4 keys.
        it.ContainsConvertedID3v23Tags = true;
        const std::string newKey = k == "TYER" ? "TDRC" : k == "TORY" ? "TDOR" : "TIPL";
        if (tag_.FindFrame(newKey)) {
            skip();
        } else {
            auto* f = Keep(Load(std::make_unique<TQFDID3v2TextField>(h, newKey), n, unsync));
            f->SetAsRead({{k, f->Content()}});
        }
        return true;
    }
    return false;
}

bool TQFDAudioFileID3v2TagClass::TFrameReader::KeepUserText(TQFDID3v2TXXXWXXXField& t) {
    if (t.Description() == "#Zelvic2 Rating") {
        // The old five-star rating, brought to the byte scale.
        t.SetDescription("#Zelvic Rating");
        t.SetContent(std::to_string(
            TQFDAudioFileHelper::UpsizeSmallRating(text::StrToIntDef(t.Content(), 0))));
    }
    if (t.Description() != "MOOD") return true;
    // A mood kept as user text becomes the mood frame.
    tag_.AppendText("TMOO", t.Content());
    return false;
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
        if (reader.MetNORM()) MeasureNORMTag(stream, tagStart);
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

void TQFDAudioFileID3v2TagClass::MeasureNORMTag(TQFDStream& stream, int64_t tagStart) {
    // The last frame that was read from the stream (not one made by a conversion).
    const TQFDID3v2BaseTagField* last = nullptr;
    for (auto i = FTagList.rbegin(); i != FTagList.rend() && !last; ++i)
        if ((*i)->OffsetInStream() != 0) last = static_cast<const TQFDID3v2BaseTagField*>(i->get());
    if (!last) return;
    // Some taggers count padding they never wrote; the tag ends where the first
    // non-zero header after the last frame starts.
    stream.Seek(static_cast<int64_t>(last->OffsetInStream()) + last->GetFrameSize(),
                TSeekOrigin::soBeginning);
    char probe[10];
    while (stream.Read(probe, 10) == 10) {
        ByteReader pr(probe, 10);
        TID3v2FrameHeader ph;
        ph.Read(pr, MajorVersion == 4);
        if (!ph.IsPadding()) {
            ID3v2Header.AdjustTagSize(stream.GetPosition() - tagStart - 17);
            return;
        }
    }
}

} // namespace zelvic
