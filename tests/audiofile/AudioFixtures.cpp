/*
 * Makes the audio files and tag bytes that tests load. One group runs ffmpeg, lame, ffprobe or
 * python3 as child processes and turns a non-zero exit into an exception that carries the tool's
 * error output. The other group builds MPEG frames and ID3v1, ID3v2 and Lyrics3v2 tags in memory
 * as byte strings, which a caller can join to a stream in the order it needs.
 */
#include "audiofile/AudioFixtures.h"

#include "support/TestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

void Run(const std::vector<std::string>& argv) {
    const ProcessResult r = RunProcess(argv);
    if (r.exitCode != 0) throw std::runtime_error(argv[0] + " failed: " + r.err);
}

std::string Sine(double seconds) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "sine=frequency=440:duration=%g", seconds);
    return buf;
}

} // namespace

fs::path MakeLameMP3(const fs::path& dir, const std::string& name,
                     const std::vector<std::string>& lameArgs, double seconds) {
    // The suffix is added to the full name, so "a.mp3" goes through "a.mp3.wav" and the two paths
    // can't collide.
    const fs::path wav = dir / (name + ".wav");
    Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", Sine(seconds), "-ac", "2", "-ar",
         "44100", wav.string()});
    const fs::path out = dir / name;
    std::vector<std::string> argv{"lame", "--quiet"};
    argv.insert(argv.end(), lameArgs.begin(), lameArgs.end());
    argv.push_back(wav.string());
    argv.push_back(out.string());
    Run(argv);
    fs::remove(wav);
    return out;
}

fs::path MakeFFmpegAudio(const fs::path& dir, const std::string& name,
                         const std::vector<std::string>& codecArgs, double seconds) {
    const fs::path out = dir / name;
    std::vector<std::string> argv{"ffmpeg", "-v", "error",       "-y",  "-f",
                                  "lavfi",  "-i", Sine(seconds), "-ac", "2"};
    argv.insert(argv.end(), codecArgs.begin(), codecArgs.end());
    argv.push_back(out.string());
    Run(argv);
    return out;
}

ProbeResult Probe(const fs::path& file) {
    const ProcessResult r =
        RunProcess({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                    "format=duration:stream=sample_rate,bit_rate", "-of", "json", file.string()});
    if (r.exitCode != 0) throw std::runtime_error("ffprobe failed: " + r.err);
    const auto j = nlohmann::json::parse(r.out);
    ProbeResult p;
    p.Duration = std::stod(j["format"]["duration"].get<std::string>());
    const auto& s = j["streams"][0];
    p.SampleRate = static_cast<uint32_t>(std::stoul(s["sample_rate"].get<std::string>()));
    // A stream without a bit_rate entry leaves Bitrate at 0.
    if (s.contains("bit_rate")) p.Bitrate = std::stod(s["bit_rate"].get<std::string>());
    return p;
}

void RunPython(const std::string& code, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/python3", "-c", code};
    argv.insert(argv.end(), args.begin(), args.end());
    Run(argv);
}

std::string MPEGFrame(uint8_t b1, uint8_t b2, uint8_t b3, size_t size) {
    // The filler holds no 0xFF byte, so a scan for a frame header can't find one inside it. The
    // size must be at least 4 for the header to fit.
    std::string f(size, '\x55');
    f[0] = '\xFF';
    f[1] = static_cast<char>(b1);
    f[2] = static_cast<char>(b2);
    f[3] = static_cast<char>(b3);
    return f;
}

std::string CBRFrames(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += MPEGFrame(0xFB, 0x90, 0x44, 417);
    return out;
}

std::string ID3v2WithTitle(const std::string& title) {
    std::string frame = "TIT2";
    // The extra byte is the text encoding: "lead" gives 5. The three zeros below are two flag
    // bytes and that encoding byte, 0 for Latin-1.
    const uint32_t size = static_cast<uint32_t>(title.size() + 1);
    frame += std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    frame += std::string("\0\0\0", 3) + title;
    const uint32_t tagSize = static_cast<uint32_t>(frame.size());
    std::string tag = "ID3";
    tag += std::string("\x03\x00\x00", 3);
    // The tag size carries seven bits a byte, unlike the plain frame size above: 200 becomes 00 00
    // 01 48.
    tag += std::string{char((tagSize >> 21) & 0x7F), char((tagSize >> 14) & 0x7F),
                       char((tagSize >> 7) & 0x7F), char(tagSize & 0x7F)};
    return tag + frame;
}

std::string ID3v1Tag(const std::string& title, const std::string& artist, const std::string& album,
                     const std::string& year, const std::string& comment, int track,
                     uint8_t genre) {
    std::string t(128, '\0');
    auto put = [&](size_t at, const std::string& s, size_t max) {
        // Replaces as many bytes as it writes, so the tag stays 128 bytes long and short values
        // keep their zero padding.
        t.replace(at, std::min(max, s.size()), s.substr(0, max));
    };
    put(0, "TAG", 3);
    put(3, title, 30);
    put(33, artist, 30);
    put(63, album, 30);
    put(93, year, 4);
    // With a track the comment stops at 28 bytes, which leaves byte 125 zero and byte 126 for the
    // number. A negative track gives the comment all 30.
    put(97, comment, track >= 0 ? 28 : 30);
    if (track >= 0) t[126] = static_cast<char>(track);
    t[127] = static_cast<char>(genre);
    return t;
}

std::string Lyrics3v2Tag(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body = "LYRICSBEGIN";
    for (const auto& [id, text] : fields) {
        char size[8];
        std::snprintf(size, sizeof size, "%05zu", text.size());
        body += id + size + text;
    }
    char total[8];
    // The total counts LYRICSBEGIN but neither itself nor the end marker: {"LYR", "text"} gives
    // LYR00004text, so 11 + 12 is written as 000023.
    std::snprintf(total, sizeof total, "%06zu", body.size());
    return body + total + "LYRICS200";
}

} // namespace zelvic::test
