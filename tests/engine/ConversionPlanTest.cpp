/*
 * Checks how a conversion plan settles name clashes before anything is encoded. Each test puts
 * real files on disk, fills a file list, sets the policy on a job and builds the plan. The plan is
 * returned one entry per source, and its outcome is also written back into the list, so both are
 * compared. The files hold dummy text because only names and existence matter here.
 */
#include "engine/ConversionPlan.h"

#include "engine/OutputNaming.h"
#include "engine/ToolFileList.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace zelvic::test {

namespace fs = std::filesystem;

TEST(ConversionPlan, DecidesByTheFilesNamesNameHoweverTheyAreSpelt) {
    TempDir dir;
    const fs::path music = dir / "music";
    const fs::path link = dir / "link"; // the same folder
    fs::create_directories(music);
    fs::create_directory_symlink(music, link);
    for (const char* n : {"a.flac", "a.mp3", "b.flac", "b.ogg"})
        WriteFile(music / n, "x");
    // Converted to MP3 beside themselves.
    const std::vector<std::string> sources = {
        (music / "a.flac").string(), (link / "a.mp3").string(), (music / "b.flac").string(),
        (link / "b.ogg").string()};
    struct Case {
        TConflictPolicy Policy;
        std::vector<TPlanDecision> Decisions;
        std::vector<std::string> FinalNames; // of the sources that convert
    };
    // The first two sources both lead to a.mp3, which is on disk and is itself a source, reached
    // through the link. The last two both lead to b.mp3, which is not on disk, so the first claims
    // it and the second clashes with the plan alone. When numbering, a (1).mp3 is taken by the
    // first source though no such file exists yet, so the second gets a (2).mp3.
    const Case cases[] = {
        {cpOverwrite,
         {pdSkipIsOtherSource, pdSkipIsSource, pdNewFile, pdSkipSameName},
         {"", "", (music / "b.mp3").string(), ""}},
        {cpSkip,
         {pdSkipExists, pdSkipExists, pdNewFile, pdSkipSameName},
         {"", "", (music / "b.mp3").string(), ""}},
        {cpAppendNumber,
         {pdNumber, pdNumber, pdNewFile, pdNumber},
         {(music / "a (1).mp3").string(), (link / "a (2).mp3").string(), (music / "b.mp3").string(),
          (link / "b (1).mp3").string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Policy));
        // Built anew for each policy, since planning marks the list's items.
        TToolFileList list;
        for (const auto& s : sources)
            list.AddFile(s, -1, true);
        TEncodeParams job;
        job.EncoderMode = emToMP3;
        ApplyConflictPolicy(job, c.Policy);
        const auto plan = BuildConversionPlan(list, job);
        ASSERT_EQ(plan.size(), sources.size());
        for (std::size_t i = 0; i < plan.size(); ++i) {
            SCOPED_TRACE(sources[i]);
            EXPECT_EQ(plan[i].Source, sources[i]);
            EXPECT_EQ(plan[i].Decision, c.Decisions[i]) << PlanDecisionText(plan[i].Decision);
            EXPECT_EQ(list.Item(i).Skipped, !plan[i].Converts());
            EXPECT_EQ(list.Item(i).FinalName, c.FinalNames[i]);
        }
    }
    EXPECT_EQ(PlanDecisionText(pdSkipIsSource), "skip: the output would replace the source");
}

// A number that would push a name past the file system's limit refuses the source
// instead of failing its move after the encode.
TEST(ConversionPlan, ANumberThatMakesTheNameTooLongRefusesTheSource) {
    TempDir dir;
    // With a limit of 255 bytes, 250 + 4 fits, while " (1)" makes it 258.
    const std::string stem(250, 'n'); // "stem.mp3" fits, "stem (1).mp3" does not
    WriteFile(dir / (stem + ".flac"), "x");
    WriteFile(dir / (stem + ".mp3"), "taken");
    TToolFileList list;
    list.AddFile((dir / (stem + ".flac")).string(), -1, true);
    TEncodeParams job;
    job.EncoderMode = emToMP3;
    ApplyConflictPolicy(job, cpAppendNumber);
    const auto plan = BuildConversionPlan(list, job);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].Decision, pdSkipNameTooLong) << plan[0].FinalName;
    EXPECT_TRUE(list.Item(0).Skipped);
}

} // namespace zelvic::test
