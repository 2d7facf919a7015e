// zelvic convert without --dry-run: the run itself, with its progress line and Ctrl+C.

#include "cli/ConvertRun.h"

#include "cli/Messages.h"
#include "cli/Terminal.h"
#include "engine/ConversionStart.h"
#include "engine/EncodeSupervisor.h"
#include "engine/ToolFileList.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace zelvic::cli {

namespace {

// Several files at once: the files done, then each running file with its share.
std::string ParallelProgressLine(const TEncodeProgress& p, const TToolFileList& files,
                                 std::chrono::steady_clock::duration elapsed, bool cancelling) {
    // With 3 of 12 files done and two running, the line holds "3 of 12 done", the elapsed time,
    // then for example "a.flac 57%" and "b.flac tags".
    std::string line = std::to_string(p.FilesDone) + " of " + std::to_string(p.FileCount) +
                       " done  " + Elapsed(elapsed);
    if (cancelling) return line + "  cancelling...";
    for (const auto& r : p.Running) {
        // A negative file number turns into a huge index here, so the one test against Count()
        // covers both ends.
        const auto index = static_cast<std::size_t>(r.File);
        if (index >= files.Count()) continue;
        line += "  " + std::filesystem::path(files.Item(index).Filename).filename().string() + " " +
                (r.Operation == eoTranscodingTags ? std::string("tags")
                                                  : std::to_string(r.Percent) + "%");
    }
    return line;
}

std::string ProgressLine(const TEncodeProgress& p, const TToolFileList& files,
                         std::chrono::steady_clock::duration elapsed, bool cancelling) {
    // The last column stays free so that the terminal does not wrap: a carriage return goes back
    // only to the start of the current row, and a wrapped line would leave its upper part behind.
    const auto width = static_cast<std::size_t>(TerminalWidth() - 1);
    // Normalizing takes the single-file form below even when several jobs run.
    if (p.Jobs > 1 && p.EncoderOperation != eoNormalizing) {
        std::string line = ParallelProgressLine(p, files, elapsed, cancelling);
        if (line.size() > width) line.resize(width);
        return line;
    }
    std::string phase;
    switch (p.EncoderOperation) {
    case eoNormalizing:
        phase = p.IsTrackGain ? "gain" : "album gain";
        break;
    case eoTranscodingTags:
        phase = "tags";
        break;
    default:
        phase = std::to_string(p.Percent) + "%";
        break;
    }
    // CurrentFile counts from 0 and the user from 1, so 2 with a FileCount of 10 shows as "File 3
    // of 10".
    std::string line = "File " + std::to_string(p.CurrentFile + 1) + " of " +
                       std::to_string(p.FileCount) + "  " + phase + "  " + Elapsed(elapsed);
    if (cancelling) {
        line += "  cancelling...";
    } else if (p.EncoderOperation != eoNormalizing || p.IsTrackGain) {
        // Album gain is worked out over several files, so that phase does not get here and its
        // line names no file.
        const auto index = static_cast<std::size_t>(p.CurrentFile);
        if (index < files.Count())
            line += "  " + std::filesystem::path(files.Item(index).Filename).filename().string();
    }
    if (line.size() > width) line.resize(width);
    return line;
}

} // namespace

