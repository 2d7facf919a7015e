#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zelvic::test {

// MP3 files made by lame once per test program, kept for the whole run; tests
// copy the bytes and damage the copies.
struct TAnalysisSources {
    std::string Cbr;       // 6 s, 128 kbit/s CBR, LAME Info frame
    std::string CbrNoInfo; // the same without the Info frame
    std::string Vbr;       // 6 s, VBR with a Xing header
    std::string VbrNoXing; // VBR without the header
    std::filesystem::path Folder;
};
const TAnalysisSources& AnalysisSources();

// Where ffprobe finds the audio packets of a file (an independent reader).
std::vector<uint64_t> PacketOffsets(const std::filesystem::path& file);
// Number of audio frames ffprobe reads.
uint64_t FFprobeFrameCount(const std::filesystem::path& file);
// An APEv2 tag with one text item, footer only.
std::string APEv2TagBytes(const std::string& key, const std::string& value);
// A RIFF WAVE header of the given size whose data chunk starts behind it.
std::string WAVEHeaderBytes(size_t size);

} // namespace zelvic::test
