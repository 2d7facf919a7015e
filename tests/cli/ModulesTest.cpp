// The user interface and the decoding layer are modules loaded on first use:
// headless commands that need neither never load Qt or FFmpeg, and a missing
// module is reported, not a crash.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

class Modules : public ::testing::Test {
  protected:
    TempDir dir;

    std::vector<std::string> Env() const {
        return {"XDG_CONFIG_HOME=" + (dir / "config").string(), "HOME=" + dir.path().string(),
                "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM=offscreen"};
    }

    // Every shared object the dynamic loader looked at while running zelvic args,
    // as its own debug output reports it (dlopen included).
    std::string LoaderReport(const std::vector<std::string>& args, int* exitCode) {
        const fs::path out = dir / ("ld-" + std::to_string(++FRuns));
        fs::create_directories(out);
        std::vector<std::string> argv = {ZelvicExe().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto env = Env();
        env.push_back("LD_DEBUG=libs");
        env.push_back("LD_DEBUG_OUTPUT=" + (out / "ld").string());
        const ProcessResult r = RunProcess(argv, env);
        *exitCode = r.exitCode;
        std::string report;
        for (const auto& e : fs::directory_iterator(out))
            report += ReadFile(e.path());
        return report;
    }

    // A copy of the program in a folder of its own, with its language files and
    // without the module named.
    fs::path CopyWithout(const std::string& module) {
        const fs::path bin = dir / "bin";
        fs::create_directories(bin);
        const fs::path from = ZelvicExe().parent_path();
        fs::copy_file(ZelvicExe(), bin / "zelvic");
        fs::copy(from / "Languages", bin / "Languages", fs::copy_options::recursive);
        for (const char* m : {"zelvic_bass.so", "zelvic_ui.so"})
            if (m != module && fs::exists(from / m)) fs::copy_file(from / m, bin / m);
        return bin / "zelvic";
    }

  private:
    int FRuns = 0;
};

} // namespace

TEST_F(Modules, HeadlessCommandsLoadNeitherQtNorFfmpeg) {
    const fs::path wav = dir / "tone.wav", mp3 = dir / "tone.mp3";
    MakeWave(wav, 1);
    ASSERT_EQ(RunProcess({"lame", "--quiet", wav.string(), mp3.string()}).exitCode, 0);

    const std::vector<std::vector<std::string>> commands = {
        {"--version"}, {"--help"}, {"info", mp3.string()}, {"info", "--json", mp3.string()}};
    for (const auto& args : commands) {
        int status = -1;
        const std::string report = LoaderReport(args, &status);
        EXPECT_EQ(status, 0) << args[0];
        // The report is real: the program's own libraries are in it.
        ASSERT_NE(report.find("libxml2.so"), std::string::npos) << args[0] << "\n" << report;
        EXPECT_EQ(report.find("libQt6"), std::string::npos) << args[0];
        EXPECT_EQ(report.find("libavcodec"), std::string::npos) << args[0];
        EXPECT_EQ(report.find("zelvic_bass.so"), std::string::npos) << args[0];
        EXPECT_EQ(report.find("libsecret"), std::string::npos) << args[0];
    }

    // A conversion decodes: the same report then shows the layer and FFmpeg.
    int status = -1;
    const std::string report = LoaderReport(
        {"convert", "--to", "wav", "--out", (dir / "out").string(), mp3.string()}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(report.find("zelvic_bass.so"), std::string::npos);
    EXPECT_NE(report.find("libavcodec"), std::string::npos);
    EXPECT_EQ(report.find("libQt6"), std::string::npos);
}

TEST_F(Modules, MissingUserInterfaceIsNamedWithStatus2) {
    const fs::path exe = CopyWithout("zelvic_ui.so");
    const auto r = RunProcess({exe.string()}, Env());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("the graphical user interface is not installed: " +
                         (exe.parent_path() / "zelvic_ui.so").string()),
              std::string::npos)
        << r.err;
}

TEST_F(Modules, MissingDecodingLayerFailsTheRunWithTheReason) {
    const fs::path exe = CopyWithout("zelvic_bass.so");
    const fs::path wav = dir / "tone.wav";
    MakeWave(wav, 1);
    const auto r = RunProcess(
        {exe.string(), "convert", "--to", "wav", "--out", (dir / "out").string(), wav.string()},
        Env());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("Unable to initiate BASS engine"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out" / "tone.wav"));
    // The run's log says why.
    std::string logs;
    for (const auto& e : fs::recursive_directory_iterator(dir / "config"))
        if (e.path().extension() == ".mjf") logs += ReadFile(e.path());
    EXPECT_NE(logs.find("the decoding module could not be loaded: " +
                        (exe.parent_path() / "zelvic_bass.so").string()),
              std::string::npos)
        << logs;
}

} // namespace zelvic::test
