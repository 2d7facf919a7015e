#pragma once

#include "analysis/MPEGFrame.h"
#include "analysis/MPEGInfoClass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelvic {

class TQFDAudioFile;
class TPageAhead;

enum TQualityRating : uint8_t { qrNotScanned = 0, qrGood = 1, qrMedium = 2, qrPoor = 3, qrBad = 4 };

// The result of one analysed file, as the analysis window and the command line show it.
struct TMPEGNode {
    TQualityRating Quality = qrNotScanned;
    std::string Filename;
    std::string Report;
    bool IllegalStartData = false;
    bool CBRButVBR = false;
    uint64_t SyncErrors = 0;
    bool BadLastFrame = false;
    int BRCIndex = -1;
    bool BadAPICTags = false;
    uint64_t StartOffset = 0;
    uint32_t Bitrate = 0;
    bool NullFile = false;
    bool BadAPE = false;
    uint64_t FileSize = 0;
    bool BrokenXINGHeader = false;
    bool VBRFile = false;
    bool FLACHasID3v2 = false;
    std::string FLACError;
    std::string FLACState;
    bool HasFLACError = false;
    bool IsVBRButNotDetected = false;
    // Beyond the window's needs: why a file could not be analysed at all, and
    // where the first damage lies (offsets of the bad stretches).
    std::string Error;
    bool HasLeadingWAVEHeader = false;
    bool IncorrectVBR = false;
    std::vector<uint64_t> SyncErrorOffsets;
    std::vector<uint64_t> CRCErrorOffsets;
    uint64_t LastFrameOffset = 0;
    std::vector<uint64_t> SampleRateChangeOffsets;
    std::vector<uint64_t> ChannelModeChangeOffsets;
    // Frames at another bit rate in an otherwise CBR stream (the first ones
    // listed) and how many.
    std::vector<uint64_t> OtherBitrateOffsets;
    uint64_t OtherBitrateFrames = 0;
    bool VBRWithoutHeaderNote = false; // Layer I/II: usual, not damage
    bool ID3v2SizeWrong = false;
    uint64_t ID3v2FramesStart = 0;
    bool InfoHeader = false; // the VBR header is an Info header (CBR)
};

// Frames at one bit rate.
struct TNumberItem {
    int Number = 0; // kbit/s
    int Count = 0;
    // Count as a percentage of max, "%.2f"; "0" when max is 0.
    std::string PercentOf(int max) const;
    double PercentOfAsDouble(int max) const;
};

// The bit-rate distribution of one file.
class TBitrateItem {
  public:
    std::vector<TNumberItem>& NumberList() { return FNumberList; }
    const std::vector<TNumberItem>& NumberList() const { return FNumberList; }

  private:
    std::vector<TNumberItem> FNumberList;
};

// The four rating texts in the active language.
struct TRatingTexts {
    std::string Good = "Good";
    std::string Medium = "Medium";
    std::string Poor = "Poor";
    std::string Bad = "Bad";
};

// One synchronisation error: where the bad stretch starts.
struct TMPEGSyncError {
    uint64_t Offset = 0;
    uint64_t SyncNo = 0;
    std::string Score;
};

// Checks MPEG audio files for damage: junk in front of the first frame, lost
// synchronisation between frames, a truncated last frame, a VBR header that
// disagrees with the stream. Builds an XML report per file. One instance serves
// a whole run; each CheckMPEG starts afresh. The file is read through a memory
// map, so the scan costs no system call per frame.
class TMPEGCheckerObject {
  public:
    explicit TMPEGCheckerObject(TRatingTexts texts = {});
    virtual ~TMPEGCheckerObject();
    TMPEGCheckerObject(const TMPEGCheckerObject&) = delete;
    TMPEGCheckerObject& operator=(const TMPEGCheckerObject&) = delete;

    // Checks the file. With a bit-rate item the full report is written and the
    // rating text returned; without one only the frame scan runs and the
    // result is empty. Throws std::runtime_error when the file cannot be read.
    std::string CheckMPEG(const std::string& fileName, TBitrateItem* item, bool badPictures);
    // The report lines joined with CR LF, closed by "</Analysis>".
    std::string ExtractReport() const;
    void GetLogData(std::vector<std::string>& lines);
    // The last frame ends where the audio data ends (it is not cut short).
    bool IsComplete() const;

    uint64_t AudioSize() const { return FMPEGSize; }
    int64_t SyncsRead() const { return FSyncsRead; }
    bool IsMPEG1() const { return FDetectedVersion == "MPEG 1"; }
    int MPEGVersion() const { return FFirstFrame.FMPEGVersion; }
    int MPEGLayer() const { return FFirstFrame.FMPEGLayer; }

