#include <gtest/gtest.h>

#include "app/Version.h"
#include "support/TestSupport.h"

namespace zelvic::test {

TEST(Cli, VersionPrintsTheFourNumbers) {
    TempDir home;
    const auto r = RunProcess({ZelvicExe().string(), "--version"},
                              {"XDG_CONFIG_HOME=" + (home / "config").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(VersionUrlText()), std::string::npos) << r.out;
}

TEST(Cli, UnknownCommandFails) {
    const auto r = RunProcess({ZelvicExe().string(), "--no-such-command"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("unknown command"), std::string::npos);
}

} // namespace zelvic::test
