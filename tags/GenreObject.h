#pragma once

#include <string>
#include <vector>

namespace zelvic {

// The numbered genre list shared by ID3v2, ID3v1 and MP4 (148 names, 0..147).
class TGenreObject {
  public:
    static constexpr int kMax = 147;

    // The name of index n; "" outside 0..147.
    static std::string GetGenre(int index);
    // iTunes numbers from 1: the name of index n - 1 (0 for n = 0), capped at 147.
    static std::string GetGenreiTunes(int index);
    // Position of the name (exact match) or -1.
    static int GetIndex(const std::string& name);
    static std::vector<std::string> GetStrings();
    static int GetMax() { return kMax; }
};

} // namespace zelvic
