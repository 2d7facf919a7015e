// The command lines run against the real encoders and gain tools, with a work folder
// whose name a shell would mangle.

#include "app/ShellWords.h"
#include "engine/EncoderCommand.h"
#include "engine/ToolFileList.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; it lets the tools inherit the test's environment.
extern char** environ;

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

// Runs argv with the file as standard input through a pipe (as the encoder gets it),
// output discarded; the exit status.
int RunFeeding(const std::vector<std::string>& argv, const std::string& bytes) {
    int in[2];
    // Close-on-exec keeps the child from inheriting the write end. If it held a copy, its standard
    // input would never reach the end and it would wait forever. The copy made on descriptor 0
    // does not carry the flag, so that one stays open.
    if (::pipe2(in, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawn takes pointers to mutable characters, hence the copy. The pointers refer into
    // args, which must not change until the spawn is done.
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    pid_t pid = -1;
    // No PATH search happens here, so argv must be non-empty and start with a usable path.
    const int rc = ::posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    if (rc != 0) {
        ::close(in[1]);
        return -1;
    }
    std::size_t off = 0;
    // A pipe holds far less than a WAV file, so a write may take only part of the data and the
    // loop continues from off. If writing fails, feeding stops and the exit status decides the
    // result. Empty input skips the loop and the child sees the end of its input at once.
    while (off < bytes.size()) {
        const ssize_t n = ::write(in[1], bytes.data() + off, bytes.size() - off);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    // Waiting comes only after the write end is closed; the other way round, the encoder would
    // wait for more input and this function for the encoder.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without keys the result is the bare value, such as "flac", and can be compared directly. With
// keys it is key=value lines in lower case, because tools write tag names in different case.
std::string Probe(const fs::path& file, const std::string& entries, bool keys = false) {
    const auto r = RunProcess({"ffprobe", "-v", "error", "-show_entries", entries, "-of",
                               keys ? "default=nw=1" : "default=nw=1:nk=1", file.string()});
    std::string s = r.out;
    // ffprobe ends its output with a newline, which would break an exact comparison.
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    for (auto& c : s)
        if (keys && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct Tools {
    TempDir dir;
    // If any step passed this path through a shell, the embedded command would create a file named
    // x in the current folder; the first test looks for it at the end.
    fs::path work = dir / "wörk $(touch x) 'q' \"d\"; `id` {GUID}";
    std::string wav;
    TEncodeParams job;

    Tools() {
        fs::create_directories(work);
        const auto src = dir / "in.wav";
        // One second of stereo 16-bit sound at 44100 Hz, about 176,400 bytes of samples. The
        // outcome is not checked here; the encoder test checks the size before using it.
        RunProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=1", "-ac", "2",
                    "-ar", "44100", "-c:a", "pcm_s16le", src.string()});
        wav = ReadFile(src);
        // getenv gives null when PATH is unset, and a std::string must not be built from null.
        const char* path = std::getenv("PATH");
        // The program's own Encoders folder first (the project's AAC encoder), then PATH.
        SetEncoderPaths(job, ZELVIC_BIN_DIR "/Encoders", path ? path : "");
    }
};

} // namespace

TEST(EncoderTools, EveryCommandLineRunsWithTheRealEncoder) {
    Tools t;
    ASSERT_GT(t.wav.size(), 1000u) << "ffmpeg made no test audio";
    struct Case {
        const char* name;
        TEncoderMode mode;
        std::function<void(TEncodeParams&)> set;
        // The name ffprobe reports, which is not the format's name everywhere: Ogg files hold
        // "vorbis", and AAC and M4A both report "aac".
        const char* codec;
    };
    // The custom Ogg text carries a quoted title that has to reach oggenc as one argument, TITLE=A
    // "B" $C, with its quotes and dollar sign intact.
    const Case cases[] = {
        {"mp3 cbr", emToMP3, [](auto& j) { j.MP3EncodeParams.LamePreset = "-h -b 320"; }, "mp3"},
        {"mp3 vbr", emToMP3,
         [](auto& j) { j.MP3EncodeParams.LamePreset = "-h --vbr-new -b 96 -B 128"; }, "mp3"},
        {"flac", emToFLAC, [](auto& j) { j.FLACEncodeParams.FLACCompression = 8; }, "flac"},
        {"flac custom", emToFLAC, [](auto& j) { j.FLACEncodeParams.CustomString = "-1 -V"; },
         "flac"},
        {"ogg", emToOgg, [](auto& j) { j.OggEncodeParams.OggQuality = 4; }, "vorbis"},
        {"ogg custom", emToOgg,
         [](auto& j) { j.OggEncodeParams.CustomString = "-b 96 -c 'TITLE=A \"B\" $C'"; }, "vorbis"},
        {"mpc", emToMPC, [](auto& j) { j.MPCEncodeParams.Quality = 0; }, "musepack8"},
        {"mpc custom", emToMPC, [](auto& j) { j.MPCEncodeParams.CustomString = "--radio -"; },
         "musepack8"},
        {"wavpack fast", emToWAVPack, [](auto& j) { j.WAVPackEncodeParams.Quality = 0; },
         "wavpack"},
        {"wavpack high", emToWAVPack, [](auto& j) { j.WAVPackEncodeParams.Quality = 1; },
         "wavpack"},
        {"wavpack custom", emToWAVPack,
         [](auto& j) { j.WAVPackEncodeParams.CustomString = "-i -x1 -"; }, "wavpack"},
        {"aac", emToAAC, [](auto& j) { j.AACEncodeParams.VBRQuality = 3; }, "aac"},
        {"m4a", emToM4A, [](auto& j) { j.M4AEncodeParams.VBRQuality = 3; }, "aac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so custom text from one case does not override the quality set in the
        // next.
        TEncodeParams j = t.job;
        j.EncoderMode = c.mode;
        c.set(j);
        // The case name is part of the file name, so cases with the same extension cannot pass on
        // each other's output.
        const fs::path out =
            t.work / (std::string("out ") + c.name + TEncodingHelpers::GetFileExtByType(c.mode));
        const auto cmd = BuildEncoderCommand(j, out.string());
        ASSERT_TRUE(cmd.Ok()) << cmd.Error;
        // Names a missing tool directly; otherwise it would only show up as exit status -1.
        ASSERT_TRUE(IsExecutableFile(cmd.Argv[0])) << cmd.Argv[0];
        EXPECT_EQ(RunFeeding(cmd.Argv, t.wav), 0) << JoinShellWords(cmd.Argv);
        EXPECT_EQ(Probe(out, "stream=codec_name"), c.codec);
    }
    EXPECT_FALSE(fs::exists(fs::current_path() / "x")) << "nothing was expanded";
}

// Encodes two real files per round, since the gain tools need valid audio to work on, then runs
// what BuildGainStep returns.
TEST(EncoderTools, GainToolsTakeTheLinuxSwitchesInBothModes) {
    Tools t;
    struct Case {
        TEncoderMode mode;
        std::function<void(TEncodeParams&, bool track)> set;
    };
    const Case cases[] = {
        {emToMP3,
         [](auto& j, bool track) {
             j.MP3EncodeParams.LamePreset = "-h -b 128";
             j.MP3EncodeParams.UseMP3Gain = true;
             j.MP3EncodeParams.UseMP3TrackGain = track;
         }},
        {emToFLAC, [](auto& j, bool) { j.FLACEncodeParams.UseFLACGain = true; }},
        {emToOgg,
         [](auto& j, bool track) {
             j.OggEncodeParams.UseVorbisGain = true;
             j.OggEncodeParams.UseVorbisTrackGain = track;
         }},
        {emToWAVPack,
         [](auto& j, bool track) {
             j.WAVPackEncodeParams.Quality = 0;
             j.WAVPackEncodeParams.UseWVPackGain = true;
             j.WAVPackEncodeParams.UseWVPackTrackGain = track;
         }},
    };
    for (const auto& c : cases) {
        for (bool track : {true, false}) {
            SCOPED_TRACE(std::to_string(int(c.mode)) + (track ? " track" : " album"));
            // Each round needs its own folder: album mode takes every matching file it finds
            // there, so files left from the track round would be processed again.
            const fs::path work = t.work / (track ? "track" : "album") / std::to_string(c.mode);
            fs::create_directories(work);
            TEncodeParams j = t.job;
            j.EncoderMode = c.mode;
            c.set(j, track);
            TToolFileList list;
            for (const char* n : {"{A} it's", "{B} $(x)"}) {
                const std::string out =
                    (work / (n + TEncodingHelpers::GetFileExtByType(c.mode))).string();
                ASSERT_EQ(RunFeeding(BuildEncoderCommand(j, out).Argv, t.wav), 0);
                list.AddFileEx(out, "/src", "", -1, true, true, false);
            }
            const auto gain = BuildGainStep(j, list);
            // An empty list would skip the loop below and let the test pass without running
            // anything.
            ASSERT_FALSE(gain.Commands.empty());
            for (const auto& cmd : gain.Commands) {
                ASSERT_FALSE(cmd.Argv.empty());
                // Empty input means a tool that asks a question reads end of file and does not
                // wait for an answer.
                EXPECT_EQ(RunFeeding(cmd.Argv, ""), 0) << JoinShellWords(cmd.Argv);
            }
            // For MP3 and WavPack the exit status is the only check; FLAC and Ogg are also read
            // back.
            if (c.mode == emToFLAC || c.mode == emToOgg) {
                // Looks at the second file, to show that the gain step got past the first. Both
                // tag sections are requested because ffprobe reports Ogg comments on the stream
                // and FLAC comments on the container.
                const auto tags = Probe(list.Item(1).OldFilename, "stream_tags:format_tags", true);
                EXPECT_NE(tags.find("replaygain_track_gain"), std::string::npos) << tags;
            }
        }
    }
}

} // namespace zelvic::test
