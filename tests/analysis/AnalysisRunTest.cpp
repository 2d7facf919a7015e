/*
 * Runs the MP3 and FLAC analysis end to end on encoded files and on copies damaged in a temporary
 * folder. The report tests take one checked file or hand-filled node through to the finished page,
 * and xmllint judges whether XML and HTML parse. The run tests give a list of files to a wait
 * thread, collect what its callbacks tell, and hold that and the result list against the order of
 * the input. A run is built first, then started, then waited for; its results are read after that.
 */
#include "analysis/AnalysisFixtures.h"
#include "analysis/MP3AnalyzeThread.h"
#include "analysis/MPEGReportProducer.h"
#include "app/Process.h"
#include "support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

namespace fs = std::filesystem;
using namespace zelvic;
using namespace zelvic::test;

namespace {

// The braces fill TToolRun by position, so started, exit code, output and error must stay in this
// order.
TToolRun RunTool(const std::vector<std::string>& argv) {
    const TCapturedRun r = RunAndCapture(argv);
    return {r.Started, r.ExitCode, r.Output, r.Error};
}

TFLACTester Tester() {
    return TFLACTester("flac", RunTool);
}

// A FLAC file and a copy with a stretch of its audio frames overwritten.
void MakeFLACPair(const fs::path& dir) {
    MakeWave(dir / "in.wav", 3.0);
    // ASSERT_EQ needs a function that returns void, and a failure leaves this helper only, not the
    // test that called it.
    ASSERT_EQ(RunProcess({"flac", "-s", "-f", "-o", (dir / "good.flac").string(),
                          (dir / "in.wav").string()})
                  .exitCode,
              0);
    std::string bytes = ReadFile(dir / "good.flac");
    // XOR with a nonzero value changes all 200 bytes whatever they held, while the size and the
    // first half stay as they were, so the file still begins as a proper FLAC stream.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 200; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    WriteFile(dir / "bad.flac", bytes);
}

// Label 28 reads "L28 & <28>": the number tells which label a page used, the other characters
// whether it was escaped.
std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (int i = 1; i <= 75; ++i)
        labels.push_back("L" + std::to_string(i) + " & <" + std::to_string(i) + ">");
    return labels;
}

} // namespace

