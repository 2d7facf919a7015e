// Every input format that can be made here into every output format, through the real
// encode thread and encoders, checked with FFmpeg's own tools.

#include "engine/EncodeSupervisor.h"
#include "engine/EncodeTestSupport.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct TOutputFormat {
    TEncoderMode Mode;
    const char* Codec; // ffprobe's codec_name
    bool Lossless;
};

constexpr TOutputFormat kOutputs[] = {
    {emToAAC, "aac", false},    {emToFLAC, "flac", true},      {emToM4A, "aac", false},
    {emToMP3, "mp3", false},    {emToMP4, "aac", false},       {emToMPC, "musepack8", false},
    {emToOgg, "vorbis", false}, {emToWAVE, "pcm_s16le", true}, {emToWAVPack, "wavpack", true},
    {emToWMA, "wmav2", false},
};

void PrintTo(const TOutputFormat& f, std::ostream* os) {
    *os << FindEncoderFormat(f.Mode)->Name;
}

// One test per output format, so that the 10 x 11 matrix runs in parallel. It is the
// slowest part of the suite; the sanitizer run can leave it out with
// ZELVIC_SKIP_MATRIX=1 (the thread's own tests cover the same code there).
class EncodeMatrix : public ::testing::TestWithParam<TOutputFormat> {};

TEST_P(EncodeMatrix, EveryInputFormatConvertsIntoIt) {
    if (const char* skip = std::getenv("ZELVIC_SKIP_MATRIX"); skip && *skip && *skip != '0')
        GTEST_SKIP() << "ZELVIC_SKIP_MATRIX is set";
    const TOutputFormat& out = GetParam();
    const auto* format = FindEncoderFormat(out.Mode);
    TempDir dir;
    const fs::path sources = dir / "sources";
    fs::create_directories(sources);
    fs::create_directories(dir / "tmp");
    const auto inputs = test::MakeSources(sources, 1.0);
    ASSERT_FALSE(HasFatalFailure());

    struct TReference {
        std::string Pcm;
        std::string Digest;
    };
    std::map<std::string, TReference> refs;
    for (const auto& s : inputs)
        refs[s.Name] = {test::DecodePcm(sources / s.Name), test::FileDigest(sources / s.Name)};

    const fs::path outFolder = dir / ("out_" + std::string(format->LogTag));
    TToolFileList list;
    for (const auto& s : inputs)
        list.AddFile((sources / s.Name).string(), -1, false);
    const TEncodeParams job = test::MakeJob(out.Mode, list, outFolder.string() + "/");
    fs::create_directories(outFolder);

    TEncodeSupervisor run(job, {(dir / "tmp").string(), ""});
    run.Start();
    run.Wait();
    for (const auto& line : run.ErrorList())
        ADD_FAILURE() << line;
    ASSERT_EQ(run.ResultList().Count(), inputs.size());

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto& src = inputs[i];
        SCOPED_TRACE(src.Name);
        const auto& entry = run.ResultList().Item(i);
        EXPECT_TRUE(entry.Modified);
        const fs::path result = entry.OldFilename;
        EXPECT_EQ(result.parent_path(), outFolder);
        EXPECT_EQ(result.extension(), format->Extension);
        EXPECT_EQ(test::ProbeStream(result, "codec_name,sample_rate,channels"),
                  std::string(out.Codec) + "|44100|2");

        std::string errors;
        const std::string pcm = test::DecodePcm(result, &errors);
        EXPECT_EQ(errors, "") << "the output decodes without error";
        const std::string& reference = refs[src.Name].Pcm;
        const double seconds = static_cast<double>(pcm.size()) / 4 / 44100;
        const double sourceSeconds = static_cast<double>(reference.size()) / 4 / 44100;
        EXPECT_NEAR(seconds, sourceSeconds, 0.1);
        if (out.Lossless && src.Lossless) {
            EXPECT_TRUE(pcm == reference) << "lossless output differs from the source's PCM ("
                                          << pcm.size() << " vs " << reference.size() << " bytes)";
        }
        EXPECT_EQ(test::FileDigest(sources / src.Name), refs[src.Name].Digest)
            << "the source changed";
    }
    EXPECT_EQ(test::ListTree(dir / "tmp"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Outputs, EncodeMatrix, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<TOutputFormat>& p) {
                             return std::string(FindEncoderFormat(p.param.Mode)->LogTag);
                         });

} // namespace
} // namespace zelvic
