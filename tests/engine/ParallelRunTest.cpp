// Runs that convert several files at once, on real files with the real encoders.

#include "engine/EncodeSupervisor.h"
#include "engine/EncodeTestSupport.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::ListTree;
using test::TempDir;

// Checks runs that share their files among several workers, after first checking how the number of
// workers is chosen. Each run test makes its own WAV files, sets its callbacks before starting,
// and afterwards compares the results, the output folder and the work folder with what should
// remain. The progress callback also steers some runs: it throws, pauses or cancels at a chosen
// point. State shared between a callback and the test body is guarded by a mutex while the run is
// going, and read freely once the run has been waited for.
TEST(EffectiveJobs, SettingIsCappedByTheMachineAndTheFiles) {
    const int cores = CoreCount();
    // Four workers per core, at most 64: 8 cores give 32, and 20 cores give 64 rather than 80.
    EXPECT_EQ(MaxJobs(), std::min(4 * cores, 64));
    struct TCase {
        int Jobs;
        std::size_t Files;
        int Expected;
    };
    // Zero and negative settings both mean one worker per core. The file count caps the rest, so 3
    // jobs for 2 files give 2, but the result never drops below 1, even with no files.
    for (const TCase c : {TCase{0, 1000, cores}, TCase{1, 10, 1}, TCase{3, 2, 2}, TCase{3, 0, 1},
                          TCase{1000, 1000, MaxJobs()}, TCase{-5, 1000, cores}}) {
        SCOPED_TRACE(std::to_string(c.Jobs) + " jobs, " + std::to_string(c.Files) + " files");
        EXPECT_EQ(EffectiveJobs(c.Jobs, c.Files), c.Expected);
    }
}

class ParallelRun : public test::EncodeRun {
  protected:
    // Hides the base class's Job, so the call inside has to name EncodeRun to reach the
    // two-argument one.
    TEncodeParams Job(TEncoderMode mode, TToolFileList& list, int jobs) {
        TEncodeParams job = EncodeRun::Job(mode, list);
        job.Jobs = jobs;
        return job;
    }
};