TEST(AnalysisReport, AnyFileNameAndLabelGiveAWellFormedReportAndPage) {
    TempDir dir;
    const std::string name = "Хор & 'ça' (1) <x>.mp3";
    // The text behind the audio costs the checker its sync, which brings the sync error section,
    // and with it L28, into the page.
    WriteFile(dir / name, AnalysisSources().CbrNoInfo + "garbage after the audio");
    TMPEGCheckerObject checker;
    TBitrateItem item;
    checker.CheckMPEG((dir / name).string(), &item, false);
    const std::string xml = checker.ExtractReport();
    WriteFile(dir / "report.xml", xml);
    const ProcessResult lint = RunProcess({"xmllint", "--noout", (dir / "report.xml").string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;

    const fs::path templates = dir / "templates";
    // The labels must be there before the page is made, as its texts come from them. The folder
    // does not exist yet, so this call has to create it too.
    ASSERT_TRUE(TMPEGReportProducer::CreateMP3ALabelingFile(templates.string(), Labels()));
    // The report stylesheet is missing: the built-in copy is written first.
    const std::string page = (dir / "page.html").string();
    // Success returns the path of the page and failure an empty string, as the last two calls of
    // this test show.
    EXPECT_EQ(TMPEGReportProducer::CreateReport(xml, page, templates.string()), page);
    EXPECT_TRUE(fs::exists(templates / "mpega.xsl"));
    const std::string html = ReadFile(page);
    // These three bytes are the UTF-8 byte order mark, which tells a browser how to read the
    // Cyrillic name.
    ASSERT_TRUE(html.starts_with("\xEF\xBB\xBF"));
    // Ampersand and angle brackets are escaped; the single quotes may stand as they are in element
    // text.
    EXPECT_NE(html.find("Хор &amp; 'ça' (1) &lt;x&gt;.mp3"), std::string::npos);
    EXPECT_NE(html.find("L1 &amp; &lt;1&gt;"), std::string::npos);
    EXPECT_NE(html.find("L28"), std::string::npos); // the sync error section
    const ProcessResult htmlLint =
        RunProcess({"xmllint", "--html", "--noout", "--nowarning", page});
    EXPECT_EQ(htmlLint.exitCode, 0) << htmlLint.err;

    // No report, nothing to render; an unwritable target fails.
    EXPECT_EQ(TMPEGReportProducer::CreateReport("", page, templates.string()), "");
    EXPECT_EQ(TMPEGReportProducer::CreateReport(xml, "/nonexistent/x.html", templates.string()),
              "");
}

TEST(AnalysisReport, FLACTestFindsADamagedFile) {
    TempDir dir;
    MakeFLACPair(dir.path());
    const TFLACTestResult good = Tester().Test((dir / "good.flac").string());
    EXPECT_TRUE(good.Passed);
    const TFLACTestResult bad = Tester().Test((dir / "bad.flac").string());
    EXPECT_FALSE(bad.Passed);
    // The expected text is the beginning of libFLAC's own status names, so the decoder's message
    // has to come through the tester unchanged.
    EXPECT_NE(bad.ErrorText.find("FLAC__STREAM_DECODER_ERROR_STATUS"), std::string::npos)
        << bad.ErrorText;
    EXPECT_NE(bad.StateText.find("FLAC__STREAM_DECODER_"), std::string::npos) << bad.StateText;

    // An ID3v2 tag in front of a FLAC file is found (and the file still passes).
    const std::string id3v2("ID3\x03\x00\x00\x00\x00\x00\x0C"
                            "TIT2\x00\x00\x00\x02\x00\x00\x00x",
                            22);
    // The tag has 22 bytes: a header of 10 whose size field says 12, then a TIT2 frame of 10
    // header bytes and 2 of data. Its length is passed explicitly because the first NUL would end
    // the literal.
    WriteFile(dir / "tagged.flac", id3v2 + ReadFile(dir / "good.flac"));
    TMPEGCheckerObject checker;
    TBitrateItem item;
    const TFLACTester tester = Tester();
    for (const char* name : {"good.flac", "tagged.flac"}) {
        const TMPEGNode n = AnalyseFile((dir / name).string(), checker, &tester, {}, item);
        // The right side is the expected flag itself: false for good.flac, true for tagged.flac.
        EXPECT_EQ(n.FLACHasID3v2, std::string(name) == "tagged.flac") << name;
        EXPECT_EQ(n.Quality, qrGood) << name;
    }

    // A name that looks like an option is still a file name.
    fs::copy_file(dir / "good.flac", dir / "-t.flac");
    EXPECT_TRUE(Tester().Test((dir / "-t.flac").string()).Passed);
    EXPECT_FALSE(
        TFLACTester("/nonexistent/flac", RunTool).Test((dir / "good.flac").string()).Passed);

    // The page is well-formed HTML, titled for FLAC and names the file.
    TMPEGNode node;
    node.Filename = (dir / "bad & <x>.flac").string();
    node.HasFLACError = true;
    node.FLACError = bad.ErrorText;
    node.FLACState = "<Undefined>";
    const std::string page = (dir / "flac.html").string();
    // Both passes use one node and one page path. The error text stays in the node on the second
    // pass, so HasFLACError alone must decide whether the page shows it.
    for (const bool failed : {true, false}) {
        node.HasFLACError = failed;
        ASSERT_EQ(TMPEGReportProducer::CreateFLACReport(node, page), page);
        const std::string html = ReadFile(page);
        const ProcessResult lint = RunProcess({"xmllint", "--html", "--noout", page});
        EXPECT_EQ(lint.exitCode, 0) << lint.err;
        EXPECT_TRUE(lint.err.empty()) << lint.err;
        EXPECT_NE(html.find("<title>FLAC Analysis Report</title>"), std::string::npos);
        EXPECT_NE(html.find("bad &amp; &lt;x&gt;.flac"), std::string::npos);
        EXPECT_EQ(html.find(bad.ErrorText) != std::string::npos, failed);
        // The state has to appear as the plain text of an element, without its own angle brackets:
        // "&lt;Undefined&gt;" would not match here.
        EXPECT_EQ(html.find(">Undefined<") != std::string::npos, failed);
    }
}

TEST(AnalysisRun, ResultsInOrderWithProgressAndRatings) {
    const auto& s = AnalysisSources();
    TempDir dir;
    MakeFLACPair(dir.path());
    WriteFile(dir / "good.mp3", s.Cbr);
    // Two bit rates and no VBR header: clean for the checker, medium for the run.
    MakeLameMp3(dir / "noheader.mp3", 3.0, {"-V", "4", "-b", "112", "-B", "128", "-t"});
    std::string damaged = s.CbrNoInfo;
    // A single stretch of 500 bytes that hold no sync word, so exactly one sync error is expected
    // for this file.
    damaged.insert(damaged.size() / 2, std::string(500, 'x'));
    WriteFile(dir / "damaged.MP3", damaged);
    WriteFile(dir / "other.wav", "RIFF");
    // The order matters: the checks below address the results by index, from 0 for good.mp3 to 6
    // for missing.mp3.
    const std::vector<std::string> files = {
        (dir / "good.mp3").string(),    (dir / "noheader.mp3").string(),
        (dir / "damaged.MP3").string(), (dir / "good.flac").string(),
        (dir / "bad.flac").string(),    (dir / "other.wav").string(),
        (dir / "missing.mp3").string()};

    // Guards both vectors while the run calls back; they are read without it only after WaitFor
    // has returned.
    std::mutex lock;
    std::vector<size_t> progress;
    std::vector<size_t> results;
    TAnalyzeCallbacks callbacks;
    callbacks.Progress = [&](size_t i, size_t count, const std::string& name) {
        const std::lock_guard g(lock);
        EXPECT_EQ(count, files.size());
        EXPECT_EQ(name, files[i]);
        progress.push_back(i);
    };
    callbacks.Result = [&](size_t i, const TMPEGNode&) {
        const std::lock_guard g(lock);
        results.push_back(i);
    };
    std::atomic<bool> finished = false;
    TMP3AnalyzeWaitThread run(files, {}, Tester(), callbacks, [&] { finished = true; });
    run.Start();
    run.WaitFor();
    EXPECT_TRUE(finished);
    EXPECT_EQ(run.IteratorMax(), files.size());
    // Files that are not scanned, the WAVE file and the missing one, are still announced and still
    // give a result.
    EXPECT_EQ(progress, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(results, progress);

    const auto& r = run.AnalyzeThread().ResultList();
    ASSERT_EQ(r.size(), files.size());
    EXPECT_EQ(r[0].Item.Quality, qrGood);
    EXPECT_EQ(r[1].Item.Quality, qrMedium); // good but for the missing VBR header
    EXPECT_TRUE(r[1].Item.IsVBRButNotDetected);
    EXPECT_NE(r[2].Item.Quality, qrGood);
    EXPECT_EQ(r[2].Item.SyncErrors, 1u);
    EXPECT_EQ(r[3].Item.Quality, qrGood);
    EXPECT_FALSE(r[3].Item.FLACHasID3v2); // a FLAC file could carry one; this one does not
    EXPECT_EQ(r[4].Item.Quality, qrBad);
    EXPECT_TRUE(r[4].Item.HasFLACError);
    // An unsupported file and a missing one are both left unscanned; only the missing one carries
    // an error text.
    EXPECT_EQ(r[5].Item.Quality, qrNotScanned);
    EXPECT_TRUE(r[5].Item.Error.empty());
    EXPECT_EQ(r[6].Item.Quality, qrNotScanned);
    EXPECT_FALSE(r[6].Item.Error.empty());
    EXPECT_EQ(r[0].Item.BRCIndex, 0);
    EXPECT_EQ(r[2].Item.BRCIndex, 2);
    EXPECT_EQ(run.AnalyzeThread().BRFilesList().size(), 4u);
    EXPECT_EQ(run.AnalyzeThread().BRFilesList()[0].NumberList().size(), 1u);
}

TEST(AnalysisRun, StopsBetweenFiles) {
    TempDir dir;
    WriteFile(dir / "a.mp3", AnalysisSources().Cbr);
    std::vector<std::string> files(20, (dir / "a.mp3").string());
    // The callback needs the thread, which exists only once the run is built, so the pointer is
    // captured by reference and filled in later.
    TMP3AnalyzeThread* thread = nullptr;
    TAnalyzeCallbacks callbacks;
    callbacks.Result = [&](size_t i, const TMPEGNode&) {
        if (i == 2) thread->Terminate();
    };
    TMP3AnalyzeWaitThread run(files, {}, std::nullopt, callbacks, {});
    // This has to happen before Start, since the callback goes through the pointer as soon as the
    // third result arrives.
    thread = &run.AnalyzeThread();
    run.Start();
    run.WaitFor();
    // Results 0, 1 and 2 are kept, the one during which Terminate was called included; the other
    // 17 files are not begun.
    EXPECT_EQ(thread->ResultList().size(), 3u);
}
