/*
 * Makes WMA files with ffmpeg and edits or dumps their attributes by running asf_tool.py. The
 * helpers check the exit code through Google Test and show the program's error output.
 */
#include "support/WMATestSupport.h"

#include <gtest/gtest.h>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {
const fs::path kTool = fs::path(ZELVIC_SOURCE_DIR) / "tests/tags/asf_tool.py";
}

void MakeWma(const fs::path& file, double seconds, int rate, int channels, int kbps) {
    const auto r = RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=" + std::to_string(rate) +
                                   ":duration=" + std::to_string(seconds),
                               "-ac", std::to_string(channels), "-c:a", "wmav2", "-b:a",
                               std::to_string(kbps) + "k", "-fflags", "+bitexact", "-flags:a",
                               "+bitexact", file.string()});
    // ASSERT_EQ only leaves this function: the calling test is marked as failed but runs on unless
    // it checks for that.
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

void AsfTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/python3", kTool.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = RunProcess(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

nlohmann::json AsfDump(const fs::path& file) {
    const auto r = RunProcess({"/usr/bin/python3", kTool.string(), "dump", file.string()});
    // ASSERT_EQ needs a void function, so this is EXPECT_EQ, and a failed run returns a null value
    // instead of parsing its output.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0 ? nlohmann::json::parse(r.out) : nlohmann::json();
}

} // namespace zelvic::test
