#pragma once

// What the file fuzz targets read from a loaded file, and the bytes of a file
// written and read back.

#include "audiofile/AudioFile.h"
#include "audiofile/FileDescription.h"

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace zelvic::fuzz {

// Everything the file list and zelvic info ask of a file.
inline void ReadEverything(const TQFDAudioFile& f) {
    size_t sink = f.AudioStartPosition() + f.AudioEndPosition() + f.AudioDataSize();
    const TQFDAbstractFile& s = f.ActiveFileClass();
    sink += s.Bitrate() + s.Duration() + s.Version().size() + s.FileSize() + s.Channels();
    for (const auto& p : DescribeProperties(f))
        sink += p.Name.size() + (p.Text ? p.Text->size() : 0);
    // As the window keeps the fields and as zelvic info shows what the file holds.
    for (const bool asInFile : {false, true})
        for (const auto& t : DescribeTags(f, asInFile))
            sink += t.Fields.size();
    volatile size_t keep = sink;
    (void)keep;
}

inline bool Spill(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace zelvic::fuzz