// Six files on three workers, the third one junk: the first file is the longest, so
// the others finish before it and the results must still come out in file order.
TEST_F(ParallelRun, SixFilesWithABadOneInTheMiddle) {
    std::vector<fs::path> sources;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        const fs::path p = src / (std::string(name) + ".wav");
        if (std::string(name) == "c")
            test::WriteFile(p, std::string(4000, 'x'));
        else
            test::MakeWave(p, std::string(name) == "a" ? 6 : 1);
        sources.push_back(p);
    }
    TToolFileList list = ListOf(sources);
    TEncodeSupervisor run(Job(emToMP3, list, 3), Folders());
    std::mutex lock;
    std::size_t mostAtOnce = 0;
    std::set<std::string> outputFolders;
    run.SetThreadMethod([&](const TEncodeProgress& p) {
        std::lock_guard<std::mutex> g(lock);
        mostAtOnce = std::max(mostAtOnce, p.Running.size());
        EXPECT_EQ(p.Jobs, 3);
        EXPECT_LE(p.FilesDone, 6);
        // Files may finish in any order, yet a report lists the running ones by their position in
        // the list.
        EXPECT_TRUE(std::is_sorted(
            p.Running.begin(), p.Running.end(),
            [](const TRunningFile& a, const TRunningFile& b) { return a.File < b.File; }));
    });
    // Used here only to see where each output is written before it gets its final name; the empty
    // vector adds nothing to the result.
    run.SetTagTransfer([&](const std::string&, const std::string& output) {
        std::lock_guard<std::mutex> g(lock);
        outputFolders.insert(fs::path(output).parent_path().string());
        return std::vector<std::string>{};
    });
    run.Start();
    run.Wait();

    EXPECT_GE(mostAtOnce, 2u) << "files were converted at once";
    EXPECT_GE(outputFolders.size(), 2u) << "each worker encodes into its own folder";
    // Two steps up from a worker's folder: the first parent is the run's folder, the second the
    // work folder.
    for (const auto& f : outputFolders)
        EXPECT_EQ(fs::path(f).parent_path().parent_path(), tmp) << "inside the run's folder";

    // An assertion that ends the test, because the next line indexes the first entry.
    ASSERT_EQ(run.ErrorFileList().size(), 1u);
    EXPECT_EQ(run.ErrorFileList()[0].Filename, sources[2].string());
    EXPECT_TRUE(run.RunErrorList().empty());
    EXPECT_EQ(run.ConvertedCount(), 5u);
    ASSERT_EQ(run.ResultList().Count(), 6u);
    ASSERT_EQ(run.DestList().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(sources[i].string());
        const auto& e = run.ResultList().Item(i);
        EXPECT_EQ(e.Filename, sources[i].string()) << "file order kept";
        EXPECT_EQ(e.Modified, i != 2);
        // The junk file has no output to look at, but it still holds its place in both lists, so
        // index i means the same file in each.
        if (i == 2) continue;
        const fs::path output = out / (sources[i].stem().string() + ".mp3");
        EXPECT_EQ(e.OldFilename, output.string());
        EXPECT_EQ(run.DestList()[i], output.string());
        std::string errors;
        EXPECT_FALSE(test::DecodePcm(output, &errors).empty());
        EXPECT_EQ(errors, "");
    }
    EXPECT_EQ(ListTree(out).size(), 5u);
    EXPECT_EQ(ListTree(tmp), std::vector<std::string>{}) << "no work folder stays";

    // The log is in file order: each file's lines together, in the order of the list.
    std::vector<std::string> heads;
    std::istringstream log(test::ReadFile(logs / "transcodelog.txt"));
    for (std::string line; std::getline(log, line);)
        if (line.rfind("Processing file: ", 0) == 0 || line.rfind("source: ", 0) == 0 ||
            line.rfind("EncDone", 0) == 0)
            heads.push_back(line);
    // Files are numbered from 1 but indexed from 0: the junk file gives "Processing file: 3" and a
    // source line ending in "index: 2", with no "EncDone" after it.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < 6; ++i) {
        expected.push_back("Processing file: " + std::to_string(i + 1));
        expected.push_back("source: " + sources[i].string() + ", index: " + std::to_string(i));
        if (i != 2) expected.push_back("EncDone");
    }
    EXPECT_EQ(heads, expected);
}

TEST_F(ParallelRun, AlbumGainRunsOnceOverEveryOutput) {
    std::vector<fs::path> sources;
    for (const char* name : {"a", "b", "c", "d"}) {
        sources.push_back(src / (std::string(name) + ".wav"));
        test::MakeWave(sources.back(), 1);
    }
    TToolFileList list = ListOf(sources);
    TEncodeParams job = Job(emToOgg, list, 2);
    job.OggEncodeParams.UseVorbisGain = true;
    job.OggEncodeParams.UseVorbisTrackGain = false;
    job.OggEncodeParams.UseVorbisAlbumGain = true;
    TEncodeSupervisor run(job, Folders());
    std::mutex lock;
    int gainReports = 0;
    run.SetThreadMethod([&](const TEncodeProgress& p) {
        std::lock_guard<std::mutex> g(lock);
        // Reports of the encoding itself are passed over, so the count below is of gain reports
        // alone: one for the whole run, not one per file or per worker.
        if (p.EncoderOperation != eoNormalizing) return;
        ++gainReports;
        EXPECT_EQ(p.FilesDone, 4) << "the gain step waits for every file";
    });
    run.Start();
    run.Wait();
    EXPECT_EQ(run.ErrorList(), std::vector<std::string>{});
    EXPECT_EQ(gainReports, 1);
    for (const auto& f : run.DestList()) {
        const auto r = test::RunProcess({"ffprobe", "-v", "error", "-show_entries",
                                         "stream_tags=REPLAYGAIN_ALBUM_GAIN", "-of", "csv=p=0", f});
        EXPECT_NE(r.out.find("dB"), std::string::npos) << f << " has no album gain";
    }
}