    bool NullFile() const { return FNullFile; }
    uint64_t MPEGStart() const { return FMPEGStart; }
    bool HasLeadingWAVEHeader() const { return FHasLeadingWAVEHeader; }
    uint64_t LeadingBytes() const { return FLeadingBytes; }
    uint64_t SyncErrors() const { return FMPEGSyncErrors; }
    int CalculatedBitrate() const { return FCalculatedBitrate; }
    bool BadLeadingData() const { return FBadLeadingData; }
    bool IsVBRButNotDetected() const { return FIsVBRButNotDetected; }
    bool IncorrectVBR() const { return FIncorrectVBR; }
    bool BadAPE() const { return FBadAPE; }
    bool BrokenXINGHeader() const { return FBrokenXINGHeader; }
    uint64_t XINGEnd() const { return FXingEnd; }
    uint32_t XingExpectedOffset() const { return FXingExpectedOffset; }
    bool IsVBR() const { return FIsVBR; }
    bool HasID3v2() const { return FHasID3v2; }
    int ErrorScore() const { return FMPEGErrorScore; }
    TQualityRating Rating() const;
    const std::vector<TMPEGSyncError>& SyncErrorList() const { return FSyncErrorList; }
    // Frames whose CRC does not match what it protects.
    const std::vector<uint64_t>& CRCErrorList() const { return FCRCErrorList; }
    // Where frames of another sample rate or channel count begin.
    const std::vector<uint64_t>& SampleRateChanges() const { return FRateChanges; }
    const std::vector<uint64_t>& ChannelModeChanges() const { return FChannelChanges; }
    // Frames at another bit rate in a stream that is otherwise CBR (the first
    // kMaxListedFrames of them), and how many there are.
    const std::vector<uint64_t>& OtherRateFrames() const { return FOtherRateFrames; }
    uint64_t OtherRateFrameCount() const { return FOtherRateCount; }
    static constexpr size_t kMaxListedFrames = 1000;
    // Layer I and II streams vary their rates without a VBR header by custom.
    bool VBRWithoutHeaderNote() const { return FVBRNote; }
    // The ID3v2 tag's size reaches into the frames; they begin at
    // ID3v2FramesStart.
    bool ID3v2SizeWrong() const { return FID3v2SizeWrong; }
    uint64_t ID3v2FramesStart() const { return FID3v2FramesStart; }
    // The encoder as the stream names it ("LAME 3.100"), empty when it does not.
    const std::string& EncoderName() const { return FEncoderName; }
    // Audio frames found (the VBR header frame not counted).
    uint64_t AudioFrames() const { return FAudioFrames; }
    uint64_t LastFrameOffset() const { return FLastFrameOffset; }
    const TMPEGFrame& FirstFrame() const { return FFirstFrame; }
    const TMPEGInfoClass& MPEGInfo() const { return FMPEGInfoClass; }

    // Streams at least this long are scanned in two stretches side by side when
    // the machine has a second core; 0 scans every stream in one.
    void SetSplitSize(uint64_t bytes) { FSplitSize = bytes; }
    static constexpr uint64_t kDefaultSplitSize = uint64_t(16) << 20;
    // How the last scan ran: in one stretch, in two joined, or in two where the
    // first did not meet the second and went on alone.
    enum class TScanSplit { None, Joined, Rescanned };
    TScanSplit LastSplit() const { return FLastSplit; }

