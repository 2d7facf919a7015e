// zelvic analyse: checks MPEG files for damage and tests FLAC files, one line
// (or one JSON object) per file, and optionally writes each file's HTML report.

#include "analysis/MP3AnalyzeThread.h"
#include "analysis/MPEGReportProducer.h"
#include "app/ACGlobal.h"
#include "app/CategoryTexts.h"
#include "app/Process.h"
#include "base/FileIO.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/Messages.h"
#include "cli/Terminal.h"
#include "engine/ConversionPlan.h"
#include "engine/EncoderCommand.h"
#include "engine/ToolFileList.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zelvic::cli {

namespace {

namespace fs = std::filesystem;

// Turns the command's arguments into a checked list of files, analyses them on the calling thread
// and prints each result as it arrives. RunAnalyseCommand takes a TUsage from ParseArgs, filters
// the inputs twice, prepares the report folder and then hands two callbacks to TMP3AnalyzeThread.
// Each result comes back as a TMPEGNode, which WriteJson turns into an object or Findings into the
// parts of a text line. Results go to standard output and problems to standard error, so a JSON
// document stays parseable. The callbacks hold references to RunAnalyseCommand's locals, which
// therefore have to outlive the run.
constexpr int kSchemaVersion = 1;
// Goes to AddSources for both of its mask arguments. Files named directly are judged by
// AnalysisKind instead, so a new type has to be added in both places.
constexpr const char* kAnalysedMasks = "*.mp3;*.mp2;*.flac;*.fla";
// Offsets of sync errors listed on a text line before "...".
constexpr size_t kListedOffsets = 3;

// ParseArgs looks these up by their long names, so a renamed entry has to be renamed there too.
const TOption kAnalyseOptions[] = {
    {"json", 0, nullptr, "print one JSON document instead of text lines"},
    {"report", 0, "DIR", "write each file's HTML report into DIR (created when missing)", nullptr,
     nullptr, true},
    {"null", '0', nullptr, "the names read from standard input (\"-\") end with NUL bytes"},
    {"help", 'h', nullptr, "show this help"},
};

} // namespace

// The exit codes promised here are produced by RunAnalyseCommand; 130 is its 128 plus the number
// of the signal, 2 for SIGINT.
const TCommandLine kAnalyseCommandLine = {
    "analyse",
    "[--json] [--report DIR] FILES|FOLDERS...|-",
    "Checks MPEG audio files (.mp3, .mp2) for damage: junk before the first frame,\n"
    "lost synchronisation between frames, a truncated last frame, a VBR header that\n"
    "disagrees with the stream. Tests FLAC files (.flac, .fla) by decoding them with\n"
    "the FLAC tool (flac -t). Folders are searched with all their subfolders; \"-\"\n"
    "reads the names from standard input, one per line (with -0, NUL-separated).\n"
    "\n"
    "Prints one line per file: its name, its rating (good, medium, poor, bad) and\n"
    "what was found, with byte offsets.\n"
    "\n",
    kAnalyseOptions,
    "0 when every file is good, 1 when any file is damaged or cannot be\n"
    "analysed, 2 for usage errors, 130 after Ctrl+C.\n",
};