// A worker that fails as a whole stops the run as one worker's failure does: nothing
// is kept, and the run says why.
TEST_F(ParallelRun, AFailingWorkerStopsTheRunAndKeepsNothing) {
    std::vector<fs::path> sources;
    for (const char* name : {"a", "b", "c"}) {
        sources.push_back(src / (std::string(name) + ".wav"));
        test::MakeWave(sources.back(), 1);
    }
    TToolFileList list = ListOf(sources);
    TEncodeThread run(Job(emToFLAC, list, 2), Folders());
    // The exception leaves the callback inside the run, and its text must come back after "The
    // conversion stopped: " in the run's errors, not in those of a file.
    run.SetThreadMethod([] { throw std::runtime_error("the window is gone"); });
    // Called directly, without a start and a wait, so the run is over when this returns.
    run.Execute();
    EXPECT_EQ(run.RunErrorList(),
              std::vector<std::string>{"The conversion stopped: the window is gone"});
    EXPECT_EQ(ListTree(out), std::vector<std::string>{});
    EXPECT_EQ(ListTree(tmp), std::vector<std::string>{});
}

// The work folder's disc fills up while two workers convert: each file either converts
// whole or fails naming the cause; nothing partial reaches a final name or stays behind.
TEST_F(ParallelRun, AFullDiscFailsFilesCleanly) {
    // Three files of about 520 KB would need 1560 KB, more than the 1400 KB here, so the four
    // cannot all have room at once. Declared before the run, the mount also outlives it.
    test::TScopedTmpfs mount(tmp, "size=1400k");
    if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::vector<fs::path> sources;
    for (const char* name : {"a", "b", "c", "d"}) {
        sources.push_back(src / (std::string(name) + ".wav"));
        test::MakeWave(sources.back(), 3); // about 520 KB, its FLAC not much less
    }
    TToolFileList list = ListOf(sources);
    TEncodeSupervisor run(Job(emToFLAC, list, 2), Folders());
    run.Start();
    run.Wait();

    std::size_t failed = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(sources[i].string());
        const fs::path output = out / (sources[i].stem().string() + ".flac");
        if (run.ResultList().Item(i).Modified) {
            // Compared with == inside EXPECT_TRUE, so that a mismatch does not print the whole PCM
            // of both files.
            EXPECT_TRUE(test::DecodePcm(output) == test::DecodePcm(sources[i])) << "whole";
            continue;
        }
        ++failed;
        EXPECT_FALSE(fs::exists(output)) << "nothing partial under a final name";
    }
    // Without at least one failure the disc never filled, and the checks above would have proved
    // nothing.
    EXPECT_GE(failed, 1u);
    ASSERT_EQ(run.ErrorFileList().size(), failed);
    // Which cause a file sees depends on when the other worker frees its room.
    std::size_t namedSpace = 0;
    for (const auto& item : run.ErrorFileList()) {
        EXPECT_FALSE(item.Error.empty());
        namedSpace += item.Error.find("no space left on device") != std::string::npos;
    }
    EXPECT_GE(namedSpace, 1u) << ::testing::PrintToString(run.ErrorList());
    // A full disc counts against the files it hits, not against the run as a whole.
    EXPECT_TRUE(run.RunErrorList().empty());
    EXPECT_EQ(ListTree(tmp), std::vector<std::string>{}) << "no work folder stays";
}

