/*
 * Converts one source at a time into an output in the work folder. Convert runs a turn: the source
 * is probed and copied, the copy is decoded through BASS and pumped to an encoder, and the output
 * is closed, verified if the job asks for it, and given its tags. FChan is the decoding stream
 * that the pump and the encoder share, and FProgress carries the phase and percentage to the
 * report. Failures are collected through FResult, which is set only during a turn, so the inner
 * steps depend on being called from Convert.
 */
#include "engine/FileConverter.h"

#include "app/ACGlobal.h"
#include "app/ShellWords.h"
#include "base/Ascii.h"
#include "base/FileIO.h"
#include "engine/EncoderCommand.h"
#include "engine/OutputNaming.h"
#include "engine/bass/Bass.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace zelvic {

namespace fs = std::filesystem;

namespace {

// One pass is short, so that a pause or stop is noticed soon: 16-bit stereo at 44100 Hz is 176400
// bytes a second, which makes 20000 bytes about 0.11 seconds of sound.
constexpr DWORD kPassBytes = 20000;
// How often the pump looks at the room left in the work folder (in passes).
constexpr unsigned kSpaceCheckPasses = 4;
constexpr DWORD kFlagWaveFile = 0x80000040; // UTF-16 name, write a WAV file
constexpr DWORD kFlagProcess = 0x80040000;  // UTF-16 name, ends with the stream
constexpr DWORD kFlagUnicode = 0x80000000;

// Minutes are not carried into hours, so 3725 seconds give "62:05". A negative length, which BASS
// returns for an error, shows as "00:00".
std::string MinutesSeconds(double seconds) {
    // Halves to the even neighbour, as every rounding of the program.
    const long total = std::lrint(seconds < 0 ? 0 : seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%.2ld:%.2ld", total / 60, total % 60);
    return text;
}

// The PCM format an external encoder is fed: 0 keeps the source's.
void EncoderInputFormat(const TEncoderFormat& f, DWORD rate, DWORD chans, DWORD& outRate,
                        DWORD& outChans) {
    // With a limit of 2 channels, a source with 6 is reduced to 2, while a stereo one gives 0 and
    // stays as it is. A limit of 0 means none.
    outChans = f.MaxChannels && chans > f.MaxChannels ? f.MaxChannels : 0;
    outRate = 0;
    if (f.Rates[0] == 0 || std::find(f.Rates.begin(), f.Rates.end(), rate) != f.Rates.end()) return;
    // The list must be in ascending order: the first rate not below the source's wins, and the
    // last one serves sources above them all. With 32000, 44100 and 48000, a source at 37800 gets
    // 44100 and one at 96000 gets 48000.
    outRate = f.FallbackRates.back();
    for (const std::uint32_t r : f.FallbackRates)
        if (r >= rate) {
            outRate = r;
            break;
        }
}

// An unknown mode is written by no kind, so the answer is false for each of them.
bool WrittenBy(TEncoderMode mode, TEncoderKind kind) {
    const TEncoderFormat* f = FindEncoderFormat(mode);
    return f && f->Encoder == kind;
}

// Whether folder's file system has as good as no room left. Encoders write into the
// work folder and say little about why they failed; this names the likely cause.
bool ShortOfSpace(const std::string& folder) {
    struct statvfs vs {};
    // If the file system cannot be asked, no shortage is claimed, and the error keeps its plain
    // text.
    if (::statvfs(folder.c_str(), &vs) != 0) return false;
    // The blocks kept for the administrator are free to root alone.
    const auto blocks = ::geteuid() == 0 ? vs.f_bfree : vs.f_bavail;
    // The product is taken in the wide type so that large disks do not overflow it. With 4096-byte
    // blocks, 63 free blocks count as short and 64 do not.
    return static_cast<unsigned long long>(blocks) * vs.f_frsize < 256 * 1024;
}

// Deletes the private copy of a source however the file's turn ends.
struct TCopyGuard {
    // Set before the copying begins, so that a copy broken off halfway is deleted too; while it is
    // empty the destructor does nothing.
    std::string Name;
    ~TCopyGuard() {
        std::error_code ec;
        if (!Name.empty()) fs::remove(Name, ec);
    }
};

} // namespace

void TFileResult::Fail(const std::string& source, const std::string& listText,
                       const std::string& item) {
    // The list text gets the source appended, while the item already carries it as a field.
    // Callers therefore end the first with a full stop and leave it off the second.
    Errors.push_back(listText + " File: " + source);
    ErrorItems.push_back({source, item});
}

TFileConverter::TFileConverter(const TEncodeParams& job, std::string workFolder,
                               TRunControl& control, TConvertProgress& progress, TLogSink log,
                               TReport report, TTagTransferHook tagTransfer)
    : FEncodeParams(job), FLocalFolder(std::move(workFolder)), FControl(control),
      FProgress(progress), FLog(std::move(log)), FReport(std::move(report)),
      FTagTransfer(std::move(tagTransfer)) {}

TFileConverter::~TFileConverter() {
    FreeStream();
}

void TFileConverter::FreeStream() {
    // Clearing FChan makes a second call do nothing. The end of the turn relies on that, since the
    // stream has often been freed by then.
    if (FChan) BASS_StreamFree(FChan);
    FChan = 0;
}

// False means that the turn never began and the caller should take no more files. After that point
// the result is true even for a failed file; entry.Modified and result tell how it went.
bool TFileConverter::Convert(std::size_t i, TFileListItemEx& entry, TFileResult& result) {
    WriteLog("Processing file: " + std::to_string(i + 1));
    // A stop can arrive during the pause, so the flag is tested after the wait and not before it.
    FControl.WaitIfPaused();
    if (FControl.Terminated()) return false;
    FResult = &result;
    // Whatever ends the turn, the decoder's stream goes with it.
    struct TTurnEnd {
        TFileConverter& Converter;
        ~TTurnEnd() {
            Converter.FreeStream();
            Converter.FResult = nullptr;
        }
    } turnEnd{*this};
    const auto turn = std::chrono::steady_clock::now();
    ConvertEntry(i, entry);
    // An output without its tags is not finished: a stop here discards it.
    if (!TransferTags(entry)) entry.Modified = false;
    // The span covers the tags as well as any pause within the turn; the steady clock keeps a
    // change of the system time out of it.
    result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - turn).count();
    return true;
}

