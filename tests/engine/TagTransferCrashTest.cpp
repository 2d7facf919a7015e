// A tag writer killed at a random moment leaves the old file or the new one, byte for
// byte, and it decodes. Each trial forks a child that writes the caches into a fresh
// copy of the destination and kills it after a random delay within the time a whole
// write takes. ZELVIC_CRASH_TRIALS sets the trials per format (default 8; 40 gives the
// full 200 over the five formats).

#include "audiofile/AudioFile.h"
#include "engine/TagTranscoder.h"
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::RunChecked;
using test::TempDir;

const std::string kTool = std::string(ZELVIC_SOURCE_DIR) + "/tests/engine/transfer_tool.py";

int TrialsPerFormat() {
    const char* v = std::getenv("ZELVIC_CRASH_TRIALS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 8;
}

struct TCaches {
    std::string ID3v2;
    std::string ID3v1;
};

// Copies of the caches for one write: a successful write deletes its caches.
TCaches CopyCaches(const TCaches& c, const fs::path& dir, int n) {
    TCaches copy{(dir / ("c" + std::to_string(n) + ".ID32")).string(),
                 (dir / ("c" + std::to_string(n) + ".ID31")).string()};
    fs::copy_file(c.ID3v2, copy.ID3v2, fs::copy_options::overwrite_existing);
    fs::copy_file(c.ID3v1, copy.ID3v1, fs::copy_options::overwrite_existing);
    return copy;
}

// Writes in a child; kills it after delay (none: lets it finish). True when the
// child finished the write itself.
bool WriteInChild(const std::string& target, const TCaches& caches, std::chrono::microseconds delay,
                  bool kill) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = TThrededTagUpdateManager::ApplyCachedTags(target, caches.ID3v2,
                                                                  caches.ID3v1, "", false, false);
        ::_exit(ok ? 0 : 3);
    }
    if (kill) {
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(TagTransferCrash, AKilledWriterLeavesTheOldOrTheNewFile) {
    TempDir dir;
    const std::string wav = (dir / "tone.wav").string();
    test::MakeWave(wav, 1.0);
    const std::string flac = (dir / "tagged.flac").string();
    RunChecked({"flac", "-s", "-f", "-o", flac, wav});
    RunChecked({"/usr/bin/python3", kTool, "tag", flac});
    RunChecked({"lame", "--quiet", wav, (dir / "d.mp3").string()});
    RunChecked({"flac", "-s", "-f", "-o", (dir / "d.flac").string(), wav});
    RunChecked({"oggenc", "-Q", "-o", (dir / "d.ogg").string(), wav});
    RunChecked({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", (dir / "d.m4a").string()});
    fs::copy_file(wav, dir / "d.wav");
    ASSERT_FALSE(HasFatalFailure());

    // The caches of a tagged source, as the transfer makes them.
    TCaches caches{(dir / "src.ID32").string(), (dir / "src.ID31").string()};
    {
        TQFDAudioFile src;
        ASSERT_TRUE(src.LoadFromFile(flac));
        src.RemapTagContentsToID3v2();
        src.RemapVorbisPicturesToID3v2();
        src.SaveID3v2CacheAsFile(caches.ID3v2, true);
        src.SaveID3v1CacheAsFile(caches.ID3v1, false, false);
    }

    std::mt19937 random(20261214);
    const int trials = TrialsPerFormat();
    int n = 0;
    for (const char* ext : {"mp3", "flac", "ogg", "m4a", "wav"}) {
        SCOPED_TRACE(ext);
        const fs::path original = dir / (std::string("d.") + ext);
        const fs::path target = dir / (std::string("t.") + ext);
        const std::string oldBytes = test::ReadFile(original);
        // The new file, and how long a whole write takes.
        fs::copy_file(original, target, fs::copy_options::overwrite_existing);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(WriteInChild(target.string(), CopyCaches(caches, dir.path(), n++), {}, false));
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        const std::string newBytes = test::ReadFile(target);
        ASSERT_NE(newBytes, oldBytes);
        std::uniform_int_distribution<long> when(0, took.count() * 6 / 5);

        int sawOld = 0;
        int sawNew = 0;
        for (int t = 0; t < trials; ++t) {
            fs::copy_file(original, target, fs::copy_options::overwrite_existing);
            const TCaches copy = CopyCaches(caches, dir.path(), n++);
            WriteInChild(target.string(), copy, std::chrono::microseconds(when(random)), true);
            const std::string bytes = test::ReadFile(target);
            const bool isOld = bytes == oldBytes;
            const bool isNew = bytes == newBytes;
            EXPECT_TRUE(isOld || isNew) << "trial " << t << ": a file that is neither";
            sawOld += isOld;
            sawNew += isNew;
            std::string errors;
            EXPECT_FALSE(test::DecodePcm(target, &errors).empty()) << errors;
        }
        // Logged so that a run shows where the kills landed.
        std::printf("%s: %d trials, old file %d, new file %d, a whole write %lld us\n", ext, trials,
                    sawOld, sawNew, static_cast<long long>(took.count()));
    }
}

} // namespace
} // namespace zelvic
