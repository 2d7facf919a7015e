/*
 * Runs TLogger on real files in temporary folders and reads back what it wrote. Open picks the
 * file name and writes a start line, so the lines a test logs begin at index 1. SplitCrLf cuts the
 * file into lines for the tests that look at its content. The remaining cases cover the format of
 * a single line, names that are already taken, several threads and a folder that cannot be made.
 */
#include "app/Logger.h"

#include "app/Version.h"
#include "support/TestSupport.h"

#include <ctime>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace zelvic {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Returns the lines without their ends. In "a\r\nb" the loop leaves pos at 3 while the size is 4,
// so an unfinished last line is reported and is missing from the result.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0, end;
    while ((end = text.find("\r\n", pos)) != std::string::npos) {
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    EXPECT_EQ(pos, text.size()) << "every line ends with CR LF";
    return lines;
}

TEST(Logger, LineFormat) {
    // Each name is padded to seven characters so that the messages line up in the file.
    const std::pair<TLogLevel, const char*> levels[] = {
        {TLogLevel::Start, "Start  "},  {TLogLevel::System, "System "},
        {TLogLevel::Begin, "Begin  "},  {TLogLevel::End, "End    "},
        {TLogLevel::Info, "Info   "},   {TLogLevel::Warning, "Warning"},
        {TLogLevel::Error, "Error  "},  {TLogLevel::Data, "Data   "},
        {TLogLevel::Action, "Action "},
    };
    for (const auto& [level, name] : levels)
        EXPECT_EQ(TLogger::FormatLine("2024-01-02 03:04:05", level, "m"),
                  std::string("[2024-01-02 03:04:05][") + name + "] m");
    // CR LF together becomes one blank, as does a CR or LF alone, so one message stays one line.
    EXPECT_EQ(TLogger::FormatLine("t", TLogLevel::Info, "a\r\nb\nc\rd"), "[t][Info   ] a b c d");
}

TEST(Logger, FileNameStartLineAndDetailedOnly) {
    TempDir dir;
    TLogger log;
    // Nothing has made the logs folder yet, so Open has to create it.
    ASSERT_TRUE(log.Open(dir / "logs"));
    log.Log("plain");
    // The third argument marks a line as detailed. This one is dropped because detailed logging is
    // still off, while the same kind of line is kept after SetDetailed.
    log.Log("hidden", TLogLevel::Info, true);
    log.SetDetailed(true);
    log.Log("shown", TLogLevel::Data, true);
    log.Log("two\r\nlines", TLogLevel::Error);
    log.Close();
    log.Log("after close");

    const auto name = log.FileName().filename().string();
    EXPECT_TRUE(
        std::regex_match(name, std::regex(R"(qrt-log_\d{4}-\d\d-\d\d \d\d_\d\d_\d\d\.mjf)")))
        << name;
    const auto lines = SplitCrLf(ReadFile(log.FileName()));
    // The start line, "plain", "shown" and "two lines" remain. The count must hold before lines[0]
    // to lines[3] are read.
    ASSERT_EQ(lines.size(), 4u);
    // A dot matches neither CR nor LF here, so a stray one inside a line fails too.
    const std::regex stamp(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\[.{7}\] .*)");
    for (const auto& l : lines)
        EXPECT_TRUE(std::regex_match(l, stamp)) << l;
    EXPECT_NE(lines[0].find("[Start  ] "), std::string::npos);
    EXPECT_NE(lines[0].find(VersionUrlText()), std::string::npos) << lines[0];
    EXPECT_TRUE(std::regex_search(lines[0],
                                  std::regex(R"(Process: /\S+test_app .*computer: .+, user: .+)")))
        << lines[0];
    EXPECT_NE(lines[1].find("[Info   ] plain"), std::string::npos);
    EXPECT_NE(lines[2].find("[Data   ] shown"), std::string::npos);
    EXPECT_NE(lines[3].find("[Error  ] two lines"), std::string::npos);
}

TEST(Logger, ClashingNamesGetCopyOfPrefix) {
    TempDir dir;
    // Occupy the names of this second and the next few, so the run clashes
    // whenever it opens.
    const std::time_t now = std::time(nullptr);
    // Names carry local time to the second. Taking both the plain name and the first copy for five
    // seconds leaves "Copy of (2)" as the next free one.
    for (int s = 0; s < 5; ++s) {
        const std::time_t t = now + s;
        std::tm tm{};
        localtime_r(&t, &tm);
        char name[64];
        std::strftime(name, sizeof name, "qrt-log_%Y-%m-%d %H_%M_%S.mjf", &tm);
        WriteFile(dir / name, "taken");
        WriteFile(dir / (std::string("Copy of (1) ") + name), "taken");
    }
    TLogger log;
    ASSERT_TRUE(log.Open(dir.path()));
    const auto name = log.FileName().filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Copy of \(2\) qrt-log_.*\.mjf)"))) << name;
}

// Four threads with 200 lines each and the start line make 801. Lines that ran into each other
// would lose their closing run of x or change the count.
TEST(Logger, LinesFromManyThreadsStayWhole) {
    TempDir dir;
    TLogger log;
    ASSERT_TRUE(log.Open(dir.path()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 200; ++i)
                log.Log("thread " + std::to_string(t) + " line " + std::to_string(i) +
                        std::string(100, 'x'));
        });
    for (auto& th : threads)
        th.join();
    // The log is still open here, so a line has to be in the file by the time Log returns.
    const auto lines = SplitCrLf(ReadFile(log.FileName()));
    ASSERT_EQ(lines.size(), 801u);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].ends_with(std::string(100, 'x'))) << lines[i];
}

// A regular file stands where the parent folder should be. That stops even a user with full
// rights, which a write-protected folder would not.
TEST(Logger, UnwritableFolderLeavesTheRunWithoutALog) {
    TempDir dir;
    WriteFile(dir / "file", "x");
    TLogger log;
    EXPECT_FALSE(log.Open(dir / "file" / "logs"));
    EXPECT_FALSE(log.IsOpen());
    log.Log("goes nowhere"); // and does not crash
}

} // namespace
} // namespace zelvic