// Starts the supervisor, polls it until it ends, then prints what it collected: failures first,
// then the --verbose lines, then the outcome. Both cancelled paths return before the step that
// deletes sources, and that order must stay, or a cancelled run could lose its originals.
int RunConversion(const TEncodeParams& job, const TEncodeFolders& folders,
                  const TRunReporting& reporting) {
    // QuietStdout counts as no terminal, which turns off the progress line, its clearing and the
    // totals together.
    const bool terminal = !reporting.QuietStdout && ::isatty(STDOUT_FILENO) == 1;
    TToolFileList files;
    // Without a list in the job, files stays empty; the name lookups test Count() first and leave
    // the name out.
    if (job.FileList) files.CopyFrom(*job.FileList);

    // Stands from before the start until this function returns; being declared ahead of run, it is
    // destroyed after it.
    TInterruptScope interrupts;
    TEncodeSupervisor run(job, folders);
    // The workers report files as they end; printing waits for the progress line to go.
    std::mutex doneLock;
    // The hook appends under doneLock, but the sort and the printing below read it without the
    // lock, so they have to stay after Wait().
    std::vector<TFileOutcome> converted;
    if (reporting.FileDone || reporting.Verbose)
        run.SetFileDone([&](const TFileOutcome& o) {
            // Called outside doneLock, so the callback must do its own locking, as the hook of
            // TConvertJsonReport does with FLock.
            if (reporting.FileDone) reporting.FileDone(o);
            if (!reporting.Verbose || !o.Converted) return;
            std::lock_guard lock(doneLock);
            converted.push_back(o);
        });
    const auto started = std::chrono::steady_clock::now();
    run.Start();
    bool cancelling = false;
    std::size_t shown = 0;
    auto draw = [&] {
        if (!terminal) return;
        const std::string line = ProgressLine(
            run.Progress(), files, std::chrono::steady_clock::now() - started, cancelling);
        // The padding wipes what a longer line left behind: after 60 characters, a line of 52 is
        // followed by 8 spaces.
        std::printf("\r%s%*s", line.c_str(),
                    static_cast<int>(shown > line.size() ? shown - line.size() : 0), "");
        std::fflush(stdout);
        shown = line.size();
    };
    // False means the run goes on. The 200 ms limit sets how often the line is redrawn and how
    // soon an interrupt is noticed.
    while (!run.WaitFor(std::chrono::milliseconds(200))) {
        // cancelling lets the request go out once, though gInterrupted is tested on each pass; it
        // also adds "cancelling..." to the line.
        if (gInterrupted && !cancelling) {
            cancelling = true;
            run.TerminateThread(!reporting.CancelDiscards);
        }
        draw();
    }
    run.Wait();
    // shown is 0 when the run ended before the first draw, and then there is nothing to clear.
    if (terminal && shown) {
        // A cancelled run keeps its last progress line; messages start below it.
        if (run.Cancelled())
            std::printf("\n");
        else
            std::printf("\r%*s\r", static_cast<int>(shown), "");
        std::fflush(stdout);
    }

    // The shell's convention for a process ended by a signal.
    const int cancelStatus = 128 + (gInterrupted ? static_cast<int>(gInterrupted) : SIGINT);
    // Returns ahead of the lists of errors and conversions, since no output of the run remains for
    // them to describe.
    if (run.Cancelled() && reporting.CancelDiscards) {
        std::fprintf(stderr, "zelvic convert: cancelled; nothing of this run was kept\n");
        return cancelStatus;
    }
    // One line for each file that failed, naming it once, then what failed the run.
    for (const auto& item : run.ErrorFileList())
        std::fprintf(stderr, "zelvic convert: %s: %s\n", item.Filename.c_str(),
                     item.Error.empty() ? "not converted" : OneLine(item.Error).c_str());
    for (const auto& line : run.RunErrorList())
        std::fprintf(stderr, "zelvic convert: %s\n", OneLine(line).c_str());
    // A file whose tags were not carried still counts as converted, never silently.
    for (const auto& item : run.TagFailures())
        std::fprintf(stderr, "zelvic convert: warning: %s: tags not carried: %s\n",
                     item.Filename.c_str(), OneLine(item.Error).c_str());
    // Nothing is dropped silently: what the new format could not take is named.
    for (const auto& item : run.TagsNotHeld())
        std::fprintf(stderr, "zelvic convert: %s: the new format cannot hold: %s\n",
                     item.Filename.c_str(), item.Error.c_str());
    // --verbose: what became of each source, in the order of the files.
    std::sort(converted.begin(), converted.end(),
              [](const TFileOutcome& a, const TFileOutcome& b) { return a.Index < b.Index; });
    for (const auto& o : converted)
        std::printf("%s -> %s\n",
                    o.Index < files.Count() ? files.Item(o.Index).Filename.c_str() : "",
                    o.Output.c_str());
    // Where to look, on a terminal or not: a run without --out writes to a folder of
    // the settings that the user may not know of.
    auto sayWhere = [&](std::size_t convertedCount) {
        if (reporting.QuietStdout || convertedCount == 0) return;
        // parent_path() removes what follows the last separator: "/music/out/" prints as
        // "/music/out", whereas "/music/out" would print as "/music". CustomFolder therefore has
        // to end with a slash.
        if (job.CustomFolder.empty())
            std::printf("Output folder: beside each source\n");
        else
            std::printf("Output folder: %s\n",
                        std::filesystem::path(job.CustomFolder).parent_path().c_str());
    };
    if (run.Cancelled()) {
        const std::size_t kept = run.ConvertedCount();
        std::fprintf(stderr,
                     "zelvic convert: cancelled; %zu converted file%s kept, unfinished ones "
                     "discarded%s\n",
                     kept, kept == 1 ? "" : "s",
                     job.DeleteSourceFile ? "; no source was deleted" : "");
        sayWhere(kept);
        std::fflush(stdout);
        return cancelStatus;
    }
    if (job.DeleteSourceFile) {
        if (!job.VerifyOutputs)
            std::fprintf(stderr, "zelvic convert: sources kept: the outputs were not verified\n");
        // The candidates for deletion come from the run's results, not from the job's list.
        TToolFileList rebuilt;
        RebuildFileListFromResult(run.ResultList(), rebuilt);
        TEncoderErrorList kept;
        // The call returns the sources it deleted and fills kept with the others and their errors.
        // With QuietStdout the deletions are told on stderr, which leaves stdout to the caller's
        // own output.
        for (const auto& source : DeleteConvertedSources(rebuilt, job.VerifyOutputs, &kept))
            std::fprintf(reporting.QuietStdout ? stderr : stdout, "Deleted source: %s\n",
                         source.c_str());
        for (const auto& item : kept) {
            // Built once, so that stderr and the Warning callback carry the same words.
            const std::string text = item.Filename + ": source not deleted: " + item.Error;
            std::fprintf(stderr, "zelvic convert: warning: %s\n", text.c_str());
            if (reporting.Warning) reporting.Warning(text);
        }
    }
    const std::size_t convertedCount = run.ConvertedCount();
    const std::size_t total = run.ResultList().Count();
    const std::size_t untagged = run.TagFailures().size();
    if (terminal) {
        std::printf("Converted %zu of %zu file%s in %s", convertedCount, total,
                    total == 1 ? "" : "s",
                    Elapsed(std::chrono::steady_clock::now() - started).c_str());
        if (untagged) std::printf("; tags not carried for %zu", untagged);
        std::printf("\n");
    } else if (untagged) {
        std::fprintf(stderr, "zelvic convert: tags not carried for %zu of %zu file%s\n", untagged,
                     total, total == 1 ? "" : "s");
    }
    sayWhere(convertedCount);
    std::fflush(stdout);
    // Lost tags do not change the status: 12 of 12 converted gives 0 even with some untagged, 11
    // of 12 gives 1. An empty result list compares 0 with 0 and gives 0.
    return convertedCount == total ? 0 : 1;
}

} // namespace zelvic::cli
