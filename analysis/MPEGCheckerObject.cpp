#include "analysis/MPEGCheckerObject.h"

#include "audiofile/AudioFile.h"
#include "base/Cpu.h"
#include "base/FileIO.h"
#include "base/Log.h"
#include "base/XmlEscape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zelvic {

namespace {

// Junk in front of the first frame scores high when it is short (a damaged
// start), low when it is long (another file glued in front).
constexpr uint64_t kLongLeadingJunk = 16384;
constexpr int kBadScore = 100;
// A leading WAVE header is a RIFF header with a format chunk and the header of
// a data chunk that ends where the frames begin.
constexpr uint64_t kMaxWAVEHeader = 4096;
// How far the VBR header's length may be off the length from the file size.
constexpr double kVBRLengthTolerance = 20.0;

// A read-only view of a whole file. The scan touches each page once and makes no
// system call per frame. A short file is read into a buffer the checker keeps
// from file to file: setting up and tearing down a mapping of a few pages costs
// more than copying them.
class TMappedFile {
  public:
    TMappedFile(const std::string& fileName, std::unique_ptr<char[]>& buffer, size_t& capacity) {
        TFd fd;
        const TFileStatus status = OpenRegularFile(fileName, O_RDONLY, fd);
        if (!status) throw std::runtime_error(status.Error);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            throw std::runtime_error(fileName + ": " + ErrnoReason(errno));
        size_ = static_cast<size_t>(st.st_size);
        if (size_ == 0) return;
        if (size_ < kReadSize) {
            if (capacity < size_) {
                buffer.reset(new char[size_]);
                capacity = size_;
            }
            size_t done = 0;
            while (done < size_) {
                const ssize_t n =
                    ::pread(fd.get(), buffer.get() + done, size_ - done, static_cast<off_t>(done));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) throw std::runtime_error(fileName + ": " + ErrnoReason(errno));
                if (n == 0) break; // shrunk meanwhile: what is there is checked
                done += static_cast<size_t>(n);
            }
            size_ = done;
            read_ = buffer.get();
            return;
        }
        // A file of a few megabytes is mapped in one go: cheaper than a fault for
        // every few pages. A large one is mapped and dropped piecewise by a
        // TPageAhead beside the scan.
        const int populate = size_ < kStreamedSize ? MAP_POPULATE : 0;
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | populate, fd.get(), 0);
        if (p == MAP_FAILED) throw std::runtime_error(fileName + ": " + ErrnoReason(errno));
        ::madvise(p, size_, MADV_SEQUENTIAL);
        data_ = static_cast<const char*>(p);
    }
    ~TMappedFile() {
        if (data_) ::munmap(const_cast<char*>(data_), size_);
    }
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    std::string_view View() const { return {data_ ? data_ : read_, size_}; }
    bool Streamed() const { return data_ && size_ >= kStreamedSize; }

    static constexpr size_t kStreamedSize = size_t(16) << 20;
    static constexpr size_t kReadSize = size_t(2) << 20;

  private:
    const char* data_ = nullptr; // mapped
    const char* read_ = nullptr; // in the caller's buffer
    size_t size_ = 0;
};

} // namespace

// Setting up and tearing down the page tables of a large mapping costs about as
// much as the scan itself. Each stretch of the scan has them set up a few
// megabytes ahead of it, one system call for each piece rather than a fault for
// every few pages, and drops those well behind it, which also keeps what a huge
// file holds mapped small. A dropped page read again is mapped again from the
// page cache: a late read stays correct, only slower.
class TPageAhead {
  public:
    TPageAhead(std::string_view data, uint64_t from)
        : data_(data), pageMask_(static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) - 1),
          back_(std::min<uint64_t>(from & ~pageMask_, data.size())), front_(back_) {}
    ~TPageAhead() { Finish(); }
    TPageAhead(const TPageAhead&) = delete;
    TPageAhead& operator=(const TPageAhead&) = delete;

    void Reach(uint64_t position) {
        while (front_ < data_.size() && front_ < position + kAhead) {
            const uint64_t n = std::min<uint64_t>(kChunk, data_.size() - front_);
            // Without it (before Linux 5.14) the scan's own faults map the pages.
            if (::madvise(Base() + front_, n, MADV_POPULATE_READ) != 0) {
                front_ = data_.size();
                break;
            }
            front_ += n;
        }
        if (position > back_ + kBehind + kChunk) Drop(position - kBehind);
    }
    // Drops what this stretch has mapped.
    void Finish() { Drop(front_); }

  private:
    static constexpr uint64_t kChunk = uint64_t(1) << 20;
    static constexpr uint64_t kAhead = uint64_t(4) << 20;
    static constexpr uint64_t kBehind = uint64_t(8) << 20;

    char* Base() const { return const_cast<char*>(data_.data()); }
    void Drop(uint64_t to) {
        to = std::min<uint64_t>(to, data_.size()) & ~pageMask_;
        if (to <= back_) return;
        ::madvise(Base() + back_, to - back_, MADV_DONTNEED);
        back_ = to;
    }

    std::string_view data_;
    uint64_t pageMask_;
    uint64_t back_;
    uint64_t front_;
};

namespace {

// A stream over bytes someone else owns, for the first-frame search.
class TViewStream : public TQFDStream {
  public:
    explicit TViewStream(std::string_view data) : data_(data) {}
    size_t Read(void* buffer, size_t count) override {
        const size_t take = pos_ >= data_.size() ? 0 : std::min(count, data_.size() - pos_);
        if (take) std::memcpy(buffer, data_.data() + pos_, take);
        pos_ += take;
        return take;
    }
    using TQFDStream::Write;
    void Write(const void*, size_t) override { throw std::logic_error("read-only stream"); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        int64_t base = 0;
        if (origin == TSeekOrigin::soCurrent) base = static_cast<int64_t>(pos_);
        if (origin == TSeekOrigin::soEnd) base = static_cast<int64_t>(data_.size());
        pos_ = static_cast<size_t>(std::max<int64_t>(0, base + offset));
        return static_cast<int64_t>(pos_);
    }
    int64_t GetPosition() const override { return static_cast<int64_t>(pos_); }
    int64_t GetSize() const override { return static_cast<int64_t>(data_.size()); }

