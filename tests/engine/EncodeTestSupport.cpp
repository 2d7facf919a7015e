/*
 * Makes audio inputs, jobs and measurements for the tests that run real encoders. The sources all
 * derive from one generated wave, so their contents can be compared across formats. Jobs come from
 * fixed settings and go to encode supervisors, either one at a time by the caller or several at
 * once through ConvertIntoEach. The remaining helpers examine files and folders afterwards or
 * provide a small file system to write to.
 */
#include "engine/EncodeTestSupport.h"

#include "engine/EncoderSettings.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

// ASSERT_EQ returns from this function only: the failure is recorded, but the caller goes on to
// its next command. A caller that needs every file has to check for failures itself.
void Run(const std::vector<std::string>& argv) {
    const auto r = RunProcess(argv);
    ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
}

} // namespace

std::vector<TAudioSource> MakeSources(const fs::path& dir, double seconds) {
    const std::string wav = (dir / "s_wav.wav").string();
    MakeWave(wav, seconds);
    // The codec options go between input and output, because ffmpeg applies options to the file
    // that follows them.
    auto ff = [&](const std::string& out, std::vector<std::string> codec) {
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-i", wav};
        argv.insert(argv.end(), codec.begin(), codec.end());
        argv.push_back((dir / out).string());
        Run(argv);
    };
    Run({"flac", "-s", "-f", "-o", (dir / "s_flac.flac").string(), wav});
    Run({"lame", "--quiet", wav, (dir / "s_mp3.mp3").string()});
    Run({"oggenc", "-Q", "-o", (dir / "s_ogg.ogg").string(), wav});
    Run({"wavpack", "-q", "-y", wav, "-o", (dir / "s_wv.wv").string()});
    Run({"mpcenc", "--silent", wav, (dir / "s_mpc.mpc").string()});
    ff("s_mp2.mp2", {"-c:a", "mp2"});
    ff("s_wma.wma", {"-c:a", "wmav2"});
    ff("s_aac.m4a", {"-c:a", "aac"});
    ff("s_alac.m4a", {"-c:a", "alac"});
    ff("s_adts.aac", {"-c:a", "aac", "-f", "adts"});
    // The flag says whether the format is lossless, so that a test knows when to expect identical
    // samples. Names are relative to the folder.
    return {{"s_wav.wav", true},  {"s_flac.flac", true}, {"s_alac.m4a", true}, {"s_wv.wv", true},
            {"s_mp3.mp3", false}, {"s_mp2.mp2", false},  {"s_ogg.ogg", false}, {"s_wma.wma", false},
            {"s_aac.m4a", false}, {"s_adts.aac", false}, {"s_mpc.mpc", false}};
}

// The job keeps a pointer to the list, so the list must stay alive while the job is used.
TEncodeParams MakeJob(TEncoderMode mode, TToolFileList& list, const std::string& outFolder) {
    TEncoderSettings s;
    s.MP3.EncodeInCBR = true;
    s.MP3.CBRPreset = 1;
    s.Ogg.OggQuality = 3;
    s.FLAC.FLACCompression = 5;
    s.MPC.Quality = 1;
    s.AAC.VBRQuality = s.MP4.VBRQuality = s.M4A.VBRQuality = 2;
    s.WMA.Frequency = 44100;
    s.WMA.Channels = 2;
    s.WMA.IsCBR = true;
    s.WMA.CBRBitrate = 128;
    // getenv returns null for an unset variable, which must not be turned into a string.
    const char* path = std::getenv("PATH");
    return BuildEncodeParams(s, mode, outFolder, cpAppendNumber, &list,
                             std::string(ZELVIC_BIN_DIR) + "/Encoders", path ? path : "");
}

std::string ProbeStream(const fs::path& file, const std::string& fields) {
    auto r = RunProcess({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                         "stream=" + fields, "-of", "csv=p=0:s=|", file.string()});
    // Removes the line end and any trailing separator, so that the result compares exactly, as in
    // "aac|44100|2".
    while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r' || r.out.back() == '|'))
        r.out.pop_back();
    return r.out;
}

// Size and hash together detect a changed file. std::hash need not give the same value in another
// run of the program, so compare digests within one process only.
std::string FileDigest(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

std::vector<std::string> ListTree(const fs::path& folder) {
    std::vector<std::string> names;
    // With an error code a missing folder gives an empty list instead of an exception, and an
    // error midway ends the walk.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().string());
    // Directory order is unspecified; sorting makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TScopedTmpfs::TScopedTmpfs(const std::filesystem::path& where, const std::string& options)
    : FWhere(where) {
    std::filesystem::create_directories(where);
    // Mounting can be refused, usually for lack of privileges; the result decides whether there is
    // anything to unmount later.
    FMounted =
        RunProcess({"mount", "-t", "tmpfs", "-o", options, "tmpfs", where.string()}).exitCode == 0;
}

TScopedTmpfs::~TScopedTmpfs() {
    if (FMounted) RunProcess({"umount", FWhere.string()});
}

std::vector<std::unique_ptr<TEncodeSupervisor>>
ConvertIntoEach(const fs::path& source, const std::vector<TOutputRun>& outputs,
                const fs::path& work) {
    // A deque keeps its elements in place as it grows, so the jobs' pointers to earlier lists stay
    // valid; a vector could move them.
    std::deque<TToolFileList> lists;
    std::vector<std::unique_ptr<TEncodeSupervisor>> runs;
    constexpr size_t kInFlight = 3;
    // Keeps up to three runs going and waits for the oldest first. With five outputs, 0 to 2
    // start, then 3 starts once 0 is done and 4 once 1 is done. The loop ends only when every run
    // has been waited for, and the results are in the order of the outputs.
    for (size_t started = 0, done = 0; done < outputs.size();) {
        while (started < outputs.size() && started - done < kInFlight) {
            const TOutputRun& out = outputs[started++];
            fs::create_directories(out.Folder);
            TToolFileList& list = lists.emplace_back();
            list.AddFile(source.string(), -1, false);
            runs.push_back(std::make_unique<TEncodeSupervisor>(
                MakeJob(out.Mode, list, out.Folder.string() + "/"),
                TEncodeFolders{work.string(), ""}));
            runs.back()->Start();
        }
        runs[done++]->Wait();
    }
    return runs;
}

} // namespace zelvic::test
