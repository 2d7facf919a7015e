#pragma once

#include "engine/EncodeParams.h"
#include "engine/LoudnessMeter.h"
#include "engine/OutputVerifier.h"
#include "engine/RunControl.h"
#include "engine/ToolFileList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelvic {

// Copies the tags of source into output while the output is still in the work folder
// and returns what the output's format could not hold (listed in TagsNotHeld). Called
// on the encode thread; whatever it throws is logged, listed in TagFailures and does
// not fail the file.
using TTagTransferHook =
    std::function<std::vector<std::string>(const std::string& source, const std::string& output)>;

// What the file being converted has reached; written by the thread that converts.
struct TConvertProgress {
    TEncoderOperation Operation = eoUndefined;
    int CurrentFile = 0;
    int Percent = 0;
    std::string CurrentPosition;
    std::string TrackLength;
    int ActiveSplitFile = 0;
    std::string EncodedFileName;
};

// What one file's turn left besides its output: the error lines, the reasons by
// source, the tags that did not arrive, the audio's loudness and the turn's time.
struct TFileResult {
    std::vector<std::string> Errors;
    TEncoderErrorList ErrorItems;
    TEncoderErrorList TagFailures;
    TEncoderErrorList TagsNotHeld;
    std::unique_ptr<TLoudnessMeter> Loudness; // with LoudnessGain
    double Seconds = 0;

    // The error list names the source itself: the private copy's name would mean
    // nothing to the user and is gone by the time the list is shown.
    void Fail(const std::string& source, const std::string& listText, const std::string& item);
};

// Converts one entry of a run into the run's work folder: recognises the source,
// copies it privately, decodes it into the format's encoder, checks the output and
// transfers the tags. Sources are only ever read. Each file's turn is one call of
// Convert; an object converts one file at a time.
class TFileConverter {
  public:
    using TLogSink = std::function<void(const std::string&)>;
    using TReport = std::function<void()>;

    // job, control and progress must outlive the object. report is called whenever
    // a phase starts or the whole percentage changes.
    TFileConverter(const TEncodeParams& job, std::string workFolder, TRunControl& control,
                   TConvertProgress& progress, TLogSink log, TReport report,
                   TTagTransferHook tagTransfer);
    ~TFileConverter();
    TFileConverter(const TFileConverter&) = delete;
    TFileConverter& operator=(const TFileConverter&) = delete;

    // Converts entry, the index-th of the run's list, and sets its OldFilename,
    // Modified and CopyOriginalContents. False when the run was stopped before the
    // file's turn began (result is then untouched).
    bool Convert(std::size_t index, TFileListItemEx& entry, TFileResult& result);

  private:
    void ConvertEntry(std::size_t index, TFileListItemEx& entry);
    void EncodeFile(TFileListItemEx& entry);
    bool RecogniseSource();
    bool MakePrivateCopy(const std::string& copy);
    bool StartEncoder();
    // The steps of one file's encoding; false when the file failed.
    bool PumpSamples();
    bool WriteToWMAEncoder(const std::uint8_t* data, std::uint32_t got);
    bool EncoderStillRunning();
    bool FinishEncoding(bool ok);
    // Decodes the finished output and compares it with what was fed; a mismatch fails
    // the file and removes the output.
    bool VerifyOutput();
    // False when the run was stopped before the tags could be carried.
    bool TransferTags(const TFileListItemEx& entry);
    void FreeStream();

    void WriteLog(const std::string& text) { FLog(text); }
    void Report() {
        if (FReport) FReport();
    }
    void AddErrorItem(const std::string& text);
    void FailFile(const std::string& listText, const std::string& item, const std::string& log);
    void EncoderFailed(std::string listText, std::string item, const std::string& log);
    void StreamFailed(int code);

    const TEncodeParams& FEncodeParams;
    std::string FLocalFolder;
    bool FFolderWasFull = false; // the work folder's file system ran full during the pump
    TRunControl& FControl;
    TConvertProgress& FProgress;
    TLogSink FLog;
    TReport FReport;
    TTagTransferHook FTagTransfer;

    // The current file's turn.
    TFileResult* FResult = nullptr;
    std::string FSourceFile;
    std::string FOrgSourceName;
    std::string FEncoderString;
    std::uint32_t FChan = 0;
    std::uint32_t FEncodingChannel = 0;
    std::uint64_t FPos = 0;
    TFedPcm FFed; // what the encoder of the current file was fed
};

// The decoding library's texts for the codes a source stream fails with; empty for
// codes without a text.
std::string StreamErrorText(int code);

} // namespace zelvic
