#pragma once

// FLAC and Ogg Vorbis files made by the real encoders, and mutagen as the
// independent writer and reader of their comments.

#include "support/TestSupport.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zelvic::test {

// A stereo tone of the given length encoded by flac (extra options before the
// file names, for example {"--no-padding"}).
std::filesystem::path MakeFlac(const std::filesystem::path& dir, const std::string& name,
                               double seconds = 2, const std::vector<std::string>& flacArgs = {});
// The same encoded by oggenc.
std::filesystem::path MakeOgg(const std::filesystem::path& dir, const std::string& name,
                              double seconds = 2);

// Runs tests/tags/vorbis_tool.py (write, set, dump); throws when it fails.
std::string VorbisTool(const std::vector<std::string>& args);
nlohmann::json VorbisDump(const std::filesystem::path& file);

// The 40,000-character comment vorbis_tool.py writes.
std::string LongComment();

} // namespace zelvic::test