void TFileConverter::AddErrorItem(const std::string& text) {
    FResult->ErrorItems.push_back({FOrgSourceName, text});
}

void TFileConverter::FailFile(const std::string& listText, const std::string& item,
                              const std::string& log) {
    // Messages name FOrgSourceName because FSourceFile is the private copy while encoding, a name
    // the user has never seen.
    FResult->Fail(FOrgSourceName, listText, item);
    WriteLog(log);
}

void TFileConverter::EncoderFailed(std::string listText, std::string item, const std::string& log) {
    // The flag from the pump comes first: by now the encoder may have removed its partial file,
    // and the folder would look roomy again.
    if (FFolderWasFull || ShortOfSpace(FLocalFolder)) {
        const std::string cause = ": no space left on device in the work folder";
        // The full stop moves behind the cause: "The encoder is not running." becomes "The encoder
        // is not running: no space left on device in the work folder."
        if (!listText.empty() && listText.back() == '.') listText.pop_back();
        listText += cause + ".";
        item += cause;
    }
    FailFile(listText, item, log);
}

void TFileConverter::StreamFailed(int code) {
    WriteLog("Unable to create source stream. File: " + FSourceFile);
    FResult->Errors.push_back("Unable to create source stream. File: " + FOrgSourceName);
    // What is wrong with the file, when the decoder knows, says more than the code.
    const std::string detail = BASS_ErrorGetDetail();
    // A detail such as "bad header" becomes "Bad header." and replaces the text for the code. If
    // neither gives a text, Errors gets no second line, but an item for the file is still added.
    std::string text = StreamErrorText(code);
    if (!detail.empty()) text = static_cast<char>(std::toupper(detail[0])) + detail.substr(1) + ".";
    if (!text.empty()) {
        FResult->Errors.push_back(text);
        WriteLog("EncodeError: " + text);
    }
    // A source that cannot be opened says why, in the words of zelvic info.
    std::string item = detail.empty() ? text : detail;
    if (code == BASS_ERROR_FILEOPEN)
        if (const auto why = FileReadProblem(FOrgSourceName); !why.empty()) item = why;
    AddErrorItem(item);
}

