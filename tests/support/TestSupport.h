#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zelvic::test {

// A fresh folder under the system temporary folder, removed with everything in
// it when the object goes out of scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with an argument vector (no shell) and collects its output.
// extraEnv entries are "NAME=value" strings added to the current environment.
// Standard input is stdinFile (default /dev/null).
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv = {},
                         const std::filesystem::path& stdinFile = "/dev/null");
// The same with standard input, output and error on one pseudo-terminal: what a
// user at a terminal sees (in out; err stays empty).
ProcessResult RunOnTerminal(const std::vector<std::string>& argv,
                            const std::vector<std::string>& extraEnv = {});

// Runs a tool that makes or reads test material; the test fails when it does not
// exit 0.
void RunChecked(const std::vector<std::string>& argv);
// Runs Python code with Debian's python3 (where mutagen is) and args; the test fails
// when it does not exit 0. Returns what it printed.
std::string Python(const std::string& code, const std::vector<std::string>& args);

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);

// A 44.1 kHz stereo WAV of the given length: a tone with a little noise, different
// on the two channels, so that a swapped or dropped channel shows. Throws when
// FFmpeg fails.
void MakeWave(const std::filesystem::path& file, double seconds);
// An MP3 of that tone made by lame at 128 kbit/s; lameArgs add tags ("--ta", "Artist").
// Throws when lame fails.
void MakeLameMp3(const std::filesystem::path& file, double seconds,
                 const std::vector<std::string>& lameArgs = {});

// FFmpeg's own decode of the first audio stream to 16-bit interleaved PCM at the
// source's rate and channel count; errors gets what FFmpeg said at level "error".
std::string DecodePcm(const std::filesystem::path& file, std::string* errors = nullptr);

// Path of the built zelvic executable.
std::filesystem::path ZelvicExe();

} // namespace zelvic::test