namespace {

// These words also become the "rating" member of the JSON output, so a change reaches scripts that
// read it. The default covers qrNotScanned.
const char* RatingWord(TQualityRating q) {
    switch (q) {
    case qrGood:
        return "good";
    case qrMedium:
        return "medium";
    case qrPoor:
        return "poor";
    case qrBad:
        return "bad";
    default:
        return "not analysed";
    }
}

// " at byte 1, 2, 3, ...": the first few offsets of count.
std::string AtBytes(const std::vector<uint64_t>& offsets, std::optional<uint64_t> count = {}) {
    // With offsets 10, 20, 30 and 40 the result is " at byte 10, 20, 30, ...". The leading space
    // lets callers append it straight to a phrase.
    std::string s = " at byte";
    for (size_t i = 0; i < offsets.size() && i < kListedOffsets; ++i)
        s += (i ? ", " : " ") + std::to_string(offsets[i]);
    // The total decides, not the length of the list: three offsets with a count of 8 still end in
    // "...", because more places exist than are listed.
    if (count.value_or(offsets.size()) > kListedOffsets) s += ", ...";
    return s;
}

// "3 sync errors at byte 1, 2, 3, ...".
std::string CountAt(const std::vector<uint64_t>& offsets, std::string what,
                    std::optional<uint64_t> count = {}) {
    // A caller that counted more cases than it kept offsets for passes the real total; otherwise
    // the list's size is the total. The same number goes on to AtBytes, so the figure and the
    // "..." agree.
    const uint64_t n = count.value_or(offsets.size());
    // The plural goes on the noun: "frames at another bit rate".
    if (n != 1) what.insert(std::min(what.find(' '), what.size()), "s");
    return std::to_string(n) + " " + what + AtBytes(offsets, n);
}

// The FLAC tool's texts; "<Undefined>" stands for none in the result.
std::string FLACText(const std::string& text) {
    return text == "<Undefined>" ? std::string() : text;
}

// Each test adds its own entry, so one file can have several, in this fixed order. The caller
// joins them with "; ". They explain the rating but do not set it: the exit status follows
// Quality, not the number of findings.
std::vector<std::string> Findings(const TMPEGNode& n) {
    std::vector<std::string> out;
    if (!n.Error.empty()) out.push_back(n.Error);
    // An error "E" with a state "S" reads "FLAC test failed: E (S)"; the brackets are left out
    // when the tool gave no state.
    if (n.HasFLACError) {
        std::string failed = "FLAC test failed: " + FLACText(n.FLACError);
        if (!FLACText(n.FLACState).empty()) failed += " (" + FLACText(n.FLACState) + ")";
        out.push_back(failed);
    }
    if (n.FLACHasID3v2) out.push_back("carries an ID3v2 tag");
    if (n.NullFile) out.push_back("no MPEG audio frames");
    // When both flags are set only the wrong tag size is named, so the same bytes are not reported
    // twice. The JSON output carries both flags separately.
    if (n.ID3v2SizeWrong)
        out.push_back("the ID3v2 tag's size reaches into the audio: the frames start at byte " +
                      std::to_string(n.ID3v2FramesStart));
    else if (n.IllegalStartData)
        out.push_back(std::to_string(n.StartOffset) + "+: junk before the first frame");
    if (!n.SyncErrorOffsets.empty()) out.push_back(CountAt(n.SyncErrorOffsets, "sync error"));
    if (!n.CRCErrorOffsets.empty())
        out.push_back(CountAt(n.CRCErrorOffsets, "CRC error") + " (side information)");
    if (!n.SampleRateChangeOffsets.empty())
        out.push_back("sample rate changes" + AtBytes(n.SampleRateChangeOffsets));
    if (!n.ChannelModeChangeOffsets.empty())
        out.push_back("channel mode changes" + AtBytes(n.ChannelModeChangeOffsets));
    // Tests the counter rather than the offset list, since the counter is the figure printed.
    if (n.OtherBitrateFrames > 0)
        out.push_back(
            CountAt(n.OtherBitrateOffsets, "frame at another bit rate", n.OtherBitrateFrames));
    // A stream without frames has no last frame to be truncated. WriteJson applies the same
    // condition, and the two have to stay in step.
    if (n.BadLastFrame && !n.NullFile)
        out.push_back("truncated last frame at byte " + std::to_string(n.LastFrameOffset));
    // InfoHeader is no finding of its own; it only picks the wording.
    if (n.IncorrectVBR)
        out.push_back(n.InfoHeader ? "Info header does not match the stream"
                                   : "VBR header does not match the stream");
    if (n.IsVBRButNotDetected) out.push_back("variable bit rate without a VBR header");
    if (n.BrokenXINGHeader) out.push_back("Xing header at the wrong place");
    if (n.BadAPE) out.push_back("damaged APEv2 tag");
    if (n.HasLeadingWAVEHeader) out.push_back("WAVE header before the first frame");
    if (n.VBRWithoutHeaderNote)
        out.push_back("note: variable bit rate without a VBR header, as Layer I and II streams "
                      "have it");
    return out;
}

// Writes one complete object into the open "files" array. The MPEG members are left out when the
// node has an error, while the "flac" object is written for FLAC files either way, so readers
// should look at "analysed" first.
void WriteJson(TJsonWriter& w, const TMPEGNode& n, const std::string& report) {
    w.BeginObject();
    w.Member("file", n.Filename);
    const bool flac = AnalysisKind(n.Filename) == TAnalysisKind::FLAC;
    w.Member("kind", flac ? "flac" : "mpeg");
    // The same test decides in the Result callback whether a report is made.
    w.Member("analysed", n.Error.empty() && n.Quality != qrNotScanned);
    w.Member("rating", RatingWord(n.Quality));
    if (!n.Error.empty()) w.Member("error", n.Error);
    if (flac) {
        w.Key("flac");
        w.BeginObject();
        w.Member("passed", !n.HasFLACError);
        w.Member("error", FLACText(n.FLACError));
        w.Member("state", FLACText(n.FLACState));
        w.Member("hasID3v2", n.FLACHasID3v2);
        w.EndObject();
    } else if (n.Error.empty()) {
        w.Member("audioStart", n.StartOffset);
        w.Member("audioSize", n.FileSize);
        w.Member("averageBitrate", n.Bitrate);
        w.Member("vbr", n.VBRFile);
        w.Member("syncErrors", n.SyncErrors);
        // Writes the whole list, unlike the text lines, which stop at kListedOffsets. An empty
        // list gives an empty array, so the key is there for each analysed MPEG file.
        const auto offsets = [&](const char* key, const std::vector<uint64_t>& list) {
            w.Key(key);
            w.BeginArray();
            for (const uint64_t o : list)
                w.UInt(o);
            w.EndArray();
        };
        offsets("syncErrorOffsets", n.SyncErrorOffsets);
        offsets("crcErrorOffsets", n.CRCErrorOffsets);
        offsets("sampleRateChangeOffsets", n.SampleRateChangeOffsets);
        offsets("channelModeChangeOffsets", n.ChannelModeChangeOffsets);
        w.Member("otherBitrateFrames", n.OtherBitrateFrames);
        offsets("otherBitrateFrameOffsets", n.OtherBitrateOffsets);
        w.Member("junkBeforeFirstFrame", n.IllegalStartData);
        w.Member("id3v2SizeWrong", n.ID3v2SizeWrong);
        // Present only together with a true "id3v2SizeWrong"; readers have to treat it as
        // optional.
        if (n.ID3v2SizeWrong) w.Member("framesStart", n.ID3v2FramesStart);
        w.Member("waveHeader", n.HasLeadingWAVEHeader);
        w.Member("truncatedLastFrame", n.BadLastFrame && !n.NullFile);
        w.Member("lastFrameOffset", n.LastFrameOffset);
        w.Member("noAudioFrames", n.NullFile);
        w.Member("vbrHeaderMismatch", n.IncorrectVBR);
        w.Member("vbrWithoutHeader", n.IsVBRButNotDetected);
        w.Member("vbrWithoutHeaderNote", n.VBRWithoutHeaderNote);
        w.Member("vbrHeaderIsInfo", n.InfoHeader);
        w.Member("brokenXingHeader", n.BrokenXINGHeader);
        w.Member("badAPETag", n.BadAPE);
    }
    if (!report.empty()) w.Member("report", report);
    w.EndObject();
}

// A non-empty Error means the arguments cannot be used, but Help is looked at first. ReportFolder
// without a value means no reports.
struct TUsage {
    bool Json = false;
    bool Help = false;
    std::optional<std::string> ReportFolder;
    std::vector<std::string> Inputs;
    std::string Error;
};

// Usage mistakes come back in Error instead of as a TUsageError, so the caller has one place to
// print them.
TUsage ParseArgs(const std::vector<std::string>& args) {
    TUsage u;
    try {
        const TParsedArgs a = ParseCommandLine(args, kAnalyseOptions);
        u.Help = a.Has("help");
        u.Json = a.Has("json");
        u.ReportFolder = a.Value("report");
        // An option that was not given has no value at all; this catches one given as an empty
        // string, which would otherwise become a path.
        if (u.ReportFolder && u.ReportFolder->empty()) u.Error = "--report needs a folder";
        // Inside the try block, so that a TUsageError thrown while the names are expanded is
        // reported like any other.
        u.Inputs = ExpandStdinOperand(a.Operands, a.Has("null"));
    } catch (const TUsageError& e) {
        u.Error = e.what();
    }
    // Keeps an earlier, more exact message, and lets --help stand without operands.
    if (!u.Help && u.Inputs.empty() && u.Error.empty()) u.Error = "no files or folders given";
    return u;
}

} // namespace