// The source itself is opened read-only and recognised before anything is copied:
// junk or a file that cannot be read costs no copy.
bool TFileConverter::RecogniseSource() {
    const HSTREAM probe =
        BASS_StreamCreateFile(false, FOrgSourceName, 0, 0, BASS_STREAM_DECODE | kFlagUnicode);
    if (probe) {
        BASS_StreamFree(probe);
        return true;
    }
    // The code belongs to the latest BASS call of this thread, so it is fetched before another
    // call can replace it.
    StreamFailed(BASS_ErrorGetCode());
    return false;
}

bool TFileConverter::MakePrivateCopy(const std::string& copy) {
    // The copy reports through this variable how it was made; it serves the log line alone.
    TCopyWay way = TCopyWay::ReadWrite;
    const TFileStatus copied = CopyToNewFile(FOrgSourceName, copy, &way);
    if (copied) {
        WriteLog(way == TCopyWay::Reflink    ? "Private copy: a reflink"
                 : way == TCopyWay::InKernel ? "Private copy: copied in the kernel"
                                             : "Private copy: read and written");
        return true;
    }
    // Not the source's fault, most of the time: say what stopped the copy.
    const std::string text = "Unable to copy the source into the work folder: " + copied.Cause;
    WriteLog(text);
    FResult->Fail(FOrgSourceName, text + ".", text);
    return false;
}

void TFileConverter::ConvertEntry(std::size_t i, TFileListItemEx& entry) {
    const std::string ext = TEncodingHelpers::GetFileExtByType(FEncodeParams.EncoderMode);
    FProgress.Operation = eoTranscoding;
    FProgress.CurrentFile = static_cast<int>(i);

    // FSourceFile names the user's file here, the private copy during EncodeFile and the user's
    // file again at the end.
    FSourceFile = entry.Filename;
    char head[64];
    std::snprintf(head, sizeof head, ", index: %d", static_cast<int>(i));
    WriteLog("source: " + FSourceFile + head);
    WriteLog("SourceContainsUnicode");

    // The output is named by a new GUID, so the source's own name does not enter the encoder's
    // command line.
    std::string dest = FLocalFolder + TACGlobal::GetNewGUID() + ext;
    WriteLog("DestFile(1): " + dest);
    WriteLog("DestFile(2): " + dest);
    WriteLog("DestFile(3): " + dest);
    if (NameTaken(dest)) {
        WriteLog("DestFile exists");
        dest = GetUniqueFilename(FLocalFolder, fs::path(dest).filename().string(), "", ext);
    }
    WriteLog("DestFile(4): " + dest);

    const std::string sourceExt = fs::path(FSourceFile).extension().string();
    // True when source and output have the same extension in any letter case, as for "A.MP3"
    // converted to ".mp3".
    entry.CopyOriginalContents = text::LowerAscii(sourceExt) == ext;
    // Set before the first step that can fail, since the tag step reads it after every outcome.
    entry.OldFilename = dest;

    WriteLog("Before get encoder string");
    // For an encoder program this is only text for the log, but for Wave and WMA it is the bare
    // output path, which StartEncoder opens.
    FEncoderString =
        GetEncoderString(FEncodeParams, dest, [this](const std::string& line) { WriteLog(line); });
    WriteLog("After get encoder string");
    WriteLog("CmdLine: " + FEncoderString);

    FOrgSourceName = FSourceFile;
    WriteLog("OrgSourceName: " + FOrgSourceName);
    // The entry counts as failed from here on; only EncodeFile can set the flag, after the output
    // is finished and verified.
    entry.Modified = false;
    // The copy lives in the work folder, so that it goes with it.
    TCopyGuard copy;
    bool ready = RecogniseSource();
    if (ready) {
        copy.Name = FLocalFolder + TACGlobal::GetNewGUID() + sourceExt;
        ready = MakePrivateCopy(copy.Name);
    }
    if (ready) {
        FSourceFile = copy.Name;
        WriteLog("NewSourceName: " + FOrgSourceName);
        WriteLog("-->Start to encode file");
        FProgress.EncodedFileName = dest;
        EncodeFile(entry);
        WriteLog("-->End of encode file: " + FProgress.EncodedFileName);
        WriteLog("Delete temp sourcefile: " + copy.Name);
    }
    // The copy is removed here, ahead of the guard, so that a failure can be logged. remove also
    // returns false for a file that is not there, hence the separate look at the error code.
    std::error_code removeError;
    if (!copy.Name.empty() && !fs::remove(copy.Name, removeError) && removeError)
        WriteLog("Could not delete the private copy (it goes with the work folder): " +
                 removeError.message());
    FSourceFile = FOrgSourceName;
}

