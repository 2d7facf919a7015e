#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zelvic::test {

// Ten seconds of a stereo sine wave made by lame from a WAV that ffmpeg writes;
// lameArgs go before the file names (for example {"-V", "2"}).
std::filesystem::path MakeLameMP3(const std::filesystem::path& dir, const std::string& name,
                                  const std::vector<std::string>& lameArgs, double seconds = 10);
// Audio made by ffmpeg alone (Layer II and the like).
std::filesystem::path MakeFFmpegAudio(const std::filesystem::path& dir, const std::string& name,
                                      const std::vector<std::string>& codecArgs,
                                      double seconds = 10);

struct ProbeResult {
    double Duration = 0; // seconds
    double Bitrate = 0;  // bit/s of the audio stream
    uint32_t SampleRate = 0;
};
ProbeResult Probe(const std::filesystem::path& file);

// Runs a Python snippet with Debian's python3 (mutagen); argv[1..] are args.
void RunPython(const std::string& code, const std::vector<std::string>& args);

// MPEG 1 Layer III frames for hand-made streams: header bytes b0..b3 and the
// rest of the frame filled with a non-zero pattern.
std::string MPEGFrame(uint8_t b1, uint8_t b2, uint8_t b3, size_t size);
// n frames of 128 kbit/s, 44100 Hz, joint stereo, without padding (417 bytes).
std::string CBRFrames(size_t n);

// A minimal ID3v2.3 tag with one TIT2 frame holding title (Latin-1).
std::string ID3v2WithTitle(const std::string& title);
// A 128-byte ID3v1.1 tag.
std::string ID3v1Tag(const std::string& title, const std::string& artist, const std::string& album,
                     const std::string& year, const std::string& comment, int track, uint8_t genre);
// A Lyrics3v2 tag of the given fields: {"LYR", "text"}, ...
std::string Lyrics3v2Tag(const std::vector<std::pair<std::string, std::string>>& fields);

} // namespace zelvic::test
