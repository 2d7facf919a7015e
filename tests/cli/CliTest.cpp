/*
 * Runs the program as a child process and checks what all commands share: the user folder with its
 * settings file and run logs, the help texts, the exit status and the warnings. Each test starts
 * with an empty temporary home, and state passes from one run to the next only through the files
 * below it. The tests therefore depend on the order of their runs: a file is written or broken
 * first, then a run follows, then the file is read back.
 */
#include "app/RegistryUnit.h"
#include "app/Version.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <regex>

namespace zelvic::test {

namespace fs = std::filesystem;

class Cli : public ::testing::Test {
  protected:
    TempDir home;
    // Built from home, and base from config, so the three must stay declared in this order.
    // Neither folder exists until a test or the program creates it.
    fs::path config = home / "config";
    fs::path base = config / "Quenford Software" / "Zelvic Audio Converter";

    ProcessResult Run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {ZelvicExe().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        // No session bus: the keyring is not asked.
        return RunProcess(argv,
                          {"XDG_CONFIG_HOME=" + config.string(), "HOME=" + home.path().string(),
                           "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="});
    }
};

// Names in the folder, in no fixed order. With the error code a missing folder gives an empty list
// instead of an exception, so "no logs" holds whether or not the log folder was made.
std::vector<std::string> Logs(const fs::path& folder) {
    std::vector<std::string> logs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        logs.push_back(e.path().filename());
    return logs;
}

// Only work writes a run log: a loop over info or --help must not push the logs of
// real conversions out of the hundred kept.
TEST_F(Cli, AFirstRunCreatesTheUserFolderAndOptionsAndOnlyWorkWritesALog) {
    // Only the outer folder is made here; the program has to create base itself.
    fs::create_directories(config);
    const auto r = Run({"--version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(VersionUrlText()), std::string::npos) << r.out;
    ASSERT_TRUE(fs::is_directory(base));
    const fs::path mp3 = home / "a.mp3";
    WriteFile(mp3, "not audio");
    // The statuses are not looked at: what counts is that none of these runs leaves a log, even
    // where the file given to info is not audio.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"info", mp3},
                                                 {"info", "--json", mp3},
                                                 {"convert", "--help"},
                                                 {"analyse", "-h"},
                                                 {"-V"}})
        Run(args);
    EXPECT_EQ(Logs(base / "logs"), std::vector<std::string>{});

    // Analysing counts as work although the file holds no audio, so exactly one log must appear.
    Run({"analyse", mp3});
    const std::vector<std::string> logs = Logs(base / "logs");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(logs[0], std::regex(R"(qrt-log_\d{4}-\d\d-\d\d \d\d_\d\d_\d\d\.mjf)")))
        << logs[0];
    const std::string log = ReadFile(base / "logs" / logs[0]);
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(^\[[-0-9: ]{19}\]\[Start  \] Process: )")))
        << log;

    const std::string options = ReadFile(base / "Options.dat");
    // Finding the text at position 0, with the search limited to 0, is a test for a prefix. Header
    // and CRLF line ends must match to the byte.
    ASSERT_EQ(options.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n", 0),
              0u);
    // Built only to list the defaults, on a folder the program did not use, so the check cannot
    // read back the very file it tests.
    const TACRegistryUnit registered(base / "unused", TRegistryEnvironment{});
    // A fresh settings file must hold a line for each default, with its type as a number. A
    // setting added to the defaults is covered without a change here, but its name goes into the
    // pattern as it stands.
    for (const auto& [key, item] : registered.Defaults()) {
        const std::regex line("\r\n<item name=\"" + key + "\" type=\"" +
                              std::to_string(int(item.ValueType)) + "\">([^<]*)</item>\r\n");
        // The matches point into options, which must stay unchanged while m is in use.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(options, m, line)) << key;
        // Booleans are stored as -1 for true and 0 for false; "1" or "true" would fail.
        if (item.ValueType == rtBoolean) {
            EXPECT_TRUE(m[1] == "-1" || m[1] == "0") << key << "=" << m[1];
        }
    }
}

// Three stages on one settings file: a good one with an unknown name and a plain password, then
// one that cannot be parsed, then the fresh one that replaces it.
TEST_F(Cli, SettingsSurviveRunsAndABrokenFileIsKeptAside) {
    fs::create_directories(base);
    WriteFile(base / "Options.dat",
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n"
              "<item name=\"Foo\" type=\"3\">-1</item>\r\n"
              "<item name=\"ProxyPassword\" type=\"1\">plain</item>\r\n</items>\r\n");
    // Even --help loads and rewrites the settings. The unknown item Foo must come through
    // unchanged, and the password must no longer stand there as plain text.
    ASSERT_EQ(Run({"--help"}).exitCode, 0);
    std::string options = ReadFile(base / "Options.dat");
    EXPECT_NE(options.find("<item name=\"Foo\" type=\"3\">-1</item>\r\n"), std::string::npos);
    EXPECT_EQ(options.find("plain"), std::string::npos);

    // Said once, with where the broken file is kept; the fresh file is quiet.
    WriteFile(base / "Options.dat", "<items><item");
    const auto broke = Run({"--version"});
    ASSERT_EQ(broke.exitCode, 0);
    EXPECT_EQ(ReadFile(base / "Options.dat.bad"), "<items><item");
    const std::string said = "zelvic: warning: The settings file " +
                             (base / "Options.dat").string() +
                             " could not be parsed; every setting is back at its default. The " +
                             "file is kept as " + (base / "Options.dat.bad").string() + ".\n";
    // Compared whole, so a second warning or a repeated one fails the test as well.
    EXPECT_EQ(broke.err, said);
    options = ReadFile(base / "Options.dat");
    // A default that the broken text did not contain, which shows that the file was written anew.
    EXPECT_NE(options.find("<item name=\"ProxyPort\" type=\"2\">80</item>"), std::string::npos);
    EXPECT_EQ(Run({"--version"}).err, "");
}

TEST_F(Cli, HelpListsTheCommandsAndUnknownOnesFail) {
    const auto help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Every command with its options or where they are, the settings file, the statuses.
    for (const std::string& part : std::vector<std::string>{
             "--version", "convert", "-t/--to, -o/--out", "-j/--jobs", "-n/--dry-run", "-q/--quiet",
             "-v/--verbose", "--gain", "(details: zelvic convert --help)", "analyse", "--report",
             "info", "Settings: " + (base / "Options.dat").string() + "\n", "Exit status: "})
        EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
    for (const char* command : {"convert", "analyse", "info"}) {
        const auto r = Run({command, "--help"});
        EXPECT_EQ(r.exitCode, 0);
        // The usage line must be the very start of the output, with nothing printed before it.
        EXPECT_EQ(r.out.rfind(std::string("Usage: zelvic ") + command, 0), 0u) << r.out;
        EXPECT_NE(r.out.find("\nExit status: 0 "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  -h, --help         show this help"), std::string::npos) << r.out;
    }
    const auto r = Run({"--no-such-command"});
    // The same status that analyse gives for a wrong command line.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("unknown command"), std::string::npos);
}

TEST_F(Cli, UnusableConfigFolderStillRuns) {
    // With a file where the configuration folder should be, no folder can be created below it. The
    // run must still do its work and return 0, with the problem told as a warning on standard
    // error.
    WriteFile(config, "a file, not a folder");
    const auto r = Run({"--version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(VersionUrlText()), std::string::npos);
    EXPECT_NE(r.err.find("zelvic: warning: The settings cannot be saved: "), std::string::npos)
        << r.err;
}

} // namespace zelvic::test