// Gets the encoder ready for the stream in FChan and leaves its handle in FEncodingChannel, with 0
// for a failure. Wave and WMA are written within the process, the other formats by a program that
// reads from a pipe.
bool TFileConverter::StartEncoder() {
    const TEncoderMode mode = FEncodeParams.EncoderMode;
    if (WrittenBy(mode, TEncoderKind::WaveWriter)) {
        FEncodingChannel = BASS_Encode_Start(FChan, FEncoderString, kFlagWaveFile);
    } else if (WrittenBy(mode, TEncoderKind::WMAWriter)) {
        const auto& w = FEncodeParams.WMAEncodeParams;
        // A constant bitrate of 128 is passed as 128000, while the variable bitrate setting goes
        // through as it stands.
        const DWORD bitrate =
            w.IsCBR ? static_cast<DWORD>(w.CBRBitrate) * 1000 : static_cast<DWORD>(w.VBRBitrate);
        FEncodingChannel =
            BASS_WMA_EncodeOpenFile(static_cast<DWORD>(w.Frequency), static_cast<DWORD>(w.Channels),
                                    kFlagUnicode, bitrate, FEncoderString);
        // The encoder converts the source's PCM to the chosen format; one it cannot
        // convert would be written as noise.
        BASS_CHANNELINFO info;
        if (FEncodingChannel &&
            (!BASS_ChannelGetInfo(FChan, &info) ||
             !BASS_WMA_EncodeSetInput(FEncodingChannel, info.freq, info.chans))) {
            WriteLog("The WMA encoder cannot take this source's format");
            // The handle is closed before the file it had opened is deleted, and clearing it makes
            // the function return false.
            BASS_WMA_EncodeClose(FEncodingChannel);
            std::error_code ec;
            fs::remove(FEncoderString, ec);
            FEncodingChannel = 0;
        }
    } else {
        // Built anew from the job because FEncoderString holds only the display text, which could
        // not be split back into arguments reliably.
        const TEncoderCommand cmd = BuildEncoderCommand(FEncodeParams, FProgress.EncodedFileName);
        if (!cmd.Ok() || cmd.Argv.empty()) {
            if (!cmd.Ok()) WriteLog("Encoder arguments: " + cmd.Error);
            return false;
        }
        BASS_ENCODE_COMMAND c;
        c.argv = cmd.Argv;
        c.commandLine = JoinShellWords(cmd.Argv);
        BASS_CHANNELINFO info;
        // The format can be dereferenced without a test: a command with arguments exists only for
        // a mode that has a table row.
        if (BASS_ChannelGetInfo(FChan, &info))
            EncoderInputFormat(*FindEncoderFormat(mode), info.freq, info.chans, c.freq, c.chans);
        FEncodingChannel = BASS_Encode_Start(FChan, c, kFlagProcess);
    }
    return FEncodingChannel != 0;
}

