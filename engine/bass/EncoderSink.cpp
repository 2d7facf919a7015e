/*
 * Takes PCM from a decoding stream, converts it when another rate or channel count was asked for,
 * and passes it to a WAV file or to the standard input of a child process. SetFormat comes first,
 * then the Write calls, then Stop, which drains the converter and lets the derived class complete
 * its output in Finish. The first failure recorded is the one kept; it makes later writes return
 * false and Stop report an incomplete output. Each sink owns the descriptors, and the child if
 * there is one, that it opened.
 */
#include "engine/bass/EncoderSink.h"

#include "app/Process.h"
#include "base/FileIO.h"
#include "engine/bass/LayerLog.h"
#include "engine/bass/WaveHeader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvic::bass {

namespace {

std::uint64_t ChannelMask(const AVChannelLayout& layout) {
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

} // namespace

// ---- TEncoderSink ----

bool TEncoderSink::SetFormat(int inRate, const AVChannelLayout& inLayout, int outRate,
                             int outChannels) {
    av_channel_layout_uninit(&FOutLayout);
    FInChannels = inLayout.nb_channels;
    // Zero or less for outRate or outChannels keeps the input's value: 48000 Hz with six channels,
    // asked for 0 and 2, becomes 48000 Hz stereo and needs the converter because the channel
    // counts differ.
    FOutRate = outRate > 0 ? outRate : inRate;
    if (outChannels > 0 && outChannels != inLayout.nb_channels)
        FOutLayout = DefaultLayout(outChannels);
    else
        av_channel_layout_copy(&FOutLayout, &inLayout);
    FConverting = FOutRate != inRate || FOutLayout.nb_channels != inLayout.nb_channels;
    if (!FConverting) return true;
    LayerLog("Converting " + std::to_string(inRate) + " Hz, " +
             std::to_string(inLayout.nb_channels) + " channels to " + std::to_string(FOutRate) +
             " Hz, " + std::to_string(FOutLayout.nb_channels) + " channels for the encoder");
    return FConverter.Setup(AV_SAMPLE_FMT_S16, inRate, inLayout, AV_SAMPLE_FMT_S16, FOutRate,
                            FOutLayout);
}

void TEncoderSink::Fail(const std::string& why) {
    // Failed() tests for a non-empty text, so an empty reason is replaced by a word; otherwise the
    // failure would go unnoticed.
    if (FFailure.empty()) FFailure = why.empty() ? "failed" : why;
}

bool TEncoderSink::Write(const std::uint8_t* data, std::size_t bytes) {
    if (Failed() || FStopped) return false;
    if (!FConverting) return WriteRaw(data, bytes);
    const std::uint8_t* planes[1] = {data};
    const int n = FConverter.Convert(planes, static_cast<int>(bytes / (2 * FInChannels)));
    if (n < 0) {
        Fail("converting the PCM");
        return false;
    }
    // The resampler may hold back all its input and yield 0 frames, which counts as success.
    return n == 0 || WriteRaw(FConverter.Output()[0],
                              static_cast<std::size_t>(n) * 2 * FOutLayout.nb_channels);
}

bool TEncoderSink::Stop() {
    if (FStopped) return FStopResult;
    FStopped = true;
    if (FConverting && !Failed()) {
        // The resampler's tail goes straight to WriteRaw, since Write refuses data once FStopped
        // is set.
        const int n = FConverter.Convert(nullptr, 0);
        if (n > 0)
            WriteRaw(FConverter.Output()[0],
                     static_cast<std::size_t>(n) * 2 * FOutLayout.nb_channels);
    }
    // Finish stands first in the condition so that it runs even after a failure, and because it
    // may record one itself. It also reads the output layout, which is therefore released
    // afterwards.
    FStopResult = Finish() && !Failed();
    av_channel_layout_uninit(&FOutLayout);
    return FStopResult;
}

// ---- TWaveFileSink ----

TWaveFileSink::~TWaveFileSink() {
    if (FFd >= 0) ::close(FFd);
}

bool TWaveFileSink::Open(const std::string& file, int rate, const AVChannelLayout& layout) {
    FFileName = file;
    SetFormat(rate, layout, 0, 0);
    FFd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (FFd < 0) {
        Fail(std::strerror(errno));
        return false;
    }
    // Sizes of an unknown length until the end, so that a file cut short by a
    // crash still reads as far as it goes.
    const auto header =
        MakeWaveHeader(rate, layout.nb_channels, ChannelMask(layout), kUnknownWaveDataSize);
    FHeaderSize = header.size();
    return WriteRaw(header.data(), header.size());
}

bool TWaveFileSink::WriteRaw(const std::uint8_t* data, std::size_t bytes) {
    if (FFd < 0) return false;
    if (const TFileStatus s = WriteAll(FFd, data, bytes, FFileName); !s) {
        Fail(s.Error);
        return false;
    }
    // Counts the header too, as Open writes it through here; Finish subtracts FHeaderSize to get
    // the PCM size.
    FDataBytes += bytes;
    return true;
}

bool TWaveFileSink::Finish() {
    if (FFd < 0) return false;
    bool ok = !Failed();
    if (ok) {
        const std::uint64_t data = FDataBytes - FHeaderSize;
        const auto header =
            MakeWaveHeader(OutRate(), OutLayout().nb_channels, ChannelMask(OutLayout()), data);
        // The header's length depends on the channel count alone, so the new one covers the old
        // one exactly and leaves the PCM behind it untouched.
        ok = ::pwrite(FFd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
        if (!ok) Fail("writing " + FFileName + ": " + std::strerror(errno));
    }
    if (::close(FFd) != 0 && ok) {
        Fail("closing " + FFileName + ": " + std::strerror(errno));
        ok = false;
    }
    FFd = -1;
    return ok;
}

// ---- TProcessSink ----

TProcessSink::~TProcessSink() {
    // Has to be called here and not in the base destructor, where this class's Finish and WriteRaw
    // could no longer be reached. It waits for the child to end.
    Stop();
    if (FOutput >= 0) ::close(FOutput);
}

bool TProcessSink::Start(const std::vector<std::string>& argv, const std::string& commandLine,
                         int inRate, const AVChannelLayout& inLayout, int outRate, int outChannels,
                         bool header) {
    FCommandLine = commandLine;
    if (argv.empty() || argv[0].empty()) {
        Fail("empty command");
        return false;
    }
    if (!SetFormat(inRate, inLayout, outRate, outChannels)) {
        Fail("cannot convert the PCM for this encoder");
        return false;
    }
    int pipeFds[2];
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
    // open and not see its end.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        Fail(std::strerror(errno));
        return false;
    }
    // The encoder's messages go to an unnamed file, so a failure can be explained
    // in the log without a reader thread.
    FOutput = ::open(SystemTempFolder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);

    // Its own process group: Ctrl+C in a terminal reaches the program, which then
    // ends the encoder by closing its input, instead of killing it midway.
    TSpawnOptions options;
    options.StdIn = pipeFds[0];
    if (FOutput >= 0) options.StdOut = options.StdErr = FOutput;
    options.OwnProcessGroup = true;
    int rc = 0;
    // The parent's read end is closed straight after the spawn: while it stayed open, writing to a
    // dead encoder would not give EPIPE.
    FPid = SpawnProcess(argv, options, &rc);
    ::close(pipeFds[0]);
    if (rc != 0) {
        ::close(pipeFds[1]);
        FPid = -1;
        Fail(std::string("cannot start ") + argv[0] + ": " + std::strerror(rc));
        return false;
    }
    FInput = pipeFds[1];
    LayerLog("Encoder started (pid " + std::to_string(FPid) + "): " + FCommandLine);
    if (!header) return true;
    const auto wav = MakeWaveHeader(OutRate(), OutLayout().nb_channels, ChannelMask(OutLayout()),
                                    kUnknownWaveDataSize);
    WriteRaw(wav.data(), wav.size());
    return true;
}

bool TProcessSink::WriteRaw(const std::uint8_t* data, std::size_t bytes) {
    if (FInput < 0) return false;
    if (const TFileStatus s = WriteAll(FInput, data, bytes, "the encoder's input"); !s) {
        // EPIPE: the encoder has gone away (SIGPIPE is ignored by the layer).
        Fail("writing to the encoder: " + s.Cause);
        ::close(FInput);
        FInput = -1;
        return false;
    }
    return true;
}

// Collects the child's status, blocking if wait is set, and returns true once there is nothing
// left to wait for. FPid is then -1, so a process number the system may reuse is not waited on
// again. FStatus stays -1 when the status was lost, which Finish reports as unknown.
bool TProcessSink::Reap(bool wait) {
    if (FPid < 0) return true;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(FPid, &status, wait ? 0 : WNOHANG);
        if (r == FPid) {
            FStatus = status;
            FPid = -1;
            return true;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) { // not our child any more (reaped elsewhere): nothing to wait for
            FPid = -1;
            return true;
        }
        return false; // still running
    }
}

