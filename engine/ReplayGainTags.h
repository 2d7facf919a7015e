#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zelvic {

using TReplayGainFieldList = std::vector<std::pair<std::string, std::string>>;

// Whether the container the file name stands for can carry ReplayGain values (a
// Wave file cannot).
bool HoldsReplayGain(const std::string& file);

// Puts the fields (upper-case REPLAYGAIN_ names) into the file's own tag, in place of
// values of those names it has, and keeps everything else: Vorbis comments for FLAC
// and Ogg, TXXX frames for MP3 (and its APEv2 tag if it has one), APEv2 for Musepack,
// WavPack, Monkey's Audio and raw AAC, "----:com.apple.iTunes" items for MP4, and
// attributes for WMA. The names of MP4 items and ASF attributes are lower case, as the
// tag transfer writes them. The file is replaced in one step. "" when written, else why
// not (the file is then unchanged).
std::string WriteReplayGainTags(const std::string& file, const TReplayGainFieldList& fields);

} // namespace zelvic