void TFileConverter::EncodeFile(TFileListItemEx& entry) {
    WriteLog("EncodeFile::");
    FProgress.ActiveSplitFile = 0;
    entry.Modified = false;

    FChan = BASS_StreamCreateFile(false, FSourceFile, 0, 0, BASS_STREAM_DECODE | kFlagUnicode);
    if (!FChan) {
        StreamFailed(BASS_ErrorGetCode());
        return;
    }
    // FPos holds the length of the whole stream in bytes, not a moving position; the pump divides
    // by it to get the percentage.
    FPos = BASS_ChannelGetLength(FChan, BASS_POS_BYTE);
    FProgress.TrackLength = MinutesSeconds(BASS_ChannelBytes2Seconds(FChan, FPos));
    // Starts afresh for each file, or the verification would compare this output with audio from
    // the one before.
    FFed = {};
    // The hash is kept for lossless formats only, because a lossy output does not decode to the
    // same samples.
    FFed.HashAudio = FEncodeParams.VerifyOutputs && IsLosslessOutput(FEncodeParams.EncoderMode);
    BASS_CHANNELINFO info;
    if (BASS_ChannelGetInfo(FChan, &info)) {
        FFed.Rate = info.freq;
        FFed.Channels = info.chans;
    }
    if (FEncodeParams.LoudnessGain) {
        // The result owns the meter, so the measurement outlives the turn; FFed only borrows the
        // pointer. Rate and channels must be known by now, which is why this follows the channel
        // query.
        auto& meter = FResult->Loudness;
        meter = std::make_unique<TLoudnessMeter>(FFed.Rate, FFed.Channels);
        if (meter->Ok())
            FFed.Loudness = meter.get();
        else
            WriteLog("Loudness cannot be measured for this format");
    }

    // The encoder must be attached before the first read, because it receives the samples as they
    // are decoded from the channel.
    if (!StartEncoder()) {
        FEncoderString = "Could not start encoder";
        WriteLog("Res0: Could not start encoder");
        AddErrorItem("Could not start encoder");
        FreeStream();
        return;
    }
    const bool pumped = PumpSamples();
    // FinishEncoding is called whatever the pump returned, since it also closes the encoder and
    // the stream. Verification follows only for an output that was completed.
    entry.Modified = FinishEncoding(pumped && !FControl.Terminated()) && VerifyOutput();
    WriteLog("EncDone");
}

// Decodes the stream to its end and returns false only for a failure it has already reported. A
// stop returns true as well, so the caller has to test for it.
bool TFileConverter::PumpSamples() {
    const bool wma = WrittenBy(FEncodeParams.EncoderMode, TEncoderKind::WMAWriter);
    int lastPercent = -1;
    unsigned passes = 0;
    // Cleared for each file, or a shortage during an earlier one would be blamed for this one's
    // error.
    FFolderWasFull = false;
    std::vector<std::uint8_t> buffer(kPassBytes);
    while (BASS_ChannelIsActive(FChan) && !FControl.Terminated()) {
        FControl.WaitIfPaused();
        if (FControl.Terminated()) break;
        const QWORD pos = BASS_ChannelGetPosition(FChan, BASS_POS_BYTE);
        FProgress.CurrentPosition = MinutesSeconds(BASS_ChannelBytes2Seconds(FChan, pos));
        // At byte 5000000 of 20000000 the share is 0.25 and the percentage 25. A length of 0 gives
        // 0 instead of a division by zero, and the clamp holds when the stream turns out longer
        // than announced.
        const double share = FPos ? static_cast<double>(pos) / static_cast<double>(FPos) : 0.0;
        FProgress.Percent = static_cast<int>(std::clamp(std::lrint(share * 100.0), 0L, 100L));
        // Many passes fall on the same percentage, so only a change is reported; the start value
        // of -1 lets 0 through as the first.
        if (FProgress.Percent != lastPercent) {
            lastPercent = FProgress.Percent;
            Report();
        }

        DWORD got = 0;
        try {
            // This read is also what feeds an attached encoder. The buffer itself is used only for
            // the WMA writer and for the record in FFed.
            got = BASS_ChannelGetData(FChan, buffer.data(), kPassBytes);
        } catch (const std::exception& e) {
            FailFile(std::string("Decoding failed: ") + e.what() + ".",
                     std::string("Decoding failed: ") + e.what(), "Decoding failed");
            return false;
        } catch (...) {
            FailFile("Decoding failed.", "Decoding failed", "Decoding failed");
            return false;
        }
        // The value -1 marks a failed read, not a size, and must not be added to the audio fed.
        if (got != static_cast<DWORD>(-1)) FFed.Add(buffer.data(), got);
        // An encoder that runs out of room may delete what it wrote before it stops
        // (flac does), and so may another worker: the room is looked at while it is
        // used, not only after the failure.
        if (!FFolderWasFull && ++passes % kSpaceCheckPasses == 0)
            FFolderWasFull = ShortOfSpace(FLocalFolder);
        // WMA gets its samples by hand; for the others it is enough to see that the encoder is
        // still there, or the rest would be decoded for nothing.
        if (wma ? !WriteToWMAEncoder(buffer.data(), got) : !EncoderStillRunning()) return false;
    }
    // The position is taken before each pass, so the last one starts short of the end:
    // once the file is all decoded, that is said too.
    if (!FControl.Terminated() && lastPercent != 100) {
        FProgress.CurrentPosition = FProgress.TrackLength;
        FProgress.Percent = 100;
        Report();
    }
    return true;
}