bool TProcessSink::Active() {
    if (Failed() || FInput < 0) return false;
    // The input is still open, so a child that has ended did so before the stream was complete,
    // whatever its exit status.
    if (Reap(false)) {
        Fail("the encoder ended early");
        return false;
    }
    return true;
}

std::string TProcessSink::OutputTail() const {
    if (FOutput < 0) return {};
    struct stat st {};
    if (::fstat(FOutput, &st) != 0 || st.st_size <= 0) return {};
    const off_t size = st.st_size;
    char buf[1024];
    // At most the last 1024 bytes are read: a file of 5000 bytes is read from offset 3976. pread
    // leaves the file offset alone, which the child may share for its writes.
    const off_t from =
        size > static_cast<off_t>(sizeof buf) ? size - static_cast<off_t>(sizeof buf) : 0;
    const ssize_t n = ::pread(FOutput, buf, static_cast<std::size_t>(size - from), from);
    if (n <= 0) return {};
    // Progress lines are separated by carriage returns; the last non-empty piece
    // is the message that matters.
    std::string text(buf, static_cast<std::size_t>(n));
    std::size_t end = text.find_last_not_of("\r\n \t");
    if (end == std::string::npos) return {};
    // With "10%\r20%\rdisk full\n", end is the final "l" and begin the second carriage return,
    // which gives "disk full".
    const std::size_t begin = text.find_last_of("\r\n", end);
    return text.substr(begin == std::string::npos ? 0 : begin + 1,
                       end + 1 - (begin == std::string::npos ? 0 : begin + 1));
}

bool TProcessSink::Finish() {
    // Closing the input tells the encoder that the stream is over; waiting first could block for
    // ever, with each side waiting for the other.
    if (FInput >= 0) {
        ::close(FInput);
        FInput = -1;
    }
    Reap(true);
    bool ok = true;
    std::string why;
    if (FStatus == -1) {
        ok = false;
        why = "its status is unknown";
    } else if (WIFEXITED(FStatus) && WEXITSTATUS(FStatus) != 0) {
        ok = false;
        why = "it exited with status " + std::to_string(WEXITSTATUS(FStatus));
    } else if (WIFSIGNALED(FStatus)) {
        ok = false;
        why = std::string("it was ended by signal ") + strsignal(WTERMSIG(FStatus));
    }
    if (!ok || Failed()) {
        const std::string tail = OutputTail();
        LayerLog("Encoder failed (" + (Failed() ? Failure() + "; " : std::string()) + why +
                 "): " + FCommandLine + (tail.empty() ? "" : " -- " + tail));
        Fail(why);
    }
    return ok;
}

} // namespace zelvic::bass
