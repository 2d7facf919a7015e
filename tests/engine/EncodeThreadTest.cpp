// The encode thread and its supervisor on real files with the real encoders.

#include "engine/EncodeSupervisor.h"
#include "engine/EncodeTestSupport.h"
#include "engine/OutputNaming.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::ListTree;
using test::TempDir;

using test::EncodeRun;

// Whether the lines hold the given prefixes in this order.
::testing::AssertionResult HasInOrder(const std::vector<std::string>& lines,
                                      const std::vector<std::string>& prefixes) {
    // One forward pass over the lines: each search starts just after the previous match, so other
    // lines may lie between two prefixes, but no line can serve two of them.
    auto at = lines.begin();
    for (const auto& p : prefixes) {
        at =
            std::find_if(at, lines.end(), [&](const std::string& l) { return l.rfind(p, 0) == 0; });
        if (at == lines.end())
            return ::testing::AssertionFailure() << "missing, or out of order: " << p;
        // Stepping past the match is what makes a prefix given twice need two separate lines; the
        // missing encoder test counts its two failures this way.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// A copy of the worker's progress, taken inside the callback, because the worker's own values move
// on as the run proceeds.
struct TSeen {
    TEncoderOperation Operation;
    int File;
    int Percent;
};

// Two sources go to FLAC, one WAV and one already FLAC, so that both answers of
// CopyOriginalContents and the order of work across files show in a single run.
TEST_F(EncodeRun, ConvertsLogsAndReportsAsDesigned) {
    test::MakeWave(src / "a.wav", 1.5);
    ASSERT_EQ(
        test::RunProcess({"flac", "-s", "-o", (src / "b.flac").string(), (src / "a.wav").string()})
            .exitCode,
        0);
    TToolFileList list = ListOf({src / "a.wav", src / "b.flac"});
    TEncodeThread worker(Job(emToFLAC, list), Folders());

    std::vector<TSeen> seen;
    // It starts true and is combined with each callback's result, so a single call on the test's
    // own thread turns it false for good. The count of reports checked further down keeps it from
    // passing with no callback at all.
    std::atomic<bool> offThread{true};
    const auto mainThread = std::this_thread::get_id();
    // The handler appends to a plain vector without a lock. That works because the test reads the
    // vector only after WaitFor has returned.
    worker.SetThreadMethod([&] {
        offThread = offThread && std::this_thread::get_id() != mainThread;
        seen.push_back({worker.EncoderOperation(), worker.CurrentFile(), worker.Percent()});
    });
    std::vector<std::pair<std::string, std::string>> tagCalls;
    worker.SetTagTransfer([&](const std::string& from, const std::string& to) {
        EXPECT_TRUE(fs::exists(to)) << "the output is still in the work folder";
        // parent_path() drops the trailing separator while the worker's folder ends with one, so a
        // slash is added before comparing.
        EXPECT_EQ(fs::path(to).parent_path().string() + "/", worker.InternalLocalFolder());
        tagCalls.emplace_back(from, to);
        return std::vector<std::string>{};
    });
    // Both callbacks are set before the start, so the first report and the first finished file
    // already reach them.
    worker.Start();
    worker.WaitFor();

    EXPECT_TRUE(offThread);
    EXPECT_EQ(worker.ErrorList(), std::vector<std::string>{});
    EXPECT_TRUE(worker.ErrorFileList().empty());
    // Once the run is over, OldFilename holds the path of the finished output and Filename still
    // names the source.
    const auto& a = worker.FileList().Item(0);
    const auto& b = worker.FileList().Item(1);
    EXPECT_TRUE(a.Modified && b.Modified);
    EXPECT_EQ(a.OldFilename, (out / "a.flac").string());
    EXPECT_EQ(b.OldFilename, (out / "b.flac").string());
    EXPECT_EQ(a.Filename, (src / "a.wav").string());
    EXPECT_FALSE(a.CopyOriginalContents);
    EXPECT_TRUE(b.CopyOriginalContents) << "same extension as the output";
    EXPECT_EQ(tagCalls.size(), 2u);
    EXPECT_EQ(tagCalls[0].first, a.Filename);
    EXPECT_EQ(ListTree(tmp), std::vector<std::string>{}) << "no work folder, no private copy";

    // Progress: whole percentages from 0 to 100, each reported once, then the tag
    // phase of the file.
    int lastFile = -1, lastPercent = -1;
    // Collects the file index of each tag report; comparing it with {0, 1} afterwards demands one
    // report per file, in file order.
    std::vector<int> tagPhases;
    for (const auto& s : seen) {
        // A tag report skips the percentage checks, and lastPercent still holds the last
        // transcoding value of the same file. So this branch requires that decoding had reached
        // 100 before tags were handled.
        if (s.Operation == eoTranscodingTags) {
            EXPECT_EQ(lastPercent, 100) << "file " << s.File << " was decoded to its end";
            tagPhases.push_back(s.File);
            continue;
        }
        ASSERT_EQ(s.Operation, eoTranscoding);
        ASSERT_GE(s.Percent, 0);
        ASSERT_LE(s.Percent, 100);
        // A new file index restarts the count. lastFile begins at -1, which no index equals, so
        // the first file is checked for its 0 as well.
        if (s.File != lastFile) {
            EXPECT_EQ(s.Percent, 0) << "a file starts at 0";
            lastFile = s.File;
        } else {
            // Strictly greater, so a repeated value fails: 0, 1, 3 passes, while 0, 1, 1 does not.
            EXPECT_GT(s.Percent, lastPercent) << "only changes are reported";
        }
        lastPercent = s.Percent;
    }
    EXPECT_EQ(tagPhases, (std::vector<int>{0, 1}));
    // The loop above would accept an empty vector, so this makes sure that there was something to
    // check.
    EXPECT_GT(seen.size(), 10u);

    const auto& log = worker.Log();
    // The first file's lines are listed in detail, the second's only by its landmarks. Both
    // "DestFile(5)" groups come after the second "EncDone": outputs move to their final names in a
    // pass of their own, once every file has been encoded.
    EXPECT_TRUE(HasInOrder(log, {"Start of encoding",
                                 "Init BASS",
                                 "Bass is inited",
                                 "Processing file: 1",
                                 "source: " + a.Filename + ", index: 0",
                                 "SourceContainsUnicode",
                                 "DestFile(1): ",
                                 "DestFile(2): ",
                                 "DestFile(3): ",
                                 "DestFile(4): ",
                                 "Before get encoder string",
                                 "GetEncoderString: ",
                                 "ToFLAC",
                                 "After get encoder string",
                                 "CmdLine: ",
                                 "OrgSourceName: " + a.Filename,
                                 "NewSourceName: " + a.Filename,
                                 "-->Start to encode file",
                                 "EncodeFile::",
                                 "EncDone",
                                 "-->End of encode file: ",
                                 "Delete temp sourcefile: ",
                                 "Processing file: 2",
                                 "source: " + b.Filename + ", index: 1",
                                 "EncDone",
                                 "DestFile(5): " + a.OldFilename,
                                 "SourceFile: ",
                                 "File renamed to: " + a.OldFilename,
                                 "DestFile(5): " + b.OldFilename,
                                 "SourceFile: ",
                                 "File renamed to: " + b.OldFilename}));
    // The log file must equal the collected lines byte for byte, each ended by a newline, the last
    // one included.
    std::string expected;
    for (const auto& line : log)
        expected += line + "\n";
    EXPECT_EQ(test::ReadFile(logs / "transcodelog.txt"), expected);
}

TEST_F(EncodeRun, ALogFolderThatCannotBeWrittenDoesNotStopTheRun) {
    test::MakeWave(src / "a.wav", 0.5);
    TToolFileList list = ListOf({src / "a.wav"});
    // The log folder's parents are missing too, so opening the log file fails; the work folder is
    // a normal one, which leaves the log as the only thing that can go wrong.
    TEncodeThread worker(Job(emToOgg, list), {tmp.string(), (dir / "no/such/folder").string()});
    // Execute called directly does the whole run on the test's thread, so the results can be read
    // on the next line with no Start or WaitFor.
    worker.Execute();
    EXPECT_TRUE(worker.FileList().Item(0).Modified);
    EXPECT_TRUE(fs::exists(out / "a.ogg"));
    EXPECT_FALSE(worker.Log().empty()) << "lines are still collected";
}

// Bad sources of several kinds stand before and between two good ones, so a run that stopped at a
// failure would miss the conversions expected at the end.
TEST_F(EncodeRun, BadSourcesGiveTheDesignedErrorsAndTheRunGoesOn) {
    test::MakeWave(src / "good.wav", 1);
    const std::string wav = test::ReadFile(src / "good.wav");
    // The whole FLAC and MP3 files are only raw material for the damaged ones. They are read into
    // memory and removed again before the list is built.
    ASSERT_EQ(test::RunProcess(
                  {"flac", "-s", "-o", (src / "whole.flac").string(), (src / "good.wav").string()})
                  .exitCode,
              0);
    ASSERT_EQ(test::RunProcess(
                  {"lame", "--quiet", (src / "good.wav").string(), (src / "whole.mp3").string()})
                  .exitCode,
              0);
    const std::string flac = test::ReadFile(src / "whole.flac");
    std::string mp3 = test::ReadFile(src / "whole.mp3");
    // Overwrites the stretch from one third to one half of the file and leaves the start intact,
    // so the file is still recognised as MP3 and fails only while decoding. The pattern is the
    // same on each run and its values stay within 0 to 250, so the byte 0xFF that begins an MP3
    // frame header does not occur in it.
    for (std::size_t i = mp3.size() / 3; i < mp3.size() / 2; ++i)
        mp3[i] = static_cast<char>(i * 7919 % 251);
    test::WriteFile(src / "text.mp3", "This is not audio, only words.\n");
    test::WriteFile(src / "empty.flac", "");
    // Half of the file keeps the header, which still promises the full length. The source
    // therefore opens, and the failure comes from the decoder ending early.
    test::WriteFile(src / "truncated.flac", flac.substr(0, flac.size() / 2));
    test::WriteFile(src / "truncated.wav", wav.substr(0, wav.size() / 2));
    test::WriteFile(src / "corrupt.mp3", mp3);
    test::WriteFile(src / "vanished.wav", wav);
    // The name holds both kinds of quotes, a command substitution, backticks, a semicolon and a
    // letter outside ASCII. If it passed through a shell on its way to the encoder, a file named
    // pwned would appear.
    const fs::path hostile = src / "It's \"quoted\" $(touch pwned); `id` Björk.wav";
    test::WriteFile(hostile, wav);
    fs::remove(src / "whole.flac");
    fs::remove(src / "whole.mp3");

    const std::vector<fs::path> files = {src / "text.mp3",
                                         src / "empty.flac",
                                         src / "truncated.flac",
                                         src / "vanished.wav",
                                         src / "truncated.wav",
                                         src / "corrupt.mp3",
                                         hostile,
                                         src / "good.wav"};
    TToolFileList list = ListOf(files);
    // Digests are taken while vanished.wav still exists, so the comparison at the end has to leave
    // it out.
    std::map<std::string, std::string> before;
    for (const auto& f : files)
        if (fs::exists(f)) before[f] = test::FileDigest(f);
    fs::remove(src / "vanished.wav"); // between adding and converting
    // Never opened in a way that waits for a writer.
    ASSERT_EQ(::mkfifo((src / "pipe.wav").c_str(), 0600), 0);
    // The pipe is added to the list but not to files, because the digest loop over files would
    // read it, and reading a pipe without a writer blocks.
    list.AddFile((src / "pipe.wav").string(), -1, false);

    TEncodeThread worker(Job(emToMP3, list), Folders());
    worker.Execute();

    const std::string notRecognised = "The file's format is not recognised/supported.";
    const std::string incomplete = "The source could not be decoded completely.";
    auto name = [&](const char* n) { return (src / n).string(); };
    EXPECT_EQ(worker.ErrorList(),
              (std::vector<std::string>{
                  "Unable to create source stream. File: " + name("text.mp3"), notRecognised,
                  "Unable to create source stream. File: " + name("empty.flac"), notRecognised,
                  incomplete + " File: " + name("truncated.flac"),
                  "Unable to create source stream. File: " + name("vanished.wav"),
                  "The file could not be opened.", incomplete + " File: " + name("truncated.wav"),
                  incomplete + " File: " + name("corrupt.mp3"),
                  "Unable to create source stream. File: " + name("pipe.wav"),
                  "The file could not be opened."}));
    // A file that cannot be opened says why, in the words of zelvic info.
    const TEncoderErrorList expectedItems = {
        {name("text.mp3"), notRecognised},
        {name("empty.flac"), notRecognised},
        {name("truncated.flac"), "The source could not be decoded completely"},
        {name("vanished.wav"), "no such file or folder"},
        {name("truncated.wav"), "The source could not be decoded completely"},
        {name("corrupt.mp3"), "The source could not be decoded completely"},
        {name("pipe.wav"), "not a regular file"}};
    // Each failed file gives one item here, whereas ErrorList holds two lines for a source that
    // cannot be opened and one for a source that breaks off: four times two plus three is 11 lines
    // for 7 items. The count is asserted first because the loop indexes by it.
    ASSERT_EQ(worker.ErrorFileList().size(), expectedItems.size());
    for (std::size_t i = 0; i < expectedItems.size(); ++i) {
        EXPECT_EQ(worker.ErrorFileList()[i].Filename, expectedItems[i].Filename);
        EXPECT_EQ(worker.ErrorFileList()[i].Error, expectedItems[i].Error);
    }
    EXPECT_TRUE(HasInOrder(worker.Log(), {"EncodeError: " + notRecognised}));

    // The good files converted, named after their sources; the bad ones left nothing.
    EXPECT_EQ(Outputs(), (std::vector<std::string>{
                             (out / "It's \"quoted\" $(touch pwned); `id` Björk.mp3").string(),
                             (out / "good.mp3").string()}));
    EXPECT_EQ(test::ProbeStream(out / "good.mp3", "codec_name"), "mp3");
    // Failed or converted, a source must keep its bytes.
    for (const auto& [file, digest] : before)
        if (file != name("vanished.wav")) {
            EXPECT_EQ(test::FileDigest(file), digest) << file;
        }
    // A relative path lands in the current folder of whichever process creates it, so both likely
    // places are looked at.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(src / "pwned"));
    EXPECT_EQ(ListTree(tmp), std::vector<std::string>{});
}

TEST_F(EncodeRun, AMissingEncoderFailsEachFileAsDesigned) {
    test::MakeWave(src / "a.wav", 0.5);
    test::MakeWave(src / "b.wav", 0.5);
    TToolFileList list = ListOf({src / "a.wav", src / "b.wav"});
    TEncodeParams job = Job(emToMP3, list);
    // Nothing creates this path, so the sources open normally and the failure comes from starting
    // the encoder.
    job.MP3EncodeParams.LameLocation = (dir / "Encoders/lame").string();
    TEncodeThread worker(job, Folders());
    worker.Execute();
    EXPECT_EQ(worker.ErrorList(), std::vector<std::string>{}) << "only error items, as designed";
    ASSERT_EQ(worker.ErrorFileList().size(), 2u);
    EXPECT_EQ(worker.ErrorFileList()[1].Filename, (src / "b.wav").string());
    EXPECT_EQ(worker.ErrorFileList()[1].Error, "Could not start encoder");
    // The same prefix twice asks for two log lines, one for each file.
    EXPECT_TRUE(HasInOrder(worker.Log(),
                           {"Res0: Could not start encoder", "Res0: Could not start encoder"}));
    EXPECT_FALSE(worker.FileList().Item(0).Modified);
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
    EXPECT_EQ(ListTree(tmp), std::vector<std::string>{});
}

TEST_F(EncodeRun, AnEncoderThatDiesIsNotRunning) {
    // Longer than the pipe holds, so that the pump meets the dead encoder.
    test::MakeWave(src / "a.wav", 5);
    TToolFileList list = ListOf({src / "a.wav"});
    TEncodeParams job = Job(emToFLAC, list);
    // The encoder does start here but exits at once over the unknown option. This is a different
    // failure from a missing program: it gives a line in ErrorList as well as an error item.
    job.FLACEncodeParams.CustomString = "--no-such-option";
    TEncodeThread worker(job, Folders());
    worker.Execute();
    const std::string source = (src / "a.wav").string();
    EXPECT_EQ(worker.ErrorList(),
              std::vector<std::string>{"The encoder is not running. File: " + source});
    ASSERT_EQ(worker.ErrorFileList().size(), 1u);
    EXPECT_EQ(worker.ErrorFileList()[0].Error, "The encoder is not running");
    // "EncDone" is still logged after the stop, so that line marks the end of an encoding and not
    // its success.
    EXPECT_TRUE(HasInOrder(worker.Log(), {"BASS_ACTIVE_STOPPED", "EncDone"}));
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
    EXPECT_EQ(ListTree(tmp), std::vector<std::string>{});
}

using test::TScopedTmpfs;

// In these cases the encoding succeeds and only the last step, moving the output out of the work
// folder, fails. The error must name the intended path and the system's reason.
TEST_F(EncodeRun, AnOutputThatCannotBeMovedIsAFailureThatSaysWhy) {
    test::MakeWave(src / "small.wav", 0.02);
    test::MakeWave(src / "large.wav", 1);
    // 255 bytes: the longest name; its output's extension is one byte longer.
    const std::string longName = std::string(252, 'n') + ".wv";
    // The content is WAV despite the extension. The 255-byte name ends in ".wv", so replacing that
    // with ".wav" gives 256 bytes, one more than a file name may have.
    fs::copy_file(src / "small.wav", src / longName);
    // Failing is a subset of Sources in the same order; a source that is not in it must convert.
    struct TCase {
        const char* Name;
        const char* Mount; // tmpfs options of the output folder; none: a plain folder
        TConflictPolicy Policy;
        std::vector<std::string> Sources;
        std::vector<std::pair<std::string, std::string>> Failing; // source, reason
    };
    // The full folder has room for the small output but not for the large one, so only there does
    // a file succeed. For the folder case the overwrite policy keeps the name small.wav although
    // it is taken, so that the move really meets the folder.
    const TCase cases[] = {
        {"read-only",
         "ro,size=64k",
         cpAppendNumber,
         {"small.wav", "large.wav"},
         {{"small.wav", "read-only file system"}, {"large.wav", "read-only file system"}}},
        {"full",
         "size=64k",
         cpAppendNumber,
         {"small.wav", "large.wav"},
         {{"large.wav", "no space left on device"}}},
        {"a folder of the name",
         nullptr,
         cpOverwrite,
         {"small.wav"},
         {{"small.wav", "is a folder"}}},
        {"name too long", nullptr, cpAppendNumber, {longName}, {{longName, "file name too long"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path target = dir / "target";
        fs::create_directories(target);
        // Optional, so that the plain-folder cases have no mount, and so that a mount can be ended
        // by hand before the folder is deleted.
        std::optional<TScopedTmpfs> mount;
        if (c.Mount) {
            mount.emplace(target, c.Mount);
            // Skipping returns from the whole test, not only from this case.
            if (!mount->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        } else {
            // Both cases without a mount get this folder. It matters only to the one that converts
            // small.wav, since the long name gives a different output.
            fs::create_directory(target / "small.wav");
        }
        std::vector<fs::path> sources;
        for (const auto& n : c.Sources)
            sources.push_back(src / n);
        TToolFileList list = ListOf(sources);
        // The job is made directly because the target is not the fixture's output folder. The path
        // ends with a slash, as it does in the fixture's own Job.
        TEncodeParams job = test::MakeJob(emToWAVE, list, target.string() + "/");
        ApplyConflictPolicy(job, c.Policy);
        TEncodeThread worker(job, Folders());
        worker.Execute();
        std::vector<std::string> lines;
        TEncoderErrorList items;
        // Builds both expected forms from one text: the item carries the bare message, while the
        // line in ErrorList adds the source after ". File: ". The final name is the source's with
        // its extension replaced, so large.wav stays large.wav.
        for (const auto& [name, reason] : c.Failing) {
            const std::string source = (src / name).string();
            const std::string text = "Unable to move the converted file to " +
                                     (target / fs::path(name).replace_extension(".wav")).string() +
                                     ": " + reason;
            lines.push_back(text + ". File: " + source);
            items.push_back({source, text});
        }
        EXPECT_EQ(worker.ErrorList(), lines);
        ASSERT_EQ(worker.ErrorFileList().size(), items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(worker.ErrorFileList()[i].Filename, items[i].Filename);
            EXPECT_EQ(worker.ErrorFileList()[i].Error, items[i].Error);
        }
        // In each case the last source is one that fails, so this index fits all four.
        EXPECT_FALSE(worker.FileList().Item(c.Sources.size() - 1).Modified)
            << "not counted as converted";
        EXPECT_TRUE(HasInOrder(worker.Log(), {"Unable to rename file: "}));
        // The tmpfs is another file system than the work folder, so the output has to be copied
        // and not renamed, and the full folder interrupts that copy partway.
        EXPECT_FALSE(fs::exists(target / "large.wav")) << "no partial file at the final name";
        // True only for the full folder, with one failure among two sources.
        if (c.Failing.size() < c.Sources.size()) {
            EXPECT_TRUE(worker.FileList().Item(0).Modified);
            EXPECT_TRUE(fs::exists(target / "small.wav")) << "the run went on";
        }
        EXPECT_EQ(ListTree(tmp), std::vector<std::string>{});
        // The unmount has to come first: a mount point cannot be removed, and the next case needs
        // an empty target.
        mount.reset();
        fs::remove_all(target);
    }
}

TEST_F(EncodeRun, AFullWorkFolderIsNamedAndJunkIsRefusedBeforeItIsCopied) {
    // Mounted over the work folder that SetUp made, so private copies and unfinished outputs share
    // 256 KiB while sources and final outputs lie elsewhere. As a local it is unmounted before the
    // fixture deletes its temporary folder.
    TScopedTmpfs mount(tmp, "size=256k");
    if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // 4 MiB of zero bytes could not fit into the work folder. Getting the format error, not the
    // one about space, therefore proves that the format is checked before the copy is made.
    test::WriteFile(src / "junk.mp3", std::string(4 << 20, '\0')); // no room for a copy
    test::MakeWave(src / "big.wav", 2);                            // no room for a copy either
    test::MakeWave(src / "mid.wav", 1); // room for the copy, not for the output beside it
    test::MakeWave(src / "small.wav", 0.1);
    TToolFileList list =
        ListOf({src / "junk.mp3", src / "big.wav", src / "mid.wav", src / "small.wav"});
    TEncodeThread worker(Job(emToWAVE, list), Folders());
    worker.Execute();

    const auto& items = worker.ErrorFileList();
    ASSERT_EQ(items.size(), 3u) << ::testing::PrintToString(worker.ErrorList());
    EXPECT_EQ(items[0].Filename, (src / "junk.mp3").string());
    EXPECT_EQ(items[0].Error, "The file's format is not recognised/supported.");
    EXPECT_EQ(items[1].Filename, (src / "big.wav").string());
    EXPECT_EQ(items[1].Error, "Unable to copy the source into the work folder: no space left on "
                              "device");
    // Only the end of the message is compared: it has to tell that the work folder ran out and not
    // the output folder.
    EXPECT_EQ(items[2].Filename, (src / "mid.wav").string());
    EXPECT_TRUE(items[2].Error.ends_with(": no space left on device in the work folder"))
        << items[2].Error;
    // The file before it had filled the work folder, so this one can convert only if that copy and
    // partial output were removed in between.
    EXPECT_TRUE(worker.FileList().Item(3).Modified) << "the run went on";
    EXPECT_EQ(Outputs(), std::vector<std::string>{(out / "small.wav").string()});
    EXPECT_EQ(ListTree(tmp), std::vector<std::string>{});
}

TEST_F(EncodeRun, AnExceptionThatStopsTheRunIsReportedWithItsReason) {
    test::MakeWave(src / "a.wav", 0.5);
    struct TCase {
        const char* Name;
        // Installed as the progress handler, so it throws at the first report, before the file is
        // finished.
        std::function<void()> Throw;
        std::string Line;
    };
    const TCase cases[] = {
        {"standard", [] { throw std::runtime_error("the window is gone"); },
         "The conversion stopped: the window is gone"},
        {"other", [] { throw 42; }, "The conversion stopped: unknown error"},
    };
    // Execute runs on the test's thread, so an exception that the worker let through would fail
    // the test right here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TToolFileList list = ListOf({src / "a.wav"});
        TEncodeThread worker(Job(emToFLAC, list), Folders());
        worker.SetThreadMethod(c.Throw);
        worker.Execute();
        EXPECT_EQ(worker.ErrorList(), std::vector<std::string>{c.Line});
        // The reason belongs to the run and not to a file, so the line carries no "File:" part,
        // and RunErrorList holds the same single line as ErrorList.
        EXPECT_EQ(worker.RunErrorList(), std::vector<std::string>{c.Line});
        EXPECT_FALSE(worker.FileList().Item(0).Modified);
        EXPECT_EQ(Outputs(), std::vector<std::string>{});
        EXPECT_EQ(ListTree(tmp), std::vector<std::string>{});
    }
}

TEST_F(EncodeRun, GainToolsRunOverTheOutputsBeforeTheyMove) {
    test::MakeWave(src / "a.wav", 1);
    test::MakeWave(src / "b.wav", 1);
    struct TCase {
        TEncoderMode Mode;
        const char* Tag; // what the tool writes
        bool Track;
    };
    // One format is tried with gain per track and the other with gain for the album. The switches
    // of both are set in each job, and the mode decides which of them count.
    for (const TCase c : {TCase{emToFLAC, "REPLAYGAIN_TRACK_GAIN", true},
                          TCase{emToOgg, "REPLAYGAIN_ALBUM_GAIN", false}}) {
        SCOPED_TRACE(FindEncoderFormat(c.Mode)->Name);
        TToolFileList list = ListOf({src / "a.wav", src / "b.wav"});
        TEncodeParams job = Job(c.Mode, list);
        job.FLACEncodeParams.UseFLACGain = true;
        job.OggEncodeParams.UseVorbisGain = true;
        job.OggEncodeParams.UseVorbisTrackGain = false;
        job.OggEncodeParams.UseVorbisAlbumGain = true;
        TEncodeThread worker(job, Folders());
        std::vector<TSeen> gain;
        // Encoding and tag reports pass through the same handler, so only the gain phase is kept.
        worker.SetThreadMethod([&] {
            if (worker.EncoderOperation() == eoNormalizing) {
                EXPECT_EQ(worker.IsTrackGain(), c.Track);
                gain.push_back({eoNormalizing, worker.CurrentFile(), worker.Percent()});
            }
        });
        worker.Execute();
        EXPECT_EQ(worker.ErrorList(), std::vector<std::string>{});
        // With two files the track tool reports twice and the album tool once, and in both cases
        // the last report must say 100.
        EXPECT_EQ(gain.size(), c.Track ? 2u : 1u) << "one step per file, or one for the album";
        ASSERT_FALSE(gain.empty());
        EXPECT_EQ(gain.back().Percent, 100);
        for (const auto& f : worker.FileList().Items()) {
            // Tags are asked for at both levels because ffprobe shows those of FLAC on the
            // container and those of Ogg on the stream.
            const auto r =
                test::RunProcess({"ffprobe", "-v", "error", "-show_entries",
                                  "format_tags:stream_tags", "-of", "default", f.OldFilename});
            EXPECT_NE(r.out.find(c.Tag), std::string::npos) << f.OldFilename << "\n" << r.out;
        }
    }
    EXPECT_EQ(ListTree(tmp), std::vector<std::string>{});
}

// A supervised run, paused or cancelled from the progress handler at a given percentage
// of a given file.
class SupervisedRun : public EncodeRun {
  protected:
    // Guards the four members below while the progress handler and the test's thread both use
    // them.
    std::mutex lock;
    std::condition_variable changed;
    // Lets the action happen once per run; a test that makes several runs has to clear it before
    // each.
    bool acted = false;
    // The percentage really reported when the action ran, which may lie above the one asked for.
    int actedAt = -1;
    std::vector<int> percents; // of the file acted on, as reported

    // Waits until the handler has acted.
    void WaitForAction() {
        // The predicate is checked before waiting, so an action that came earlier is not missed.
        // The limit turns a run that never gets there into a failure instead of a hang.
        std::unique_lock<std::mutex> l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::minutes(2), [&] { return acted; }));
    }
    void HandleOnce(TEncodeSupervisor& run, int file, int percent,
                    const std::function<void()>& action) {
        // The handler outlives this call, so file, percent and action are captured by value. The
        // action itself may refer to the caller's locals, which must then live until the run has
        // ended.
        run.SetThreadMethod([=, this](const TEncodeProgress& p) {
            // The lock is held while the action runs, so WaitForAction cannot return before the
            // action is complete.
            std::lock_guard<std::mutex> l(lock);
            if (p.EncoderOperation != eoTranscoding || p.CurrentFile != file) return;
            // Recorded before the check of acted, so values reported after the action are kept
            // too; the pause test reads the one that follows.
            percents.push_back(p.Percent);
            if (acted || p.Percent < percent) return;
            action();
            acted = true;
            actedAt = p.Percent;
            changed.notify_all();
        });
    }
};

TEST_F(SupervisedRun, PauseHoldsTheWorkerAndResumeCarriesOn) {
    test::MakeWave(src / "long.wav", 30);
    const std::string digest = test::FileDigest(src / "long.wav");
    TToolFileList list = ListOf({src / "long.wav"});
    TEncodeSupervisor run(Job(emToFLAC, list), Folders());
    // Pausing from inside the handler fixes the point of the pause: the first report of at least
    // 10 percent.
    HandleOnce(run, 0, 10, [&] { run.PauseThread(); });
    run.Start();
    WaitForAction();
    // The worker stops at its next pass and reports nothing while paused.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(run.Finished());
    EXPECT_EQ(run.Progress().Percent, actedAt);
    {
        std::lock_guard<std::mutex> l(lock);
        EXPECT_EQ(percents.back(), actedAt);
    }
    run.UnpauseThread();
    run.Wait();
    // The run is over, so percents is read without the lock. If the pause came at 10, the next
    // entry must be 11: a restart would give a lower value and lost audio a jump.
    const auto resumed = std::find(percents.begin(), percents.end(), actedAt);
    ASSERT_NE(resumed + 1, percents.end());
    EXPECT_EQ(resumed[1], actedAt + 1) << "resumed where it stood";
    EXPECT_EQ(run.ErrorList(), std::vector<std::string>{});
    EXPECT_EQ(run.ConvertedCount(), 1u);
    EXPECT_EQ(Outputs(), std::vector<std::string>{(out / "long.flac").string()});
    // FLAC is lossless, so equal samples show that the pause neither dropped nor repeated audio.
    // The comparison is made inside EXPECT_TRUE so that a failure does not print the samples.
    EXPECT_TRUE(test::DecodePcm(out / "long.flac") == test::DecodePcm(src / "long.wav"));
    EXPECT_EQ(test::FileDigest(src / "long.wav"), digest);
}

TEST_F(SupervisedRun, AnotherRunLeavesALiveRunsWorkFolderAlone) {
    test::MakeWave(src / "long.wav", 30);
    test::MakeWave(src / "short.wav", 0.2);
    TToolFileList list = ListOf({src / "long.wav"});
    TEncodeSupervisor run(Job(emToFLAC, list), Folders());
    HandleOnce(run, 0, 10, [&] { run.PauseThread(); });
    run.Start();
    WaitForAction();
    // The paused run cannot change its files, so this listing is a fixed reference for the
    // comparison after the second run.
    const auto live = ListTree(tmp);
    ASSERT_GE(live.size(), 3u) << "the work folder, an output and the copy";

    TToolFileList other = ListOf({src / "short.wav"});
    TEncodeThread second(Job(emToOgg, other), Folders());
    // A complete run in the same work folder while the first one is held. The equal listing
    // afterwards shows both that the first run's files were spared and that the second removed its
    // own.
    second.Execute();
    EXPECT_TRUE(second.FileList().Item(0).Modified);
    EXPECT_EQ(ListTree(tmp), live) << "the paused run keeps its folder, copy and output";

    run.UnpauseThread();
    run.Wait();
    EXPECT_EQ(run.ErrorList(), std::vector<std::string>{});
    EXPECT_EQ(run.ConvertedCount(), 1u);
    EXPECT_EQ(ListTree(tmp), std::vector<std::string>{});
}

// Cancel discards the file in progress; the files finished before it are kept with
// their tags, or discarded too when the caller says so.
TEST_F(SupervisedRun, CancelKeepsOrDiscardsTheFinishedFilesAndLeavesNoWorkFolder) {
    // The short file is finished by the time the handler acts on the long one at 20 percent, so
    // each case has one finished and one unfinished file.
    test::MakeWave(src / "first.wav", 2);
    test::MakeWave(src / "second.wav", 30);
    const std::string digest = test::FileDigest(src / "second.wav");
    struct TCase {
        const char* Name;
        bool WhilePaused, Keep;
    };
    for (const TCase c :
         {TCase{"discard while running", false, false}, TCase{"discard while paused", true, false},
          TCase{"keep while running", false, true}, TCase{"keep while paused", true, true}}) {
        SCOPED_TRACE(c.Name);
        // Left at true from the case before, it would keep the handler from acting and let
        // WaitForAction return at once.
        acted = false;
        // A first.mp3 kept by an earlier case would otherwise still be there and could change the
        // next output's name.
        fs::remove_all(out);
        fs::create_directories(out);
        TToolFileList list = ListOf({src / "first.wav", src / "second.wav"});
        TEncodeSupervisor run(Job(emToMP3, list), Folders());
        int tagCalls = 0;
        std::vector<TFileOutcome> told;
        // While running, the cancel comes from inside the progress handler; in the paused cases
        // the handler only pauses and the test's thread cancels later.
        HandleOnce(run, 1, 20, [&] {
            if (c.WhilePaused)
                run.PauseThread();
            else
                run.TerminateThread(c.Keep);
        });
        run.SetTagTransfer([&](const std::string&, const std::string&) {
            ++tagCalls;
            return std::vector<std::string>{};
        });
        run.SetFileDone([&](const TFileOutcome& o) { told.push_back(o); });
        run.Start();
        WaitForAction();
        if (c.WhilePaused) {
            EXPECT_GE(ListTree(tmp).size(), 3u) << "the work folder, an output and the copy";
            run.TerminateThread(c.Keep); // must not need an unpause
        }
        run.Wait();
        EXPECT_TRUE(run.Cancelled());
        // One call even when everything is discarded, because the first file's tags were
        // transferred before the cancel arrived.
        EXPECT_EQ(tagCalls, 1) << "the cancelled file's tags are not transferred";
        // The folder's name stays known after the run, so its removal can be checked by path.
        EXPECT_FALSE(run.LocalFolder().empty());
        EXPECT_FALSE(fs::exists(run.LocalFolder()));
        EXPECT_EQ(ListTree(tmp), std::vector<std::string>{}) << "no work folder, no private copy";
        // A cancelled run is not a failed one: it reports through Cancelled and leaves the error
        // list empty.
        EXPECT_EQ(run.ErrorList(), std::vector<std::string>{});
        EXPECT_EQ(test::FileDigest(src / "second.wav"), digest);
        EXPECT_FALSE(run.ResultList().Item(1).Modified) << "the file in progress is discarded";
        if (c.Keep) {
            const std::string first = (out / "first.mp3").string();
            EXPECT_EQ(Outputs(), std::vector<std::string>{first});
            EXPECT_EQ(run.ConvertedCount(), 1u);
            EXPECT_EQ(run.ResultList().Item(0).OldFilename, first);
            EXPECT_FALSE(test::DecodePcm(first).empty());
            ASSERT_EQ(told.size(), 1u) << "the kept file is told of, the cancelled one not";
            EXPECT_TRUE(told[0].Converted);
            // The outcome names the final path and not the one in the work folder.
            EXPECT_EQ(told[0].Output, first);
        } else {
            EXPECT_EQ(Outputs(), std::vector<std::string>{})
                << "nothing moved, not even the first file";
            EXPECT_EQ(run.ConvertedCount(), 0u);
            EXPECT_TRUE(told.empty());
        }
    }
}

// What an encoder cannot take is converted before it is fed: LAME gets at most two
// channels, the Musepack encoder one of its rates (a 22050 Hz source becomes 44100 Hz)
// and two channels.
TEST_F(EncodeRun, AnEncoderIsFedTheChannelsAndRateItTakes) {
    const fs::path six = src / "six.wav";
    // Makes one second of a 22050 Hz tone and copies its single channel into all six of a 5.1
    // layout, so that the channel count is too high for both encoders.
    ASSERT_EQ(
        test::RunProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=500:d=1:r=22050",
                          "-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0", six.string()})
            .exitCode,
        0);
    // The expected text reads codec, rate, channels. For MP3 only the channels change, 6 to 2, and
    // the rate stays at 22050; for Musepack the rate changes as well.
    for (const auto& [mode, expected] :
         {std::pair{emToMP3, "mp3|22050|2"}, std::pair{emToMPC, "musepack8|44100|2"}}) {
        SCOPED_TRACE(expected);
        TToolFileList list = ListOf({six});
        TEncodeThread run(Job(mode, list), Folders());
        run.Start();
        run.WaitFor();
        EXPECT_EQ(run.ErrorList(), std::vector<std::string>{});
        // Asserted because the lines below take OldFilename as the output, which holds only for a
        // converted file.
        ASSERT_TRUE(run.FileList().Item(0).Modified);
        EXPECT_EQ(test::ProbeStream(run.FileList().Item(0).OldFilename,
                                    "codec_name,sample_rate,channels"),
                  expected);
        fs::remove(run.FileList().Item(0).OldFilename);
    }
}

} // namespace
} // namespace zelvic
