// Every input format that can be made here into every output format, through the real
// encode thread and encoders, checked with FFmpeg's own tools.

#include "engine/EncodeSupervisor.h"
#include "engine/EncodeTestSupport.h"
#include "support/TestSupport.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The codec must match what ffprobe prints for the finished file. Lossless says whether the
// samples may be compared exactly.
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

// The sources and the PCM each decodes to, made once per build of this program into
// the build tree and shared by the formats' tests, which run side by side in
// processes of their own. Nothing may write to them: each test checks that.
struct TSharedSources {
    fs::path Folder;
    std::vector<test::TAudioSource> Inputs;
    std::map<std::string, std::string> Pcm;
};

const TSharedSources& SharedSources() {
    static const TSharedSources shared = [] {
        const auto built = fs::last_write_time(fs::read_symlink("/proc/self/exe"));
        const fs::path cache = fs::path(ZELVIC_BIN_DIR).parent_path() / "test-cache";
        const std::string folder =
            "encode-matrix-" +
            std::to_string(static_cast<std::uint64_t>(built.time_since_epoch().count()));
        TSharedSources s;
        s.Folder = cache / folder;
        if (!fs::exists(s.Folder / "list")) {
            // Made aside and renamed into place whole; a process that comes second
            // drops its own. What an earlier build made goes.
            std::error_code ec;
            for (fs::directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec))
                if (const std::string other = it->path().filename().string();
                    other.starts_with("encode-matrix-") && other != folder)
                    fs::remove_all(it->path(), ec);
            const fs::path making = cache / ("making-" + std::to_string(::getpid()));
            fs::remove_all(making);
            fs::create_directories(making);
            std::string list;
            for (const auto& src : test::MakeSources(making, 1.0)) {
                test::WriteFile(making / (src.Name + ".pcm"), test::DecodePcm(making / src.Name));
                list += src.Name + (src.Lossless ? " 1\n" : " 0\n");
            }
            test::WriteFile(making / "list", list);
            // Sources a tool failed to make are this test's alone.
            if (::testing::Test::HasFailure()) {
                s.Folder = making;
            } else {
                fs::rename(making, s.Folder, ec);
                if (ec) fs::remove_all(making);
            }
        }
        std::istringstream list(test::ReadFile(s.Folder / "list"));
        std::string name;
        int lossless = 0;
        while (list >> name >> lossless) {
            s.Inputs.push_back({name, lossless == 1});
            s.Pcm[name] = test::ReadFile(s.Folder / (name + ".pcm"));
        }
        return s;
    }();
    return shared;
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
    fs::create_directories(dir / "tmp");
    const TSharedSources& shared = SharedSources();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(shared.Inputs.size(), 11u);
    const fs::path& sources = shared.Folder;
    const auto& inputs = shared.Inputs;
    std::map<std::string, std::string> digests;
    for (const auto& s : inputs)
        digests[s.Name] = test::FileDigest(sources / s.Name);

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
        const std::string& reference = shared.Pcm.at(src.Name);
        const double seconds = static_cast<double>(pcm.size()) / 4 / 44100;
        const double sourceSeconds = static_cast<double>(reference.size()) / 4 / 44100;
        EXPECT_NEAR(seconds, sourceSeconds, 0.1);
        if (out.Lossless && src.Lossless) {
            EXPECT_TRUE(pcm == reference) << "lossless output differs from the source's PCM ("
                                          << pcm.size() << " vs " << reference.size() << " bytes)";
        }
        EXPECT_EQ(test::FileDigest(sources / src.Name), digests[src.Name]) << "the source changed";
    }
    EXPECT_EQ(test::ListTree(dir / "tmp"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Outputs, EncodeMatrix, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<TOutputFormat>& p) {
                             return std::string(FindEncoderFormat(p.param.Mode)->LogTag);
                         });

} // namespace
} // namespace zelvic