  private:
    std::string_view data_;
    size_t pos_ = 0;
};

bool AllZero(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

uint32_t LE32(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return v;
}

// The bytes form a RIFF WAVE header whose data chunk starts right behind them.
bool IsWAVEHeader(std::string_view b) {
    if (b.size() < 20 || b.size() > kMaxWAVEHeader) return false;
    if (b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE" || b.substr(12, 3) != "fmt")
        return false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint64_t size = LE32(b, at + 4);
        if (b.substr(at, 4) == "data") return at + 8 == b.size();
        at += 8 + size + (size & 1);
    }
    return false;
}

std::string Value(const char* element, const std::string& escaped) {
    return std::string("  <") + element + " value=\"" + escaped + "\"/>";
}
std::string Value(const char* element, uint64_t number) {
    return Value(element, std::to_string(number));
}
std::string Flag(const char* element, bool v) {
    return Value(element, v ? "1" : "0");
}
std::string Text(const char* element, std::string_view text) {
    return Value(element, XmlEscape(text));
}

std::string MinutesSeconds(uint64_t seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2llu:%.2llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

// The name prepared for a quoted script string in the page.
std::string ScriptFileName(std::string name) {
    std::replace(name.begin(), name.end(), '\'', '|');
    name = XmlEscape(name, {.DoubleBackslashes = true});
    std::string out;
    for (const char c : name) {
        if (c == '(' || c == ')') out += '\\';
        if (c == '|')
            out += "\\'";
        else
            out += c;
    }
    return out;
}

} // namespace

std::string TNumberItem::PercentOf(int max) const {
    if (max == 0) return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", PercentOfAsDouble(max));
    return text;
}

double TNumberItem::PercentOfAsDouble(int max) const {
    return max == 0 ? 0.0 : double(Count) / max * 100.0;
}

TMPEGCheckerObject::TMPEGCheckerObject(TRatingTexts texts) : FTexts(std::move(texts)) {
    StartReport();
}

TMPEGCheckerObject::~TMPEGCheckerObject() = default;

void TMPEGCheckerObject::StartReport() {
    FReportLog.clear();
    // Every text in the report is escaped to ASCII, so names and tags in any
    // script survive whatever the declaration says; it says UTF-8.
    Add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    Add("<Analysis>");
}

std::string TMPEGCheckerObject::ExtractReport() const {
    std::string out;
    for (const std::string& line : FReportLog)
        out += line + "\r\n";
    return out + "</Analysis>";
}

void TMPEGCheckerObject::GetLogData(std::vector<std::string>& lines) {
    Add("</Analysis>");
    lines = FReportLog;
}

bool TMPEGCheckerObject::IsComplete() const {
    return FHasLastFrame && FLastFrameEnd <= FMPEGEnd;
}

TQualityRating TMPEGCheckerObject::Rating() const {
    if (FMPEGErrorScore == 0) return qrGood;
    if (FMPEGErrorScore == 1) return qrMedium;
    if (FMPEGErrorScore < 8) return qrPoor;
    return qrBad;
}

std::string TMPEGCheckerObject::CheckMPEG(const std::string& fileName, TBitrateItem* item,
                                          bool badPictures) {
    FNullFile = false;
    FReportingOn = item != nullptr;
    FMPEGErrorScore = 0;
    StartReport();
    FNumberList.clear();
    FRates = {};
    FSyncErrorList.clear();
    FCRCErrorList.clear();
    FFirstFrame = {};
    FIsVBRButNotDetected = false;
    FHasLeadingWAVEHeader = false;
    FLeadingWAVESize = 0;
    FBadLeadingData = false;
    FLeadingBytes = 0;
    FBrokenXINGHeader = false;
    FXingEnd = 0;
    FXingExpectedOffset = 0;
    FCalculatedBitrate = 0;
    FMPEGSyncErrors = 0;
    FSyncsRead = 0;
    FHasLastFrame = false;
    FLastFrameOffset = FLastFrameEnd = 0;
    FAudioFrames = 0;
    FFrameBytes = 0;
    FRateChanges.clear();
    FChannelChanges.clear();
    FOtherRateFrames.clear();
    FOtherRateCount = 0;
    FVBRNote = false;
    FID3v2SizeWrong = false;
    FID3v2FramesStart = 0;

    // The file is opened once: the audio file object reads its tags from the
    // mapped bytes the scan reads.
    const TMappedFile file(fileName, FReadBuffer, FReadCapacity);
    const std::string_view data = file.View();
    TViewStream view(data);
    TQFDAudioFile af;
    af.LoadFromStream(view, fileName);
    FIsVBR = af.ActiveFileClass().IsVBR();
    FHasID3v2 = af.SupportsID3v2();
    FBadAPE = af.BadAPETag();
    const uint32_t duration = af.ActiveFileClass().Duration();
    FFileSize = data.size();
    FMPEGStart = std::min<uint64_t>(af.AudioStartPosition(), FFileSize);
    FMPEGEnd = std::clamp<uint64_t>(af.AudioEndPosition(), FMPEGStart, FFileSize);
    // A damaged APEv2 tag is no audio either.
    if (FBadAPE && af.APEv2Tag().BadTagStart() > 0)
        FMPEGEnd =
            std::clamp<uint64_t>(uint64_t(af.APEv2Tag().BadTagStart()), FMPEGStart, FMPEGEnd);
    FMPEGSize = FMPEGEnd - FMPEGStart;

    TViewStream stream(data);
    FFirstFrameOffset =
        FMPEGInfoClass.Decode2(stream, af.SupportsID3v2() ? af.ID3v2Size() : 0, af.SupportsID3v1());
    FFrameFound = FMPEGInfoClass.Frame().Found;
    CheckLeadingData(data, FFirstFrameOffset);

    FDetectedVersion = FMPEGInfoClass.MPEGVersion();
    FIncorrectVBR = false;
    if (FMPEGInfoClass.VBR()) CheckVBRHeader(af);

    if (FReportingOn) {
        WriteOverview(fileName, af);
        WriteMPEGOverview();
    }
    ScanFrames(data, duration, file.Streamed());
    CheckXingCounts();
    if (FReportingOn) {
        FindOtherRateFrames(data);
        FindEncoderName(data);
        AddPositions("OtherBitrateFrames", "OtherBitrateFrame", FOtherRateFrames);
        FReportLog[FEncoderLine] = Text("Encoder", FEncoderName);
    }

    Add("<MPEGHeader>");
    Add(Value("FirstSync", FFirstFrameOffset));
    Add(Value("NumberOfSyncs", uint64_t(FSyncsRead)));
    Add(Flag("CompleteFile", IsComplete()));
    Add(Value("BadLeadingData", FBadLeadingData ? FLeadingBytes : 0));
    Add(Value("LastFrame", FLastFrameOffset));
    Add(Value("AudioFrames", FAudioFrames));
    if (FID3v2SizeWrong) Add(Value("ID3v2FramesStart", FID3v2FramesStart));
    Add(Flag("BadLastFrame", !IsComplete()));
    Add("  <LeadingWAVEHeader value=\"" + std::string(FHasLeadingWAVEHeader ? "1" : "0") +
        "\" size=\"" + std::to_string(FLeadingWAVESize) + "\"/>");
    Add("</MPEGHeader>");

    if (!FReportingOn) return {};
    WriteBitrateDistribution(*item);
    if (FNumberList.empty()) FNullFile = true;

    if (FIsVBRButNotDetected && item->NumberList().size() > 3) FMPEGErrorScore += kBadScore;
    // A few frames at another rate in a CBR stream: spliced in, one point.
    if (FOtherRateCount > 0 && !FIsVBRButNotDetected) FMPEGErrorScore += 1;
    if (badPictures) FMPEGErrorScore += kBadScore;
    if (FIncorrectVBR) FMPEGErrorScore += kBadScore;
    if (FNullFile) FMPEGErrorScore += kBadScore;
    if (FBrokenXINGHeader) FMPEGErrorScore += kBadScore;
    // A cut-off last frame is damage other checkers report too; it does not
    // spoil the rest of the file.
    if (!FNullFile && !IsComplete()) FMPEGErrorScore += 1;

    WriteSummary(badPictures);
    switch (Rating()) {
    case qrGood:
        return FTexts.Good;
    case qrMedium:
        return FTexts.Medium;
    case qrPoor:
        return FTexts.Poor;
    default:
        return FTexts.Bad;
    }
}

void TMPEGCheckerObject::CheckLeadingData(std::string_view data, uint64_t firstFrame) {
    // Only a frame inside the audio data says where the junk in front of it ends.
    if (!FFrameFound || firstFrame <= FMPEGStart || firstFrame >= FMPEGEnd) return;
    const std::string_view leading = data.substr(FMPEGStart, firstFrame - FMPEGStart);
    if (IsWAVEHeader(leading)) {
        FHasLeadingWAVEHeader = true;
        FLeadingWAVESize = leading.size();
        FMPEGStart = firstFrame;
        return;
    }
    if (AllZero(leading)) {
        FMPEGStart = firstFrame;
        return;
    }
    FBadLeadingData = true;
    FLeadingBytes = firstFrame - FMPEGStart;
    // Frames that chain up to the first one from inside the ID3v2 tag: the
    // tag's size is wrong, not the audio.
    if (FHasID3v2) {
        const uint64_t start = FramesBefore(data, firstFrame);
        if (start < FMPEGStart) {
            FID3v2SizeWrong = true;
            FID3v2FramesStart = start;
        }
    }
    FMPEGErrorScore += FLeadingBytes < kLongLeadingJunk ? kBadScore : 1;
}

void TMPEGCheckerObject::CheckVBRHeader(const TQFDAudioFile& af) {
    const double tagBytes = double(af.SupportsID3v2() ? af.ID3v2Size() : 0) +
                            (af.SupportsID3v1() ? 128 : 0) +
                            double(af.SupportsLyrics3v2() ? af.Lyrics3v2Size() : 0);
    uint32_t bitrate = FMPEGInfoClass.Bitrate();
    if (bitrate == 0) bitrate = 80;
    const double expected = (double(FMPEGInfoClass.FileSize()) - tagBytes) * 8 / bitrate / 1000;
    const double length = FMPEGInfoClass.Duration();
    FIncorrectVBR =
        !(expected >= length - kVBRLengthTolerance && expected <= length + kVBRLengthTolerance);
}

void TMPEGCheckerObject::AddPositions(const char* list, const char* item,
                                      const std::vector<uint64_t>& offsets) {
    Add(std::string("<") + list + ">");
    for (const uint64_t offset : offsets)
        Add(std::string("  <") + item + "><Position>" + std::to_string(offset) + "</Position></" +
            item + ">");
    Add(std::string("</") + list + ">");
}

void TMPEGCheckerObject::AddSyncError(const TScanPart::TSyncLoss& loss, uint32_t durationLimit) {
    ++FMPEGSyncErrors;
    const char* score = FMPEGSyncErrors == 1 ? "low" : FMPEGSyncErrors < 8 ? "medium" : "high";
    const double average = loss.Rated ? std::round(double(loss.KbpsSum) / double(loss.Rated)) : 0;
    double seconds = average > 0 ? double(loss.Position) * 8 / average / 1000 : 0;
    seconds = std::min(seconds, double(durationLimit));
    const auto whole = static_cast<uint64_t>(seconds);
    const uint64_t inSeconds = whole > 2 ? whole - 2 : 0;
    Add("  <MPEGSyncError score=\"" + std::string(score) + "\">");
    Add("    <Position>" + std::to_string(loss.Position) + "</Position>");
    Add("    <SyncNo>" + std::to_string(loss.SyncsRead) + "</SyncNo>");
    Add("    <Time>" + MinutesSeconds(whole) + "</Time>");
    Add("    <TimeInSeconds>" + std::to_string(inSeconds) + "</TimeInSeconds>");
    Add("  </MPEGSyncError>");
    ++FMPEGErrorScore;
    FSyncErrorList.push_back({loss.Position, uint64_t(loss.SyncsRead), score});
}

void TMPEGCheckerObject::ScanPart(std::string_view data, TScanPart& result, uint64_t stop,
                                  bool untilFirstFrame, TPageAhead* ahead) {
    // Worked on in a copy on this thread's own stack: the two stretches' states lie
    // side by side in the caller's frame, and writing them there for every frame
    // would pass their cache lines back and forth between the cores.
    TScanPart part = std::move(result);
    ByteReader reader(data);
    TMPEGFrame& frame = part.Frame;
    uint64_t position = part.Position;
    while (position < FMPEGEnd && position < stop) {
        if (ahead) ahead->Reach(position);
        uint64_t next = position + 4;
        if (frame.FIsValid && !part.FirstPending && next <= data.size() &&
            RawFrameHeader(data.data() + position) == frame.FRawHeader) {
            // The header of the frame before, decoded and held against the first
            // frame already: most frames of a stream repeat it.
            frame.FOffset = position;
            frame.FIsXing = false;
        } else {
            reader.Seek(position);
            // Only the first frame carries the VBR headers; the header decode sets
            // every field the later frames use.
            if (part.FirstPending) frame = {};
            DecodeFrameHeader(frame, reader);
            next = reader.Position();
            if (frame.FIsValid && frame.FBitrate == 0) ApplyFreeFormat(frame);
            // Inside damaged audio a sync word turns up by chance; a real frame of
            // the stream has its version, layer and sample rate, and behind damage
            // it is followed by more of them.
            if (frame.FIsValid && !part.FirstPending) {
                if (frame.FMPEGLayer == layReserved || frame.FMPEGLayer != part.Layer) {
                    frame.FIsValid = false;
                } else if (frame.FMPEGVersion != part.Version ||
                           frame.FSampleRate != part.SampleRate) {
                    // Another stream glued on: walked as what it is.
                    if (Chains(data, frame, 2)) {
                        part.RateChanges.push_back(position);
                        part.Version = frame.FMPEGVersion;
                        part.SampleRate = frame.FSampleRate;
                    } else {
                        frame.FIsValid = false;
                    }
                } else if (part.InBadStretch && !Chains(data, frame, 1)) {
                    frame.FIsValid = false;
                }
            }
        }
        if (frame.FIsValid) {
            // Whole bytes; Layer I frames are counted in four-byte slots.
            const auto length = static_cast<uint64_t>(frame.FFrameLength);
            bool carriesXing = false;
            const bool first = part.FirstPending;
            if (first) {
                DecodeVBRIHeader(frame, reader);
                DecodeXingHeader(frame, reader);
                DecodeLAMETag(frame, reader);
                FBrokenXINGHeader = frame.FIsXing && frame.FErrorInXingHeader;
                FXingEnd = frame.FXingEndPos;
                FXingExpectedOffset = frame.FExpectedXingOffset;
                FFirstFrame = frame;
                carriesXing = frame.FIsXing;
                part.Version = frame.FMPEGVersion;
                part.Layer = frame.FMPEGLayer;
                part.SampleRate = frame.FSampleRate;
                part.Mono = frame.h_mode == 3;
            }
            if (!carriesXing) {
                if (length > 0) {
                    next = frame.FOffset + length;
                    // The scan reads one line of every frame; fetched only when
                    // needed, each would keep it waiting on memory most of its
                    // time. The headers a few frames on are guessed from this
                    // frame's length.
                    for (const uint64_t on :
                         {4 * length, 4 * length + 64, 8 * length, 8 * length + 64})
                        if (next + on < data.size()) __builtin_prefetch(data.data() + next + on);
                }
                if (frame.FBitrate != 0) part.Rates.Add(frame.FBitrate);
                if (FListRatesOtherThan && frame.FBitrate != FListRatesOtherThan &&
                    part.OtherRateFrames.size() < kMaxListedFrames)
                    part.OtherRateFrames.push_back(frame.FOffset);
                if ((frame.h_mode == 3) != part.Mono) {
                    part.ChannelChanges.push_back(frame.FOffset);
                    part.Mono = frame.h_mode == 3;
                }
                if (frame.FCRCProtected &&
                    CheckFrameCRC(
                        frame, data.substr(frame.FOffset, std::max<uint64_t>(length, 6))) == false)
                    part.CRCErrors.push_back(frame.FOffset);
                part.SeenValid = true;
                ++part.AudioFrames;
            } else {
                // The VBR header frame holds no audio: go on behind it, or behind
                // its headers when its length says less than they took.
                next = std::max<uint64_t>(reader.Position(), frame.FOffset + length);
            }
            part.HasLastFrame = true;
            part.FrameBytes += length;
            part.LastFrameOffset = frame.FOffset;
            part.LastFrameEnd = frame.FOffset + std::max<uint64_t>(length, 4);
            part.FirstPending = false;
            part.InBadStretch = false;
            ++part.SyncsRead;
            if (first && untilFirstFrame) {
                part.Position = next;
                result = std::move(part);
                return;
            }
        } else {
            if (!part.InBadStretch && !frame.FIsBlank && part.SeenValid && position + 4 < FFileSize)
                part.SyncLosses.push_back(
                    {position, part.SyncsRead, part.Rates.KbpsSum, part.Rates.Rated});
            // One byte on; inside a bad stretch nothing more is counted until a
            // header, so the bytes that cannot start one are passed at once.
            if (next < FFileSize) {
                next = position + 1;
                const void* ff = std::memchr(data.data() + next, 0xFF, FMPEGEnd - next);
                next = ff ? uint64_t(static_cast<const char*>(ff) - data.data()) : FMPEGEnd;
            }
            part.InBadStretch = true;
        }
        if (next == position) {
            part.Stuck = true;
            break;
        }
        position = next;
    }
    part.Position = position;
    result = std::move(part);
}

uint64_t TMPEGCheckerObject::FindResumePoint(std::string_view data, uint64_t from) const {
    // Five frames in a row, each where the one before ends, do not turn up by
    // chance. Looked for within a megabyte; damage there means no second stretch.
    constexpr int kRun = 5;
    const uint64_t end = std::min<uint64_t>(FMPEGEnd, from + (uint64_t(1) << 20));
    ByteReader reader(data);
    for (uint64_t p = from; p + 4 <= end; ++p) {
        const void* ff = std::memchr(data.data() + p, 0xFF, end - p);
        if (!ff) return 0;
        p = uint64_t(static_cast<const char*>(ff) - data.data());
        uint64_t at = p;
        int run = 0;
        for (; run < kRun; ++run) {
            TMPEGFrame frame;
            reader.Seek(at);
            DecodeFrameHeader(frame, reader);
            if (frame.FIsValid && frame.FBitrate == 0) ApplyFreeFormat(frame);
            const auto length = static_cast<uint64_t>(frame.FFrameLength);
            if (!frame.FIsValid || frame.FMPEGVersion != FFirstFrame.FMPEGVersion ||
                frame.FMPEGLayer != FFirstFrame.FMPEGLayer ||
                frame.FSampleRate != FFirstFrame.FSampleRate || frame.FMPEGLayer == layReserved ||
                length == 0 || at + length > FMPEGEnd)
                break;
            at += length;
        }
        if (run == kRun) return p;
    }
    return 0;
}

void TMPEGCheckerObject::ApplyFreeFormat(TMPEGFrame& frame) const {
    if (FFreeLength == 0) return;
    const uint64_t padding = frame.FPadding ? (frame.FMPEGLayer == layLayer1 ? 4 : 1) : 0;
    frame.FFrameLength = double(FFreeLength + padding);
    frame.FBitrate = FFreeKbps;
}

void TMPEGCheckerObject::FindFreeFormatLength(std::string_view data) {
    // The first header without a bit rate and the next one like it, within
    // the longest free format frame (640 kbit/s at 8 kHz).
    // Junk full of such headers is given up on after a few.
    constexpr uint64_t kSearch = 64 * 1024, kLongest = 11520;
    constexpr int kCandidates = 8;
    FFreeLength = 0;
    FFreeKbps = 0;
    const uint64_t end = std::min<uint64_t>(FMPEGEnd, FMPEGStart + kSearch);
    ByteReader reader(data);
    int candidates = 0;
    for (uint64_t p = FMPEGStart; p + 4 <= end && candidates < kCandidates; ++p) {
        const void* ff = std::memchr(data.data() + p, 0xFF, end - p);
        if (!ff) return;
        p = uint64_t(static_cast<const char*>(ff) - data.data());
        TMPEGFrame first;
        reader.Seek(p);
        DecodeFrameHeader(first, reader);
        if (!first.FIsValid || first.FBitrate != 0 || first.FMPEGLayer == layReserved) continue;
        ++candidates;
        // Frames of one stream share all bits but padding, private and mode extension.
        constexpr uint32_t kFixed = 0xFFFFFC0C;
        const uint32_t fixed = first.FRawHeader & kFixed;
        const uint64_t padding = first.FPadding ? (first.FMPEGLayer == layLayer1 ? 4 : 1) : 0;
        const uint64_t last = std::min<uint64_t>(FMPEGEnd, p + kLongest);
        for (uint64_t q = p + 5; q + 4 <= last; ++q)
            if ((RawFrameHeader(data.data() + q) & kFixed) == fixed) {
                const uint64_t length = q - p - padding;
                const double kbps = first.FMPEGLayer == layLayer1
                                        ? double(length) * first.FSampleRate / 48000
                                        : double(length) * 8 * first.FSampleRate /
                                              (double(first.FSamplesPerFrame) * 1000);
                FFreeLength = length;
                FFreeKbps = static_cast<uint32_t>(
                    std::min<long>(std::lround(kbps), long(TRateCounts::kMaxKbps)));
                // A sync word by chance in the first frame gives a frame that
                // leads nowhere: then the search goes on behind it.
                ApplyFreeFormat(first);
                if (Chains(data, first, 2)) return;
                FFreeLength = 0;
                FFreeKbps = 0;
            }
    }
}

bool TMPEGCheckerObject::Chains(std::string_view data, const TMPEGFrame& frame, int count) const {
    ByteReader reader(data);
    uint64_t at = frame.FOffset + static_cast<uint64_t>(frame.FFrameLength);
    for (int i = 0; i < count; ++i) {
        if (at == FMPEGEnd) return true;
        if (at + 4 > FMPEGEnd || at <= frame.FOffset) return false;
        TMPEGFrame next;
        reader.Seek(at);
        DecodeFrameHeader(next, reader);
        if (next.FIsValid && next.FBitrate == 0) ApplyFreeFormat(next);
        const auto length = static_cast<uint64_t>(next.FFrameLength);
        if (!next.FIsValid || next.FMPEGVersion != frame.FMPEGVersion ||
            next.FMPEGLayer != frame.FMPEGLayer || next.FSampleRate != frame.FSampleRate ||
            length == 0)
            return false;
        at += length;
    }
    return true;
}

uint64_t TMPEGCheckerObject::FramesBefore(std::string_view data, uint64_t firstFrame) const {
    ByteReader reader(data);
    reader.Seek(firstFrame);
    TMPEGFrame ref;
    DecodeFrameHeader(ref, reader);
    if (!ref.FIsValid || ref.FBitrate == 0) return firstFrame;
    // Each step looks for the frame that ends where the one found last begins:
    // a header of the stream one frame length in front of it.
    uint64_t start = firstFrame;
    for (bool found = true; found;) {
        found = false;
        for (uint64_t length = 24; length <= 2881 && length + 10 <= start; ++length) {
            const uint64_t at = start - length;
            if (static_cast<uint8_t>(data[at]) != 0xFF) continue;
            TMPEGFrame f;
            reader.Seek(at);
            DecodeFrameHeader(f, reader);
            if (f.FIsValid && f.FMPEGVersion == ref.FMPEGVersion &&
                f.FMPEGLayer == ref.FMPEGLayer && f.FSampleRate == ref.FSampleRate &&
                static_cast<uint64_t>(f.FFrameLength) == length) {
                start = at;
                found = true;
                break;
            }
        }
    }
    return start;
}

void TMPEGCheckerObject::JoinParts(TScanPart& head, TScanPart& tail) {
    for (TScanPart::TSyncLoss& loss : tail.SyncLosses) {
        loss.SyncsRead += head.SyncsRead;
        loss.KbpsSum += head.Rates.KbpsSum;
        loss.Rated += head.Rates.Rated;
        head.SyncLosses.push_back(loss);
    }
    head.Rates.Add(tail.Rates);
    const auto append = [](std::vector<uint64_t>& to, const std::vector<uint64_t>& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    append(head.CRCErrors, tail.CRCErrors);
    append(head.RateChanges, tail.RateChanges);
    append(head.ChannelChanges, tail.ChannelChanges);
    append(head.OtherRateFrames, tail.OtherRateFrames);
    if (head.OtherRateFrames.size() > kMaxListedFrames)
        head.OtherRateFrames.resize(kMaxListedFrames);
    head.Version = tail.Version;
    head.Layer = tail.Layer;
    head.SampleRate = tail.SampleRate;
    head.Mono = tail.Mono;
    head.SyncsRead += tail.SyncsRead;
    head.AudioFrames += tail.AudioFrames;
    head.FrameBytes += tail.FrameBytes;
    // The tail began with a frame, so it has the last one.
    head.HasLastFrame = tail.HasLastFrame;
    head.LastFrameOffset = tail.LastFrameOffset;
    head.LastFrameEnd = tail.LastFrameEnd;
    head.Position = tail.Position;
    head.Stuck = tail.Stuck;
    head.SeenValid = tail.SeenValid;
    head.InBadStretch = tail.InBadStretch;
    head.Frame = tail.Frame;
}

void TMPEGCheckerObject::ScanFrames(std::string_view data, uint32_t durationLimit, bool streamed) {
    TScanPart head;
    // Junk in front of the first frame is reported as such; a sync word that
    // turns up by chance inside it must not be taken for the stream's first frame.
    head.Position = FBadLeadingData ? FFirstFrameOffset : FMPEGStart;
    std::optional<TPageAhead> headAhead;
    if (streamed) headAhead.emplace(data, head.Position);
    TPageAhead* ahead = headAhead ? &*headAhead : nullptr;
    FLastSplit = TScanSplit::None;
    FListRatesOtherThan = 0;
    // Free format frames are invisible to the first-frame search.
    if (!FFrameFound) FindFreeFormatLength(data);

    ScanPart(data, head, FMPEGEnd, true, ahead);
    // Without a VBR header a stream has one bit rate: frames at another are
    // listed. Layer I and II may vary without a header.
    if (!FMPEGInfoClass.VBR() && !(FFirstFrame.FIsXing && !FFirstFrame.FIsInfo) &&
        !FFirstFrame.FIsVBRI && FFirstFrame.FMPEGLayer == layLayer3)
        FListRatesOtherThan = FFirstFrame.FBitrate;
    const uint64_t rest = FMPEGEnd - std::min(head.Position, FMPEGEnd);
    const uint64_t resume =
        !head.Stuck && FSplitSize > 0 && rest >= FSplitSize && UsableCpuCount() > 1
            ? FindResumePoint(data, head.Position + rest / 2)
            : 0;
    if (resume > head.Position) {
        TScanPart tail;
        tail.Position = resume;
        tail.FirstPending = false;
        tail.SeenValid = true;
        tail.Version = FFirstFrame.FMPEGVersion;
        tail.Layer = FFirstFrame.FMPEGLayer;
        tail.SampleRate = FFirstFrame.FSampleRate;
        tail.Mono = static_cast<uint8_t>(data[resume + 3]) >> 6 == 3;
        const bool tailStartsMono = tail.Mono;
        bool tailDone = false;
        std::thread worker;
        try {
            worker = std::thread([&] {
                try {
                    std::optional<TPageAhead> tailAhead;
                    if (streamed) tailAhead.emplace(data, resume);
                    ScanPart(data, tail, FMPEGEnd, false, tailAhead ? &*tailAhead : nullptr);
                    tailDone = true;
                } catch (const std::exception& e) {
                    // Out of memory in the tail, most likely: the head goes on alone.
                    LogWarning(std::string("The second stretch of the scan stopped (") + e.what() +
                               "); the first scans on alone");
                } catch (...) {
                    LogWarning("The second stretch of the scan stopped; the first scans on alone");
                }
            });
        } catch (const std::system_error& e) {
            LogWarning(std::string("No thread for the second stretch of the scan (") + e.what() +
                       "); the first scans on alone");
        }
        ScanPart(data, head, worker.joinable() ? resume : FMPEGEnd, false, ahead);
        if (worker.joinable()) {
            // The head's pages are dropped while the tail still runs, not after.
            if (ahead) ahead->Finish();
            worker.join();
        }
        // A frame at the tail's start is a frame to both: from there on both
        // stretches read the same frames.
        if (tailDone && !head.Stuck && head.Position == resume &&
            head.Version == FFirstFrame.FMPEGVersion &&
            head.SampleRate == FFirstFrame.FSampleRate) {
            if (head.Mono != tailStartsMono) head.ChannelChanges.push_back(resume);
            JoinParts(head, tail);
            FLastSplit = TScanSplit::Joined;
        } else {
            FLastSplit = TScanSplit::Rescanned;
        }
    }
    if (!head.Stuck) ScanPart(data, head, FMPEGEnd, false, ahead);

    FSyncsRead = head.SyncsRead;
    FAudioFrames = head.AudioFrames;
    FFrameBytes = head.FrameBytes;
    FHasLastFrame = head.HasLastFrame;
    FLastFrameOffset = head.LastFrameOffset;
    FLastFrameEnd = head.LastFrameEnd;
    FRates = head.Rates;
    FCRCErrorList = std::move(head.CRCErrors);
    FRateChanges = std::move(head.RateChanges);
    FChannelChanges = std::move(head.ChannelChanges);
    FOtherRateFrames = std::move(head.OtherRateFrames);
    // Each is damage as one lost sync is: one point.
    FMPEGErrorScore +=
        static_cast<int>(FCRCErrorList.size() + FRateChanges.size() + FChannelChanges.size());

    Add("<MPEGSyncErrors>");
    for (const TScanPart::TSyncLoss& loss : head.SyncLosses)
        AddSyncError(loss, durationLimit);
    Add("</MPEGSyncErrors>");
    AddPositions("MPEGCRCErrors", "MPEGCRCError", FCRCErrorList);
    AddPositions("SampleRateChanges", "SampleRateChange", FRateChanges);
    AddPositions("ChannelModeChanges", "ChannelModeChange", FChannelChanges);
    std::vector<std::string> tags;
    WriteLAMETagXML(FFirstFrame, tags);
    WriteXingTagXML(FFirstFrame, tags);
    WriteVBRITagXML(FFirstFrame, tags);
    FReportLog.insert(FReportLog.end(), tags.begin(), tags.end());
}

void TMPEGCheckerObject::FindOtherRateFrames(std::string_view data) {
    // A stream is taken for CBR with frames spliced in while nine of ten frames
    // have one rate; beyond that it is a VBR stream without its header.
    constexpr double kCBRShare = 0.9;
    uint32_t dominant = 0;
    int rates = 0;
    for (uint32_t kbps = 0; kbps <= TRateCounts::kMaxKbps; ++kbps)
        if (FRates.Frames[kbps]) {
            ++rates;
            if (FRates.Frames[kbps] > FRates.Frames[dominant]) dominant = kbps;
        }
    if (FListRatesOtherThan == 0 || rates < 2 ||
        double(FRates.Frames[dominant]) < kCBRShare * double(FRates.Rated)) {
        FOtherRateFrames.clear();
        return;
    }
    FOtherRateCount = FRates.Rated - FRates.Frames[dominant];
    if (dominant == FListRatesOtherThan) return;
    // The stream began with frames at the other rate: walked again to list them.
    FListRatesOtherThan = dominant;
    TScanPart part;
    part.Position = FFirstFrame.FOffset;
    ScanPart(data, part, FMPEGEnd, false, nullptr);
    FOtherRateFrames = std::move(part.OtherRateFrames);
}

void TMPEGCheckerObject::CheckXingCounts() {
    // A cut file or a header written for another stream: its counts disagree
    // with what the scan found.
    const TMPEGFrame& f = FFirstFrame;
    if (!f.FIsXing) return;
    if (f.FXINGFlags.Frames && f.FXingFrames != FAudioFrames && f.FXingFrames != FAudioFrames + 1)
        FIncorrectVBR = true;
    // Junk between frames is counted as sync errors, not here.
    if (f.FXINGFlags.Bytes && f.FXingBytes != FFrameBytes) FIncorrectVBR = true;
}

void TMPEGCheckerObject::WriteOverview(const std::string& fileName, const TQFDAudioFile& af) {
    const std::filesystem::path path(fileName);
    std::string folder = path.parent_path().string();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    Add("<Overview>");
    Add(Text("Path", folder));
    Add(Text("Filename", path.filename().string()));
    Add(Value("FullFilename", ScriptFileName(fileName)));
    Add(Value("Filesize", FFileSize));
    auto tag = [&](const char* name, bool present, int64_t size) {
        Add("  <" + std::string(name) + " value=\"" + (present ? "1" : "0") + "\" size=\"" +
            std::to_string(present ? size : 0) + "\"/>");
    };
    // The tags the file carries, not the ones its format could carry.
    tag("ID3v1", af.ID3v1Tag().Exists(), 128);
    tag("ID3v2", af.ID3v2Tag().Exists(), af.ID3v2Size());
    tag("L3v2", af.Lyrics3Tag().Exists(), af.Lyrics3v2Size());
    if (FBadAPE && af.APEv2Tag().BadTagStart() > 0)
        Add("  <APE2 value=\"0\" size=\"" +
            std::to_string(af.APEv2Tag().BadTagEnd() - af.APEv2Tag().BadTagStart()) +
            "\" damaged=\"1\"/>");
    else
        tag("APE2", af.APEv2Tag().Exists(), af.APEv2Size());
    Add("</Overview>");
}

void TMPEGCheckerObject::WriteMPEGOverview() {
    const TMPEGInfoClass& m = FMPEGInfoClass;
    Add("<MPEGOverview>");
    Add(Value("Start", FMPEGStart));
    Add(Value("End", FMPEGEnd));
    Add(Value("Size", FMPEGSize));
    Add(Value("Length", MinutesSeconds(static_cast<uint64_t>(std::llround(m.Duration())))));
    Add(Value("Bitrate", m.Bitrate()));
    Add(Flag("VBR", m.VBR()));
    // Filled in once the scan has read the first frame's LAME tag.
    FEncoderLine = FReportLog.size();
    Add(Text("Encoder", ""));
    Add(Text("Channels", m.Channels()));
    Add(Text("Emphasis", m.Emphasis()));
    Add(Value("TotalFrames", m.TotalFrames()));
    Add(Text("Version", m.MPEGVersion()));
    Add(Text("Layer", m.MPEGLayer()));
    Add("</MPEGOverview>");
}

void TMPEGCheckerObject::TRateCounts::Add(const TRateCounts& other) {
    for (uint32_t kbps = 0; kbps <= kMaxKbps; ++kbps)
        Frames[kbps] += other.Frames[kbps];
    Rated += other.Rated;
    KbpsSum += other.KbpsSum;
}

void TMPEGCheckerObject::WriteBitrateDistribution(TBitrateItem& item) {
    for (uint32_t kbps = 0; kbps <= TRateCounts::kMaxKbps; ++kbps)
        if (FRates.Frames[kbps])
            FNumberList.push_back({static_cast<int>(kbps), static_cast<int>(FRates.Frames[kbps])});
    FCalculatedBitrate =
        FRates.Rated ? static_cast<int>(std::lround(double(FRates.KbpsSum) / double(FRates.Rated)))
                     : 0;
    const int frames = static_cast<int>(FRates.Rated);
    std::stable_sort(FNumberList.begin(), FNumberList.end(),
                     [](const TNumberItem& a, const TNumberItem& b) { return a.Count > b.Count; });
    FIsVBRButNotDetected = FNumberList.size() >= 2 &&
                           FNumberList.front().PercentOfAsDouble(frames) <= 99.0 &&
                           !FMPEGInfoClass.VBR();
    // Layer I and II streams carry no VBR header by custom: worth a note only.
    if (FIsVBRButNotDetected && FFirstFrame.FMPEGLayer != layLayer3) {
        FIsVBRButNotDetected = false;
        FVBRNote = true;
    }
    std::stable_sort(
        FNumberList.begin(), FNumberList.end(),
        [](const TNumberItem& a, const TNumberItem& b) { return a.Number < b.Number; });
    Add("<BitrateDistribution CalculatedBitrate=\"" + std::to_string(FCalculatedBitrate) + "\">");
    Add("  <Items>");
    for (const TNumberItem& n : FNumberList) {
        Add("    <Item>");
        Add("      <Bitrate value=\"" + std::to_string(n.Number) + "\"/>");
        Add("      <Count value=\"" + std::to_string(n.Count) + "\"/>");
        Add("      <Percent value=\"" + n.PercentOf(frames) + "\"/>");
        Add("    </Item>");
        item.NumberList().push_back(n);
    }
    Add("  </Items>");
    Add("</BitrateDistribution>");
}

namespace {

// "LAME3.100" as "LAME 3.100": the four letters, then the digits and points of
// the version and a letter behind them ("3.99r"); what follows is other data.
std::string EncoderVersion(std::string_view text) {
    std::string out(text.substr(0, 4));
    size_t i = 4;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
        ++i;
    if (i > 4 && i < text.size() && std::islower(static_cast<unsigned char>(text[i]))) ++i;
    if (i > 4) out += " " + std::string(text.substr(4, i - 4));
    return out;
}

} // namespace

void TMPEGCheckerObject::FindEncoderName(std::string_view data) {
    // What the stream says: the LAME tag's version string, else the one LAME
    // leaves near the end of a CBR stream, else the kind of VBR header. Guesses
    // from the header bits name the wrong encoder as often as the right one.
    FEncoderName.clear();
    if (FFirstFrame.FIsLAME) {
        FEncoderName = EncoderVersion(FFirstFrame.FLAMEString);
        return;
    }
    const std::string& vendor = FMPEGInfoClass.VendorID();
    if (vendor.starts_with("LAME") || vendor.starts_with("GOGO")) {
        // The vendor field holds eight characters; the string runs on.
        constexpr uint64_t kTail = 3458 + 128;
        const uint64_t from = FMPEGEnd > kTail ? FMPEGEnd - kTail : 0;
        const std::string_view tail = data.substr(from, FMPEGEnd - from);
        const size_t at = tail.rfind(vendor.substr(0, 4));
        FEncoderName = EncoderVersion(at == std::string_view::npos ? vendor : tail.substr(at, 16));
        return;
    }
    if (FFirstFrame.FIsVBRI)
        FEncoderName = "FhG";
    else if (FFirstFrame.FIsXing && !FFirstFrame.FIsInfo)
        FEncoderName = "Xing";
}

void TMPEGCheckerObject::WriteSummary(bool badPictures) {
    Add("<Summary>");
    Add(Value("MPEGErrors", FMPEGSyncErrors));
    Add(Value("CRCErrors", FCRCErrorList.size()));
    Add(Value("SampleRateChanges", FRateChanges.size()));
    Add(Value("ChannelModeChanges", FChannelChanges.size()));
    Add(Value("OtherBitrateFrames", FOtherRateCount));
    Add(Flag("VBRNote", FVBRNote));
    Add(Flag("ID3v2SizeWrong", FID3v2SizeWrong));
    Add(Flag("BadVBR", FIsVBRButNotDetected));
    // An Info header is written for a CBR stream: not a VBR header.
    Add("  <BadVBRHeader value=\"" + std::string(FIncorrectVBR ? "1" : "0") + "\" info=\"" +
        (FFirstFrame.FIsXing && FFirstFrame.FIsInfo ? "1" : "0") + "\"/>");
    Add(Value("LeadingBytes", FLeadingBytes));
    Add(Flag("BadAPIC", badPictures));
    Add(Flag("NullFile", FNullFile));
    Add(Flag("BrokenXING", FBrokenXINGHeader));
    Add(Flag("BadLastFrame", !FNullFile && !IsComplete()));
    Add(Value("Score", uint64_t(FMPEGErrorScore)));
    Add("</Summary>");
}

} // namespace zelvic
