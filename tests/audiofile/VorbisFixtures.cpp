/*
 * Makes FLAC and Ogg Vorbis files by writing a WAV beside the target, running an outside encoder
 * on it and deleting the WAV, then hands back the path of the result. A Python script serves as
 * the independent reader and writer of comments, and VorbisDump parses its output as JSON. A
 * program that exits with an error raises a runtime_error carrying its error text, so a test
 * cannot go on without its fixture.
 */
#include "audiofile/VorbisFixtures.h"

#include <cstdio>
#include <stdexcept>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

// The encoders' output is the fixture: a failed run ends the test.
void Encode(const std::vector<std::string>& argv) {
    if (const ProcessResult r = RunProcess(argv); r.exitCode != 0)
        throw std::runtime_error("Cannot make a fixture with " + argv[0] + ": " + r.err);
}

} // namespace

fs::path MakeFlac(const fs::path& dir, const std::string& name, double seconds,
                  const std::vector<std::string>& flacArgs) {
    const fs::path wav = dir / (name + ".wav"), out = dir / name;
    MakeWave(wav, seconds);
    std::vector<std::string> argv{"flac", "--silent", "--force"};
    argv.insert(argv.end(), flacArgs.begin(), flacArgs.end());
    argv.insert(argv.end(), {"-o", out.string(), wav.string()});
    Encode(argv);
    fs::remove(wav);
    return out;
}

fs::path MakeOgg(const fs::path& dir, const std::string& name, double seconds) {
    const fs::path wav = dir / (name + ".wav"), out = dir / name;
    MakeWave(wav, seconds);
    Encode({"oggenc", "--quiet", "-q", "3", "-o", out.string(), wav.string()});
    fs::remove(wav);
    return out;
}

std::string VorbisTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/python3",
                                  std::string(ZELVIC_SOURCE_DIR) + "/tests/tags/vorbis_tool.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess(argv);
    if (r.exitCode != 0) throw std::runtime_error("vorbis_tool.py failed: " + r.err);
    return r.out;
}

nlohmann::json VorbisDump(const fs::path& file) {
    return nlohmann::json::parse(VorbisTool({"dump", file.string()}));
}

// Numbered groups make a lost or moved part visible. 40000 / 6 is 6666 groups of six characters,
// 00000 to 06665, and "end" brings the text to 39,999.
std::string LongComment() {
    std::string s;
    for (int i = 0; i < 40000 / 6; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%05d ", i);
        s += buf;
    }
    return s + "end";
}

} // namespace zelvic::test