  private:
    void StartReport();
    void Add(std::string line) { FReportLog.push_back(std::move(line)); }
    // A list of byte offsets: <list><item><Position>N</Position></item>...</list>.
    void AddPositions(const char* list, const char* item, const std::vector<uint64_t>& offsets);
    void CheckLeadingData(std::string_view data, uint64_t firstFrame);
    void CheckVBRHeader(const TQFDAudioFile& af);
    // How many audio frames have each bit rate (in kbit/s; MPEG goes up to 448),
    // and their sum, to give the average up to any frame.
    struct TRateCounts {
        // Free format goes up to 640.
        static constexpr uint32_t kMaxKbps = 640;
        std::array<uint64_t, kMaxKbps + 1> Frames{};
        uint64_t Rated = 0;
        uint64_t KbpsSum = 0;
        void Add(uint32_t kbps) {
            ++Frames[std::min(kbps, kMaxKbps)];
            ++Rated;
            KbpsSum += kbps;
        }
        void Add(const TRateCounts& other);
    };
    // What one stretch of the frame scan found. A long stream is scanned in two
    // stretches side by side; the second is joined to the first when the first
    // arrives at the frame where the second began.
    struct TScanPart {
        // A loss of sync and what was known when it happened, to report it once
        // the stretches before it are known too.
        struct TSyncLoss {
            uint64_t Position;
            int64_t SyncsRead;
            uint64_t KbpsSum;
            uint64_t Rated;
        };
        uint64_t Position = 0;
        bool Stuck = false; // a frame of length 0 ends the scan where it is
        // The stream the frames belong to: a frame of another sample rate or
        // channel count begins a new one, which is reported where it begins.
        TMPEGVersion Version = verMPEG_Reserved;
        TMPEGLayer Layer = layReserved;
        uint32_t SampleRate = 0;
        bool Mono = false;
        std::vector<uint64_t> RateChanges;
        std::vector<uint64_t> ChannelChanges;
        std::vector<uint64_t> OtherRateFrames;
        bool FirstPending = true;
        bool SeenValid = false;
        bool InBadStretch = false;
        TMPEGFrame Frame;
        TRateCounts Rates;
        std::vector<TSyncLoss> SyncLosses;
        std::vector<uint64_t> CRCErrors;
        int64_t SyncsRead = 0;
        uint64_t AudioFrames = 0;
        uint64_t FrameBytes = 0;
        bool HasLastFrame = false;
        uint64_t LastFrameOffset = 0;
        uint64_t LastFrameEnd = 0;
    };
    void ScanFrames(std::string_view data, uint32_t durationLimit, bool streamed);
    // Scans from part.Position until stop, or only to the stream's first frame.
    void ScanPart(std::string_view data, TScanPart& part, uint64_t stop, bool untilFirstFrame,
                  TPageAhead* ahead);
    // A frame at or behind from that starts a run of frames like the first
    // frame, where a second stretch can begin; 0 when there is none near.
    uint64_t FindResumePoint(std::string_view data, uint64_t from) const;
    static void JoinParts(TScanPart& head, TScanPart& tail);
    // A frame at another bit rate than kbps: the rate free format frames have
    // is not in the header, it is taken from the first frames' distance.
    void ApplyFreeFormat(TMPEGFrame& frame) const;
    void FindFreeFormatLength(std::string_view data);
    // The frame is followed by count frames of its stream, or by the end of the
    // audio data: a sync word that turns up by chance is not.
    bool Chains(std::string_view data, const TMPEGFrame& frame, int count) const;
    // Where the frames in front of the first frame begin when they chain up to
    // it; firstFrame itself when none do.
    uint64_t FramesBefore(std::string_view data, uint64_t firstFrame) const;
    void FindOtherRateFrames(std::string_view data);
    void FindEncoderName(std::string_view data);
    void CheckXingCounts();
    void WriteOverview(const std::string& fileName, const TQFDAudioFile& af);
    void WriteMPEGOverview();
    void WriteBitrateDistribution(TBitrateItem& item);
    void WriteSummary(bool badPictures);
    void AddSyncError(const TScanPart::TSyncLoss& loss, uint32_t durationLimit);

    TRatingTexts FTexts;
    // Short files are read into this, kept for the next file.
    std::unique_ptr<char[]> FReadBuffer;
    size_t FReadCapacity = 0;
    uint64_t FSplitSize = kDefaultSplitSize;
    TScanSplit FLastSplit = TScanSplit::None;
    std::vector<TNumberItem> FNumberList;
    TRateCounts FRates; // of every audio frame scanned
    std::vector<std::string> FReportLog;
    std::vector<TMPEGSyncError> FSyncErrorList;
    std::vector<uint64_t> FCRCErrorList;
    std::vector<uint64_t> FRateChanges;
    std::vector<uint64_t> FChannelChanges;
    std::vector<uint64_t> FOtherRateFrames;
    uint64_t FOtherRateCount = 0;
    // Frames at another rate than this are listed while scanning (0: none are).
    uint32_t FListRatesOtherThan = 0;
    // Bytes of a free format frame without padding, and its bit rate.
    uint64_t FFreeLength = 0;
    uint32_t FFreeKbps = 0;
    bool FVBRNote = false;
    std::string FEncoderName;
    size_t FEncoderLine = 0;
    bool FID3v2SizeWrong = false;
    uint64_t FID3v2FramesStart = 0;
    TMPEGInfoClass FMPEGInfoClass;
    TMPEGFrame FFirstFrame;
    bool FIncorrectVBR = false;
    bool FIsVBRButNotDetected = false;
    bool FNullFile = false;
    std::string FDetectedVersion;
    uint64_t FFileSize = 0;
    uint64_t FMPEGStart = 0, FMPEGEnd = 0, FMPEGSize = 0;
    uint64_t FFirstFrameOffset = 0;
    bool FHasLeadingWAVEHeader = false;
    uint64_t FLeadingWAVESize = 0;
    int FMPEGErrorScore = 0;
    uint64_t FMPEGSyncErrors = 0;
    bool FBrokenXINGHeader = false;
    int64_t FSyncsRead = 0;
    int FCalculatedBitrate = 0;
    bool FBadLeadingData = false;
    uint64_t FLeadingBytes = 0;
    bool FReportingOn = false;
    bool FBadAPE = false;
    uint64_t FXingEnd = 0;
    uint32_t FXingExpectedOffset = 0;
    bool FIsVBR = false;
    bool FHasID3v2 = false;
    bool FFrameFound = false;
    // The last frame the scan accepted, and where it ends.
    uint64_t FLastFrameOffset = 0;
    uint64_t FLastFrameEnd = 0;
    bool FHasLastFrame = false;
    // Audio frames behind the Xing frame, to hold its counts against.
    uint64_t FAudioFrames = 0;
    uint64_t FFrameBytes = 0;
};

} // namespace zelvic