// Works in a fixed order: arguments, inputs, report folder, run, summary. Everything that can end
// the command early comes before the JSON document is opened, so a document once begun is also
// closed.
int RunAnalyseCommand(std::vector<std::string> args) {
    const TUsage u = ParseArgs(args);
    if (u.Help) {
        std::fputs(HelpText(kAnalyseCommandLine).c_str(), stdout);
        return 0;
    }
    if (!u.Error.empty()) {
        std::fprintf(stderr, "zelvic analyse: %s (try --help)\n", u.Error.c_str());
        return 2;
    }

    // Only ever raised from 0 to 1, so one problem anywhere decides the result while the remaining
    // files are still analysed.
    int status = 0;
    // Files named on the command line are taken when the analysis knows their
    // type; folders are searched for the types it knows.
    std::vector<std::string> inputs;
    for (const std::string& in : u.Inputs) {
        // The error_code overloads keep an unreadable path from throwing. A missing path is not a
        // regular file, so it passes this test and goes on to AddSources.
        std::error_code ec;
        const fs::path p = fs::absolute(in, ec).lexically_normal();
        if (fs::is_regular_file(p, ec) && AnalysisKind(p.string()) == TAnalysisKind::None) {
            std::fprintf(stderr, "zelvic analyse: %s: not an MPEG or FLAC file\n", in.c_str());
            status = 1;
            continue;
        }
        inputs.push_back(p.string());
    }
    TToolFileList list;
    // Every file of a folder that has an analysed type is reported, an empty one too.
    for (const TInputProblem& p :
         AddSources(inputs, kAnalysedMasks, kAnalysedMasks, "", list, true)) {
        // Index counts in the filtered list, not in u.Inputs: if the first of two operands was
        // refused above, index 0 is the second one.
        std::fprintf(stderr, "zelvic analyse: %s: %s\n", inputs[p.Index].c_str(), p.Reason.c_str());
        status = 1;
    }
    std::vector<std::string> files;
    for (size_t i = 0; i < list.Count(); ++i) {
        const std::string& f = list.Item(i).Filename;
        // A link that leads nowhere or a pipe is named with why, never opened.
        struct stat st {};
        // stat follows links, so a link to a regular file is accepted.
        if (::stat(f.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "zelvic analyse: %s: %s\n", f.c_str(), FileReadProblem(f).c_str());
            status = 1;
            continue;
        }
        files.push_back(f);
    }
    if (files.empty()) {
        // Nothing analysed is no clean bill of health; a JSON reader still gets its document.
        std::fprintf(stderr, "zelvic analyse: no files found\n");
        status = 1;
        // With --json the command goes on with an empty list and prints an empty "files" array and
        // a summary of zeros.
        if (!u.Json) return status;
    }

    // FLAC files are tested with the FLAC tool, found as the encoders are.
    std::optional<TFLACTester> flac;
    // Without an executable tool the tester stays empty and the run goes on, since MPEG files do
    // not need it.
    const std::string flacPath = ResolveEncoderExecutable("flac", ACGlobal().GetEncoderPaths());
    if (IsExecutableFile(flacPath))
        flac.emplace(flacPath, [](const std::vector<std::string>& argv) {
            const TCapturedRun r = RunAndCapture(argv);
            return TToolRun{r.Started, r.ExitCode, r.Output, r.Error};
        });

    fs::path reportFolder;
    std::string templates;
    TFLACReportTexts flacTexts;
    if (u.ReportFolder) {
        std::error_code ec;
        reportFolder = fs::absolute(*u.ReportFolder, ec);
        fs::create_directories(reportFolder, ec);
        // The folder's existence is the test, not the outcome of creating it: one that was already
        // there is fine, a plain file of that name is not.
        if (!fs::is_directory(reportFolder, ec)) {
            std::fprintf(stderr, "zelvic analyse: cannot create the report folder %s\n",
                         u.ReportFolder->c_str());
            return 2;
        }
        const TTranslationLoadResult& texts = ACGlobal().TranslationStatus();
        // Checked only for --report, as the translated texts are needed for nothing else here.
        if (!texts.OK()) {
            std::fprintf(stderr, "zelvic analyse: no reports: %s\n", texts.Message.c_str());
            return 1;
        }
        templates = ACGlobal().GetTemplatePath();
        if (!TMPEGReportProducer::CreateMP3ALabelingFile(
                templates, CategoryTexts(ACGlobal().TM(), "MP3AXSL"))) {
            std::fprintf(stderr, "zelvic analyse: cannot write the report labels into %s\n",
                         templates.c_str());
            return 1;
        }
        flacTexts.Passed = ACGlobal().TM().MPEGAString(34);
        flacTexts.Failed = ACGlobal().TM().MPEGAString(35);
        flacTexts.Title = ACGlobal().TM().MPEGAString(38);
        flacTexts.FileName = ACGlobal().TM().Lookup("MP3AXSL", 4);
    }

    const bool terminal = ::isatty(STDOUT_FILENO) == 1 && !u.Json;
    size_t shown = 0; // width of the progress line on the terminal
    // Blanks the progress line by overwriting it: for 30 shown characters, a carriage return, 30
    // spaces and another return. Has to run before anything else is printed on that line.
    const auto clearProgress = [&] {
        if (terminal && shown) std::printf("\r%*s\r", static_cast<int>(shown), "");
        shown = 0;
    };
    std::string json;
    TJsonWriter w(json);
    // The writer appends to json; printing and emptying it after each file keeps the buffer small
    // and lets a reader follow the run.
    const auto flushJson = [&] {
        std::fwrite(json.data(), 1, json.size(), stdout);
        json.clear();
        std::fflush(stdout);
    };
    if (u.Json) {
        w.BeginObject();
        w.Member("schema", kSchemaVersion);
        w.Key("files");
        w.BeginArray();
    }
    // Shared by all ReportFileName calls of the run, so it must not be made anew per file.
    std::set<std::string> reportNames;
    size_t good = 0, analysed = 0;

    // The callbacks are needed to build the analyser, yet one of them has to stop it; this pointer
    // is filled in once the object exists.
    TMP3AnalyzeThread* running = nullptr;
    TAnalyzeCallbacks callbacks;
    callbacks.Progress = [&](size_t i, size_t count, const std::string& name) {
        if (!terminal) return;
        std::string line = "Analysing file " + std::to_string(i + 1) + " of " +
                           std::to_string(count) + "  " + fs::path(name).filename().string();
        // One column short of the edge, 79 of 80, so the line does not wrap; a carriage return
        // would only go back to the start of the last row.
        const auto width = static_cast<size_t>(TerminalWidth() - 1);
        if (line.size() > width) line.resize(width);
        clearProgress();
        std::printf("%s", line.c_str());
        std::fflush(stdout);
        // Set after printing, because clearProgress resets it to 0.
        shown = line.size();
    };
    callbacks.Result = [&](size_t, const TMPEGNode& n) {
        std::string report;
        bool reportFailed = false;
        if (u.ReportFolder && n.Error.empty() && n.Quality != qrNotScanned) {
            const std::string target =
                TMPEGReportProducer::ReportFileName(reportFolder.string(), n.Filename, reportNames);
            report = AnalysisKind(n.Filename) == TAnalysisKind::FLAC
                         ? TMPEGReportProducer::CreateFLACReport(n, target, flacTexts)
                         : TMPEGReportProducer::CreateReport(n.Report, target, templates);
            // An empty name from either producer means that no report was written; it makes the
            // exit status 1 even for a good file.
            reportFailed = report.empty();
        }
        // Counts every result delivered, including those with an error, so it falls behind the
        // number of files when the run is cut short.
        ++analysed;
        if (n.Quality == qrGood) ++good;
        if (n.Quality != qrGood || reportFailed) status = 1;
        if (u.Json) {
            WriteJson(w, n, report);
            flushJson();
        } else {
            clearProgress();
            std::string line = n.Filename + ": " + RatingWord(n.Quality);
            for (const std::string& f : Findings(n))
                line += "; " + OneLine(f);
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        }
        if (reportFailed)
            std::fprintf(stderr, "zelvic analyse: %s: the report could not be written\n",
                         n.Filename.c_str());
        // Ctrl+C stops the run between files.
        if (gInterrupted && running) running->Terminate();
    };

    TInterruptScope interrupts;
    const auto started = std::chrono::steady_clock::now();
    // The files are analysed on this thread.
    TMP3AnalyzeThread run(files, {}, std::move(flac), callbacks);
    // Must precede Run, or an interrupt seen in the Result callback could not stop it.
    running = &run;
    run.Run();

    // Also reached after Ctrl+C, so a cancelled run still leaves a well-formed document; "files"
    // above "analysed" shows that it is partial.
    if (u.Json) {
        w.EndArray();
        w.Key("summary");
        w.BeginObject();
        w.Member("files", files.size());
        w.Member("analysed", analysed);
        w.Member("good", good);
        w.EndObject();
        w.EndObject();
        json += "\n";
        flushJson();
    } else if (terminal) {
        clearProgress();
        std::printf("Analysed %zu of %zu file%s in %s: %zu good\n", analysed, files.size(),
                    files.size() == 1 ? "" : "s",
                    Elapsed(std::chrono::steady_clock::now() - started).c_str(), good);
    }
    // Takes precedence over status, so a cancelled run is told apart from one that found damage.
    if (gInterrupted) {
        std::fprintf(stderr, "zelvic analyse: cancelled\n");
        return 128 + static_cast<int>(gInterrupted);
    }
    return status;
}

} // namespace zelvic::cli