bool TFileConverter::WriteToWMAEncoder(const std::uint8_t* data, std::uint32_t got) {
    if (FEncodingChannel == 0) return true;
    // Taken as a size, the -1 of a failed read would be 4294967295 bytes, so it counts as nothing
    // to write.
    const DWORD bytes = got == static_cast<DWORD>(-1) ? 0 : got;
    if (bytes == 0 || BASS_WMA_EncodeWrite(FEncodingChannel, data, bytes)) return true;
    switch (BASS_ErrorGetCode()) {
    case BASS_ERROR_HANDLE:
        FailFile("The encoder handle is not valid.", "The encoder handle is not valid",
                 "BASS_ERROR_HANDLE");
        return false;
    case BASS_ERROR_MEM:
        FailFile("There is insufficent memory.", "There is insufficent memory", "BASS_ERROR_MEM");
        return false;
    case BASS_ERROR_UNKNOWN:
        FailFile("Some other mystery problem.", "Some other mystery problem", "BASS_ERROR_UNKNOWN");
        return false;
    default:
        return true;
    }
}

bool TFileConverter::EncoderStillRunning() {
    const DWORD state = BASS_Encode_IsActive(FChan);
    if (state == BASS_ACTIVE_STOPPED) {
        // A stopped encoder may have run out of room, so this goes through EncoderFailed, which
        // looks for that cause; the paused state below does not.
        EncoderFailed("The encoder is not running.", "The encoder is not running",
                      "BASS_ACTIVE_STOPPED");
        return false;
    }
    if (state == BASS_ACTIVE_PAUSED) {
        FailFile("The encoder is paused.", "The encoder is paused", "BASS_ACTIVE_PAUSED");
        return false;
    }
    return true;
}

// Closes the encoder and the stream whether or not ok is set, but adds a message only while ok
// still holds, so that a file which has already failed gets no second one.
bool TFileConverter::FinishEncoding(bool ok) {
    const bool wma = WrittenBy(FEncodeParams.EncoderMode, TEncoderKind::WMAWriter);
    // A source that stopped decoding early would give a short output that looks fine.
    if (ok && BASS_ChannelIsDamaged(FChan)) {
        FailFile("The source could not be decoded completely.",
                 "The source could not be decoded completely", "Damaged source");
        ok = false;
    }
    bool completed = true;
    if (wma && FEncodingChannel) completed = BASS_WMA_EncodeClose(FEncodingChannel) != 0;
    FEncodingChannel = 0;
    // The encoder is found through its channel, so it has to be stopped before the stream is
    // freed. The WMA writer has a handle of its own and is closed above.
    if (!wma) completed = BASS_Encode_Stop(FChan) != 0;
    BASS_StreamFree(FChan);
    FChan = 0;
    // An encoder that fails at the end (full disk, bad arguments) leaves no usable file.
    if (ok && !completed) {
        EncoderFailed("The encoder could not complete the file.",
                      "The encoder could not complete the file", "Encoder failed");
        ok = false;
    }
    // Looked at after the encoder has ended, because one can report success without having written
    // a file.
    if (ok && !NameTaken(FProgress.EncodedFileName)) {
        EncoderFailed("The encoder wrote no output file.", "The encoder wrote no output file",
                      "No output file");
        ok = false;
    }
    return ok;
}

