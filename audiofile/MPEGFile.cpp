/*
 * Finds the first MPEG audio frame behind an ID3v2 tag and derives bit rate, duration, channels
 * and a likely encoder from it. Loading skips leading zeros, then tries search windows until one
 * yields an accepted header, and a Xing or VBRI header is read as soon as that frame is known.
 * Without such a header, the encoder's text is looked for near the end of the audio. FFrame, FVBR,
 * FVendorID and FAudioEnd carry the results between the steps, and the description is computed
 * from them last. Once the end tags are known, the audio end can be moved forward and the
 * description redone.
 */
#include "audiofile/MPEGFile.h"

#include "tags/ByteReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace zelvic {

namespace {

constexpr size_t kZeroBlockSize = 16384;
constexpr int kMaxZeroBlocks = 10;
constexpr size_t kWindowSize = 3458;
// Half of the window, so a candidate at this offset still has 1729 bytes from its own start for
// finding the next header in memory.
constexpr size_t kLastCandidate = 1729;
constexpr int kFurtherWindows = 10;
constexpr int64_t kWindowSkipStep = 8192;
// Enough for a Xing header up to its vendor text.
constexpr size_t kVBRHeaderSize = 128;

bool AllZero(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// Saturates instead of wrapping. A frame that starts behind FAudioEnd gives a negative length,
// which becomes 0 here rather than a huge duration.
uint32_t ClampToU32(int64_t v) {
    if (v < 0) return 0;
    if (v > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}

} // namespace

void TQFDAudioFileMPEGFile::LoadFromStream(TQFDStream& stream, const std::string& fileName,
                                           int64_t offset) {
    TQFDAbstractFile::LoadFromStream(stream, fileName, offset);
    FID3v2Size = offset < 0 ? 0 : offset;
    FFrame = {};
    FVBR = {};
    FVendorID.clear();

    // Some rippers leave blocks of silence-as-zeros behind the ID3v2 tag.
    int64_t position = FID3v2Size;
    {
        std::string block(kZeroBlockSize, '\0');
        stream.Seek(position, TSeekOrigin::soBeginning);
        // Outside whole-stream mode this passes at most 10 * 16384 = 163840 zero bytes, and the
        // frame search then starts there even if more zeros follow. In whole-stream mode only a
        // nonzero byte or a short read ends the loop.
        for (int i = 0; FSearchWholeStream || i < kMaxZeroBlocks; ++i) {
            const size_t got = stream.Read(block.data(), block.size());
            const auto* first =
                std::find_if(block.data(), block.data() + got, [](char c) { return c != 0; });
            if (first != block.data() + got) {
                position += first - block.data();
                break;
            }
            position += static_cast<int64_t>(got);
            if (got < block.size()) break;
        }
    }

    FFileSize = static_cast<uint64_t>(stream.GetSize());

    std::string window = ReadStreamAt(stream, position, kWindowSize);
    bool found = SearchWindow(stream, position, window);
    if (!found && window.size() == kWindowSize) {
        int64_t next = position + static_cast<int64_t>(FSearchWholeStream ? kLastCandidate + 1
                                                                          : window.size());
        for (int n = 1; (FSearchWholeStream || n <= kFurtherWindows) && !found; ++n) {
            // The gaps grow with each try: relative to position, the windows start at 3458, then
            // 3458 + 3458 + 8192 = 15108, then 15108 + 3458 + 16384 = 34950. A few reads thus
            // reach far into the stream, but the bytes between windows are not examined.
            if (!FSearchWholeStream) next += (n - 1) * kWindowSkipStep;
            if (next >= stream.GetSize()) break;
            window = ReadStreamAt(stream, next, kWindowSize);
            found = SearchWindow(stream, next, window);
            // Only the first half of a window holds candidates: the whole-stream
            // search lets windows overlap so that every offset is one.
            next += FSearchWholeStream ? static_cast<int64_t>(kLastCandidate + 1)
                                       : static_cast<int64_t>(window.size());
        }
    }

    FAudioEnd = FFileSize;
    // Has to follow the frame search, because the frame's size sets how far back the vendor text
    // is looked for.
    if (FFrame.Found && !FVBR.Found) SearchVendorAtEnd(stream);

    FExists = FFrame.Found;
    if (FExists) DescribeStream();
}

// Takes effect only after a successful load and only moves the end forward; an equal or later end
// is ignored. Vendor text found with the old end is dropped before the search is repeated.
void TQFDAudioFileMPEGFile::ExcludeTail(TQFDStream& stream, uint64_t audioEnd) {
    if (!FExists || audioEnd >= FAudioEnd) return;
    FAudioEnd = audioEnd;
    if (!FVBR.Found) {
        FVendorID.clear();
        SearchVendorAtEnd(stream);
    }
    DescribeStream();
}

void TQFDAudioFileMPEGFile::DescribeStream() {
    FVersion = std::string(mpeg::kVersionTexts[FFrame.VersionID]) + " (" +
               mpeg::kLayerTexts[FFrame.LayerID] + ")";

    const int encoder = EncoderNumber();
    FProfileName = mpeg::kEncoderNames[static_cast<size_t>(encoder)];
    if (encoder == 3) {
        const std::string& vendor = !FVendorID.empty() ? FVendorID : FVBR.VendorID;
        auto digit = [&](size_t i) {
            return std::isdigit(static_cast<unsigned char>(vendor[i])) != 0;
        };
        // The size test comes first, since the encoder may have been guessed from header bits with
        // no vendor text at all. "LAME3.99" yields "LAME 3.99".
        if (vendor.size() > 7 && digit(4) && vendor[5] == '.' && digit(6) && digit(7))
            FProfileName += " " + vendor.substr(4, 4);
    }

    const double sampleRate = mpeg::SampleRate(FFrame);
    const double coefficient = mpeg::Coefficient(FFrame);
    const uint32_t tableBitrate = mpeg::Bitrate(FFrame);
    if (FVBR.Found && FVBR.Frames > 0) {
        // The average frame without padding gives the rate: 4,180,000 bytes in 10,000 unpadded
        // frames are 418 bytes each, and 418 * 44100 / 144 / 1000 rounds to 128 kbit/s. The
        // duration is 144 * 8 * 10,000 / 44100, about 261 seconds.
        const double bytesPerFrame = double(FVBR.Bytes) / FVBR.Frames - mpeg::PaddingSize(FFrame);
        FBitrate = ClampToU32(RoundHalfEven(bytesPerFrame * sampleRate / coefficient / 1000.0));
        FDuration = ClampToU32(RoundHalfEven(coefficient * FVBR.Frames * 8.0 / sampleRate));
    } else {
        FBitrate = tableBitrate;
        // Measured from the frame actually found, so that zeros or junk skipped in
        // front of it do not count as audio, up to the tags at the end.
        const double audioBytes = double(FAudioEnd) - double(FFrame.StreamPosition);
        // At 128 kbit/s, 3,200,000 audio bytes last 200 seconds. A VBR header with a frame count
        // of 0 also ends up here.
        FDuration = ClampToU32(RoundHalfEven(audioBytes * 8.0 / tableBitrate / 1000.0));
    }
    FSampleRate = mpeg::SampleRate(FFrame);
    FChannels = FFrame.ModeID == 3 ? 1 : 2;
    FBitsPerSample = 16;
}

// Accepts a header if six zero bytes follow it or if another valid header lies exactly one frame
// size further on, as sync bits alone also occur by chance. On success it fills FFrame and FVBR;
// on failure both stay untouched, so the caller can try another window.
bool TQFDAudioFileMPEGFile::SearchWindow(TQFDStream& stream, int64_t windowStart,
                                         std::string_view window) {
    if (window.size() < 4) return false;
    const size_t last = std::min(kLastCandidate, window.size() - 4);
    for (size_t pos = 0; pos <= last; ++pos) {
        // A header starts with 0xFF: the bytes before the next one are passed at once.
        const void* ff = std::memchr(window.data() + pos, 0xFF, last + 1 - pos);
        if (!ff) break;
        pos = static_cast<size_t>(static_cast<const char*>(ff) - window.data());
        const std::string_view header = window.substr(pos, 4);
        if (!mpeg::IsValidHeader(header)) continue;
        TMPEGFrameData frame = mpeg::DecodeHeader(header);
        const uint32_t size = mpeg::FrameSize(frame);
        const bool zeros = pos + 10 <= window.size() && AllZero(window.substr(pos + 4, 6));
        bool accepted = zeros;
        if (!accepted) {
            // The next header may lie beyond the window for long frames.
            const size_t nextPos = pos + size;
            const std::string next =
                nextPos + 4 <= window.size()
                    ? std::string(window.substr(nextPos, 4))
                    : ReadStreamAt(stream, windowStart + static_cast<int64_t>(nextPos), 4);
            accepted = mpeg::IsValidHeader(next);
        }
        if (!accepted) continue;
        frame.Found = true;
        frame.Position = static_cast<int32_t>(pos);
        frame.StreamPosition = windowStart + static_cast<int64_t>(pos);
        frame.Size = static_cast<uint16_t>(size);
        frame.Xing = zeros;
        FFrame = frame;
        ReadVBRHeader(stream, frame.StreamPosition + mpeg::SideInfoOffset(frame));
        return true;
    }
    return false;
}

// Offsets count from the id. Any other id leaves FVBR.Found false, so the stream is described by
// its frame's bit rate.
void TQFDAudioFileMPEGFile::ReadVBRHeader(TQFDStream& stream, int64_t position) {
    const std::string bytes = ReadStreamAt(stream, position, kVBRHeaderSize);
    ByteReader r(bytes);
    const std::string_view id = r.Peek(4);
    if (id == "Xing") {
        FVBR.Found = true;
        FVBR.ID = "Xing";
        r.Seek(8);
        FVBR.Frames = r.U32BE();
        FVBR.Bytes = r.U32BE();
        // Skips the 100-byte seek table and lands on the last byte of the big-endian quality
        // field; the vendor text follows at 120 and ends at 128, the size read.
        r.Seek(119);
        FVBR.Scale = r.U8();
        FVBR.VendorID = std::string(r.Bytes(8));
    } else if (id == "VBRI") {
        FVBR.Found = true;
        FVBR.ID = "VBRI";
        r.Seek(9);
        FVBR.Scale = r.U8();
        // VBRI stores the byte count before the frame count, the reverse of Xing.
        FVBR.Bytes = r.U32BE();
        FVBR.Frames = r.U32BE();
    }
}

void TQFDAudioFileMPEGFile::SearchVendorAtEnd(TQFDStream& stream) {
    // The encoder's last bytes end the audio, in front of any tags.
    const auto size =
        static_cast<int64_t>(std::min<uint64_t>(FAudioEnd, uint64_t(stream.GetSize())));
    const int64_t start = std::max<int64_t>(0, size - static_cast<int64_t>(kWindowSize));
    const std::string tail = ReadStreamAt(stream, start, static_cast<size_t>(size - start));
    const size_t positions = 2 * size_t(FFrame.Size) + 1;
    // Steps backwards one byte at a time, so the text nearest the end wins. With a 417-byte frame,
    // 835 positions are tried, unless the tail is shorter.
    for (size_t k = 0; k < positions; ++k) {
        if (k + 8 > tail.size()) break;
        const std::string_view eight = std::string_view(tail).substr(tail.size() - k - 8, 8);
        if (eight.starts_with("LAME")) {
            FVendorID = std::string(eight);
            return;
        }
        if (eight.starts_with("GOGO")) {
            FVendorID = "GOGO";
            return;
        }
    }
}

// Returns an index into mpeg::kEncoderNames. Without a VBR header it is a guess in which later
// tests override earlier ones, so their order matters: a 128 kbit/s stereo frame with the original
// and protection bits set goes from 3 to 4, and back to 3 if LAME text was found.
int TQFDAudioFileMPEGFile::EncoderNumber() const {
    int encoder = 0;
    if (FVBR.Found) {
        const std::string_view vendor = FVBR.VendorID;
        if (vendor.starts_with("LAME"))
            encoder = 3;
        else if (vendor.starts_with("GOGO") || vendor.starts_with("MPGE"))
            encoder = 5;
        else if (FVBR.ID == "Xing")
            encoder = 1;
        if (FVBR.ID == "VBRI") encoder = 2;
        return encoder;
    }
    const TMPEGFrameData& f = FFrame;
    encoder = (f.OriginalBit && f.ProtectionBit) ? 3 : 2;
    if (mpeg::Bitrate(f) <= 160 && f.ModeID == 0) encoder = 4;
    if (f.CopyrightBit && f.OriginalBit && !f.ProtectionBit) encoder = 1;
    if (f.Xing && f.OriginalBit) encoder = 1;
    if (f.ModeID == 2 && f.ProtectionBit) encoder = 6;
    if (FVendorID.starts_with("GOGO"))
        encoder = 5;
    else if (FVendorID.starts_with("LAME"))
        encoder = 3;
    return encoder;
}

} // namespace zelvic