// Cancel reaches every worker, running or paused; a pause holds every worker.
TEST_F(ParallelRun, CancelLeavesNoOutputAndNoWorkFolder) {
    std::vector<fs::path> sources;
    for (const char* name : {"a", "b", "c", "d"}) {
        sources.push_back(src / (std::string(name) + ".wav"));
        test::MakeWave(sources.back(), 25);
    }
    struct TCase {
        const char* Name;
        bool WhilePaused;
    };
    // Both cases use the same folders, so the first must leave them empty for the second's checks
    // to hold.
    for (const TCase c : {TCase{"while running", false}, TCase{"while paused", true}}) {
        SCOPED_TRACE(c.Name);
        TToolFileList list = ListOf(sources);
        TEncodeSupervisor run(Job(emToMP3, list, 2), Folders());
        std::mutex lock;
        std::condition_variable changed;
        bool acted = false;
        int reports = 0;
        run.SetThreadMethod([&](const TEncodeProgress& p) {
            std::lock_guard<std::mutex> g(lock);
            ++reports;
            // Acts once, and only when two files are running and both have reached 10 percent, so
            // that each worker is in the middle of a file. Progress of 40 and 7 percent still
            // waits.
            if (acted || p.Running.size() < 2 ||
                std::any_of(p.Running.begin(), p.Running.end(),
                            [](const TRunningFile& r) { return r.Percent < 10; }))
                return;
            if (c.WhilePaused)
                run.PauseThread();
            else
                run.TerminateThread();
            acted = true;
            changed.notify_all();
        });
        run.Start();
        {
            // The block ends before the run is waited for: a callback needs this mutex, and
            // holding it through the wait could leave both sides stuck.
            std::unique_lock<std::mutex> l(lock);
            // The flag is tested as well as the signal, so a callback that acted before this wait
            // began is not missed.
            ASSERT_TRUE(changed.wait_for(l, std::chrono::minutes(2), [&] { return acted; }));
        }
        if (c.WhilePaused) {
            // Reports already under way may still land; after that, none.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            int before = 0;
            {
                std::lock_guard<std::mutex> g(lock);
                before = reports;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            {
                // The lock is taken only to read the counter, not during the sleep, so a worker
                // that was still going could report and be caught.
                std::lock_guard<std::mutex> g(lock);
                EXPECT_EQ(reports, before) << "every worker is paused";
            }
            EXPECT_FALSE(run.Finished());
            // Cancels without resuming first, so the paused workers have to notice it and end by
            // themselves.
            run.TerminateThread();
        }
        run.Wait();
        EXPECT_TRUE(run.Cancelled());
        EXPECT_EQ(ListTree(out), std::vector<std::string>{}) << "nothing under a final name";
        EXPECT_EQ(ListTree(tmp), std::vector<std::string>{}) << "no work folder stays";
        EXPECT_EQ(run.ConvertedCount(), 0u);
    }
}

// A cancel that keeps the finished files: the workers' files done before it reach their
// final names; the ones in progress do not.
TEST_F(ParallelRun, CancelKeepsTheFilesTheWorkersFinished) {
    std::vector<fs::path> sources;
    for (const char* name : {"a", "b", "c", "d"}) {
        sources.push_back(src / (std::string(name) + ".wav"));
        // Half a second against 25 makes "a" finish while the other files are far from done.
        test::MakeWave(sources.back(), std::string(name) == "a" ? 0.5 : 25);
    }
    TToolFileList list = ListOf(sources);
    TEncodeSupervisor run(Job(emToMP3, list, 2), Folders());
    std::mutex lock;
    std::condition_variable changed;
    bool acted = false;
    run.SetThreadMethod([&](const TEncodeProgress& p) {
        std::lock_guard<std::mutex> g(lock);
        // The empty test matters because any_of is false for an empty list, which would let the
        // cancel through with nothing in progress.
        if (acted || p.FilesDone < 1 || p.Running.empty() ||
            std::any_of(p.Running.begin(), p.Running.end(),
                        [](const TRunningFile& r) { return r.Percent < 10; }))
            return;
        // The true asks to keep what is finished; the cancel test above calls it without an
        // argument and expects an empty output folder.
        run.TerminateThread(true);
        acted = true;
        changed.notify_all();
    });
    run.Start();
    {
        std::unique_lock<std::mutex> l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::minutes(2), [&] { return acted; }));
    }
    run.Wait();
    EXPECT_TRUE(run.Cancelled());
    // Exactly one name: "a" was done before the cancel, and the files at 10 percent or more must
    // not appear, even in part.
    EXPECT_EQ(ListTree(out), std::vector<std::string>{(out / "a.mp3").string()});
    EXPECT_EQ(run.ConvertedCount(), 1u);
    EXPECT_EQ(ListTree(tmp), std::vector<std::string>{}) << "no work folder stays";
}

} // namespace
} // namespace zelvic
