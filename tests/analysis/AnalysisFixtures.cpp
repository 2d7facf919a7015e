/*
 * Produces the inputs and reference readings for the analysis tests: MP3s encoded by lame and held
 * in memory, packet offsets read by ffprobe, and tag and header bytes put together by hand. The
 * encoded sources are made on the first call of AnalysisSources and shared afterwards, while the
 * byte builders keep no state.
 */
#include "analysis/AnalysisFixtures.h"

#include "support/TestSupport.h"

#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zelvic::test {

namespace {

std::string Lame(const fs::path& folder, const std::string& name,
                 const std::vector<std::string>& args) {
    const fs::path file = folder / name;
    MakeLameMp3(file, 6.0, args);
    return ReadFile(file);
}

// Lowest byte first: 2000 (0x7D0) is appended as D0 07 00 00.
void PutLE32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

const TAnalysisSources& AnalysisSources() {
    // Declared before the sources, so it exists when the lambda writes into it and is destroyed
    // after them at exit.
    static const TempDir folder;
    static const TAnalysisSources sources = [] {
        TAnalysisSources s;
        s.Folder = folder.path();
        s.Cbr = Lame(s.Folder, "cbr.mp3", {});
        s.CbrNoInfo = Lame(s.Folder, "cbr-noinfo.mp3", {"-t"});
        s.Vbr = Lame(s.Folder, "vbr.mp3", {"-V", "4", "-b", "32"});
        s.VbrNoXing = Lame(s.Folder, "vbr-noxing.mp3", {"-V", "4", "-b", "32", "-t"});
        return s;
    }();
    return sources;
}

std::vector<uint64_t> PacketOffsets(const fs::path& file) {
    const auto r = RunProcess({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                               "packet=pos", "-of", "csv=p=0", file.string()});
    if (r.exitCode != 0) throw std::runtime_error("ffprobe failed: " + r.err);
    std::vector<uint64_t> out;
    std::istringstream in(r.out);
    // Packets for which ffprobe gives no position are left out, so FFprobeFrameCount does not
    // count them either.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line != "N/A") out.push_back(std::stoull(line));
    return out;
}

uint64_t FFprobeFrameCount(const fs::path& file) {
    return PacketOffsets(file).size();
}

std::string APEv2TagBytes(const std::string& key, const std::string& value) {
    std::string item;
    PutLE32(item, static_cast<uint32_t>(value.size()));
    PutLE32(item, 0);
    item += key;
    item += '\0';
    item += value;
    std::string footer = "APETAGEX";
    PutLE32(footer, 2000);
    // The size covers the item and the 32-byte footer. "Artist" with "Somebody" makes an item of 4
    // + 4 + 6 + 1 + 8 = 23 bytes, so 55 is stored.
    PutLE32(footer, static_cast<uint32_t>(item.size() + 32));
    PutLE32(footer, 1);
    PutLE32(footer, 0);
    footer += std::string(8, '\0');
    return item + footer;
}

// Needs an even size of at least 30, which leaves the two bytes that open the fmt body. Size 70
// gives a fmt body of 42: 12 + 8 + 42 + 8 = 70.
std::string WAVEHeaderBytes(size_t size) {
    // RIFF + WAVE (12), fmt chunk (8 + n), data chunk header (8).
    const size_t fmtSize = size - 28;
    std::string s = "RIFF";
    PutLE32(s, 0x7FFFFFFF);
    s += "WAVEfmt ";
    PutLE32(s, static_cast<uint32_t>(fmtSize));
    s += std::string("\x55\x00", 2) + std::string(fmtSize - 2, '\x01');
    if (fmtSize & 1) s += '\0';
    s += "data";
    PutLE32(s, 0x7FFFFFF0);
    return s;
}

} // namespace zelvic::test
