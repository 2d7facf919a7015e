#pragma once

// WMA files made by FFmpeg's wmav2 encoder, and mutagen as the independent
// writer and reader of their ASF attributes (tests/tags/asf_tool.py).
#include "support/TestSupport.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zelvic::test {

// A tone of the given length, rate and channel count at a bit rate in kbit/s,
// the same bytes on every run (no encoder name or date).
void MakeWma(const std::filesystem::path& file, double seconds = 3, int rate = 44100,
             int channels = 2, int kbps = 128);
// Runs asf_tool.py with the arguments; fails the test when it fails.
void AsfTool(const std::vector<std::string>& args);
// mutagen's view of the file: {"attributes": [{name, type, value, stream,
// language}...], "info": {length, sample_rate, channels, bitrate, codec_name}}.
nlohmann::json AsfDump(const std::filesystem::path& file);

} // namespace zelvic::test