bool TFileConverter::VerifyOutput() {
    if (!FEncodeParams.VerifyOutputs) return true;
    WriteLog("Verifying: " + FProgress.EncodedFileName);
    // An empty answer means a match. The comparison is made with FFed, the audio counted during
    // the pump, so the source is not decoded a second time.
    const std::string why =
        VerifyEncodedOutput(FProgress.EncodedFileName, FEncodeParams.EncoderMode, FFed);
    if (why.empty()) return true;
    // A short or wrong output must never reach a final name.
    std::error_code ec;
    fs::remove(FProgress.EncodedFileName, ec);
    FailFile("The output does not match the source: " + why + ".",
             "The output does not match the source: " + why, "Verification failed: " + why);
    return false;
}

// Returns false only when the run was stopped before the transfer, which makes Convert discard the
// output. Tags that fail or do not fit are recorded in the result, and the answer stays true.
bool TFileConverter::TransferTags(const TFileListItemEx& e) {
    if (FControl.Terminated()) return false;
    FControl.WaitIfPaused();
    if (FControl.Terminated()) return false;
    FProgress.Operation = eoTranscodingTags;
    Report();
    // After a failed conversion there is usually no output to write to, and the hook is not called
    // then.
    if (!FTagTransfer || !NameTaken(e.Filename) || !NameTaken(e.OldFilename)) return true;
    try {
        if (const auto lost = FTagTransfer(e.Filename, e.OldFilename); !lost.empty()) {
            // The names are joined for one entry in the result: "A" and "B" become "A, B".
            std::string names;
            for (const auto& name : lost)
                names += (names.empty() ? "" : ", ") + name;
            WriteLog("Not held by the output: " + names);
            FResult->TagsNotHeld.push_back({e.Filename, names});
        }
    } catch (const std::exception& ex) {
        // The conversion itself stands, but the user hears of the lost tags.
        WriteLog(std::string("Tag transfer failed: ") + ex.what());
        FResult->TagFailures.push_back({e.Filename, ex.what()});
    } catch (...) {
        WriteLog("Tag transfer failed");
        FResult->TagFailures.push_back({e.Filename, "unknown error"});
    }
    return true;
}

// Turns the code of a failed stream creation into a sentence. A code that is not listed gives an
// empty string, which StreamFailed tests for before adding it to the errors.
std::string StreamErrorText(int code) {
    switch (code) {
    case 1:
        return "There is insufficient memory.";
    case 2:
        return "The file could not be opened.";
    case 6:
        return "The sample format is not supported by the device/drivers.";
    case 8:
        return "BASS_Init has not been successfully called.";
    case 20:
        return "The length must be specified when streaming from memory.";
    case 21:
        return "Couldn't initialize 3D support for the stream.";
    case 37:
        return "Only decoding streams (BASS_STREAM_DECODE) are allowed when using the \"no "
               "sound\" device.";
    case 41:
        return "The file's format is not recognised/supported.";
    case 42:
        return "The device/drivers do not support the requested speaker(s), or you're "
               "attempting to assign a stereo stream to a mono speaker.";
    case 44:
        return "The file uses a codec that's not available/supported.";
    case -1:
        return "Some other mystery problem!";
    default:
        return {};
    }
}

} // namespace zelvic
