// Files the one way: checked copies, and ReplaceFile, which every writer of the
// program goes through.

#include "base/FileIO.h"

#include "support/TestSupport.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131) >> 3);
    return s;
}

size_t EntriesIn(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
}

} // namespace

// The copy behind the new head: a read that fails, a file that ends before the
// size it had (it shrank under the rewrite) and a write that fails are errors,
// never a shorter copy.
TEST(FileIO, CopyFailuresAreErrors) {
    TempDir dir;
    const fs::path source = dir / "source", target = dir / "target";
    WriteFile(source, Pattern(100000));
    struct Case {
        const char* what;
        std::function<int()> from;
        const char* to;
        uint64_t atLeast;
        bool fails;
    };
    const auto openSource = [&] { return ::open(source.c_str(), O_RDONLY | O_CLOEXEC); };
    // A pipe holding fewer bytes than the file had when the rewrite began.
    const auto shrunk = [] {
        int p[2];
        if (::pipe2(p, O_CLOEXEC) != 0) return -1;
        const std::string some = Pattern(5000);
        if (::write(p[1], some.data(), some.size()) != ssize_t(some.size())) return -1;
        ::close(p[1]);
        return p[0];
    };
    const Case cases[] = {
        {"whole", openSource, "target", 100000, false},
        {"grew under the rewrite", openSource, "target", 90000, false},
        {"ended early", shrunk, "target", 6000, true},
        {"read error", [&] { return ::open(source.c_str(), O_WRONLY | O_CLOEXEC); }, "target",
         100000, true},
        {"write error", openSource, "/dev/full", 100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int from = c.from();
        ASSERT_GE(from, 0);
        const std::string to = std::string(c.to) == "target" ? target.string() : c.to;
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        const TFileStatus copied = CopyToEnd(from, out, c.atLeast, "song.mp3");
        if (c.fails) {
            EXPECT_FALSE(copied);
            EXPECT_NE(copied.Error.find("\"song.mp3\""), std::string::npos) << copied.Error;
        } else {
            EXPECT_TRUE(copied) << copied.Error;
            EXPECT_EQ(ReadFile(target), Pattern(100000));
        }
        ::close(from);
        ::close(out);
    }
}

TEST(FileIO, ReplaceFileKeepsTheOldFileUntilTheNewOneIsWhole) {
    TempDir dir;
    const fs::path target = dir / "Options.dat";
    WriteFile(target, "old");
    ::chmod(target.c_str(), 0640);
    const auto write = [](std::string text) {
        return [text](int fd) { return WriteAll(fd, text.data(), text.size(), "Options.dat"); };
    };
    const auto failing = [](int) { return FileFailure("Error writing", "Options.dat", ENOSPC); };

    const TFileStatus failed = ReplaceFile(target.string(), failing);
    EXPECT_EQ(failed.Cause, "no space left on device");
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(EntriesIn(dir.path()), 1u) << "the temporary file is gone";

    ASSERT_TRUE(ReplaceFile(target.string(), write("new")));
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A name that must not exist is refused whole; a new one gets the umask's bits.
    const TFileStatus refused =
        ReplaceFile(target.string(), write("other"), {TReplaceMode::MustNotExist});
    EXPECT_EQ(refused.Errno, EEXIST);
    EXPECT_EQ(ReadFile(target), "new");
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(ReplaceFile((dir / "fresh").string(), write("x"), {TReplaceMode::MustNotExist}));
    ::umask(mask);
    EXPECT_EQ(fs::status(dir / "fresh").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

// A writer killed in the middle leaves a hidden partial file; only the partial
// files of writers that have ended are removed, and nothing that merely looks alike.
TEST(FileIO, PartialFilesOfKilledWritersAreRecognisedAndRemoved) {
    TempDir dir;
    const fs::path target = dir / "song.flac";
    WriteFile(target, "old");
    // Not ours: names of another form, and a folder by a name of ours.
    const std::vector<std::string> foreign = {".song.flac.2326-42", "song.flac.1-1.zelvic-part",
                                              ".x.abc-1.zelvic-part"};
    for (const auto& n : foreign)
        WriteFile(dir / n, "keep");
    fs::create_directory(dir / ".dir.999999-1.zelvic-part");

    // A child that starts a replacement and waits in the middle of it.
    auto startWriter = [&](int& ready) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            (void)ReplaceFile(target.string(), [&](int fd) {
                (void)WriteAll(fd, "par", 3, "song");
                (void)::write(fds[1], "x", 1);
                for (;;)
                    ::pause();
                return TFileStatus{};
            });
            ::_exit(0);
        }
        ::close(fds[1]);
        char c = 0;
        EXPECT_EQ(::read(fds[0], &c, 1), 1);
        ::close(fds[0]);
        ready = 1;
        return pid;
    };
    auto partials = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (const auto n = e.path().filename().string();
                n.starts_with(".song.flac.") && n.ends_with(kPartialFileSuffix))
                found.push_back(n);
        return found;
    };
    int ready = 0;
    const pid_t live = startWriter(ready);
    struct TReap {
        pid_t Pid;
        ~TReap() {
            if (Pid <= 0) return;
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    } reap{live};
    ASSERT_EQ(ready, 1);
    ASSERT_EQ(partials().size(), 1u);
    EXPECT_EQ(RemoveAbandonedPartialFiles(dir.path().string()), 0) << "its writer lives";
    EXPECT_EQ(partials().size(), 1u);
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
    reap.Pid = -1;
    EXPECT_EQ(RemoveAbandonedPartialFiles(dir.path().string()), 1);
    EXPECT_EQ(partials(), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(target), "old");
    for (const auto& n : foreign)
        EXPECT_TRUE(fs::exists(dir / n)) << n;
    EXPECT_TRUE(fs::is_directory(dir / ".dir.999999-1.zelvic-part"));
}

// A library of links into another folder: the rewrite lands in the file the
// link names and the link stays a link.
TEST(FileIO, ReplaceFileThroughALinkReplacesTheFileItNames) {
    TempDir dir;
    fs::create_directory(dir / "disc");
    const fs::path real = dir / "disc" / "song.flac", link = dir / "song.flac";
    WriteFile(real, "old");
    fs::create_symlink(fs::path("disc") / "song.flac", link);
    ASSERT_TRUE(ReplaceFile(link.string(), [](int fd) { return WriteAll(fd, "new", 3, "song"); }));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "new");
    EXPECT_EQ(EntriesIn(dir / "disc"), 1u);
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

TEST(FileIO, ReadProblemsInTheUsersWords) {
    TempDir dir;
    WriteFile(dir / "song.mp3", "x");
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
    EXPECT_EQ(FileReadProblem((dir / "song.mp3").string()), "");
    EXPECT_EQ(FileReadProblem((dir / "missing.mp3").string()), "no such file or folder");
    EXPECT_EQ(FileReadProblem((dir / "song.mp3" / "x").string()), "no such file or folder");
    EXPECT_EQ(FileReadProblem((dir / "pipe.mp3").string()), "not a regular file");
    EXPECT_EQ(FileReadProblem(dir.path().string()), "is a folder");
    EXPECT_EQ(FileReadProblem("/dev/null"), "not a regular file");
}

} // namespace zelvic::test
