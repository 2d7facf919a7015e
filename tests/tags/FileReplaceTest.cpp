// The one way a file is rewritten: a temporary file beside it, every read and
// write checked, flushed, mode and owner kept, renamed over the original.

#include "support/TestSupport.h"
#include "tags/Stream.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> FolderEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = char((i * 131) >> 3);
    return s;
}

} // namespace

TEST(ReplaceFileHead, NewHeadWithTheRestUnchangedModeAndOwnerKept) {
    TempDir dir;
    const fs::path file = dir / "song.mp3";
    const std::string rest = Pattern(300000);
    WriteFile(file, std::string(100, 'h') + rest);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // Only root can give a file away; everyone else keeps their own.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    for (const size_t head : {size_t(40), size_t(100), size_t(70000)}) {
        SCOPED_TRACE(head);
        const std::string newHead(head, 'n');
        const uint64_t oldHead = fs::file_size(file) - rest.size();
        ReplaceFileHead(file.string(), newHead, oldHead);
        EXPECT_EQ(ReadFile(file), newHead + rest);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"song.mp3"});
    }
    EXPECT_THROW(ReplaceFileHead(file.string(), "x", fs::file_size(file) + 1), EQFDFileWrite);
    EXPECT_THROW(ReplaceFileHead((dir / "none.mp3").string(), "x", 0), EQFDFileOpen);
}

// A disc that fills up under the rewrite (here: the file size limit) leaves the
// original whole and no temporary file behind.
TEST(ReplaceFileHead, AFailedWriteLeavesTheOriginalWhole) {
    TempDir dir;
    const fs::path file = dir / "song.mp3";
    const std::string original = std::string(10, 'h') + Pattern(400000);
    WriteFile(file, original);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 200000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    std::string what;
    try {
        ReplaceFileHead(file.string(), std::string(20, 'n'), 10);
    } catch (const EQFDFileWrite& e) {
        threw = true;
        what = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    EXPECT_NE(what.find(file.string()), std::string::npos) << what;
    EXPECT_EQ(ReadFile(file), original);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"song.mp3"});
}

} // namespace zelvic::test
