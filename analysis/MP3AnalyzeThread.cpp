/*
 * Runs a list of audio files one after another through the checker that fits each extension and
 * gathers the findings into one node per file. A worker thread walks the list and reuses one MPEG
 * checker, whose results are copied out before the next file resets it. A second thread starts
 * that worker, joins it and then signals the end. Only the stop flag, the current index and the
 * current name are guarded for reading during a run; the result lists are not locked, so they are
 * read after the join.
 */
#include "analysis/MP3AnalyzeThread.h"

#include "audiofile/AudioFile.h"
#include "base/Log.h"

#include <exception>
#include <filesystem>

namespace zelvic {

namespace {

// Keeps the dot and folds only ASCII letters, so the locale has no influence: "a.Flac" gives
// ".FLAC". A file named just ".mp3" has no extension for std::filesystem and gives an empty
// string.
std::string UpperExtension(const std::string& fileName) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

// Turns the checker's display text back into a rating. Empty is tested first, as it means no
// verdict was reached; if two configured texts are equal, the better rating wins.
TQualityRating RatingOf(const std::string& text, const TRatingTexts& t) {
    if (text.empty()) return qrNotScanned;
    if (text == t.Good) return qrGood;
    if (text == t.Medium) return qrMedium;
    if (text == t.Poor) return qrPoor;
    if (text == t.Bad) return qrBad;
    return qrNotScanned;
}

} // namespace

TAnalysisKind AnalysisKind(const std::string& fileName) {
    const std::string ext = UpperExtension(fileName);
    if (ext == ".MP3" || ext == ".MP2") return TAnalysisKind::MPEG;
    if (ext == ".FLAC" || ext == ".FLA") return TAnalysisKind::FLAC;
    return TAnalysisKind::None;
}

TMPEGNode AnalyseFile(const std::string& fileName, TMPEGCheckerObject& checker,
                      const TFLACTester* flac, const TRatingTexts& texts, TBitrateItem& item) {
    TMPEGNode node;
    node.Filename = fileName;
    std::string rating;
    try {
        switch (AnalysisKind(fileName)) {
        case TAnalysisKind::FLAC: {
            if (!flac) {
                // Leaving the switch here keeps the rating empty, so the file ends as qrNotScanned
                // rather than bad.
                node.Error = "the FLAC tool (flac) is not installed";
                break;
            }
            TQFDAudioFile af;
            if (!af.LoadFromFile(fileName)) throw std::runtime_error(af.LoadError());
            node.FLACHasID3v2 = af.ID3v2Tag().Exists();
            const TFLACTestResult r = flac->Test(fileName);
            node.HasFLACError = !r.Passed;
            if (r.Passed) {
                rating = texts.Good;
            } else {
                rating = texts.Bad;
                node.FLACError = r.ErrorText.empty() ? "<Undefined>" : r.ErrorText;
                node.FLACState = r.StateText.empty() ? "<Undefined>" : r.StateText;
            }
            break;
        }
        case TAnalysisKind::MPEG: {
            // A non-null item turns on reporting; with null, CheckMPEG returns an empty text. With
            // two or three rates and no VBR header it adds no points for that, so a file can still
            // come back Good and is lowered to Medium below; from four rates on it has already
            // added 100 points.
            rating = checker.CheckMPEG(fileName, &item, false);
            // Variable rates without a header to seek by are a fault worth a look.
            if (checker.IsVBRButNotDetected() && rating == texts.Good) rating = texts.Medium;
            node.Bitrate = static_cast<uint32_t>(checker.CalculatedBitrate());
            node.StartOffset = checker.MPEGStart();
            // A file without frames is never complete, so it is reported as a null file only.
            node.BadLastFrame = !checker.NullFile() && !checker.IsComplete();
            node.SyncErrors = checker.SyncErrors();
            // Uses the same limit of more than three rates at which CheckMPEG penalises undetected
            // VBR.
            node.CBRButVBR = (checker.IsVBRButNotDetected() || checker.IncorrectVBR()) &&
                             item.NumberList().size() > 3;
            node.NullFile = checker.NullFile();
            node.BadAPE = checker.BadAPE();
            node.FileSize = checker.AudioSize();
            node.IllegalStartData = checker.BadLeadingData();
            node.BrokenXINGHeader = checker.BrokenXINGHeader();
            node.VBRFile = checker.IsVBR();
            node.Report = checker.ExtractReport();
            node.IsVBRButNotDetected = checker.IsVBRButNotDetected();
            node.HasLeadingWAVEHeader = checker.HasLeadingWAVEHeader();
            node.IncorrectVBR = checker.IncorrectVBR();
            node.LastFrameOffset = checker.LastFrameOffset();
            for (const TMPEGSyncError& e : checker.SyncErrorList())
                node.SyncErrorOffsets.push_back(e.Offset);
            node.CRCErrorOffsets = checker.CRCErrorList();
            node.SampleRateChangeOffsets = checker.SampleRateChanges();
            node.ChannelModeChangeOffsets = checker.ChannelModeChanges();
            node.OtherBitrateOffsets = checker.OtherRateFrames();
            node.OtherBitrateFrames = checker.OtherRateFrameCount();
            node.VBRWithoutHeaderNote = checker.VBRWithoutHeaderNote();
            node.ID3v2SizeWrong = checker.ID3v2SizeWrong();
            node.ID3v2FramesStart = checker.ID3v2FramesStart();
            node.InfoHeader = checker.FirstFrame().FIsXing && checker.FirstFrame().FIsInfo;
            break;
        }
        case TAnalysisKind::None:
            break;
        }
    } catch (const std::exception& e) {
        node.Error = e.what();
        LogWarning("Analysis of " + fileName + " failed: " + node.Error);
        // A verdict reached before the exception must not survive it; node fields already filled
        // in do stay.
        rating.clear();
    }
    node.Quality = RatingOf(rating, texts);
    return node;
}

TMP3AnalyzeThread::TMP3AnalyzeThread(std::vector<std::string> files, TRatingTexts texts,
                                     std::optional<TFLACTester> flac, TAnalyzeCallbacks callbacks)
    : FFileList(std::move(files)), FTexts(std::move(texts)), FFLAC(std::move(flac)),
      FCallbacks(std::move(callbacks)) {}

TMP3AnalyzeThread::~TMP3AnalyzeThread() {
    // Without the stop request the join would last for all remaining files; this way it lasts for
    // the current one at most.
    Terminate();
    WaitFor();
}

void TMP3AnalyzeThread::Start() {
    if (!FThread.joinable()) FThread = std::thread([this] { Execute(); });
}

void TMP3AnalyzeThread::WaitFor() {
    if (FThread.joinable()) FThread.join();
}

std::string TMP3AnalyzeThread::ActiveFilename() const {
    const std::lock_guard lock(FNameLock);
    return FActiveFilename;
}

void TMP3AnalyzeThread::Execute() {
    TMPEGCheckerObject checker(FTexts);
    for (size_t i = 0; i < FFileList.size() && !FTerminated; ++i) {
        FIterator = i;
        {
            // The lock ends before Progress is called, so that callback may itself call
            // ActiveFilename without deadlocking.
            const std::lock_guard lock(FNameLock);
            FActiveFilename = FFileList[i];
        }
        if (FCallbacks.Progress) FCallbacks.Progress(i, FFileList.size(), FFileList[i]);
        TBitrateItem item;
        TMPEGAnalyzeItem result{
            AnalyseFile(FFileList[i], checker, FFLAC ? &*FFLAC : nullptr, FTexts, item)};
        if (AnalysisKind(FFileList[i]) == TAnalysisKind::MPEG) {
            // The size before the push is the index the item will get: for FLAC, MP3, MP3 the two
            // MP3 files get 0 and 1. A failed MPEG file also adds its item.
            result.Item.BRCIndex = static_cast<int>(FBRFilesList.size());
            FBRFilesList.push_back(std::move(item));
        }
        FResultList.push_back(std::move(result));
        // The node refers into FResultList, which may reallocate at the next push, so a callback
        // must copy what it keeps.
        if (FCallbacks.Result) FCallbacks.Result(i, FResultList.back().Item);
    }
}

TMP3AnalyzeWaitThread::TMP3AnalyzeWaitThread(std::vector<std::string> files, TRatingTexts texts,
                                             std::optional<TFLACTester> flac,
                                             TAnalyzeCallbacks callbacks,
                                             std::function<void()> finished)
    : FIteratorMax(files.size()), FFinished(std::move(finished)) {
    // Built in the body because FAnalyzeThread is declared before FIteratorMax: in the initializer
    // list the files would be moved away before they were counted.
    FAnalyzeThread = std::make_unique<TMP3AnalyzeThread>(std::move(files), std::move(texts),
                                                         std::move(flac), std::move(callbacks));
}

TMP3AnalyzeWaitThread::~TMP3AnalyzeWaitThread() {
    // Stops the inner run, then joins the outer thread, which still uses FAnalyzeThread and
    // FFinished.
    FAnalyzeThread->Terminate();
    WaitFor();
}

void TMP3AnalyzeWaitThread::Start() {
    if (FThread.joinable()) return;
    FThread = std::thread([this] {
        FAnalyzeThread->Start();
        FAnalyzeThread->WaitFor();
        // Also called after a terminated run. It runs on this waiting thread, so it must not call
        // WaitFor, which would join the thread to itself.
        if (FFinished) FFinished();
    });
}

void TMP3AnalyzeWaitThread::WaitFor() {
    if (FThread.joinable()) FThread.join();
}

} // namespace zelvic
