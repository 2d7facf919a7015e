#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelvic::test {

namespace fs = std::filesystem;

// A copy of the program without its Languages folder: the user interface
// refuses to start and names the missing file; headless commands still run.
TEST(StartupTexts, MissingNativeLanguageFileStopsOnlyTheUserInterface) {
    TempDir dir;
    fs::create_directories(dir / "bin");
    const fs::path exe = dir / "bin" / "zelvic";
    fs::copy_file(ZelvicExe(), exe);
    const std::vector<std::string> env = {
        "XDG_CONFIG_HOME=" + (dir / "config").string(), "HOME=" + dir.path().string(),
        "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM=offscreen"};

    const auto gui = RunProcess({exe.string()}, env);
    EXPECT_EQ(gui.exitCode, 1);
    EXPECT_NE(
        gui.err.find("File not found: " + (dir / "bin" / "Languages" / "native.xml").string()),
        std::string::npos)
        << gui.err;

    EXPECT_EQ(RunProcess({exe.string(), "--version"}, env).exitCode, 0);
    EXPECT_EQ(RunProcess({exe.string(), "--help"}, env).exitCode, 0);
}

} // namespace zelvic::test
